#pragma once

#include "runtime/Mat4.h"
#include "runtime/Quaternion.h"
#include "runtime/Ref.h"
#include "runtime/Vec3.h"

class btTypedConstraint;
class btHingeConstraint;
class btSliderConstraint;
class btConeTwistConstraint;
class btGeneric6DofConstraint;
class btPoint2PointConstraint;

namespace talvik2d {

class Physics3DRigidBody;
class Physics3DWorld;

enum class Physics3DConstraintType {
    CONSTRAINT_NONE = 0,
    CONSTRAINT_POINT_TO_POINT = 1,
    CONSTRAINT_HINGE = 2,
    CONSTRAINT_SLIDER = 3,
    CONSTRAINT_CONE_TWIST = 4,
    CONSTRAINT_SIX_DOF = 5,
};

// One constraint of the library joining one or two rigid bodies (retained). It acts once a world adds
// it, and leaves that world's simulation before it is freed.
class Physics3DConstraint : public Ref {
public:
    ~Physics3DConstraint() override;

    btTypedConstraint* getbtContraint() const { return _constraint; }
    Physics3DRigidBody* getBodyA() const { return _bodyA; }
    Physics3DRigidBody* getBodyB() const { return _bodyB; }
    Physics3DConstraintType getConstraintType() const { return _type; }
    void setUserData(void* userData) { _userData = userData; }
    void* getUserData() const { return _userData; }

    // Without a library constraint these answer 0 or false and change nothing.
    float getBreakingImpulse() const;
    void setBreakingImpulse(float impulse);
    bool isEnabled() const;
    void setEnabled(bool enabled);
    int getOverrideNumSolverIterations() const;
    void setOverrideNumSolverIterations(int overrideNumIterations);

protected:
    explicit Physics3DConstraint(Physics3DConstraintType type) : _type(type) {}
    // Takes the constraint and retains the bodies.
    void adopt(btTypedConstraint* constraint, Physics3DRigidBody* bodyA, Physics3DRigidBody* bodyB);

    btTypedConstraint* _constraint = nullptr;
    Physics3DRigidBody* _bodyA = nullptr;
    Physics3DRigidBody* _bodyB = nullptr;
    Physics3DConstraintType _type = Physics3DConstraintType::CONSTRAINT_NONE;
    void* _userData = nullptr;

private:
    friend class Physics3DWorld;
    Physics3DWorld* _world = nullptr; // the world whose simulation has the library constraint
};

class Physics3DPointToPointConstraint : public Physics3DConstraint {
public:
    static Physics3DPointToPointConstraint* create(Physics3DRigidBody* rbA, const Vec3& pivotPointInA);
    static Physics3DPointToPointConstraint* create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                                   const Vec3& pivotPointInA, const Vec3& pivotPointInB);
    bool init(Physics3DRigidBody* rbA, const Vec3& pivotPointInA);
    bool init(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB, const Vec3& pivotPointInA, const Vec3& pivotPointInB);

    void setPivotPointInA(const Vec3& pivotA);
    void setPivotPointInB(const Vec3& pivotB);
    Vec3 getPivotPointInA() const;
    Vec3 getPivotPointInB() const;

    Physics3DPointToPointConstraint() : Physics3DConstraint(Physics3DConstraintType::CONSTRAINT_POINT_TO_POINT) {}

private:
    btPoint2PointConstraint* p2p() const;
};

class Physics3DHingeConstraint : public Physics3DConstraint {
public:
    static Physics3DHingeConstraint* create(Physics3DRigidBody* rbA, const Mat4& rbAFrame,
                                            bool useReferenceFrameA = false);
    static Physics3DHingeConstraint* create(Physics3DRigidBody* rbA, const Vec3& pivotInA, const Vec3& axisInA,
                                            bool useReferenceFrameA = false);
    static Physics3DHingeConstraint* create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB, const Vec3& pivotInA,
                                            const Vec3& pivotInB, const Vec3& axisInA, const Vec3& axisInB,
                                            bool useReferenceFrameA = false);
    static Physics3DHingeConstraint* create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB, const Mat4& rbAFrame,
                                            const Mat4& rbBFrame, bool useReferenceFrameA = false);

    Mat4 getFrameOffsetA() const;
    Mat4 getFrameOffsetB() const;
    void setFrames(const Mat4& frameA, const Mat4& frameB);
    void setAngularOnly(bool angularOnly);
    void enableAngularMotor(bool enableMotor, float targetVelocity, float maxMotorImpulse);
    void enableMotor(bool enableMotor);
    void setMaxMotorImpulse(float maxMotorImpulse);
    void setMotorTarget(const Quaternion& qAinB, float dt);
    void setMotorTarget(float targetAngle, float dt);
    void setLimit(float low, float high, float softness = 0.9f, float biasFactor = 0.3f, float relaxationFactor = 1.0f);
    void setAxis(const Vec3& axisInA);
    float getLowerLimit() const;
    float getUpperLimit() const;
    float getHingeAngle() const;
    float getHingeAngle(const Mat4& transA, const Mat4& transB);
    Mat4 getAFrame() const;
    Mat4 getBFrame() const;
    bool getAngularOnly() const;
    bool getEnableAngularMotor() const;
    float getMotorTargetVelosity() const;
    float getMaxMotorImpulse() const;
    bool getUseFrameOffset() const;
    void setUseFrameOffset(bool frameOffsetOnOff);

    Physics3DHingeConstraint() : Physics3DConstraint(Physics3DConstraintType::CONSTRAINT_HINGE) {}

private:
    btHingeConstraint* hinge() const;
};

// The slider's float settings, each a getter and a setter of the library's accessor of the same name.
#define TALVIK_SLIDER_FLOAT_SETTINGS(X)                                                                                \
    X(LowerLinLimit)                                                                                                   \
    X(UpperLinLimit)                                                                                                   \
    X(LowerAngLimit)                                                                                                   \
    X(UpperAngLimit)                                                                                                   \
    X(SoftnessDirLin)                                                                                                  \
    X(RestitutionDirLin)                                                                                               \
    X(DampingDirLin)                                                                                                   \
    X(SoftnessDirAng)                                                                                                  \
    X(RestitutionDirAng)                                                                                               \
    X(DampingDirAng)                                                                                                   \
    X(SoftnessLimLin)                                                                                                  \
    X(RestitutionLimLin)                                                                                               \
    X(DampingLimLin)                                                                                                   \
    X(SoftnessLimAng)                                                                                                  \
    X(RestitutionLimAng)                                                                                               \
    X(DampingLimAng)                                                                                                   \
    X(SoftnessOrthoLin)                                                                                                \
    X(RestitutionOrthoLin)                                                                                             \
    X(DampingOrthoLin)                                                                                                 \
    X(SoftnessOrthoAng)                                                                                                \
    X(RestitutionOrthoAng)                                                                                             \
    X(DampingOrthoAng)                                                                                                 \
    X(TargetLinMotorVelocity)                                                                                          \
    X(MaxLinMotorForce)                                                                                                \
    X(TargetAngMotorVelocity)                                                                                          \
    X(MaxAngMotorForce)

class Physics3DSliderConstraint : public Physics3DConstraint {
public:
    // Both bodies are required: null without them.
    static Physics3DSliderConstraint* create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB, const Mat4& frameInA,
                                             const Mat4& frameInB, bool useLinearReferenceFrameA);

    Mat4 getFrameOffsetA() const;
    Mat4 getFrameOffsetB() const;
    void setFrames(const Mat4& frameA, const Mat4& frameB);
    bool getUseLinearReferenceFrameA() const;

#define TALVIK_SLIDER_DECLARE(name)                                                                                    \
    float get##name() const;                                                                                           \
    void set##name(float value);
    TALVIK_SLIDER_FLOAT_SETTINGS(TALVIK_SLIDER_DECLARE)
#undef TALVIK_SLIDER_DECLARE

    void setPoweredLinMotor(bool onOff);
    bool getPoweredLinMotor() const;
    void setPoweredAngMotor(bool onOff);
    bool getPoweredAngMotor() const;
    float getLinearPos() const;
    float getAngularPos() const;
    bool getUseFrameOffset() const;
    void setUseFrameOffset(bool frameOffsetOnOff);

    Physics3DSliderConstraint() : Physics3DConstraint(Physics3DConstraintType::CONSTRAINT_SLIDER) {}

private:
    btSliderConstraint* slider() const;
};

class Physics3DConeTwistConstraint : public Physics3DConstraint {
public:
    static Physics3DConeTwistConstraint* create(Physics3DRigidBody* rbA, const Mat4& frameA);
    static Physics3DConeTwistConstraint* create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB, const Mat4& frameA,
                                                const Mat4& frameB);

    void setLimit(float swingSpan1, float swingSpan2, float twistSpan, float softness = 1.0f, float biasFactor = 0.3f,
                  float relaxationFactor = 1.0f);
    Mat4 getAFrame() const;
    Mat4 getBFrame() const;
    float getSwingSpan1() const;
    float getSwingSpan2() const;
    float getTwistSpan() const;
    float getTwistAngle() const;
    void setDamping(float damping);
    void enableMotor(bool b);
    void setMaxMotorImpulse(float maxMotorImpulse);
    void setMaxMotorImpulseNormalized(float maxMotorImpulse);
    float getFixThresh() const;
    void setFixThresh(float fixThresh);
    Vec3 GetPointForAngle(float fAngleInRadians, float fLength) const;
    virtual void setFrames(const Mat4& frameA, const Mat4& frameB);
    Mat4 getFrameOffsetA() const;
    Mat4 getFrameOffsetB() const;

    Physics3DConeTwistConstraint() : Physics3DConstraint(Physics3DConstraintType::CONSTRAINT_CONE_TWIST) {}

private:
    btConeTwistConstraint* cone() const;
};

class Physics3D6DofConstraint : public Physics3DConstraint {
public:
    static Physics3D6DofConstraint* create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB, const Mat4& frameInA,
                                           const Mat4& frameInB, bool useLinearReferenceFrameA);
    // The single body is held as body B.
    static Physics3D6DofConstraint* create(Physics3DRigidBody* rbB, const Mat4& frameInB,
                                           bool useLinearReferenceFrameB);

    void setLinearLowerLimit(const Vec3& linearLower);
    Vec3 getLinearLowerLimit() const;
    void setLinearUpperLimit(const Vec3& linearUpper);
    Vec3 getLinearUpperLimit() const;
    void setAngularLowerLimit(const Vec3& angularLower);
    Vec3 getAngularLowerLimit() const;
    void setAngularUpperLimit(const Vec3& angularUpper);
    Vec3 getAngularUpperLimit() const;
    // Axes 0-2 linear, 3-5 angular; false for any other index.
    bool isLimited(int limitIndex) const;
    bool getUseFrameOffset() const;
    void setUseFrameOffset(bool frameOffsetOnOff);

    Physics3D6DofConstraint() : Physics3DConstraint(Physics3DConstraintType::CONSTRAINT_SIX_DOF) {}

private:
    btGeneric6DofConstraint* sixDof() const;
};

} // namespace talvik2d
