#pragma once

#include <cstddef>
#include <cstdint>

#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>

namespace talvik2d {

// The off-mesh links of a geometry file, laid out as the navigation tiles receive them.
struct NavMeshGeometryData {
    static constexpr int kMaxLinks = 256;
    float linkVertices[kMaxLinks * 6];
    float linkRadii[kMaxLinks];
    unsigned char linkDirections[kMaxLinks];
    unsigned char linkAreas[kMaxLinks];
    unsigned short linkFlags[kMaxLinks];
    unsigned int linkIds[kMaxLinks];
    int linkCount;
};

// A bump allocator over one fixed buffer for the scratch memory of tile rebuilds: freeing does nothing,
// a reset takes everything back. Blocks are aligned for the records placed in them.
class LinearAllocator : public dtTileCacheAlloc {
public:
    static constexpr size_t kAlignment = 16;

    explicit LinearAllocator(size_t capacity);
    ~LinearAllocator() override;
    LinearAllocator(const LinearAllocator&) = delete;
    LinearAllocator& operator=(const LinearAllocator&) = delete;

    void resize(size_t capacity);
    void reset() override;
    // Null when the block does not fit.
    void* alloc(size_t size) override;
    void free(void* /*ptr*/) override {}

    size_t capacity() const { return _capacity; }
    size_t top() const { return _top; }
    size_t highWaterMark() const { return _high; }

private:
    unsigned char* _buffer = nullptr;
    size_t _capacity = 0;
    size_t _top = 0;
    size_t _high = 0;
};

// The tiles' codec. A decompression is good only when it gives exactly the three planes of the layer
// whose four-plane room the tile cache hands over.
class FastLZCompressor : public dtTileCacheCompressor {
public:
    int maxCompressedSize(int bufferSize) override;
    dtStatus compress(const unsigned char* buffer, int bufferSize, unsigned char* compressed, int maxCompressedSize,
                      int* compressedSize) override;
    dtStatus decompress(const unsigned char* compressed, int compressedSize, unsigned char* buffer, int maxBufferSize,
                        int* bufferSize) override;
};

// Finishes each rebuilt tile: walkable polygons get area 0 and flags 1, and every off-mesh link of the
// geometry is offered to it.
class MeshProcess : public dtTileCacheMeshProcess {
public:
    explicit MeshProcess(NavMeshGeometryData* geometry) : _geometry(geometry) {}
    void process(struct dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) override;

private:
    NavMeshGeometryData* _geometry; // not owned
};

} // namespace talvik2d
