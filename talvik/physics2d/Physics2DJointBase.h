#pragma once

#include <vector>

#include "physics2d/ChipmunkLibrary.h"
#include "runtime/Vec2.h"

namespace talvik2d {

class PhysicsBody;
class PhysicsWorld;

// A joint between two bodies of one world: its library constraints are made when the world puts it into
// its space (attachToWorld, once). The world deletes a joint it was told to destroy.
class Physics2DJointBase {
public:
    virtual ~Physics2DJointBase();

    PhysicsBody* getBodyA() const { return _bodyA; }
    PhysicsBody* getBodyB() const { return _bodyB; }
    PhysicsWorld* getWorld() const { return _world; }
    const std::vector<cpConstraint*>& getCPConstraints() const { return _cpConstraints; }
    bool isCollisionEnabled() const { return _collisionEnable; }
    void setCollisionEnable(bool enable) { _collisionEnable = enable; }
    float getMaxForce() const { return _maxForce; }
    void setMaxForce(float force) { _maxForce = force; }
    bool isInitDirty() const { return _initDirty; }

    // Makes the constraints once and puts them into the world's space; false when they cannot be made.
    bool attachToWorld();

protected:
    // Lists itself in both bodies' joint lists.
    Physics2DJointBase(PhysicsBody* bodyA, PhysicsBody* bodyB);
    // Makes the joint's library constraints into _cpConstraints; true on success.
    virtual bool makeLibraryConstraints() = 0;

    std::vector<cpConstraint*> _cpConstraints;
    PhysicsBody* _bodyA;
    PhysicsBody* _bodyB;

private:
    friend class PhysicsWorld;
    friend class PhysicsBody;
    PhysicsWorld* _world = nullptr;
    bool _collisionEnable = true;
    bool _destroyMark = false;
    float _maxForce = INFINITY;
    bool _initDirty = true;
};

// Keeps two anchors (in each body's space) at their initial distance.
class Physics2DPinJoint : public Physics2DJointBase {
public:
    // Null when either body is null, they are the same body, or neither is dynamic.
    static Physics2DPinJoint* create(PhysicsBody* bodyA, PhysicsBody* bodyB, const Vec2& anchorA, const Vec2& anchorB);

protected:
    Physics2DPinJoint(PhysicsBody* bodyA, PhysicsBody* bodyB, const Vec2& anchorA, const Vec2& anchorB)
        : Physics2DJointBase(bodyA, bodyB), _anchorA(anchorA), _anchorB(anchorB) {}
    bool makeLibraryConstraints() override;

private:
    Vec2 _anchorA;
    Vec2 _anchorB;
};

} // namespace talvik2d
