#pragma once

#include "PUAffector.h"
#include "PUDynamicAttribute.h"
#include "runtime/Quaternion.h"

namespace talvik2d {

// What is left of an accumulated time once every whole step past the first has been taken off (step > 0).
float puDrainSteps(float accumulated, float step);

template <class T> T* puCreateAffector() {
    auto* made = new (std::nothrow) T();
    if (made) made->autorelease();
    return made;
}

// Affector attributes that take a dynamic value own it outright.
class PUOwnedAttribute {
public:
    explicit PUOwnedAttribute(float value) : _attribute(new PUDynamicAttributeFixed(value)) {}
    ~PUOwnedAttribute() { replaceAttribute(_attribute, nullptr); }
    PUOwnedAttribute(const PUOwnedAttribute&) = delete;
    PUOwnedAttribute& operator=(const PUOwnedAttribute&) = delete;
    void set(PUDynamicAttribute* attribute) { replaceAttribute(_attribute, attribute); }
    PUDynamicAttribute* get() const { return _attribute; }
    float at(float x) const { return evaluateOrDefault(_attribute, x, 0.0f); }
    PUDynamicAttribute* cloned() const { return _attribute ? _attribute->clone() : nullptr; }

private:
    PUDynamicAttribute* _attribute;
};

class PUBaseForceAffector : public PUAffector {
public:
    enum ForceApplication : int32_t { FORCE_AVERAGE = 0, FORCE_ADD = 1 };
    void copyAttributesTo(PUAffector* target) const override;
    void setForceVector(const Vec3& v) { forceVector = v; }
    const Vec3& getForceVector() const { return forceVector; }
    void setForceApplication(ForceApplication a) { forceApplication = a; }
    ForceApplication getForceApplication() const { return forceApplication; }

    Vec3 forceVector;
    Vec3 scaledVector;
    ForceApplication forceApplication = FORCE_ADD;
};

class PULinearForceAffector final : public PUBaseForceAffector {
public:
    static PULinearForceAffector* create() { return puCreateAffector<PULinearForceAffector>(); }
    void beginFrame(float deltaTime) override;
    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void processActiveRange(Particle3D* const* particles, size_t count, float deltaTime, bool firstParticle) override;
    bool affectsParticlesApart() const override { return true; }
    bool pushesUniformly(Vec3* step) const override;
    bool touchesSize() const override { return false; }
    bool touchesColour() const override { return false; }

private:
    void push(PUParticle3D* particle, float factor) const;
};

class PUSineForceAffector : public PUBaseForceAffector {
public:
    static PUSineForceAffector* create() { return puCreateAffector<PUSineForceAffector>(); }
    void beginFrame(float deltaTime) override;
    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* target) const override;
    void setMinFrequency(float x);
    void setMaxFrequency(float x);

    float angle = 361.0f;
    float frequencyMin = 1.0f;
    float frequencyMax = 1.0f;
    float frequency = 1.0f;
};

class PUGravityAffector : public PUAffector {
public:
    static PUGravityAffector* create() { return puCreateAffector<PUGravityAffector>(); }
    void beginFrame(float deltaTime) override;
    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* target) const override;
    void setGravity(float g) { gravity = g; }
    float getGravity() const { return gravity; }

    float gravity = 1.0f;
};

class PUJetAffector : public PUAffector {
public:
    static PUJetAffector* create() { return puCreateAffector<PUJetAffector>(); }
    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* target) const override;
    void setAcceleration(PUDynamicAttribute* attribute) { acceleration.set(attribute); }
    PUDynamicAttribute* getAcceleration() const { return acceleration.get(); }

    float scaledAcceleration = 0.0f;
    PUOwnedAttribute acceleration{1.0f};
};

class PUVortexAffector : public PUAffector {
public:
    static PUVortexAffector* create() { return puCreateAffector<PUVortexAffector>(); }
    void beginFrame(float deltaTime) override;
    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* target) const override;
    void setRotationVector(const Vec3& v) { rotationVector = v; }
    void setRotationSpeed(PUDynamicAttribute* attribute) { rotationSpeed.set(attribute); }
    PUDynamicAttribute* getRotationSpeed() const { return rotationSpeed.get(); }

    Vec3 rotationVector;
    Quaternion rotation;
    PUOwnedAttribute rotationSpeed{1.0f};
};

class PULineAffector : public PUAffector {
public:
    static PULineAffector* create() { return puCreateAffector<PULineAffector>(); }
    void onSystemRescaled(const Vec3& scale) override;
    void beginFrame(float deltaTime) override;
    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void endFrame(float deltaTime) override;
    void onFirstParticle(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* target) const override;
    void setMaxDeviation(float x);
    void setDrift(float x);
    void setEnd(const Vec3& v) { end = v; }
    void setTimeStep(float t) { timeStep = t; }

    float maxDeviation = 1.0f;
    float scaledMaxDeviation = 1.0f;
    Vec3 end;
    float timeSinceLastUpdate = 0.0f;
    float timeStep = 0.1f;
    float drift = 0.0f;
    float oneMinusDrift = 1.0f;
    bool updateDue = true;
    bool first = true;
};

// Steers every particle towards the mean position of the previous frame's particles.
class PUFlockCenteringAffector : public PUAffector {
public:
    static PUFlockCenteringAffector* create() { return puCreateAffector<PUFlockCenteringAffector>(); }
    void beginFrame(float deltaTime) override;
    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* target) const override;

    Vec3 sum;
    Vec3 average;
    float count = 0.0f;
};

// Content sets a radius on these two; particles are left as they are.
class PURadiusAffector : public PUAffector {
public:
    void copyAttributesTo(PUAffector* target) const override;
    void setRadius(float r) { radius = r; }
    float getRadius() const { return radius; }
    float radius = 100.0f;
};

class PUCollisionAvoidanceAffector : public PURadiusAffector {
public:
    static PUCollisionAvoidanceAffector* create() { return puCreateAffector<PUCollisionAvoidanceAffector>(); }
};

class PUVelocityMatchingAffector : public PURadiusAffector {
public:
    static PUVelocityMatchingAffector* create() { return puCreateAffector<PUVelocityMatchingAffector>(); }
};

} // namespace talvik2d
