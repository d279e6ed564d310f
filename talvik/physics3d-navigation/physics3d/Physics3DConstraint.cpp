#include "physics3d-navigation/physics3d/Physics3DConstraint.h"

#include <new>

#include <btBulletDynamicsCommon.h>

#include "physics3d-navigation/physics3d/Physics3DMath.h"
#include "physics3d-navigation/physics3d/Physics3DObject.h"
#include "physics3d-navigation/physics3d/Physics3DWorld.h"
#include "runtime/Limits.h"

namespace talvik2d {

namespace {

// Allocates, lets make build the library constraint, autoreleases; null when make refuses (a body missing).
template <class T, class Make> T* constraintMade(Make make) {
    auto* constraint = new (std::nothrow) T();
    if (!constraint) return nullptr;
    if (!make(*constraint)) {
        delete constraint;
        return nullptr;
    }
    constraint->autorelease();
    return constraint;
}

bool hasBody(Physics3DRigidBody* body) { return body && body->getRigidBody(); }

} // namespace

Physics3DConstraint::~Physics3DConstraint() {
    // Out of the simulation first: a world still stepping it would read freed memory.
    if (_world) _world->forgetConstraint(this);
    safeRelease(_bodyA);
    safeRelease(_bodyB);
    delete _constraint;
}

void Physics3DConstraint::adopt(btTypedConstraint* constraint, Physics3DRigidBody* bodyA, Physics3DRigidBody* bodyB) {
    _constraint = constraint;
    safeRetain(bodyA);
    safeRetain(bodyB);
    safeRelease(_bodyA);
    safeRelease(_bodyB);
    _bodyA = bodyA;
    _bodyB = bodyB;
}

float Physics3DConstraint::getBreakingImpulse() const {
    return _constraint ? _constraint->getBreakingImpulseThreshold() : 0.0f;
}
void Physics3DConstraint::setBreakingImpulse(float impulse) {
    if (_constraint) _constraint->setBreakingImpulseThreshold(impulse);
}
bool Physics3DConstraint::isEnabled() const { return _constraint && _constraint->isEnabled(); }
void Physics3DConstraint::setEnabled(bool enabled) {
    if (_constraint) _constraint->setEnabled(enabled);
}
int Physics3DConstraint::getOverrideNumSolverIterations() const {
    return _constraint ? _constraint->getOverrideNumSolverIterations() : 0;
}
void Physics3DConstraint::setOverrideNumSolverIterations(int overrideNumIterations) {
    // Negative is no override. The solver runs the largest override of its constraints for all of them,
    // every step: past the limit the count is refused.
    if (overrideNumIterations > 0 &&
        !withinLimit("Physics3DConstraint", "solver iterations", overrideNumIterations, limits::SOLVER_ITERATIONS))
        return;
    if (_constraint) _constraint->setOverrideNumSolverIterations(overrideNumIterations);
}

// ---- point to point

Physics3DPointToPointConstraint* Physics3DPointToPointConstraint::create(Physics3DRigidBody* rbA,
                                                                         const Vec3& pivotPointInA) {
    return constraintMade<Physics3DPointToPointConstraint>(
        [&](Physics3DPointToPointConstraint& c) { return c.init(rbA, pivotPointInA); });
}

Physics3DPointToPointConstraint* Physics3DPointToPointConstraint::create(Physics3DRigidBody* rbA,
                                                                         Physics3DRigidBody* rbB,
                                                                         const Vec3& pivotPointInA,
                                                                         const Vec3& pivotPointInB) {
    return constraintMade<Physics3DPointToPointConstraint>(
        [&](Physics3DPointToPointConstraint& c) { return c.init(rbA, rbB, pivotPointInA, pivotPointInB); });
}

bool Physics3DPointToPointConstraint::init(Physics3DRigidBody* rbA, const Vec3& pivotPointInA) {
    if (!hasBody(rbA) || _constraint) return false;
    adopt(new btPoint2PointConstraint(*rbA->getRigidBody(), toBtVector3(pivotPointInA)), rbA, nullptr);
    return true;
}

bool Physics3DPointToPointConstraint::init(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB, const Vec3& pivotPointInA,
                                           const Vec3& pivotPointInB) {
    if (!hasBody(rbA) || !hasBody(rbB) || _constraint) return false;
    adopt(new btPoint2PointConstraint(*rbA->getRigidBody(), *rbB->getRigidBody(), toBtVector3(pivotPointInA),
                                      toBtVector3(pivotPointInB)),
          rbA, rbB);
    return true;
}

btPoint2PointConstraint* Physics3DPointToPointConstraint::p2p() const {
    return static_cast<btPoint2PointConstraint*>(_constraint);
}
void Physics3DPointToPointConstraint::setPivotPointInA(const Vec3& pivotA) {
    if (p2p()) p2p()->setPivotA(toBtVector3(pivotA));
}
void Physics3DPointToPointConstraint::setPivotPointInB(const Vec3& pivotB) {
    if (p2p()) p2p()->setPivotB(toBtVector3(pivotB));
}
Vec3 Physics3DPointToPointConstraint::getPivotPointInA() const { return p2p() ? toVec3(p2p()->getPivotInA()) : Vec3(); }
Vec3 Physics3DPointToPointConstraint::getPivotPointInB() const { return p2p() ? toVec3(p2p()->getPivotInB()) : Vec3(); }

// ---- hinge

Physics3DHingeConstraint* Physics3DHingeConstraint::create(Physics3DRigidBody* rbA, const Mat4& rbAFrame,
                                                           bool useReferenceFrameA) {
    return constraintMade<Physics3DHingeConstraint>([&](Physics3DHingeConstraint& c) {
        if (!hasBody(rbA)) return false;
        c.adopt(new btHingeConstraint(*rbA->getRigidBody(), toBtTransform(rbAFrame), useReferenceFrameA), rbA, nullptr);
        return true;
    });
}

Physics3DHingeConstraint* Physics3DHingeConstraint::create(Physics3DRigidBody* rbA, const Vec3& pivotInA,
                                                           const Vec3& axisInA, bool useReferenceFrameA) {
    return constraintMade<Physics3DHingeConstraint>([&](Physics3DHingeConstraint& c) {
        if (!hasBody(rbA)) return false;
        btVector3 pivot = toBtVector3(pivotInA);
        btVector3 axis = toBtVector3(axisInA);
        c.adopt(new btHingeConstraint(*rbA->getRigidBody(), pivot, axis, useReferenceFrameA), rbA, nullptr);
        return true;
    });
}

Physics3DHingeConstraint* Physics3DHingeConstraint::create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                                           const Vec3& pivotInA, const Vec3& pivotInB,
                                                           const Vec3& axisInA, const Vec3& axisInB,
                                                           bool useReferenceFrameA) {
    return constraintMade<Physics3DHingeConstraint>([&](Physics3DHingeConstraint& c) {
        if (!hasBody(rbA) || !hasBody(rbB)) return false;
        btVector3 pa = toBtVector3(pivotInA), pb = toBtVector3(pivotInB);
        btVector3 aa = toBtVector3(axisInA), ab = toBtVector3(axisInB);
        c.adopt(new btHingeConstraint(*rbA->getRigidBody(), *rbB->getRigidBody(), pa, pb, aa, ab, useReferenceFrameA),
                rbA, rbB);
        return true;
    });
}

Physics3DHingeConstraint* Physics3DHingeConstraint::create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                                           const Mat4& rbAFrame, const Mat4& rbBFrame,
                                                           bool useReferenceFrameA) {
    return constraintMade<Physics3DHingeConstraint>([&](Physics3DHingeConstraint& c) {
        if (!hasBody(rbA) || !hasBody(rbB)) return false;
        c.adopt(new btHingeConstraint(*rbA->getRigidBody(), *rbB->getRigidBody(), toBtTransform(rbAFrame),
                                      toBtTransform(rbBFrame), useReferenceFrameA),
                rbA, rbB);
        return true;
    });
}

btHingeConstraint* Physics3DHingeConstraint::hinge() const { return static_cast<btHingeConstraint*>(_constraint); }
Mat4 Physics3DHingeConstraint::getFrameOffsetA() const { return hinge() ? toMat4(hinge()->getFrameOffsetA()) : Mat4(); }
Mat4 Physics3DHingeConstraint::getFrameOffsetB() const { return hinge() ? toMat4(hinge()->getFrameOffsetB()) : Mat4(); }
void Physics3DHingeConstraint::setFrames(const Mat4& frameA, const Mat4& frameB) {
    if (hinge()) hinge()->setFrames(toBtTransform(frameA), toBtTransform(frameB));
}
void Physics3DHingeConstraint::setAngularOnly(bool angularOnly) {
    if (hinge()) hinge()->setAngularOnly(angularOnly);
}
void Physics3DHingeConstraint::enableAngularMotor(bool enableMotor, float targetVelocity, float maxMotorImpulse) {
    if (hinge()) hinge()->enableAngularMotor(enableMotor, targetVelocity, maxMotorImpulse);
}
void Physics3DHingeConstraint::enableMotor(bool enableMotor) {
    if (hinge()) hinge()->enableMotor(enableMotor);
}
void Physics3DHingeConstraint::setMaxMotorImpulse(float maxMotorImpulse) {
    if (hinge()) hinge()->setMaxMotorImpulse(maxMotorImpulse);
}
void Physics3DHingeConstraint::setMotorTarget(const Quaternion& qAinB, float dt) {
    if (hinge()) hinge()->setMotorTarget(toBtQuaternion(qAinB), dt);
}
void Physics3DHingeConstraint::setMotorTarget(float targetAngle, float dt) {
    if (hinge()) hinge()->setMotorTarget(targetAngle, dt);
}
void Physics3DHingeConstraint::setLimit(float low, float high, float softness, float biasFactor,
                                        float relaxationFactor) {
    if (hinge()) hinge()->setLimit(low, high, softness, biasFactor, relaxationFactor);
}
void Physics3DHingeConstraint::setAxis(const Vec3& axisInA) {
    if (!hinge()) return;
    btVector3 axis = toBtVector3(axisInA);
    hinge()->setAxis(axis);
}
float Physics3DHingeConstraint::getLowerLimit() const { return hinge() ? hinge()->getLowerLimit() : 0.0f; }
float Physics3DHingeConstraint::getUpperLimit() const { return hinge() ? hinge()->getUpperLimit() : 0.0f; }
float Physics3DHingeConstraint::getHingeAngle() const { return hinge() ? hinge()->getHingeAngle() : 0.0f; }
float Physics3DHingeConstraint::getHingeAngle(const Mat4& transA, const Mat4& transB) {
    return hinge() ? hinge()->getHingeAngle(toBtTransform(transA), toBtTransform(transB)) : 0.0f;
}
Mat4 Physics3DHingeConstraint::getAFrame() const { return hinge() ? toMat4(hinge()->getAFrame()) : Mat4(); }
Mat4 Physics3DHingeConstraint::getBFrame() const { return hinge() ? toMat4(hinge()->getBFrame()) : Mat4(); }
bool Physics3DHingeConstraint::getAngularOnly() const { return hinge() && hinge()->getAngularOnly(); }
bool Physics3DHingeConstraint::getEnableAngularMotor() const { return hinge() && hinge()->getEnableAngularMotor(); }
float Physics3DHingeConstraint::getMotorTargetVelosity() const {
    return hinge() ? hinge()->getMotorTargetVelocity() : 0.0f;
}
float Physics3DHingeConstraint::getMaxMotorImpulse() const { return hinge() ? hinge()->getMaxMotorImpulse() : 0.0f; }
bool Physics3DHingeConstraint::getUseFrameOffset() const { return hinge() && hinge()->getUseFrameOffset(); }
void Physics3DHingeConstraint::setUseFrameOffset(bool frameOffsetOnOff) {
    if (hinge()) hinge()->setUseFrameOffset(frameOffsetOnOff);
}

// ---- slider

Physics3DSliderConstraint* Physics3DSliderConstraint::create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                                             const Mat4& frameInA, const Mat4& frameInB,
                                                             bool useLinearReferenceFrameA) {
    return constraintMade<Physics3DSliderConstraint>([&](Physics3DSliderConstraint& c) {
        if (!hasBody(rbA) || !hasBody(rbB)) return false;
        c.adopt(new btSliderConstraint(*rbA->getRigidBody(), *rbB->getRigidBody(), toBtTransform(frameInA),
                                       toBtTransform(frameInB), useLinearReferenceFrameA),
                rbA, rbB);
        return true;
    });
}

btSliderConstraint* Physics3DSliderConstraint::slider() const { return static_cast<btSliderConstraint*>(_constraint); }
Mat4 Physics3DSliderConstraint::getFrameOffsetA() const {
    return slider() ? toMat4(slider()->getFrameOffsetA()) : Mat4();
}
Mat4 Physics3DSliderConstraint::getFrameOffsetB() const {
    return slider() ? toMat4(slider()->getFrameOffsetB()) : Mat4();
}
void Physics3DSliderConstraint::setFrames(const Mat4& frameA, const Mat4& frameB) {
    if (slider()) slider()->setFrames(toBtTransform(frameA), toBtTransform(frameB));
}

#define TALVIK_SLIDER_PARAMETER(name)                                                                                  \
    float Physics3DSliderConstraint::get##name() const { return slider() ? slider()->get##name() : 0.0f; }             \
    void Physics3DSliderConstraint::set##name(float value) {                                                           \
        if (slider()) slider()->set##name(value);                                                                      \
    }
TALVIK_SLIDER_FLOAT_SETTINGS(TALVIK_SLIDER_PARAMETER)
#undef TALVIK_SLIDER_PARAMETER

bool Physics3DSliderConstraint::getUseLinearReferenceFrameA() const {
    return slider() && slider()->getUseLinearReferenceFrameA();
}
void Physics3DSliderConstraint::setPoweredLinMotor(bool onOff) {
    if (slider()) slider()->setPoweredLinMotor(onOff);
}
bool Physics3DSliderConstraint::getPoweredLinMotor() const { return slider() && slider()->getPoweredLinMotor(); }
void Physics3DSliderConstraint::setPoweredAngMotor(bool onOff) {
    if (slider()) slider()->setPoweredAngMotor(onOff);
}
bool Physics3DSliderConstraint::getPoweredAngMotor() const { return slider() && slider()->getPoweredAngMotor(); }
float Physics3DSliderConstraint::getLinearPos() const { return slider() ? slider()->getLinearPos() : 0.0f; }
float Physics3DSliderConstraint::getAngularPos() const { return slider() ? slider()->getAngularPos() : 0.0f; }
bool Physics3DSliderConstraint::getUseFrameOffset() const { return slider() && slider()->getUseFrameOffset(); }
void Physics3DSliderConstraint::setUseFrameOffset(bool frameOffsetOnOff) {
    if (slider()) slider()->setUseFrameOffset(frameOffsetOnOff);
}

// ---- cone twist

Physics3DConeTwistConstraint* Physics3DConeTwistConstraint::create(Physics3DRigidBody* rbA, const Mat4& frameA) {
    return constraintMade<Physics3DConeTwistConstraint>([&](Physics3DConeTwistConstraint& c) {
        if (!hasBody(rbA)) return false;
        c.adopt(new btConeTwistConstraint(*rbA->getRigidBody(), toBtTransform(frameA)), rbA, nullptr);
        return true;
    });
}

Physics3DConeTwistConstraint* Physics3DConeTwistConstraint::create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                                                   const Mat4& frameA, const Mat4& frameB) {
    return constraintMade<Physics3DConeTwistConstraint>([&](Physics3DConeTwistConstraint& c) {
        if (!hasBody(rbA) || !hasBody(rbB)) return false;
        c.adopt(new btConeTwistConstraint(*rbA->getRigidBody(), *rbB->getRigidBody(), toBtTransform(frameA),
                                          toBtTransform(frameB)),
                rbA, rbB);
        return true;
    });
}

btConeTwistConstraint* Physics3DConeTwistConstraint::cone() const {
    return static_cast<btConeTwistConstraint*>(_constraint);
}
void Physics3DConeTwistConstraint::setLimit(float swingSpan1, float swingSpan2, float twistSpan, float softness,
                                            float biasFactor, float relaxationFactor) {
    if (cone()) cone()->setLimit(swingSpan1, swingSpan2, twistSpan, softness, biasFactor, relaxationFactor);
}
Mat4 Physics3DConeTwistConstraint::getAFrame() const { return cone() ? toMat4(cone()->getAFrame()) : Mat4(); }
Mat4 Physics3DConeTwistConstraint::getBFrame() const { return cone() ? toMat4(cone()->getBFrame()) : Mat4(); }
float Physics3DConeTwistConstraint::getSwingSpan1() const { return cone() ? cone()->getSwingSpan1() : 0.0f; }
float Physics3DConeTwistConstraint::getSwingSpan2() const { return cone() ? cone()->getSwingSpan2() : 0.0f; }
float Physics3DConeTwistConstraint::getTwistSpan() const { return cone() ? cone()->getTwistSpan() : 0.0f; }
float Physics3DConeTwistConstraint::getTwistAngle() const { return cone() ? cone()->getTwistAngle() : 0.0f; }
void Physics3DConeTwistConstraint::setDamping(float damping) {
    if (cone()) cone()->setDamping(damping);
}
void Physics3DConeTwistConstraint::enableMotor(bool b) {
    if (cone()) cone()->enableMotor(b);
}
void Physics3DConeTwistConstraint::setMaxMotorImpulse(float maxMotorImpulse) {
    if (cone()) cone()->setMaxMotorImpulse(maxMotorImpulse);
}
void Physics3DConeTwistConstraint::setMaxMotorImpulseNormalized(float maxMotorImpulse) {
    if (cone()) cone()->setMaxMotorImpulseNormalized(maxMotorImpulse);
}
float Physics3DConeTwistConstraint::getFixThresh() const { return cone() ? cone()->getFixThresh() : 0.0f; }
void Physics3DConeTwistConstraint::setFixThresh(float fixThresh) {
    if (cone()) cone()->setFixThresh(fixThresh);
}
Vec3 Physics3DConeTwistConstraint::GetPointForAngle(float fAngleInRadians, float fLength) const {
    return cone() ? toVec3(cone()->GetPointForAngle(fAngleInRadians, fLength)) : Vec3();
}
void Physics3DConeTwistConstraint::setFrames(const Mat4& frameA, const Mat4& frameB) {
    if (cone()) cone()->setFrames(toBtTransform(frameA), toBtTransform(frameB));
}
Mat4 Physics3DConeTwistConstraint::getFrameOffsetA() const {
    return cone() ? toMat4(cone()->getFrameOffsetA()) : Mat4();
}
Mat4 Physics3DConeTwistConstraint::getFrameOffsetB() const {
    return cone() ? toMat4(cone()->getFrameOffsetB()) : Mat4();
}

// ---- six degrees of freedom

Physics3D6DofConstraint* Physics3D6DofConstraint::create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                                         const Mat4& frameInA, const Mat4& frameInB,
                                                         bool useLinearReferenceFrameA) {
    return constraintMade<Physics3D6DofConstraint>([&](Physics3D6DofConstraint& c) {
        if (!hasBody(rbA) || !hasBody(rbB)) return false;
        c.adopt(new btGeneric6DofConstraint(*rbA->getRigidBody(), *rbB->getRigidBody(), toBtTransform(frameInA),
                                            toBtTransform(frameInB), useLinearReferenceFrameA),
                rbA, rbB);
        return true;
    });
}

Physics3D6DofConstraint* Physics3D6DofConstraint::create(Physics3DRigidBody* rbB, const Mat4& frameInB,
                                                         bool useLinearReferenceFrameB) {
    return constraintMade<Physics3D6DofConstraint>([&](Physics3D6DofConstraint& c) {
        if (!hasBody(rbB)) return false;
        c.adopt(new btGeneric6DofConstraint(*rbB->getRigidBody(), toBtTransform(frameInB), useLinearReferenceFrameB),
                nullptr, rbB);
        return true;
    });
}

btGeneric6DofConstraint* Physics3D6DofConstraint::sixDof() const {
    return static_cast<btGeneric6DofConstraint*>(_constraint);
}

#define TALVIK_SIXDOF_LIMIT(name)                                                                                      \
    void Physics3D6DofConstraint::set##name(const Vec3& value) {                                                       \
        if (sixDof()) sixDof()->set##name(toBtVector3(value));                                                         \
    }                                                                                                                  \
    Vec3 Physics3D6DofConstraint::get##name() const {                                                                  \
        btVector3 value(0, 0, 0);                                                                                      \
        if (sixDof()) sixDof()->get##name(value);                                                                      \
        return toVec3(value);                                                                                          \
    }
TALVIK_SIXDOF_LIMIT(LinearLowerLimit)
TALVIK_SIXDOF_LIMIT(LinearUpperLimit)
TALVIK_SIXDOF_LIMIT(AngularLowerLimit)
TALVIK_SIXDOF_LIMIT(AngularUpperLimit)
#undef TALVIK_SIXDOF_LIMIT

bool Physics3D6DofConstraint::isLimited(int limitIndex) const {
    return sixDof() && limitIndex >= 0 && limitIndex < 6 && sixDof()->isLimited(limitIndex);
}
bool Physics3D6DofConstraint::getUseFrameOffset() const { return sixDof() && sixDof()->getUseFrameOffset(); }
void Physics3D6DofConstraint::setUseFrameOffset(bool frameOffsetOnOff) {
    if (sixDof()) sixDof()->setUseFrameOffset(frameOffsetOnOff);
}

} // namespace talvik2d
