#pragma once

#include <functional>
#include <string>

#include <DetourNavMesh.h>

#include "runtime/Vec3.h"
#include "scene/graph/Component.h"

class dtCrowd;
class dtNavMeshQuery;

namespace talvik2d {

struct NavMeshAgentParameters {
    float radius = 0.6f;
    float height = 2.0f;
    float maxAcceleration = 8.0f;
    float maxSpeed = 3.5f;
    float collisionQueryRange = 0.6f * 12.0f;
    float pathOptimizationRange = 0.6f * 30.0f;
    float separationWeight = 2.0f;
    // Anticipate turns, obstacle avoidance, visibility and topology optimisation; no separation.
    unsigned char updateFlags = 1 | 2 | 8 | 16;
    unsigned char obstacleAvoidanceType = 3;
    unsigned char queryFilterType = 0;
};
using NavMeshAgentSettings = NavMeshAgentParameters;

struct OffMeshLinkData {
    Vec3 startPosition;
    Vec3 endPosition;
};

// A node that walks the scene's navigation mesh as a member of its crowd.
class NavMeshAgent : public Component {
public:
    enum NavMeshAgentSyncFlag {
        AGENT_SYNC_NONE = 0,
        AGENT_SYNC_NODE_TO_AGENT = 1,
        AGENT_SYNC_AGENT_TO_NODE = 2,
        AGENT_SYNC_BOTH = 3,
    };
    using MoveCallback = std::function<void(NavMeshAgent* agent, float totalTimeAfterMove)>;

    static NavMeshAgent* create(const NavMeshAgentParameters& param);
    static const std::string& getNavMeshAgentComponentName();

    void setRadius(float radius);
    float getRadius() const { return _param.radius; }
    void setHeight(float height);
    float getHeight() const { return _param.height; }
    void setMaxAcceleration(float maxAcceleration);
    float getMaxAcceleration() const { return _param.maxAcceleration; }
    void setMaxSpeed(float maxSpeed);
    float getMaxSpeed() const { return _param.maxSpeed; }
    void setSeparationWeight(float weight);
    float getSeparationWeight() const { return _param.separationWeight; }
    void setObstacleAvoidanceType(unsigned char type);
    unsigned char getObstacleAvoidanceType() const { return _param.obstacleAvoidanceType; }
    const NavMeshAgentParameters& getParameters() const { return _param; }

    Vec3 getCurrentVelocity() const;
    Vec3 getVelocity() const { return getCurrentVelocity(); }
    void move(const Vec3& destination, const MoveCallback& callback = nullptr);
    void pause();
    void resume();
    void stop();
    void setOrientationRefAxes(const Vec3& rotRefAxes) { _rotRefAxes = rotRefAxes; }
    void setAutoOrientation(bool isAuto) { _needAutoOrientation = isAuto; }
    // While on a link: false keeps the agent on it until completeOffMeshLink.
    void setAutoTraverseOffMeshLink(bool isAuto);
    bool isOnOffMeshLink() const { return _state == kStateOffMesh; }
    void completeOffMeshLink();
    OffMeshLinkData getCurrentOffMeshLinkData() const;
    void setSyncFlag(NavMeshAgentSyncFlag flag) { _syncFlag = flag; }
    NavMeshAgentSyncFlag getSyncFlag() const { return _syncFlag; }
    void syncToAgent();
    void syncToNode();
    // The crowd agent's state: 0 stopped, 1 walking, 2 on an off-mesh link.
    unsigned char getState() const { return _state; }
    int getAgentID() const { return _agentID; }
    const Vec3& getDestination() const { return _destination; }

    // Called by the nav mesh.
    void joinCrowd(dtCrowd* crowd, float crowdRadius);
    void leaveCrowd(dtCrowd* crowd);
    void setNavMeshQuery(dtNavMeshQuery* query) { _navMeshQuery = query; }
    void beforeCrowdUpdate(float dt);
    void afterCrowdUpdate(float dt);
    dtCrowd* getCrowd() const { return _crowd; }

    void onEnter() override;
    void onExit() override;

    NavMeshAgent();
    ~NavMeshAgent() override;

private:
    static constexpr unsigned char kStateStopped = 0;
    static constexpr unsigned char kStateWalking = 1;
    static constexpr unsigned char kStateOffMesh = 2;

    bool inCrowd() const { return _crowd && _agentID >= 0; }
    void noteLinkAhead();
    void holdOnLink();

    MoveCallback _moveCallback;
    NavMeshAgentParameters _param;
    float _crowdRadius = 0.0f;
    NavMeshAgentSyncFlag _syncFlag = AGENT_SYNC_BOTH;
    Vec3 _destination;
    Vec3 _rotRefAxes{0.0f, 0.0f, 1.0f};
    unsigned char _state = kStateWalking;
    bool _needAutoOrientation = true;
    int _agentID = -1;
    bool _needUpdateAgent = true;
    bool _needMove = false;
    float _totalTimeAfterMove = 0.0f;
    dtCrowd* _crowd = nullptr;               // not owned
    dtNavMeshQuery* _navMeshQuery = nullptr; // not owned
    // The off-mesh link taken, read from the crowd's public state: the link its last corner named
    // before the update that put it on a link, with the polygon before it.
    dtPolyRef _linkAhead = 0;
    dtPolyRef _polyBeforeLink = 0;
    bool _hasLink = false;
    OffMeshLinkData _link;
    bool _holding = false;
    float _heldPosition[3] = {0.0f, 0.0f, 0.0f};
};

} // namespace talvik2d
