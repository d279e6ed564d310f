#include "physics3d-navigation/navmesh/NavMeshAgent.h"

#include <algorithm>
#include <cmath>
#include <new>

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include "physics3d-navigation/navmesh/NavMesh.h"
#include "runtime/Mat4.h"
#include "runtime/Quaternion.h"
#include "scene/graph/Node.h"
#include "scene/graph/Scene.h"

namespace talvik2d {

namespace {

// The crowd files each agent in a grid of cells three crowd radii wide, walking every cell its radius and its
// query range cover: both are capped at 32 cells, so a huge agent or a file's tiny radius cannot make one
// update walk billions of cells.
constexpr float kMaxGridCellsOfReach = 32.0f * 3.0f;

constexpr float kLeastRadiusOfCrowdRadius = 1e-3f;

float reachWithin(float value, float limit) {
    if (!(value > 0.0f)) return 0.0f; // NaN and negatives too
    return std::min(value, limit);
}

// A value that is no number would spread through the crowd's positions to the agent's neighbours: the crowd
// gets 0 instead (no speed, no acceleration: the agent stands).
float numberOrZero(float value) { return std::isnan(value) ? 0.0f : value; }

// Indices the crowd uses unchecked are kept inside its tables.
dtCrowdAgentParams crowdParams(const NavMeshAgentParameters& p, float crowdRadius) {
    const float limit = crowdRadius * kMaxGridCellsOfReach;
    dtCrowdAgentParams params;
    // The crowd slows an agent down over twice its radius, dividing by it: a radius of 0 made its speed no
    // number.
    params.radius = std::max(reachWithin(p.radius, limit), crowdRadius * kLeastRadiusOfCrowdRadius);
    params.height = numberOrZero(p.height);
    params.maxAcceleration = numberOrZero(p.maxAcceleration);
    // An infinite speed times a zero direction is no number either.
    params.maxSpeed = std::isfinite(p.maxSpeed) ? p.maxSpeed : 0.0f;
    params.collisionQueryRange = reachWithin(p.collisionQueryRange, limit);
    params.pathOptimizationRange = numberOrZero(p.pathOptimizationRange);
    params.separationWeight = std::isfinite(p.separationWeight) ? p.separationWeight : 0.0f;
    params.updateFlags = p.updateFlags;
    params.obstacleAvoidanceType =
        p.obstacleAvoidanceType < DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS ? p.obstacleAvoidanceType : 0;
    params.queryFilterType = p.queryFilterType < DT_CROWD_MAX_QUERY_FILTER_TYPE ? p.queryFilterType : 0;
    params.userData = nullptr;
    return params;
}

} // namespace

NavMeshAgent* NavMeshAgent::create(const NavMeshAgentParameters& param) {
    auto* agent = new (std::nothrow) NavMeshAgent();
    if (!agent) return nullptr;
    agent->_param = param;
    agent->setName(getNavMeshAgentComponentName());
    agent->autorelease();
    return agent;
}

const std::string& NavMeshAgent::getNavMeshAgentComponentName() {
    static const std::string name = "___NavMeshAgentComponent___";
    return name;
}

NavMeshAgent::NavMeshAgent() = default;

NavMeshAgent::~NavMeshAgent() { _moveCallback = nullptr; }

void NavMeshAgent::setRadius(float radius) {
    _param.radius = radius;
    _needUpdateAgent = true;
}
void NavMeshAgent::setHeight(float height) {
    _param.height = height;
    _needUpdateAgent = true;
}
void NavMeshAgent::setMaxAcceleration(float maxAcceleration) {
    _param.maxAcceleration = maxAcceleration;
    _needUpdateAgent = true;
}
void NavMeshAgent::setMaxSpeed(float maxSpeed) {
    _param.maxSpeed = maxSpeed;
    _needUpdateAgent = true;
}
void NavMeshAgent::setSeparationWeight(float weight) {
    _param.separationWeight = weight;
    _needUpdateAgent = true;
}
void NavMeshAgent::setObstacleAvoidanceType(unsigned char type) {
    _param.obstacleAvoidanceType = type;
    _needUpdateAgent = true;
}

Vec3 NavMeshAgent::getCurrentVelocity() const {
    if (!inCrowd()) return Vec3();
    const dtCrowdAgent* agent = _crowd->getAgent(_agentID);
    return agent ? Vec3(agent->vel[0], agent->vel[1], agent->vel[2]) : Vec3();
}

void NavMeshAgent::move(const Vec3& destination, const MoveCallback& callback) {
    _destination = destination;
    _moveCallback = callback;
    _needMove = true;
    _needUpdateAgent = true;
}

void NavMeshAgent::pause() {
    if (_state == kStateStopped) return;
    _state = kStateStopped;
    _needUpdateAgent = true;
}

void NavMeshAgent::stop() { pause(); }

void NavMeshAgent::resume() {
    if (_state != kStateStopped) return;
    _state = kStateWalking;
    _needUpdateAgent = true;
}

void NavMeshAgent::setAutoTraverseOffMeshLink(bool isAuto) {
    if (!inCrowd() || !isOnOffMeshLink()) return;
    if (isAuto) {
        _holding = false;
        return;
    }
    if (!_holding) {
        const dtCrowdAgent* agent = _crowd->getAgent(_agentID);
        if (!agent) return;
        dtVcopy(_heldPosition, agent->npos);
        _holding = true;
    }
}

void NavMeshAgent::completeOffMeshLink() {
    if (!inCrowd() || !isOnOffMeshLink()) return;
    _state = kStateWalking;
    _holding = false;
    _hasLink = false;
    _needUpdateAgent = true;
}

OffMeshLinkData NavMeshAgent::getCurrentOffMeshLinkData() const {
    OffMeshLinkData data;
    if (!inCrowd() || !isOnOffMeshLink() || !_hasLink) return data;
    const Mat4 toNode = NavMesh::parentWorldToNode(_owner);
    toNode.transformPoint(_link.startPosition, &data.startPosition);
    toNode.transformPoint(_link.endPosition, &data.endPosition);
    return data;
}

void NavMeshAgent::joinCrowd(dtCrowd* crowd, float crowdRadius) {
    _crowd = crowd;
    _crowdRadius = crowdRadius;
    if (!crowd) return;
    const dtCrowdAgentParams params = crowdParams(_param, _crowdRadius);
    const Vec3 at = _owner ? NavMesh::worldPositionOf(_owner) : Vec3();
    _agentID = crowd->addAgent(&at.x, &params);
    _needUpdateAgent = true;
}

void NavMeshAgent::leaveCrowd(dtCrowd* crowd) {
    if (crowd && _agentID >= 0) crowd->removeAgent(_agentID);
    _crowd = nullptr;
    _agentID = -1;
    _holding = false;
    _hasLink = false;
}

void NavMeshAgent::syncToAgent() {
    if (!inCrowd() || !_owner) return;
    dtCrowdAgent* agent = _crowd->getEditableAgent(_agentID);
    if (!agent) return;
    const Vec3 at = NavMesh::worldPositionOf(_owner);
    // A node moved to no number leaves the crowd agent where it is.
    if (std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) dtVcopy(agent->npos, &at.x);
    if (_needUpdateAgent) {
        const dtCrowdAgentParams params = crowdParams(_param, _crowdRadius);
        _crowd->updateAgentParameters(_agentID, &params);
        agent->state = _state;
        _needUpdateAgent = false;
    }
}

void NavMeshAgent::syncToNode() {
    if (!inCrowd() || !_owner) return;
    const dtCrowdAgent* agent = _crowd->getAgent(_agentID);
    if (!agent || !agent->active) return;
    const Mat4 toNode = NavMesh::parentWorldToNode(_owner);
    Vec3 position;
    toNode.transformPoint(Vec3(agent->npos[0], agent->npos[1], agent->npos[2]), &position);
    _owner->setPosition3D(position);
    _state = agent->state;
    if (!_needAutoOrientation) return;
    if (std::fabs(agent->vel[0]) > 0.3f || std::fabs(agent->vel[1]) > 0.3f || std::fabs(agent->vel[2]) > 0.3f) {
        Vec3 axis = _rotRefAxes;
        axis.normalize();
        Vec3 velocity;
        toNode.transformVector(Vec3(agent->vel[0], agent->vel[1], agent->vel[2]), &velocity);
        velocity.normalize();
        const float cosine = std::max(-1.0f, std::min(1.0f, axis.dot(velocity)));
        Vec3 turnAxis;
        Vec3::cross(axis, velocity, &turnAxis);
        _owner->setRotationQuat(Quaternion(turnAxis, std::acos(cosine)));
    }
}

void NavMeshAgent::noteLinkAhead() {
    const dtCrowdAgent* agent = _crowd->getAgent(_agentID);
    _linkAhead = 0;
    if (!agent || agent->state != kStateWalking || agent->ncorners <= 0) return;
    const int last = agent->ncorners - 1;
    if (!(agent->cornerFlags[last] & DT_STRAIGHTPATH_OFFMESH_CONNECTION)) return;
    _linkAhead = agent->cornerPolys[last];
    // The polygon the link is entered from: the one before it in the corridor.
    const dtPolyRef* path = agent->corridor.getPath();
    const int count = agent->corridor.getPathCount();
    _polyBeforeLink = count > 0 ? path[0] : 0;
    for (int i = 1; i < count; ++i) {
        if (path[i] == _linkAhead) {
            _polyBeforeLink = path[i - 1];
            break;
        }
    }
}

void NavMeshAgent::holdOnLink() {
    dtCrowdAgent* agent = _crowd->getEditableAgent(_agentID);
    if (!agent) return;
    // The crowd's own traversal is undone: the agent stays where it was, on the link.
    agent->state = kStateOffMesh;
    dtVcopy(agent->npos, _heldPosition);
    dtVset(agent->vel, 0, 0, 0);
    dtVset(agent->dvel, 0, 0, 0);
    dtVset(agent->nvel, 0, 0, 0);
}

void NavMeshAgent::beforeCrowdUpdate(float dt) {
    // Held here: the callback may remove this agent from its mesh.
    retain();
    if (_state != kStateStopped) {
        _totalTimeAfterMove += dt;
        if (_moveCallback) {
            MoveCallback callback = _moveCallback;
            callback(this, _totalTimeAfterMove);
        }
    }
    if (_syncFlag & AGENT_SYNC_NODE_TO_AGENT) syncToAgent();
    if (_needMove && inCrowd() && _navMeshQuery && _state != kStateOffMesh) {
        _state = kStateWalking;
        _totalTimeAfterMove = 0.0f;
        const dtQueryFilter* filter = _crowd->getFilter(0);
        dtPolyRef ref = 0;
        float nearest[3] = {0, 0, 0};
        _navMeshQuery->findNearestPoly(&_destination.x, _crowd->getQueryExtents(), filter, &ref, nearest);
        _crowd->requestMoveTarget(_agentID, ref, nearest);
        _needMove = false;
    }
    if (inCrowd()) noteLinkAhead();
    release();
}

void NavMeshAgent::afterCrowdUpdate(float /*dt*/) {
    if (!inCrowd()) return;
    const dtCrowdAgent* agent = _crowd->getAgent(_agentID);
    if (agent && agent->state == kStateOffMesh && _state != kStateOffMesh && _linkAhead) {
        // Just put on a link: its end points, the way it is taken, from the mesh.
        float start[3], end[3];
        const dtNavMesh* mesh = _navMeshQuery ? _navMeshQuery->getAttachedNavMesh() : nullptr;
        _hasLink =
            mesh && dtStatusSucceed(mesh->getOffMeshConnectionPolyEndPoints(_polyBeforeLink, _linkAhead, start, end));
        if (_hasLink) {
            _link.startPosition = Vec3(start[0], start[1], start[2]);
            _link.endPosition = Vec3(end[0], end[1], end[2]);
        }
        _holding = false;
    }
    if (_holding) holdOnLink();
    if (_syncFlag & AGENT_SYNC_AGENT_TO_NODE) syncToNode();
}

void NavMeshAgent::onEnter() {
    if (inCrowd()) return;
    Component::onEnter();
    if (NavMesh* mesh = NavMesh::ofSceneOf(_owner)) mesh->addNavMeshAgent(this);
}

void NavMeshAgent::onExit() {
    if (!inCrowd()) return;
    Component::onExit();
    if (NavMesh* mesh = NavMesh::ofSceneOf(_owner)) mesh->removeNavMeshAgent(this);
}

} // namespace talvik2d
