// A decodable image as a terrain's height map, on the CPU side: the grid, chunks and their index lists of
// every level in both crack modes, heights, normals and rays.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "device/Image.h"
#include "mesh3d/Terrain.h"
#include "runtime/AutoreleasePool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace talvik2d;
    if (size < 2) return 0;
    // The first byte picks the chunk size and the crack mode.
    const float chunk = static_cast<float>(1 << (data[0] & 7));
    const CrackFixMode mode = (data[0] & 8) ? CrackFixMode::Skirts : CrackFixMode::EdgeStitching;
    auto* image = new Image();
    if (image->initWithImageData(data + 1, static_cast<ssize_t>(size - 1))) {
        auto* terrain = new Terrain();
        TerrainData description;
        description.chunkSize = Size(chunk, chunk);
        description.mapHeight = 20.0f;
        description.mapScale = 0.5f;
        terrain->setDescription(description, mode);
        if (terrain->initHeightMapImage(image)) {
            float sum = 0.0f;
            for (int lod = 0; lod <= terrain->getMaxLod(); ++lod) {
                for (int row = 0; row < terrain->getChunkRows(); ++row) {
                    for (int column = 0; column < terrain->getChunkColumns(); ++column) {
                        TerrainChunk* c = terrain->getChunk(row, column);
                        // Neighbours one level apart, as the stitching expects.
                        c->currentLod = std::min(lod + ((row + column) & 1), terrain->getMaxLod());
                    }
                }
                for (int row = 0; row < terrain->getChunkRows(); ++row) {
                    for (int column = 0; column < terrain->getChunkColumns(); ++column) {
                        TerrainChunk* c = terrain->getChunk(row, column);
                        if (mode == CrackFixMode::Skirts) {
                            c->buildSkirtIndices();
                        } else {
                            c->smoothVerticesForLod();
                            c->buildStitchedIndices();
                        }
                        const size_t vertices = c->baseVertices.size();
                        for (uint16_t index : c->lodIndexLists[c->currentLod]) {
                            if (index >= vertices) __builtin_trap();
                        }
                    }
                }
            }
            const Size extent = terrain->getTerrainSize();
            for (float x : {-1.0f, 0.0f, 0.3f, extent.width * 0.25f, 1e9f}) {
                Vec3 normal;
                sum += terrain->getHeight(x, x * 0.5f, &normal) + normal.y;
                sum +=
                    terrain->getImageHeight(static_cast<int>(x), -7) + terrain->getNormal(99999, static_cast<int>(x)).x;
                Vec3 hit;
                terrain->getIntersectionPoint(Ray(Vec3(x, 50, x), Vec3(0.3f, -1, 0.1f)), hit);
                terrain->getIntersectionPoint(Ray(Vec3(x, 50, -x), Vec3(0, -1, 0)), hit);
                sum += hit.y;
            }
            sum += static_cast<float>(terrain->getHeightData().size());
            (void)sum;
        }
        terrain->release();
    }
    image->release();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    return 0;
}
