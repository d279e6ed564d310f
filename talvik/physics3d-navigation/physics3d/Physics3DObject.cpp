#include "physics3d-navigation/physics3d/Physics3DObject.h"

#include <algorithm>
#include <new>

#include <btBulletDynamicsCommon.h>

#include "physics3d-navigation/physics3d/Physics3DConstraint.h"
#include "physics3d-navigation/physics3d/Physics3DMath.h"
#include "physics3d-navigation/physics3d/Physics3DShape.h"
#include "physics3d-navigation/physics3d/Physics3DWorld.h"

namespace talvik2d {

Physics3DObject::~Physics3DObject() { setPhysicsWorld(nullptr); }

void Physics3DObject::setPhysicsWorld(Physics3DWorld* world) {
    if (world == _physicsWorld) return;
    if (_physicsWorld) _physicsWorld->forgetNamingObject(this);
    _physicsWorld = world;
    if (world) world->rememberNamingObject(this);
}

void Physics3DObject::setCollisionCallback(const CollisionCallbackFunc& callback) {
    _collisionCallback = callback;
    if (_listedIn) _listedIn->collisionCallbacksChanged();
}

// ---- rigid body

Physics3DRigidBody* Physics3DRigidBody::create(Physics3DRigidBodyDescription* info) {
    auto* body = new (std::nothrow) Physics3DRigidBody();
    if (!body) return nullptr;
    if (!body->init(info)) {
        delete body;
        return nullptr;
    }
    body->autorelease();
    return body;
}

Physics3DRigidBody::Physics3DRigidBody() = default;

Physics3DRigidBody::~Physics3DRigidBody() {
    if (_physicsWorld) {
        // Each constraint once: removing it from the world also drops it from this list.
        while (!_constraintList.empty()) {
            Physics3DConstraint* constraint = _constraintList.front();
            const size_t before = _constraintList.size();
            _physicsWorld->removePhysics3DConstraint(constraint);
            if (_constraintList.size() == before) removeConstraint(constraint);
        }
    }
    for (Physics3DConstraint* constraint : _constraintList) constraint->release();
    _constraintList.clear();
    delete _motionState;
    delete _btRigidBody;
    safeRelease(_physics3DShape);
}

bool Physics3DRigidBody::init(Physics3DRigidBodyDescription* info) {
    // Once only: a world may simulate the body already made.
    if (_btRigidBody || !info || !info->shape || !info->shape->getbtShape()) return false;
    btCollisionShape* shape = info->shape->getbtShape();
    btVector3 inertia = toBtVector3(info->localInertia);
    if (info->mass != 0.0f) shape->calculateLocalInertia(info->mass, inertia);
    _motionState = new btDefaultMotionState(toBtTransform(info->originalTransform));
    btRigidBody::btRigidBodyConstructionInfo construction(info->mass, _motionState, shape, inertia);
    _btRigidBody = new btRigidBody(construction);
    _type = Physics3DObjectType::OBJECT_RIGID_BODY;
    _physics3DShape = info->shape;
    _physics3DShape->retain();
    if (info->disableSleep) _btRigidBody->setActivationState(DISABLE_DEACTIVATION);
    return true;
}

Mat4 Physics3DRigidBody::getWorldTransform() const {
    return _btRigidBody ? toMat4(_btRigidBody->getWorldTransform()) : Mat4();
}

btCollisionObject* Physics3DRigidBody::getCollisionObject() const { return _btRigidBody; }

// A body whose init failed answers defaults and ignores setters.
#define TALVIK_BODY_DO(statement)                                                                                      \
    do {                                                                                                               \
        if (_btRigidBody) _btRigidBody->statement;                                                                     \
    } while (0)

void Physics3DRigidBody::applyForce(const Vec3& force, const Vec3& relPos) {
    TALVIK_BODY_DO(applyForce(toBtVector3(force), toBtVector3(relPos)));
}
void Physics3DRigidBody::applyCentralForce(const Vec3& force) { TALVIK_BODY_DO(applyCentralForce(toBtVector3(force))); }
void Physics3DRigidBody::applyCentralImpulse(const Vec3& impulse) {
    TALVIK_BODY_DO(applyCentralImpulse(toBtVector3(impulse)));
}
void Physics3DRigidBody::applyImpulse(const Vec3& impulse, const Vec3& relPos) {
    TALVIK_BODY_DO(applyImpulse(toBtVector3(impulse), toBtVector3(relPos)));
}
void Physics3DRigidBody::applyTorque(const Vec3& torque) { TALVIK_BODY_DO(applyTorque(toBtVector3(torque))); }
void Physics3DRigidBody::applyTorqueImpulse(const Vec3& torque) {
    TALVIK_BODY_DO(applyTorqueImpulse(toBtVector3(torque)));
}
void Physics3DRigidBody::applyDamping(float timeStep) { TALVIK_BODY_DO(applyDamping(timeStep)); }
void Physics3DRigidBody::setLinearVelocity(const Vec3& velocity) {
    TALVIK_BODY_DO(setLinearVelocity(toBtVector3(velocity)));
}
Vec3 Physics3DRigidBody::getLinearVelocity() const {
    return _btRigidBody ? toVec3(_btRigidBody->getLinearVelocity()) : Vec3();
}
void Physics3DRigidBody::setAngularVelocity(const Vec3& velocity) {
    TALVIK_BODY_DO(setAngularVelocity(toBtVector3(velocity)));
}
Vec3 Physics3DRigidBody::getAngularVelocity() const {
    return _btRigidBody ? toVec3(_btRigidBody->getAngularVelocity()) : Vec3();
}
void Physics3DRigidBody::setLinearFactor(const Vec3& factor) { TALVIK_BODY_DO(setLinearFactor(toBtVector3(factor))); }
Vec3 Physics3DRigidBody::getLinearFactor() const {
    return _btRigidBody ? toVec3(_btRigidBody->getLinearFactor()) : Vec3();
}
void Physics3DRigidBody::setAngularFactor(const Vec3& factor) { TALVIK_BODY_DO(setAngularFactor(toBtVector3(factor))); }
void Physics3DRigidBody::setAngularFactor(float factor) { TALVIK_BODY_DO(setAngularFactor(factor)); }
Vec3 Physics3DRigidBody::getAngularFactor() const {
    return _btRigidBody ? toVec3(_btRigidBody->getAngularFactor()) : Vec3();
}
void Physics3DRigidBody::setCenterOfMassTransform(const Mat4& transform) {
    TALVIK_BODY_DO(setCenterOfMassTransform(toBtTransform(transform)));
}
Mat4 Physics3DRigidBody::getCenterOfMassTransform() const {
    return _btRigidBody ? toMat4(_btRigidBody->getCenterOfMassTransform()) : Mat4();
}
void Physics3DRigidBody::setDamping(float linearDamping, float angularDamping) {
    TALVIK_BODY_DO(setDamping(linearDamping, angularDamping));
}
float Physics3DRigidBody::getLinearDamping() const { return _btRigidBody ? _btRigidBody->getLinearDamping() : 0.0f; }
float Physics3DRigidBody::getAngularDamping() const { return _btRigidBody ? _btRigidBody->getAngularDamping() : 0.0f; }
void Physics3DRigidBody::setGravity(const Vec3& gravity) { TALVIK_BODY_DO(setGravity(toBtVector3(gravity))); }
Vec3 Physics3DRigidBody::getGravity() const { return _btRigidBody ? toVec3(_btRigidBody->getGravity()) : Vec3(); }
void Physics3DRigidBody::setInvInertiaDiagLocal(const Vec3& inertia) {
    TALVIK_BODY_DO(setInvInertiaDiagLocal(toBtVector3(inertia)));
}
Vec3 Physics3DRigidBody::getInvInertiaDiagLocal() const {
    return _btRigidBody ? toVec3(_btRigidBody->getInvInertiaDiagLocal()) : Vec3();
}
void Physics3DRigidBody::setMassProps(float mass, const Vec3& inertia) {
    TALVIK_BODY_DO(setMassProps(mass, toBtVector3(inertia)));
}
float Physics3DRigidBody::getInvMass() const { return _btRigidBody ? _btRigidBody->getInvMass() : 0.0f; }
Vec3 Physics3DRigidBody::getTotalForce() const { return _btRigidBody ? toVec3(_btRigidBody->getTotalForce()) : Vec3(); }
Vec3 Physics3DRigidBody::getTotalTorque() const {
    return _btRigidBody ? toVec3(_btRigidBody->getTotalTorque()) : Vec3();
}
void Physics3DRigidBody::setRestitution(float restitution) { TALVIK_BODY_DO(setRestitution(restitution)); }
float Physics3DRigidBody::getRestitution() const { return _btRigidBody ? _btRigidBody->getRestitution() : 0.0f; }
void Physics3DRigidBody::setFriction(float friction) { TALVIK_BODY_DO(setFriction(friction)); }
float Physics3DRigidBody::getFriction() const { return _btRigidBody ? _btRigidBody->getFriction() : 0.0f; }
void Physics3DRigidBody::setRollingFriction(float friction) { TALVIK_BODY_DO(setRollingFriction(friction)); }
float Physics3DRigidBody::getRollingFriction() const {
    return _btRigidBody ? _btRigidBody->getRollingFriction() : 0.0f;
}
void Physics3DRigidBody::setHitFraction(float fraction) { TALVIK_BODY_DO(setHitFraction(fraction)); }
float Physics3DRigidBody::getHitFraction() const { return _btRigidBody ? _btRigidBody->getHitFraction() : 0.0f; }
void Physics3DRigidBody::setCcdMotionThreshold(float threshold) { TALVIK_BODY_DO(setCcdMotionThreshold(threshold)); }
float Physics3DRigidBody::getCcdMotionThreshold() const {
    return _btRigidBody ? _btRigidBody->getCcdMotionThreshold() : 0.0f;
}
void Physics3DRigidBody::setCcdSweptSphereRadius(float radius) { TALVIK_BODY_DO(setCcdSweptSphereRadius(radius)); }
float Physics3DRigidBody::getCcdSweptSphereRadius() const {
    return _btRigidBody ? _btRigidBody->getCcdSweptSphereRadius() : 0.0f;
}

void Physics3DRigidBody::setActive(bool active) {
    TALVIK_BODY_DO(setActivationState(active ? ACTIVE_TAG : WANTS_DEACTIVATION));
}

void Physics3DRigidBody::setKinematic(bool kinematic) {
    if (!_btRigidBody) return;
    const int flags = _btRigidBody->getCollisionFlags();
    if (kinematic) {
        _btRigidBody->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        _btRigidBody->setActivationState(DISABLE_DEACTIVATION);
    } else {
        _btRigidBody->setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        _btRigidBody->setActivationState(ACTIVE_TAG);
    }
}

bool Physics3DRigidBody::isKinematic() const { return _btRigidBody && _btRigidBody->isKinematicObject(); }

#undef TALVIK_BODY_DO

void Physics3DRigidBody::addConstraint(Physics3DConstraint* constraint) {
    if (!constraint) return;
    if (std::find(_constraintList.begin(), _constraintList.end(), constraint) != _constraintList.end()) return;
    constraint->retain();
    _constraintList.push_back(constraint);
}

void Physics3DRigidBody::removeConstraint(Physics3DConstraint* constraint) {
    auto it = std::find(_constraintList.begin(), _constraintList.end(), constraint);
    if (it == _constraintList.end()) return;
    _constraintList.erase(it);
    constraint->release();
}

void Physics3DRigidBody::removeConstraint(unsigned int index) {
    if (index >= _constraintList.size()) return;
    Physics3DConstraint* constraint = _constraintList[index];
    _constraintList.erase(_constraintList.begin() + index);
    constraint->release();
}

Physics3DConstraint* Physics3DRigidBody::getConstraint(unsigned int index) const {
    return index < _constraintList.size() ? _constraintList[index] : nullptr;
}

} // namespace talvik2d
