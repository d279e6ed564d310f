#include "physics2d/Physics2DJointBase.h"

#include <algorithm>
#include <new>

#include "physics2d/PhysicsBody.h"
#include "physics2d/PhysicsWorld.h"

namespace talvik2d {

Physics2DJointBase::Physics2DJointBase(PhysicsBody* bodyA, PhysicsBody* bodyB) : _bodyA(bodyA), _bodyB(bodyB) {
    if (_bodyA) _bodyA->_joints.push_back(this);
    if (_bodyB) _bodyB->_joints.push_back(this);
}

Physics2DJointBase::~Physics2DJointBase() {
    for (cpConstraint* constraint : _cpConstraints) {
        cpSpace* space = cpConstraintGetSpace(constraint);
        if (space && !cpSpaceIsLocked(space)) cpSpaceRemoveConstraint(space, constraint);
        cpConstraintFree(constraint);
    }
    if (_bodyA) _bodyA->removeJoint(this);
    if (_bodyB) _bodyB->removeJoint(this);
}

bool Physics2DJointBase::attachToWorld() {
    if (!_initDirty) return true;
    if (!makeLibraryConstraints()) return false;
    for (cpConstraint* constraint : _cpConstraints) {
        cpConstraintSetMaxForce(constraint, _maxForce);
        cpConstraintSetErrorBias(constraint, 5.822859e-05);
        cpSpaceAddConstraint(_world->getSpace(), constraint);
    }
    _initDirty = false;
    return true;
}

Physics2DPinJoint* Physics2DPinJoint::create(PhysicsBody* bodyA, PhysicsBody* bodyB, const Vec2& anchorA,
                                             const Vec2& anchorB) {
    if (!bodyA || !bodyB || bodyA == bodyB) return nullptr;
    // Between two bodies neither of which is dynamic the library stops the process at the next step.
    if (cpBodyGetType(bodyA->getCPBody()) != CP_BODY_TYPE_DYNAMIC &&
        cpBodyGetType(bodyB->getCPBody()) != CP_BODY_TYPE_DYNAMIC)
        return nullptr;
    return new (std::nothrow) Physics2DPinJoint(bodyA, bodyB, anchorA, anchorB);
}

bool Physics2DPinJoint::makeLibraryConstraints() {
    cpConstraint* pin = cpPinJointNew(_bodyA->getCPBody(), _bodyB->getCPBody(), cpv(_anchorA.x, _anchorA.y),
                                      cpv(_anchorB.x, _anchorB.y));
    if (!pin) return false;
    _cpConstraints.push_back(pin);
    return true;
}

} // namespace talvik2d
