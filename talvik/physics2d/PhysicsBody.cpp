#include "physics2d/PhysicsBody.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "physics2d/Physics2DJointBase.h"
#include "physics2d/Physics2DShapeBase.h"
#include "physics2d/PhysicsWorld.h"
#include "scene/graph/Node.h"

namespace talvik2d {

uint64_t PhysicsBody::s_ownerChanges = 0;

PhysicsBody::PhysicsBody(cpBody* body) : _cpBody(body) { setName("PhysicsBody"); }

// The library body goes again when the wrapper cannot be made.
PhysicsBody* PhysicsBody::around(cpBody* library) {
    if (!library) return nullptr;
    auto* body = new (std::nothrow) PhysicsBody(library);
    if (!body) {
        cpBodyFree(library);
        return nullptr;
    }
    body->autorelease();
    return body;
}

PhysicsBody* PhysicsBody::create(float mass, float moment) {
    if (!std::isfinite(mass) || !std::isfinite(moment) || mass <= 0.0f || moment <= 0.0f) return nullptr;
    return around(cpBodyNew(mass, moment));
}

PhysicsBody* PhysicsBody::createStatic() { return around(cpBodyNewStatic()); }

PhysicsBody::~PhysicsBody() {
    // The world retains its bodies, so a body that dies is in no space.
    for (Physics2DJointBase* joint : _joints) {
        if (joint->_bodyA == this) joint->_bodyA = nullptr;
        if (joint->_bodyB == this) joint->_bodyB = nullptr;
    }
    for (Physics2DShapeBase* shape : _shapes) delete shape;
    cpBodyFree(_cpBody);
}

void PhysicsBody::setOwner(Node* owner) {
    Node* previous = getOwner();
    ++s_ownerChanges;
    if (previous && previous->getPhysicsBody() == this) previous->setPhysicsBodyField(nullptr);
    Component::setOwner(owner);
    if (owner) {
        owner->setPhysicsBodyField(this);
        const Vec2& anchor = owner->getAnchorPointInPoints();
        _ownerCenterOffset = Vec3(anchor.x, anchor.y, 0.0f);
    }
}

void PhysicsBody::setPosition(float x, float y) {
    cpVect target = cpv(x + _positionOffset.x, y + _positionOffset.y);
    cpVect now = cpBodyGetPosition(_cpBody);
    if (now.x == target.x && now.y == target.y) return;
    cpBodySetPosition(_cpBody, target);
    // A static body's shapes are indexed where they were; moving it needs a new index entry.
    cpSpace* space = cpBodyGetSpace(_cpBody);
    if (space && cpBodyGetType(_cpBody) == CP_BODY_TYPE_STATIC && !cpSpaceIsLocked(space))
        cpSpaceReindexShapesForBody(space, _cpBody);
}

void PhysicsBody::setRotation(float degrees) {
    double angle = -(static_cast<double>(degrees) + _rotationOffset) * M_PI / 180.0;
    cpBodySetAngle(_cpBody, angle);
    _recordedAngle = cpBodyGetAngle(_cpBody);
    _recordedRotation = degrees;
}

void PhysicsBody::setScale(float scaleX, float scaleY) {
    // Shapes keep their size: the minimal bodies here are not scaled with their nodes.
    _recordScaleX = scaleX;
    _recordScaleY = scaleY;
}

float PhysicsBody::getRotation() {
    double angle = cpBodyGetAngle(_cpBody);
    if (_recordedAngle != angle) {
        _recordedAngle = angle;
        _recordedRotation = static_cast<float>(angle * -180.0 / M_PI - _rotationOffset);
    }
    return _recordedRotation;
}

bool PhysicsBody::keepsBeforeStep(const Mat4& parentTransform, float scaleX, float scaleY) {
    if (_recordScaleX != scaleX || _recordScaleY != scaleY) {
        _recordScaleX = scaleX;
        _recordScaleY = scaleY;
        setScale(scaleX, scaleY);
    }
    cpVect p;
    if (!isSyncedWithOwner(parentTransform, &p)) return false;
    // Where the body is, as the sync after the step compares it.
    _recordPos = Vec2(static_cast<float>(p.x - _positionOffset.x), static_cast<float>(p.y - _positionOffset.y));
    return true;
}

void PhysicsBody::moveBeforeStep(const Mat4& parentTransform, const Mat4& nodeToWorld, float rotation) {
    if (_recordedRotation != rotation) setRotation(rotation);
    Vec3 world;
    nodeToWorld.transformPoint(_ownerCenterOffset, &world);
    setPosition(world.x, world.y);
    _recordPos = Vec2(world.x, world.y);
    Node* owner = getOwner();
    if (owner) {
        const Vec2& anchor = owner->getAnchorPoint();
        if (anchor.x != 0.5f || anchor.y != 0.5f) {
            Vec3 inParent;
            parentTransform.getInversed().transformPoint(world, &inParent);
            _offset = Vec2(inParent.x - owner->getPositionX(), inParent.y - owner->getPositionY());
        }
    }
}

void PhysicsBody::syncAfterStep(const Mat4& parentTransform, const Mat4& parentInverse, float parentRotation) {
    Node* owner = getOwner();
    if (!owner) return;
    cpVect library = cpBodyGetPosition(_cpBody);
    Vec3 p(static_cast<float>(library.x - _positionOffset.x), static_cast<float>(library.y - _positionOffset.y), 0.0f);
    if (p.x != _recordPos.x || p.y != _recordPos.y) {
        Vec3 inParent;
        parentInverse.transformPoint(p, &inParent);
        owner->setPosition(inParent.x - _offset.x, inParent.y - _offset.y);
    }
    owner->setRotation(getRotation() - parentRotation);
    _synced = true;
    _syncedNodePosition = owner->getPosition();
    _syncedNodeRotation = owner->getRotation();
    _syncedParent = parentTransform;
    _syncedBodyPosition = library;
    _syncedBodyAngle = cpBodyGetAngle(_cpBody);
}

bool PhysicsBody::isSyncedWithOwner(const Mat4& parentTransform, cpVect* position) const {
    Node* owner = getOwner();
    if (!_synced || !owner) return false;
    const cpVect p = cpBodyGetPosition(_cpBody);
    *position = p;
    return owner->getPosition() == _syncedNodePosition && owner->getRotation() == _syncedNodeRotation &&
           p.x == _syncedBodyPosition.x && p.y == _syncedBodyPosition.y &&
           cpBodyGetAngle(_cpBody) == _syncedBodyAngle && parentTransform == _syncedParent;
}

void PhysicsBody::leaveWorld() {
    if (!_world) return;
    _world->removeBody(this);
    _world = nullptr;
}

void PhysicsBody::removeJoint(Physics2DJointBase* joint) {
    auto it = std::find(_joints.begin(), _joints.end(), joint);
    if (it != _joints.end()) _joints.erase(it);
}

} // namespace talvik2d
