#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "physics3d-navigation/navmesh/NavMeshDebugDraw.h"
#include "physics3d-navigation/navmesh/NavMeshTileCacheServices.h"
#include "runtime/Mat4.h"
#include "runtime/Vec3.h"
#include "scene/graph/SceneWorld.h"

class dtCrowd;
class dtNavMesh;
class dtNavMeshQuery;
class dtTileCache;

namespace talvik2d {

class NavMeshAgent;
class Node;
class NavMeshObstacle;
class Renderer;

// The tile-cache file's header: the mesh parameters and the cache parameters as Detour keeps them.
#pragma pack(push, 1)
struct TileCacheFileHeader {
    int32_t magic;
    int32_t version;
    int32_t numTiles;
    float meshOrigin[3];
    float tileWidth;
    float tileHeight;
    int32_t maxTiles;
    int32_t maxPolys;
    float cacheOrigin[3];
    float cellSize;
    float cellHeight;
    int32_t width;
    int32_t height;
    float walkableHeight;
    float walkableRadius;
    float walkableClimb;
    float maxSimplificationError;
    int32_t cacheMaxTiles;
    int32_t maxObstacles;
};
struct TileCacheFileTile {
    uint32_t tileRef;
    int32_t dataSize;
};
#pragma pack(pop)
static_assert(sizeof(TileCacheFileHeader) == 92, "the tile-cache file header is 92 bytes");
static_assert(sizeof(TileCacheFileTile) == 8, "a tile's header is 8 bytes");

// A scene's navigation: a Detour mesh built from a baked tile cache, the crowd that moves its agents, the
// tile cache that carves its obstacles, and a query for move targets. Files arrive with games and hot
// updates: a damaged one gives no mesh, or fewer tiles, with a log line.
class NavMesh : public SceneWorld {
public:
    static constexpr int kMagic = 'T' << 24 | 'S' << 16 | 'E' << 8 | 'T';
    static constexpr int kVersion = 1;
    static constexpr int kMaxAgents = 128;
    static constexpr int kMaxSearchNodes = 2048;
    static constexpr size_t kAllocatorCapacity = 32000;

    static NavMesh* create(const std::string& navFilePath, const std::string& geomFilePath);
    // What the agents and obstacles share: the nav mesh of a node's scene (null without one), a node's
    // position in the world, and the world-to-node transform of its parent (the identity at the root).
    static NavMesh* ofSceneOf(Node* node);
    static Vec3 worldPositionOf(const Node* node);
    static Mat4 parentWorldToNode(const Node* node);

    void update(float dt);
    void update(float delta, bool /*userCall*/) override { update(delta); }
    void addNavMeshAgent(NavMeshAgent* agent);
    void removeNavMeshAgent(NavMeshAgent* agent);
    void addNavMeshObstacle(NavMeshObstacle* obstacle);
    void removeNavMeshObstacle(NavMeshObstacle* obstacle);
    void setDebugDrawEnable(bool enable) { _isDebugDrawEnabled = enable; }
    bool isDebugDrawEnabled() const override { return _isDebugDrawEnabled; }
    void debugDraw(Renderer* renderer) override;

    dtNavMesh* getDetourNavMesh() const { return _navMesh; }
    dtNavMeshQuery* getNavMeshQuery() const { return _navMeshQuery; }
    dtCrowd* getCrowd() const { return _crowd; }
    dtTileCache* getTileCache() const { return _tileCache; }
    const NavMeshGeometryData* getGeometry() const { return _geomData.get(); }
    NavMeshDebugDraw& getDebugDraw() { return _debugDraw; }
    const std::vector<NavMeshAgent*>& getAgents() const { return _agentList; }
    const std::vector<NavMeshObstacle*>& getObstacles() const { return _obstacleList; }
    // Tiles of the file that made it into the mesh.
    int getLoadedTileCount() const { return _loadedTiles; }

    NavMesh();
    ~NavMesh() override;

protected:
    bool initFromFiles(const std::string& navFilePath, const std::string& geomFilePath);
    bool loadNavMeshFile();
    bool loadGeomFile();
    void drawNavMeshScene();
    void drawObstacles();
    void drawAgents();
    void drawOffMeshLinks();

private:
    dtNavMesh* _navMesh = nullptr;
    dtNavMeshQuery* _navMeshQuery = nullptr;
    dtCrowd* _crowd = nullptr;
    float _crowdRadius = 0.0f;
    float _cacheTileSize = 0.0f;
    dtTileCache* _tileCache = nullptr;
    std::unique_ptr<LinearAllocator> _allocator;
    std::unique_ptr<FastLZCompressor> _compressor;
    std::unique_ptr<MeshProcess> _meshProcess;
    std::unique_ptr<NavMeshGeometryData> _geomData;
    std::vector<NavMeshAgent*> _agentList;       // one reference per filled slot
    std::vector<NavMeshObstacle*> _obstacleList; // one reference per filled slot
    NavMeshDebugDraw _debugDraw;
    std::string _navFilePath;
    std::string _geomFilePath;
    bool _isDebugDrawEnabled = false;
    int _loadedTiles = 0;
};

} // namespace talvik2d
