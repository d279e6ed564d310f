#pragma once

#include <string>

#include <DetourTileCache.h>

#include "scene/graph/Component.h"

namespace talvik2d {

// A vertical cylinder carved out of the scene's navigation mesh while its node is in the scene.
class NavMeshObstacle : public Component {
public:
    enum NavMeshObstacleSyncFlag {
        OBSTACLE_SYNC_NONE = 0,
        OBSTACLE_SYNC_NODE_TO_OBSTACLE = 1,
        OBSTACLE_SYNC_OBSTACLE_TO_NODE = 2,
        OBSTACLE_SYNC_BOTH = 3,
    };
    static constexpr dtObstacleRef kNoObstacle = 0xFFFFFFFFu;

    static NavMeshObstacle* create(float radius, float height);
    static const std::string& getNavMeshObstacleComponentName();
    bool initWith(float radius, float height);

    float getRadius() const { return _radius; }
    float getHeight() const { return _height; }
    void setSyncFlag(NavMeshObstacleSyncFlag flag) { _syncFlag = flag; }
    NavMeshObstacleSyncFlag getSyncFlag() const { return _syncFlag; }
    void syncToObstacle();
    void syncToNode();
    dtObstacleRef getObstacleID() const { return _obstacleID; }

    // Called by the nav mesh.
    void joinTileCache(dtTileCache* tileCache, float cacheTileSize);
    void leaveTileCache(dtTileCache* tileCache);
    void beforeCacheUpdate(float dt);
    void afterCacheUpdate(float dt);
    dtTileCache* getTileCache() const { return _tileCache; }

    void onEnter() override;
    void onExit() override;

    NavMeshObstacle();
    ~NavMeshObstacle() override;

private:
    float _radius = 0.0f;
    float _height = 0.0f;
    float _cacheTileSize = 0.0f;
    float cacheRadius() const;
    NavMeshObstacleSyncFlag _syncFlag = OBSTACLE_SYNC_BOTH;
    dtObstacleRef _obstacleID = kNoObstacle;
    dtTileCache* _tileCache = nullptr; // not owned
};

} // namespace talvik2d
