// Bakes a level for the engine's navigation: an OBJ file of walkable geometry and a list of off-mesh
// links become a tile-cache file (compressed layers, the engine's codec) and a geometry file with the
// links. With --check the files are baked in memory and compared with the ones on disk.
//
//   talvik-navbake [--check] level.obj links.txt out.bin out.gset
//
// A link line: start x y z, end x y z, radius, direction (1: both ways), area, flags. "#" starts a comment.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>
#include <Recast.h>

#include "physics3d-navigation/navmesh/NavMesh.h"
#include "physics3d-navigation/navmesh/NavMeshTileCacheServices.h"

using namespace talvik2d;

namespace {

struct Settings {
    float cellSize = 0.3f;
    float cellHeight = 0.2f;
    float agentHeight = 2.0f;
    float agentRadius = 0.6f;
    float agentClimb = 0.9f;
    float maxSlope = 45.0f;
    int tileSize = 32;
    float maxError = 1.3f;
    int maxObstacles = 128;
    int layersPerTile = 4;
};

struct Geometry {
    std::vector<float> verts;
    std::vector<int> tris;
    float bmin[3] = {1e30f, 1e30f, 1e30f};
    float bmax[3] = {-1e30f, -1e30f, -1e30f};
};

bool readObj(const std::string& path, Geometry& geometry) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "v") {
            float v[3] = {0, 0, 0};
            words >> v[0] >> v[1] >> v[2];
            for (int i = 0; i < 3; ++i) {
                geometry.verts.push_back(v[i]);
                geometry.bmin[i] = std::min(geometry.bmin[i], v[i]);
                geometry.bmax[i] = std::max(geometry.bmax[i], v[i]);
            }
        } else if (kind == "f") {
            std::vector<int> face;
            std::string corner;
            const int count = static_cast<int>(geometry.verts.size() / 3);
            while (words >> corner) {
                int index = std::atoi(corner.c_str()); // "7/2/3" reads as 7
                index = index < 0 ? count + index : index - 1;
                if (index < 0 || index >= count) return false;
                face.push_back(index);
            }
            for (size_t i = 2; i < face.size(); ++i)
                geometry.tris.insert(geometry.tris.end(), {face[0], face[i - 1], face[i]});
        }
    }
    return !geometry.tris.empty();
}

struct Link {
    float v[7];
    int direction, area, flags;
};

bool readLinks(const std::string& path, std::vector<Link>& links) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        Link link;
        if (!(words >> link.v[0])) continue;
        for (int i = 1; i < 7; ++i)
            if (!(words >> link.v[i])) return false;
        if (!(words >> link.direction >> link.area >> link.flags)) return false;
        links.push_back(link);
    }
    return true;
}

std::string geometryText(const std::vector<Link>& links) {
    std::string text = "# off-mesh links: start, end, radius, direction, area, flags\n";
    char line[256];
    for (const Link& l : links) {
        std::snprintf(line, sizeof(line), "c %g %g %g  %g %g %g %g %d %d %d\n", l.v[0], l.v[1], l.v[2], l.v[3], l.v[4],
                      l.v[5], l.v[6], l.direction, l.area, l.flags);
        text += line;
    }
    return text;
}

// The compressed layers of one tile column.
bool bakeTile(const Settings& s, const Geometry& g, int tx, int ty, FastLZCompressor& codec,
              std::vector<std::vector<unsigned char>>& out) {
    rcContext ctx(false);
    const int walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    const int walkableClimb = static_cast<int>(std::floor(s.agentClimb / s.cellHeight));
    const int walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    const int border = walkableRadius + 3;
    const float tileWorld = s.tileSize * s.cellSize;
    float bmin[3] = {g.bmin[0] + tx * tileWorld, g.bmin[1], g.bmin[2] + ty * tileWorld};
    float bmax[3] = {g.bmin[0] + (tx + 1) * tileWorld, g.bmax[1], g.bmin[2] + (ty + 1) * tileWorld};
    bmin[0] -= border * s.cellSize;
    bmin[2] -= border * s.cellSize;
    bmax[0] += border * s.cellSize;
    bmax[2] += border * s.cellSize;
    const int size = s.tileSize + border * 2;

    std::unique_ptr<rcHeightfield, void (*)(rcHeightfield*)> solid(rcAllocHeightfield(), rcFreeHeightField);
    if (!solid || !rcCreateHeightfield(&ctx, *solid, size, size, bmin, bmax, s.cellSize, s.cellHeight)) return false;
    const int nverts = static_cast<int>(g.verts.size() / 3);
    const int ntris = static_cast<int>(g.tris.size() / 3);
    std::vector<unsigned char> areas(static_cast<size_t>(ntris), 0);
    rcMarkWalkableTriangles(&ctx, s.maxSlope, g.verts.data(), nverts, g.tris.data(), ntris, areas.data());
    if (!rcRasterizeTriangles(&ctx, g.verts.data(), nverts, g.tris.data(), areas.data(), ntris, *solid, walkableClimb))
        return false;
    rcFilterLowHangingWalkableObstacles(&ctx, walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, walkableHeight, walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, walkableHeight, *solid);
    std::unique_ptr<rcCompactHeightfield, void (*)(rcCompactHeightfield*)> chf(rcAllocCompactHeightfield(),
                                                                               rcFreeCompactHeightfield);
    if (!chf || !rcBuildCompactHeightfield(&ctx, walkableHeight, walkableClimb, *solid, *chf)) return false;
    if (!rcErodeWalkableArea(&ctx, walkableRadius, *chf)) return false;
    std::unique_ptr<rcHeightfieldLayerSet, void (*)(rcHeightfieldLayerSet*)> layers(rcAllocHeightfieldLayerSet(),
                                                                                    rcFreeHeightfieldLayerSet);
    if (!layers || !rcBuildHeightfieldLayers(&ctx, *chf, border, walkableHeight, *layers)) return false;
    for (int i = 0; i < layers->nlayers && i < s.layersPerTile; ++i) {
        const rcHeightfieldLayer& layer = layers->layers[i];
        dtTileCacheLayerHeader header;
        std::memset(&header, 0, sizeof(header));
        header.magic = DT_TILECACHE_MAGIC;
        header.version = DT_TILECACHE_VERSION;
        header.tx = tx;
        header.ty = ty;
        header.tlayer = i;
        dtVcopy(header.bmin, layer.bmin);
        dtVcopy(header.bmax, layer.bmax);
        header.width = static_cast<unsigned char>(layer.width);
        header.height = static_cast<unsigned char>(layer.height);
        header.minx = static_cast<unsigned char>(layer.minx);
        header.maxx = static_cast<unsigned char>(layer.maxx);
        header.miny = static_cast<unsigned char>(layer.miny);
        header.maxy = static_cast<unsigned char>(layer.maxy);
        header.hmin = static_cast<unsigned short>(layer.hmin);
        header.hmax = static_cast<unsigned short>(layer.hmax);
        unsigned char* data = nullptr;
        int dataSize = 0;
        if (dtStatusFailed(
                dtBuildTileCacheLayer(&codec, &header, layer.heights, layer.areas, layer.cons, &data, &dataSize)))
            return false;
        out.emplace_back(data, data + dataSize);
        dtFree(data);
    }
    return true;
}

bool bake(const Settings& s, const Geometry& g, std::string& file) {
    const float tileWorld = s.tileSize * s.cellSize;
    const int tilesX = static_cast<int>(std::ceil((g.bmax[0] - g.bmin[0]) / tileWorld));
    const int tilesZ = static_cast<int>(std::ceil((g.bmax[2] - g.bmin[2]) / tileWorld));
    FastLZCompressor codec;
    std::vector<std::vector<unsigned char>> tiles;
    for (int ty = 0; ty < tilesZ; ++ty)
        for (int tx = 0; tx < tilesX; ++tx)
            if (!bakeTile(s, g, tx, ty, codec, tiles)) return false;

    TileCacheFileHeader header;
    std::memset(&header, 0, sizeof(header));
    header.magic = NavMesh::kMagic;
    header.version = NavMesh::kVersion;
    header.numTiles = static_cast<int32_t>(tiles.size());
    dtVcopy(header.meshOrigin, g.bmin);
    header.tileWidth = tileWorld;
    header.tileHeight = tileWorld;
    const int cacheTiles = tilesX * tilesZ * s.layersPerTile;
    const unsigned int tileBits = dtIlog2(dtNextPow2(static_cast<unsigned int>(cacheTiles)));
    header.maxTiles = static_cast<int32_t>(dtNextPow2(static_cast<unsigned int>(cacheTiles)));
    header.maxPolys = 1 << (22 - static_cast<int>(tileBits) > 16 ? 16 : 22 - static_cast<int>(tileBits));
    dtVcopy(header.cacheOrigin, g.bmin);
    header.cellSize = s.cellSize;
    header.cellHeight = s.cellHeight;
    header.width = s.tileSize;
    header.height = s.tileSize;
    header.walkableHeight = s.agentHeight;
    header.walkableRadius = s.agentRadius;
    header.walkableClimb = s.agentClimb;
    header.maxSimplificationError = s.maxError;
    header.cacheMaxTiles = cacheTiles;
    header.maxObstacles = s.maxObstacles;
    file.assign(reinterpret_cast<const char*>(&header), sizeof(header));
    uint32_t ref = 0;
    for (const std::vector<unsigned char>& tile : tiles) {
        // Any non-zero reference: the loader hands the tiles to its own cache.
        TileCacheFileTile record{++ref, static_cast<int32_t>(tile.size())};
        file.append(reinterpret_cast<const char*>(&record), sizeof(record));
        file.append(reinterpret_cast<const char*>(tile.data()), tile.size());
    }
    return true;
}

bool sameAsFile(const std::string& path, const std::string& content) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream stored;
    stored << in.rdbuf();
    return in && stored.str() == content;
}

bool writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    int first = 1;
    const bool check = argc > 1 && std::strcmp(argv[1], "--check") == 0;
    if (check) ++first;
    if (argc - first != 4) {
        std::fprintf(stderr, "usage: %s [--check] level.obj links.txt out.bin out.gset\n", argv[0]);
        return 2;
    }
    Geometry geometry;
    if (!readObj(argv[first], geometry)) {
        std::fprintf(stderr, "navbake: cannot read triangles from %s\n", argv[first]);
        return 1;
    }
    std::vector<Link> links;
    if (!readLinks(argv[first + 1], links)) {
        std::fprintf(stderr, "navbake: cannot read links from %s\n", argv[first + 1]);
        return 1;
    }
    Settings settings;
    std::string tiles;
    if (!bake(settings, geometry, tiles)) {
        std::fprintf(stderr, "navbake: baking %s failed\n", argv[first]);
        return 1;
    }
    const std::string links_text = geometryText(links);
    if (check) {
        const bool same = sameAsFile(argv[first + 2], tiles) && sameAsFile(argv[first + 3], links_text);
        if (!same)
            std::fprintf(stderr, "navbake: %s or %s is not what %s bakes\n", argv[first + 2], argv[first + 3],
                         argv[first]);
        return same ? 0 : 1;
    }
    if (!writeFile(argv[first + 2], tiles) || !writeFile(argv[first + 3], links_text)) {
        std::fprintf(stderr, "navbake: cannot write the output files\n");
        return 1;
    }
    std::printf("navbake: %d bytes of tiles, %zu link(s)\n", static_cast<int>(tiles.size()), links.size());
    return 0;
}
