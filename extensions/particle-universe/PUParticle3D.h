#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Particle3D.h"

namespace talvik2d {

class PUBehaviour;
class PUParticleSystem3D;

struct PUParticle3DCold;

// A particle of a particle-universe system: visual, or the carrier of a technique or an emitter.
// Aligned to a cache line so that each record's lines are the same for every record: the record is two
// lines, what every frame's update and draw read, and a pool's records lie side by side; the rest is in
// cold().
struct alignas(64) PUParticle3D : public Particle3D {
    using Cold = PUParticle3DCold;
    enum Kind : int32_t { VISUAL = 0, TECHNIQUE = 1, EMITTER = 2, AFFECTOR = 3, SYSTEM = 4 };
    enum EventFlags : uint32_t { EVENT_EXPIRED = 1, EVENT_EMITTED = 2, EVENT_COLLIDED = 4 };
    static constexpr float DEFAULT_TTL = 10.0f;
    static constexpr float DEFAULT_MASS = 1.0f;

    PUParticle3D();
    // With a cold part its maker keeps (a pool's block of them).
    explicit PUParticle3D(PUParticle3DCold* cold);
    ~PUParticle3D() override;
    PUParticle3D(const PUParticle3D&) = delete;
    PUParticle3D& operator=(const PUParticle3D&) = delete;

    inline PUParticle3DCold& cold();
    inline const PUParticle3DCold& cold() const;

    float lifeFraction() const { return (totalTimeToLive - timeToLive) / totalTimeToLive; }
    void process(float deltaTime) {
        timeFraction = lifeFraction();
        if (hasBehaviours) updateBehaviours(deltaTime);
    }
    void updateBehaviours(float deltaTime);
    float calculateVelocity() const;
    void setOwnSize(float newWidth, float newHeight, float newDepth) {
        ownSize = true;
        // Selections rather than branches: a scale affector calls this for every particle.
        width = newWidth != 0.0f ? newWidth : width;
        height = newHeight != 0.0f ? newHeight : height;
        depth = newDepth != 0.0f ? newDepth : depth;
        updateBoundingRadius();
    }
    void updateBoundingRadius() { boundingRadius = 0.5f * std::max(depth, std::max(width, height)); }
    void copyBehaviours(const std::vector<PUBehaviour*>& templates);
    // Counted; copyBehaviours is what adds them.
    inline const std::vector<PUBehaviour*>& behaviours() const;
    // Reset when the system emits the record.
    void initForEmission();
    // The behaviours hear of the expiry.
    void initForExpiration(float deltaTime);
    bool hasEventFlags(uint32_t flags) const { return (eventFlags & flags) != 0; }
    void addEventFlags(uint32_t flags) { eventFlags |= flags; }

    // What every frame's update and draw read, in the base's tail padding beside its position, colour and
    // sizes: with them the record's two lines. Runs also read some neighbours as one: the sizes with
    // planarRotation, direction with timeToLive, eventFlags with frozen (each checked where it is used).
    float planarRotation = 0.0f;
    Vec3 direction;
    float timeToLive = DEFAULT_TTL;
    float totalTimeToLive = DEFAULT_TTL;
    float timeFraction = 0.0f;
    uint32_t eventFlags = 0;
    bool frozen = false;
    bool ownSize = false;
    uint16_t textureCoordsCurrent = 0;
    Kind kind = VISUAL;
    Vec3 latestPosition;
    float boundingRadius = 0.87f;
    class PUEmitter* sourceEmitter = nullptr;
    bool hasBehaviours = false; // behaviours() is not empty; kept by copyBehaviours
};
static_assert(sizeof(PUParticle3D) == 128, "a particle record is its two hot lines");

// What emission and the rarer effects use.
struct PUParticle3DCold : Particle3DCold {
    std::vector<PUBehaviour*> behaviours; // counted
    void* emittedObject = nullptr; // a PUParticleSystem3D or a PUEmitter; the owning system holds it
    void* renderData = nullptr;
    Vec3 initialPosition;
    Vec3 initialDirection;
    float initialDirectionLength = 0.0f;
    float initialVelocity = 0.0f;
    float initialScaledDirectionLength = 0.0f;
    Vec3 rotationAxis{0.0f, 0.0f, 1.0f};
    Vec4 initialColour{1.0f, 1.0f, 1.0f, 1.0f};
    float planarRotationSpeed = 0.0f;
    Quaternion initialOrientation;
    float rotationSpeed = 0.0f;
    float mass = PUParticle3D::DEFAULT_MASS;
    float textureAnimationTimeStep = 0.1f;
    float textureAnimationTime = 0.0f;
    bool textureAnimationUp = true;
};

PUParticle3DCold& PUParticle3D::cold() { return static_cast<PUParticle3DCold&>(Particle3D::cold()); }
const PUParticle3DCold& PUParticle3D::cold() const { return static_cast<const PUParticle3DCold&>(Particle3D::cold()); }
const std::vector<PUBehaviour*>& PUParticle3D::behaviours() const { return cold().behaviours; }

// Told of every particle a system emits and every one that expires.
class PUListener {
public:
    virtual ~PUListener() = default;
    virtual void onParticleEmitted(PUParticleSystem3D* system, PUParticle3D* particle) = 0;
    virtual void onParticleExpired(PUParticleSystem3D* system, PUParticle3D* particle) = 0;
    // The system is going away: a listener that keeps a pointer to it drops that pointer here.
    virtual void onListenedSystemDestroyed(PUParticleSystem3D*) {}
};

} // namespace talvik2d
