#include "physics3d-navigation/navmesh/NavMeshTileCacheServices.h"

#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>

#include "physics3d-navigation/navmesh/FastLZ.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

LinearAllocator::LinearAllocator(size_t capacity) { resize(capacity); }

LinearAllocator::~LinearAllocator() { dtFree(_buffer); }

void LinearAllocator::resize(size_t capacity) {
    dtFree(_buffer);
    _buffer = static_cast<unsigned char*>(dtAlloc(capacity, DT_ALLOC_PERM));
    _capacity = _buffer ? capacity : 0;
    _top = 0;
}

void LinearAllocator::reset() {
    if (_top > _high) _high = _top;
    _top = 0;
}

void* LinearAllocator::alloc(size_t size) {
    if (!_buffer) return nullptr;
    // The buffer itself comes aligned from the system allocator; each block starts on a boundary.
    const size_t start = (_top + kAlignment - 1) & ~(kAlignment - 1);
    if (start > _capacity || size > _capacity - start) return nullptr;
    _top = start + size;
    return _buffer + start;
}

int FastLZCompressor::maxCompressedSize(int bufferSize) { return saturatedInt(static_cast<float>(bufferSize) * 1.05f); }

dtStatus FastLZCompressor::compress(const unsigned char* buffer, int bufferSize, unsigned char* compressed,
                                    int maxCompressedSize, int* compressedSize) {
    const int size = fastlz::compress(buffer, bufferSize, compressed, maxCompressedSize);
    if (size < 0) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    if (compressedSize) *compressedSize = size;
    return DT_SUCCESS;
}

dtStatus FastLZCompressor::decompress(const unsigned char* compressed, int compressedSize, unsigned char* buffer,
                                      int maxBufferSize, int* bufferSize) {
    const int size = fastlz::decompress(compressed, compressedSize, buffer, maxBufferSize);
    if (bufferSize) *bufferSize = size < 0 ? 0 : size;
    // Heights, areas and connections are stored; the region plane is computed after loading.
    if (size < 0 || maxBufferSize % 4 != 0 || size != maxBufferSize / 4 * 3) return DT_FAILURE | DT_INVALID_PARAM;
    return DT_SUCCESS;
}

void MeshProcess::process(struct dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) {
    for (int i = 0; i < params->polyCount; ++i) {
        if (polyAreas[i] == DT_TILECACHE_WALKABLE_AREA) polyAreas[i] = 0;
        if (polyAreas[i] == 0) polyFlags[i] = 1;
    }
    if (!_geometry) return;
    params->offMeshConVerts = _geometry->linkVertices;
    params->offMeshConRad = _geometry->linkRadii;
    params->offMeshConFlags = _geometry->linkFlags;
    params->offMeshConAreas = _geometry->linkAreas;
    params->offMeshConDir = _geometry->linkDirections;
    params->offMeshConUserID = _geometry->linkIds;
    params->offMeshConCount = _geometry->linkCount;
}

} // namespace talvik2d
