#include "physics3d-navigation/navmesh/NavMeshObstacle.h"

#include <algorithm>
#include <new>

#include "physics3d-navigation/navmesh/NavMesh.h"
#include "runtime/Mat4.h"
#include "scene/graph/Node.h"
#include "scene/graph/Scene.h"

namespace talvik2d {

NavMeshObstacle* NavMeshObstacle::create(float radius, float height) {
    auto* obstacle = new (std::nothrow) NavMeshObstacle();
    if (!obstacle) return nullptr;
    obstacle->initWith(radius, height);
    obstacle->autorelease();
    return obstacle;
}

const std::string& NavMeshObstacle::getNavMeshObstacleComponentName() {
    static const std::string name = "___NavMeshObstacleComponent___";
    return name;
}

NavMeshObstacle::NavMeshObstacle() = default;

NavMeshObstacle::~NavMeshObstacle() = default;

bool NavMeshObstacle::initWith(float radius, float height) {
    _radius = radius;
    _height = height;
    setName(getNavMeshObstacleComponentName());
    return true;
}

// The cache walks every tile an obstacle's circle covers: the radius it is given reaches at most 32 tiles, so a
// huge obstacle or a file's tiny cells cannot make one update walk billions of tiles.
float NavMeshObstacle::cacheRadius() const {
    if (!(_radius > 0.0f)) return 0.0f; // NaN and negatives too
    return std::min(_radius, 32.0f * _cacheTileSize);
}

void NavMeshObstacle::joinTileCache(dtTileCache* tileCache, float cacheTileSize) {
    _tileCache = tileCache;
    _cacheTileSize = cacheTileSize;
    if (!tileCache) return;
    const Vec3 at = NavMesh::worldPositionOf(_owner);
    dtObstacleRef ref = kNoObstacle;
    if (dtStatusFailed(tileCache->addObstacle(&at.x, cacheRadius(), _height, &ref))) ref = kNoObstacle;
    _obstacleID = ref;
}

void NavMeshObstacle::leaveTileCache(dtTileCache* tileCache) {
    if (tileCache && _obstacleID != kNoObstacle) tileCache->removeObstacle(_obstacleID);
    _tileCache = nullptr;
    _obstacleID = kNoObstacle;
}

void NavMeshObstacle::beforeCacheUpdate(float /*dt*/) {
    if (_syncFlag & OBSTACLE_SYNC_NODE_TO_OBSTACLE) syncToObstacle();
}

void NavMeshObstacle::afterCacheUpdate(float /*dt*/) {
    if (_syncFlag & OBSTACLE_SYNC_OBSTACLE_TO_NODE) syncToNode();
}

void NavMeshObstacle::syncToObstacle() {
    if (!_tileCache || !_owner) return;
    const dtTileCacheObstacle* obstacle = _tileCache->getObstacleByRef(_obstacleID);
    if (!obstacle) return;
    const Vec3 at = NavMesh::worldPositionOf(_owner);
    const dtObstacleCylinder& cylinder = obstacle->cylinder;
    if (at.x == cylinder.pos[0] && at.y == cylinder.pos[1] && at.z == cylinder.pos[2] &&
        cylinder.radius == cacheRadius() && cylinder.height == _height)
        return;
    _tileCache->removeObstacle(_obstacleID);
    dtObstacleRef ref = kNoObstacle;
    if (dtStatusFailed(_tileCache->addObstacle(&at.x, cacheRadius(), _height, &ref))) ref = kNoObstacle;
    _obstacleID = ref;
}

void NavMeshObstacle::syncToNode() {
    if (!_tileCache || !_owner) return;
    const dtTileCacheObstacle* obstacle = _tileCache->getObstacleByRef(_obstacleID);
    if (!obstacle) return;
    const Mat4 toNode = NavMesh::parentWorldToNode(_owner);
    Vec3 position;
    toNode.transformPoint(Vec3(obstacle->cylinder.pos[0], obstacle->cylinder.pos[1], obstacle->cylinder.pos[2]),
                          &position);
    _owner->setPosition3D(position);
    if (obstacle->cylinder.radius != cacheRadius()) _radius = obstacle->cylinder.radius;
    _height = obstacle->cylinder.height;
}

void NavMeshObstacle::onEnter() {
    if (_tileCache) return;
    Component::onEnter();
    if (NavMesh* mesh = NavMesh::ofSceneOf(_owner)) mesh->addNavMeshObstacle(this);
}

void NavMeshObstacle::onExit() {
    if (!_tileCache) return;
    Component::onExit();
    if (NavMesh* mesh = NavMesh::ofSceneOf(_owner)) mesh->removeNavMeshObstacle(this);
}

} // namespace talvik2d
