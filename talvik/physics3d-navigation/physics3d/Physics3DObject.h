#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "runtime/Mat4.h"
#include "runtime/Ref.h"
#include "runtime/Vec3.h"

class btCollisionObject;
class btMotionState;
class btRigidBody;

namespace talvik2d {

class Physics3DConstraint;
class Physics3DObject;
class Physics3DShape;
class Physics3DWorld;

struct Physics3DContactPoint {
    Vec3 localPositionOnA;
    Vec3 worldPositionOnA;
    Vec3 localPositionOnB;
    Vec3 worldPositionOnB;
    Vec3 worldNormalOnB;
};

// One contact manifold as the collision callbacks see it; the objects are not retained.
struct Physics3DCollisionInfo {
    using ContactPoint = Physics3DContactPoint;
    Physics3DObject* objA = nullptr;
    Physics3DObject* objB = nullptr;
    std::vector<Physics3DContactPoint> collisionPointList;
};

enum class Physics3DObjectType {
    OBJECT_NONE = 0,
    OBJECT_RIGID_BODY = 1,
    // A plain collision object of the library; the world handles it, nothing here makes one.
    OBJECT_COLLIDER = 2,
};

// What takes part in a world: its kind, a user pointer, the world a component put it in, a collision
// callback and a stored mask.
class Physics3DObject : public Ref {
public:
    using CollisionCallbackFunc = std::function<void(const Physics3DCollisionInfo&)>;

    ~Physics3DObject() override;

    virtual Physics3DObjectType getObjType() const { return _type; }
    virtual Mat4 getWorldTransform() const = 0;
    // The library's object the world adds for a collider; rigid bodies answer their body.
    virtual btCollisionObject* getCollisionObject() const { return nullptr; }

    void setUserData(void* userData) { _userData = userData; }
    void* getUserData() const { return _userData; }
    // The world is told, so that it can forget this object should it go first.
    void setPhysicsWorld(Physics3DWorld* world);
    Physics3DWorld* getPhysicsWorld() const { return _physicsWorld; }
    // Takes effect at once in the world that lists the object.
    void setCollisionCallback(const CollisionCallbackFunc& callback);
    const CollisionCallbackFunc& getCollisionCallback() const { return _collisionCallback; }
    bool needCollisionCallback() const { return static_cast<bool>(_collisionCallback); }
    void setMask(unsigned int mask) { _mask = mask; }
    unsigned int getMask() const { return _mask; }

protected:
    Physics3DObject() = default;

    Physics3DObjectType _type = Physics3DObjectType::OBJECT_NONE;
    void* _userData = nullptr;
    Physics3DWorld* _physicsWorld = nullptr; // not retained
    CollisionCallbackFunc _collisionCallback;
    unsigned int _mask = 0xFFFFFFFFu;

private:
    friend class Physics3DWorld;
    Physics3DWorld* _listedIn = nullptr; // the world whose object list holds this one
};

struct Physics3DRigidBodyDescription {
    float mass = 0.0f;
    Vec3 localInertia;
    Physics3DShape* shape = nullptr;
    Mat4 originalTransform;
    bool disableSleep = false;
};

// A rigid body of the library with its default motion state; it keeps its shape alive and lists the
// constraints attached to it.
class Physics3DRigidBody : public Physics3DObject {
public:
    static Physics3DRigidBody* create(Physics3DRigidBodyDescription* info);
    bool init(Physics3DRigidBodyDescription* info);

    Physics3DRigidBody();
    ~Physics3DRigidBody() override;

    Mat4 getWorldTransform() const override;
    btCollisionObject* getCollisionObject() const override;
    btRigidBody* getRigidBody() const { return _btRigidBody; }

    void applyForce(const Vec3& force, const Vec3& relPos);
    void applyCentralForce(const Vec3& force);
    void applyCentralImpulse(const Vec3& impulse);
    void applyImpulse(const Vec3& impulse, const Vec3& relPos);
    void applyTorque(const Vec3& torque);
    void applyTorqueImpulse(const Vec3& torque);
    void applyDamping(float timeStep);
    void setLinearVelocity(const Vec3& velocity);
    Vec3 getLinearVelocity() const;
    void setAngularVelocity(const Vec3& velocity);
    Vec3 getAngularVelocity() const;
    void setLinearFactor(const Vec3& factor);
    Vec3 getLinearFactor() const;
    void setAngularFactor(const Vec3& factor);
    void setAngularFactor(float factor);
    Vec3 getAngularFactor() const;
    void setCenterOfMassTransform(const Mat4& transform);
    Mat4 getCenterOfMassTransform() const;
    void setDamping(float linearDamping, float angularDamping);
    float getLinearDamping() const;
    float getAngularDamping() const;
    void setGravity(const Vec3& gravity);
    Vec3 getGravity() const;
    void setInvInertiaDiagLocal(const Vec3& inertia);
    Vec3 getInvInertiaDiagLocal() const;
    void setMassProps(float mass, const Vec3& inertia);
    float getInvMass() const;
    Vec3 getTotalForce() const;
    Vec3 getTotalTorque() const;
    void setRestitution(float restitution);
    float getRestitution() const;
    void setFriction(float friction);
    float getFriction() const;
    void setRollingFriction(float friction);
    float getRollingFriction() const;
    void setHitFraction(float fraction);
    float getHitFraction() const;
    void setCcdMotionThreshold(float threshold);
    float getCcdMotionThreshold() const;
    void setCcdSweptSphereRadius(float radius);
    float getCcdSweptSphereRadius() const;

    void setActive(bool active);
    void setKinematic(bool kinematic);
    bool isKinematic() const;

    // The body's list only; the world's constraint operations keep the library's side.
    void addConstraint(Physics3DConstraint* constraint);
    void removeConstraint(Physics3DConstraint* constraint);
    void removeConstraint(unsigned int index);
    // Null past the end.
    Physics3DConstraint* getConstraint(unsigned int index) const;
    unsigned int getConstraintCount() const { return static_cast<unsigned int>(_constraintList.size()); }

private:
    friend class Physics3DWorld;

    btRigidBody* _btRigidBody = nullptr;
    btMotionState* _motionState = nullptr;
    Physics3DShape* _physics3DShape = nullptr;         // retained
    std::vector<Physics3DConstraint*> _constraintList; // retained
};

} // namespace talvik2d
