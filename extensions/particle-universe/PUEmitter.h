#pragma once

#include <cstdint>
#include <string>

#include "PUDynamicAttribute.h"
#include "PUParticle3D.h"
#include "ParticleSystem3D.h"
#include "runtime/Quaternion.h"
#include "runtime/Vec4.h"

namespace talvik2d {

class PUParticleSystem3D;

// Random fractions the emitters draw: u() from libc rand, uniformBetween from the shared MT engine.
float puRandomFraction();
float puUniformBetween(float a, float b);
// A unit vector perpendicular to v.
Vec3 puAnyPerpendicular(const Vec3& v);
// v turned by angle about a random axis perpendicular to v (about up when given).
Vec3 puDeviateDirection(const Vec3& v, float angle, const Vec3& up);
// Shortest-arc rotation taking a to b.
Quaternion puRotationBetween(const Vec3& a, const Vec3& b);
// R(q) * v.
Vec3 puRotate(const Quaternion& q, const Vec3& v);

// Base of the particle-universe emitters: rate, timing and the set-up of every emitted particle.
class PUEmitter : public Particle3DEmitter {
public:
    PUEmitter();
    ~PUEmitter() override;

    virtual void onSystemStart();
    virtual void onSystemStop() {}
    virtual void onSystemPause() {}
    virtual void onSystemResume() {}
    virtual void onSystemRescaled(const Vec3& scale) { emitterScale = scale; }
    virtual void prepareResources();
    virtual void releaseResources();
    virtual void beginFrame(float) {}
    virtual void endFrame(float deltaTime);
    virtual unsigned int requestedParticleCount(float deltaTime);
    virtual PUEmitter* clone() = 0;
    virtual void copyAttributesTo(PUEmitter* target) const;
    virtual void initParticlePosition(PUParticle3D* particle);
    virtual void initParticleDirection(PUParticle3D* particle);
    virtual void initParticleOrientation(PUParticle3D* particle);
    virtual void initParticleVelocity(PUParticle3D* particle);
    virtual void initParticleMass(PUParticle3D* particle);
    virtual void initParticleColour(PUParticle3D* particle);
    virtual void initParticleTextureCoords(PUParticle3D* particle);
    virtual float sampleTimeToLive();
    virtual void initParticleDimensions(PUParticle3D* particle);
    virtual void initEmittedParticle(PUParticle3D* particle);

    PUParticleSystem3D* getSystem() const;
    const Vec3& getDerivedPosition();
    void setEnabled(bool enabled);
    bool isDone() const { return !_isEnabled && !repeatDelaySet; }
    // Moves a keep-local emitter's particle along with it; false when the emitter does not carry it.
    bool carryParticle(PUParticle3D* particle) {
        if (!particle) return true;
        if (!keepLocal) return false;
        particle->position =
            Vec3(particle->position.x + latestPositionDiff.x, particle->position.y + latestPositionDiff.y,
                 particle->position.z + latestPositionDiff.z);
        return true;
    }
    // Whether updateParticle does anything: the technique skips the per-particle call otherwise. An
    // emitter that overrides updateParticle says so here.
    virtual bool updatesParticles() const { return false; }
    float sampleAngle();

    void setEmissionRate(PUDynamicAttribute* a) { replaceAttribute(emissionRate, a); }
    void setParticleTimeToLive(PUDynamicAttribute* a) { replaceAttribute(timeToLive, a); }
    void setParticleMass(PUDynamicAttribute* a) { replaceAttribute(mass, a); }
    void setParticleVelocity(PUDynamicAttribute* a) { replaceAttribute(velocity, a); }
    void setParticleAngle(PUDynamicAttribute* a) { replaceAttribute(angle, a); }
    void setDuration(PUDynamicAttribute* a);
    void setRepeatDelay(PUDynamicAttribute* a);
    void setParticleAllDimensions(PUDynamicAttribute* a);
    void setParticleWidth(PUDynamicAttribute* a);
    void setParticleHeight(PUDynamicAttribute* a);
    void setParticleDepth(PUDynamicAttribute* a);
    void setParticleDirection(const Vec3& value);
    void setParticleOrientation(const Quaternion& q) { orientation = q; }
    void setParticleOrientationRangeStart(const Quaternion& q);
    void setParticleOrientationRangeEnd(const Quaternion& q);
    void setParticleColour(const Vec4& c) { colour = c; }
    void setParticleColourRangeStart(const Vec4& c);
    void setParticleColourRangeEnd(const Vec4& c);
    void setParticleTextureCoords(uint16_t index) { textureCoords = index; }
    void setParticleTextureCoordsRangeStart(uint16_t index);
    void setParticleTextureCoordsRangeEnd(uint16_t index);
    void setEmitsName(const std::string& emitted);
    void setKeepLocal(bool on) { keepLocal = on; }
    void setAutoDirection(bool on) { autoDirection = on; }
    void setForceEmission(bool on);

    Vec3 position;
    Vec3 latestPosition;
    Vec3 latestPositionDiff;
    Vec3 derivedPosition;
    Vec3 emitterScale{1.0f, 1.0f, 1.0f};
    std::string emitterType;
    std::string name;
    Vec3 direction{0.0f, 1.0f, 0.0f};
    Vec3 directionAsGiven{0.0f, 1.0f, 0.0f};
    Quaternion orientation;
    Quaternion orientationRangeStart;
    Quaternion orientationRangeEnd;
    bool orientationRangeSet = false;
    PUDynamicAttribute* angle = nullptr;
    PUDynamicAttribute* emissionRate = nullptr;
    std::string emitsName;
    PUDynamicAttribute* timeToLive = nullptr;
    PUDynamicAttribute* mass = nullptr;
    PUDynamicAttribute* velocity = nullptr;
    PUDynamicAttribute* duration = nullptr;
    PUDynamicAttribute* repeatDelay = nullptr;
    PUDynamicAttribute* allDimensions = nullptr;
    bool allDimensionsSet = false;
    PUDynamicAttribute* width = nullptr;
    bool widthSet = false;
    PUDynamicAttribute* height = nullptr;
    bool heightSet = false;
    PUDynamicAttribute* depth = nullptr;
    bool depthSet = false;
    Vec3 upVector;
    float emissionRemainder = 0.0f;
    float durationRemaining = 0.0f;
    bool durationSet = false;
    float repeatDelayRemaining = 0.0f;
    bool repeatDelaySet = false;
    bool autoDirection = false;
    bool forceEmission = false;
    bool forceEmissionAtStart = false;
    bool forceEmissionDone = false;
    Vec4 colour{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 colourRangeStart{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 colourRangeEnd{1.0f, 1.0f, 1.0f, 1.0f};
    bool colourRangeSet = false;
    bool keepLocal = false;
    uint16_t textureCoords = 0;
    uint16_t textureCoordsRangeStart = 0;
    uint16_t textureCoordsRangeEnd = 0;
    bool textureCoordsRangeSet = false;
    bool enabledAtStart = true;
    bool enabledAtStartSet = false;
    int32_t emitsType = 0;
    void* emitsEntity = nullptr; // not counted
    bool markedForEmission = false;

protected:
    float valueOf(PUDynamicAttribute* attribute, float fallback);
    void refreshTiming();
    // Base placement frame: the technique's derived orientation applied to a local offset.
    void placeAt(PUParticle3D* particle, const Vec3& localOffset);
};

class PUScriptTranslator;

// Emitter types by name.
class PUEmitterRegistry {
public:
    static PUEmitterRegistry* getInstance();
    PUScriptTranslator* getTranslator(const std::string& type) const;
    // Autoreleased, or null for an unknown type.
    PUEmitter* createEmitter(const std::string& type) const;
};

} // namespace talvik2d
