#include "physics3d-navigation/navmesh/NavMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>

#include "device/FileUtils.h"
#include "physics3d-navigation/navmesh/FastLZ.h"
#include "physics3d-navigation/navmesh/NavMeshAgent.h"
#include "physics3d-navigation/navmesh/NavMeshObstacle.h"
#include "renderer/Renderer.h"
#include "runtime/Data.h"
#include "runtime/Log.h"
#include "scene/graph/Node.h"
#include "scene/graph/Scene.h"

namespace talvik2d {

namespace {

// Limits on what a file may ask for: far beyond any baked level, small enough to allocate.
constexpr int kMaxFileTiles = 1 << 16;
constexpr int kMaxFilePolys = 1 << 16;
constexpr int kMaxFileObstacles = 1 << 12;
constexpr int kMaxLineLength = 511;
constexpr float kMaxRadiusInTiles = 8.0f;

bool finite(float v) { return std::isfinite(v); }

bool allFinite(const float* v, int count) {
    for (int i = 0; i < count; ++i)
        if (!finite(v[i])) return false;
    return true;
}

// The header's counts and sizes, before Detour sees them.
const char* headerFault(const TileCacheFileHeader& h) {
    if (h.numTiles < 0) return "negative tile count";
    if (h.maxTiles <= 0 || h.maxTiles > kMaxFileTiles) return "mesh tile limit out of range";
    if (h.maxPolys <= 0 || h.maxPolys > kMaxFilePolys) return "polygon limit out of range";
    if (h.cacheMaxTiles <= 0 || h.cacheMaxTiles > kMaxFileTiles) return "cache tile limit out of range";
    if (h.maxObstacles < 0 || h.maxObstacles > kMaxFileObstacles) return "obstacle limit out of range";
    if (h.width <= 0 || h.width > 255 || h.height <= 0 || h.height > 255) return "tile size in cells out of range";
    if (!allFinite(h.meshOrigin, 3) || !allFinite(h.cacheOrigin, 3)) return "origin not finite";
    const float positive[] = {h.tileWidth, h.tileHeight, h.cellSize, h.cellHeight, h.walkableRadius};
    for (float v : positive)
        if (!finite(v) || v <= 0.0f) return "size or radius not positive";
    // The crowd looks for an agent's polygon in a box four walkable radii wide and walks every mesh tile in it: a
    // radius of many tiles (a huge radius, or tiny tiles) made one lookup walk billions of them.
    if (h.walkableRadius > kMaxRadiusInTiles * std::min(h.tileWidth, h.tileHeight))
        return "walkable radius wider than 8 mesh tiles";
    const float nonNegative[] = {h.walkableHeight, h.walkableClimb, h.maxSimplificationError};
    for (float v : nonNegative)
        if (!finite(v) || v < 0.0f) return "height, climb or error out of range";
    return nullptr;
}

// A compressed layer's own header, which Detour reads without checking it against the data.
bool layerFits(const unsigned char* data, int size) {
    const int headerSize = (static_cast<int>(sizeof(dtTileCacheLayerHeader)) + 3) & ~3;
    if (size < headerSize) return false;
    dtTileCacheLayerHeader header;
    std::memcpy(&header, data, sizeof(header));
    if (header.magic != DT_TILECACHE_MAGIC || header.version != DT_TILECACHE_VERSION) return false;
    if (header.width == 0 || header.height == 0) return false;
    if (header.minx > header.maxx || header.maxx >= header.width) return false;
    if (header.miny > header.maxy || header.maxy >= header.height) return false;
    if (header.tlayer < 0 || header.hmin > header.hmax) return false;
    if (!allFinite(header.bmin, 3) || !allFinite(header.bmax, 3)) return false;
    // Detour walks a layer's contours along its cells' connections without checking them: one that leaves the
    // grid takes the walk outside the layer (in the library: reads past it, a division by zero). The grids are
    // heights, areas and connections, a byte a cell each, as the tile cache decompresses them.
    const int width = header.width, height = header.height, cells = width * height;
    std::vector<unsigned char> grids(static_cast<size_t>(cells) * 4);
    if (fastlz::decompress(data + headerSize, size - headerSize, grids.data(), cells * 4) != cells * 3) return false;
    const unsigned char* connections = grids.data() + 2 * cells;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Directions 0 to 3 are x-1, y+1, x+1, y-1 (the low four bits; the high four mark portals).
            const unsigned char c = connections[y * width + x];
            if (((c & 1) && x == 0) || ((c & 2) && y == height - 1) || ((c & 4) && x == width - 1) ||
                ((c & 8) && y == 0))
                return false;
        }
    }
    return true;
}

} // namespace

NavMesh* NavMesh::create(const std::string& navFilePath, const std::string& geomFilePath) {
    auto* mesh = new (std::nothrow) NavMesh();
    if (!mesh) return nullptr;
    if (!mesh->initFromFiles(navFilePath, geomFilePath)) {
        delete mesh;
        return nullptr;
    }
    mesh->autorelease();
    return mesh;
}

NavMesh* NavMesh::ofSceneOf(Node* node) {
    Scene* scene = node ? node->getScene() : nullptr;
    return scene ? dynamic_cast<NavMesh*>(scene->getNavMesh()) : nullptr;
}

Vec3 NavMesh::worldPositionOf(const Node* node) {
    if (!node) return Vec3();
    const Mat4 m = node->getNodeToWorldTransform();
    return Vec3(m.m[12], m.m[13], m.m[14]);
}

Mat4 NavMesh::parentWorldToNode(const Node* node) {
    const Node* parent = node ? node->getParent() : nullptr;
    return parent ? parent->getWorldToNodeTransform() : Mat4();
}

NavMesh::NavMesh() = default;

NavMesh::~NavMesh() {
    // Components first: none may keep pointing into the Detour objects freed below.
    for (NavMeshAgent* agent : std::vector<NavMeshAgent*>(_agentList)) removeNavMeshAgent(agent);
    for (NavMeshObstacle* obstacle : std::vector<NavMeshObstacle*>(_obstacleList)) removeNavMeshObstacle(obstacle);
    dtFreeTileCache(_tileCache);
    dtFreeCrowd(_crowd);
    dtFreeNavMesh(_navMesh);
    dtFreeNavMeshQuery(_navMeshQuery);
}

bool NavMesh::initFromFiles(const std::string& navFilePath, const std::string& geomFilePath) {
    _navFilePath = navFilePath;
    _geomFilePath = geomFilePath;
    return loadGeomFile() && loadNavMeshFile();
}

bool NavMesh::loadGeomFile() {
    FileUtils* files = FileUtils::getInstance();
    if (!files) return false;
    const Data data = files->getDataFromFile(_geomFilePath);
    if (data.isNull()) return false;
    _geomData.reset(new NavMeshGeometryData());
    std::memset(_geomData.get(), 0, sizeof(NavMeshGeometryData));
    const unsigned char* bytes = data.getBytes();
    const size_t size = static_cast<size_t>(data.getSize());
    char line[kMaxLineLength + 1];
    size_t at = 0;
    while (at < size) {
        // One line: leading blanks skipped, carriage returns dropped, at most 511 characters.
        int length = 0;
        while (at < size && length < kMaxLineLength) {
            const char c = static_cast<char>(bytes[at++]);
            if (c == '\r') continue;
            if (c == '\n') {
                if (length > 0) break;
                continue;
            }
            if ((c == ' ' || c == '\t') && length == 0) continue;
            line[length++] = c;
        }
        line[length] = '\0';
        if (length == 0 || line[0] != 'c') continue;
        NavMeshGeometryData& g = *_geomData;
        if (g.linkCount >= NavMeshGeometryData::kMaxLinks) continue;
        float v[7] = {0, 0, 0, 0, 0, 0, 0};
        int direction = 0, area = 0, flags = 0;
        std::sscanf(line + 1, "%f %f %f  %f %f %f %f %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                    &direction, &area, &flags);
        // A link Detour could not place (not a number, infinite) is left out.
        if (!allFinite(v, 7)) {
            log("NavMesh: off-mesh link with a value that is not a number skipped in %s", _geomFilePath.c_str());
            continue;
        }
        std::memcpy(&g.linkVertices[g.linkCount * 6], v, sizeof(float) * 6);
        g.linkRadii[g.linkCount] = v[6];
        g.linkDirections[g.linkCount] = static_cast<unsigned char>(direction);
        g.linkAreas[g.linkCount] = static_cast<unsigned char>(area);
        g.linkFlags[g.linkCount] = static_cast<unsigned short>(flags);
        ++g.linkCount;
    }
    return true;
}

bool NavMesh::loadNavMeshFile() {
    FileUtils* files = FileUtils::getInstance();
    if (!files) return false;
    const Data data = files->getDataFromFile(_navFilePath);
    if (data.isNull()) return false;
    const unsigned char* bytes = data.getBytes();
    const size_t size = static_cast<size_t>(data.getSize());
    if (size < sizeof(TileCacheFileHeader)) {
        log("NavMesh: %s is shorter than its header", _navFilePath.c_str());
        return false;
    }
    TileCacheFileHeader header;
    std::memcpy(&header, bytes, sizeof(header));
    if (header.magic != kMagic || header.version != kVersion) {
        log("NavMesh: %s is not a tile-cache file of version %d", _navFilePath.c_str(), kVersion);
        return false;
    }
    if (const char* fault = headerFault(header)) {
        log("NavMesh: %s refused: %s", _navFilePath.c_str(), fault);
        return false;
    }

    dtNavMeshParams meshParams;
    std::memcpy(meshParams.orig, header.meshOrigin, sizeof(meshParams.orig));
    meshParams.tileWidth = header.tileWidth;
    meshParams.tileHeight = header.tileHeight;
    meshParams.maxTiles = header.maxTiles;
    meshParams.maxPolys = header.maxPolys;
    _navMesh = dtAllocNavMesh();
    if (!_navMesh || dtStatusFailed(_navMesh->init(&meshParams))) {
        log("NavMesh: %s has mesh parameters Detour refuses", _navFilePath.c_str());
        return false;
    }
    _tileCache = dtAllocTileCache();
    if (!_tileCache) return false;
    _allocator.reset(new LinearAllocator(kAllocatorCapacity));
    _compressor.reset(new FastLZCompressor());
    _meshProcess.reset(new MeshProcess(_geomData.get()));
    dtTileCacheParams cacheParams;
    std::memcpy(cacheParams.orig, header.cacheOrigin, sizeof(cacheParams.orig));
    cacheParams.cs = header.cellSize;
    cacheParams.ch = header.cellHeight;
    cacheParams.width = header.width;
    cacheParams.height = header.height;
    cacheParams.walkableHeight = header.walkableHeight;
    cacheParams.walkableRadius = header.walkableRadius;
    cacheParams.walkableClimb = header.walkableClimb;
    cacheParams.maxSimplificationError = header.maxSimplificationError;
    cacheParams.maxTiles = header.cacheMaxTiles;
    cacheParams.maxObstacles = header.maxObstacles;
    if (dtStatusFailed(_tileCache->init(&cacheParams, _allocator.get(), _compressor.get(), _meshProcess.get()))) {
        log("NavMesh: %s has tile-cache parameters Detour refuses", _navFilePath.c_str());
        return false;
    }

    size_t at = sizeof(TileCacheFileHeader);
    int refused = 0;
    for (int i = 0; i < header.numTiles; ++i) {
        if (size - at < sizeof(TileCacheFileTile)) {
            log("NavMesh: %s ends inside the header of tile %d", _navFilePath.c_str(), i);
            break;
        }
        TileCacheFileTile tile;
        std::memcpy(&tile, bytes + at, sizeof(tile));
        at += sizeof(tile);
        if (!tile.tileRef || tile.dataSize <= 0) break;
        if (static_cast<size_t>(tile.dataSize) > size - at) {
            log("NavMesh: tile %d of %s runs past the end of the file", i, _navFilePath.c_str());
            break;
        }
        const unsigned char* source = bytes + at;
        at += static_cast<size_t>(tile.dataSize);
        if (!layerFits(source, tile.dataSize)) {
            ++refused;
            continue;
        }
        auto* copy = static_cast<unsigned char*>(dtAlloc(static_cast<size_t>(tile.dataSize), DT_ALLOC_PERM));
        if (!copy) break;
        std::memcpy(copy, source, static_cast<size_t>(tile.dataSize));
        dtCompressedTileRef ref = 0;
        if (dtStatusFailed(_tileCache->addTile(copy, tile.dataSize, DT_COMPRESSEDTILE_FREE_DATA, &ref)) || !ref) {
            dtFree(copy);
            ++refused;
            continue;
        }
        if (dtStatusFailed(_tileCache->buildNavMeshTile(ref, _navMesh))) {
            ++refused;
            continue;
        }
        ++_loadedTiles;
    }
    if (refused) log("NavMesh: %d tile(s) of %s refused", refused, _navFilePath.c_str());

    _crowd = dtAllocCrowd();
    _crowdRadius = header.walkableRadius;
    _cacheTileSize = static_cast<float>(std::min(header.width, header.height)) * header.cellSize;
    if (!_crowd || !_crowd->init(kMaxAgents, _crowdRadius, _navMesh)) return false;
    _navMeshQuery = dtAllocNavMeshQuery();
    if (!_navMeshQuery || dtStatusFailed(_navMeshQuery->init(_navMesh, kMaxSearchNodes))) return false;
    _agentList.assign(kMaxAgents, nullptr);
    _obstacleList.assign(static_cast<size_t>(header.maxObstacles), nullptr);
    return true;
}

void NavMesh::update(float dt) {
    for (NavMeshAgent* agent : _agentList)
        if (agent) agent->beforeCrowdUpdate(dt);
    for (NavMeshObstacle* obstacle : _obstacleList)
        if (obstacle) obstacle->beforeCacheUpdate(dt);
    if (_crowd) _crowd->update(dt, nullptr);
    if (_tileCache) _tileCache->update(dt, _navMesh);
    for (NavMeshAgent* agent : _agentList)
        if (agent) agent->afterCrowdUpdate(dt);
    for (NavMeshObstacle* obstacle : _obstacleList)
        if (obstacle) obstacle->afterCacheUpdate(dt);
}

namespace {

// The first free slot takes the component (none when it is listed already or the table is full).
template <class T, class Join> void takeSlot(std::vector<T*>& slots, T* item, Join join) {
    if (!item || std::find(slots.begin(), slots.end(), item) != slots.end()) return;
    auto slot = std::find(slots.begin(), slots.end(), nullptr);
    if (slot == slots.end()) return;
    join(item);
    item->retain();
    *slot = item;
}

template <class T, class Leave> void freeSlot(std::vector<T*>& slots, T* item, Leave leave) {
    if (!item) return;
    auto slot = std::find(slots.begin(), slots.end(), item);
    if (slot == slots.end()) return;
    leave(item);
    *slot = nullptr;
    item->release();
}

} // namespace

void NavMesh::addNavMeshAgent(NavMeshAgent* agent) {
    takeSlot(_agentList, agent, [this](NavMeshAgent* a) {
        a->joinCrowd(_crowd, _crowdRadius);
        a->setNavMeshQuery(_navMeshQuery);
    });
}

void NavMesh::removeNavMeshAgent(NavMeshAgent* agent) {
    freeSlot(_agentList, agent, [this](NavMeshAgent* a) {
        a->leaveCrowd(_crowd);
        a->setNavMeshQuery(nullptr);
    });
}

void NavMesh::addNavMeshObstacle(NavMeshObstacle* obstacle) {
    takeSlot(_obstacleList, obstacle, [this](NavMeshObstacle* o) { o->joinTileCache(_tileCache, _cacheTileSize); });
}

void NavMesh::removeNavMeshObstacle(NavMeshObstacle* obstacle) {
    freeSlot(_obstacleList, obstacle, [this](NavMeshObstacle* o) { o->leaveTileCache(_tileCache); });
}

void NavMesh::debugDraw(Renderer* renderer) {
    if (!_isDebugDrawEnabled || !renderer) return;
    _debugDraw.clear();
    drawNavMeshScene();
    _debugDraw.submit(renderer);
}

} // namespace talvik2d
