#pragma once

#include "PUForceAffectors.h"

namespace talvik2d {

class PUGeometryRotator : public PUAffector {
public:
    static PUGeometryRotator* create() { return puCreateAffector<PUGeometryRotator>(); }
    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void initEmittedParticle(PUParticle3D* particle) override;
    void copyAttributesTo(PUAffector* target) const override;
    void setUseOwnRotationSpeed(bool own) { useOwnRotationSpeed = own; }
    void setRotationSpeed(PUDynamicAttribute* a) { dynamicRotationSpeed.set(a); }
    void setRotationAxis(const Vec3& axis) {
        rotationAxis = axis;
        rotationAxisSet = true;
    }

    float scaledRotationSpeed = 0.0f;
    bool useOwnRotationSpeed = false;
    PUOwnedAttribute dynamicRotationSpeed{10.0f};
    Quaternion scratchRotation;
    Vec3 rotationAxis;
    bool rotationAxisSet = false;
};

class PUTextureRotator : public PUAffector {
public:
    static PUTextureRotator* create() { return puCreateAffector<PUTextureRotator>(); }
    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void initEmittedParticle(PUParticle3D* particle) override;
    void copyAttributesTo(PUAffector* target) const override;
    void setUseOwnRotationSpeed(bool own) { useOwnRotationSpeed = own; }
    void setRotation(PUDynamicAttribute* a) { dynamicRotation.set(a); }
    void setRotationSpeed(PUDynamicAttribute* a) { dynamicRotationSpeed.set(a); }

    bool useOwnRotationSpeed = false;
    float scaledRotationSpeed = 0.0f;
    float twoPi = 6.2831855f;
    PUOwnedAttribute dynamicRotation{0.0f};
    PUOwnedAttribute dynamicRotationSpeed{10.0f};
};

class PUTextureAnimator : public PUAffector {
public:
    enum AnimationType : int32_t { ANIMATION_LOOP = 0, ANIMATION_UP_DOWN = 1, ANIMATION_RANDOM = 2 };
    static PUTextureAnimator* create() { return puCreateAffector<PUTextureAnimator>(); }
    void beginFrame(float deltaTime) override;
    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void initEmittedParticle(PUParticle3D* particle) override;
    void copyAttributesTo(PUAffector* target) const override;
    void setAnimationTimeStep(float step) {
        animationTimeStep = step;
        animationTimeStepSet = true;
    }
    void setTextureAnimationType(AnimationType type) { textureAnimationType = type; }
    void setTextureCoordsStart(uint16_t start) { textureCoordsStart = start; }
    void setTextureCoordsEnd(uint16_t end) { textureCoordsEnd = end; }
    void setStartRandom(bool random) { startRandom = random; }
    void nextTextureCoords(PUParticle3D* particle);

    float animationTimeStep = 0.0f;
    float animationTimeStepCount = 0.0f;
    bool startRandom = true;
    bool animationTimeStepSet = false;
    bool nextIndex = false;
    AnimationType textureAnimationType = ANIMATION_LOOP;
    uint16_t textureCoordsStart = 0;
    uint16_t textureCoordsEnd = 0;

private:
    uint16_t randomIndex() const;
};

class PUAlignAffector : public PUAffector {
public:
    static PUAlignAffector* create() { return puCreateAffector<PUAlignAffector>(); }
    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void onFirstParticle(PUParticle3D* particle, float) override { previousParticle = particle; }
    void copyAttributesTo(PUAffector* target) const override;
    void setResize(bool r) { resize = r; }

    bool resize = false;
    PUParticle3D* previousParticle = nullptr; // not owned
};

} // namespace talvik2d
