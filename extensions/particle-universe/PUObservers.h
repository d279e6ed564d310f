#pragma once

#include "PUObserver.h"

namespace talvik2d {

enum PUComparisonOperator : int32_t { COMPARE_LESS_THAN = 0, COMPARE_EQUALS = 1, COMPARE_GREATER_THAN = 2 };

template <class T> T* puCreateObserver() {
    auto* made = new (std::nothrow) T();
    if (made) made->autorelease();
    return made;
}

class PUOnClearObserver : public PUObserver {
public:
    static PUOnClearObserver* create() { return puCreateObserver<PUOnClearObserver>(); }
    void onSystemStart() override;
    void observeParticle(PUParticle3D* particle, float deltaTime, bool firstParticle) override;
    void endFrame(float deltaTime) override;
    bool isConditionMet(PUParticle3D*, float) override { return false; }
    bool particlesSeen = false;
};

// Fires for particles that carry any bit of its mask.
class PUEventFlagMaskObserver : public PUObserver {
public:
    bool isConditionMet(PUParticle3D* particle, float) override {
        return particle && (particle->eventFlags & mask()) != 0;
    }
    virtual uint32_t mask() const = 0;
};

class PUOnCollisionObserver : public PUEventFlagMaskObserver {
public:
    static PUOnCollisionObserver* create() { return puCreateObserver<PUOnCollisionObserver>(); }
    uint32_t mask() const override { return PUParticle3D::EVENT_COLLIDED; }
};

class PUOnEmissionObserver : public PUEventFlagMaskObserver {
public:
    static PUOnEmissionObserver* create() { return puCreateObserver<PUOnEmissionObserver>(); }
    uint32_t mask() const override { return PUParticle3D::EVENT_EMITTED; }
};

class PUOnExpireObserver : public PUEventFlagMaskObserver {
public:
    static PUOnExpireObserver* create() { return puCreateObserver<PUOnExpireObserver>(); }
    uint32_t mask() const override { return PUParticle3D::EVENT_EXPIRED; }
};

class PUOnEventFlagObserver : public PUEventFlagMaskObserver {
public:
    static PUOnEventFlagObserver* create() { return puCreateObserver<PUOnEventFlagObserver>(); }
    uint32_t mask() const override { return eventFlag; }
    void copyAttributesTo(PUObserver* target) const override;
    uint32_t eventFlag = 0;
};

class PUOnCountObserver : public PUObserver {
public:
    static PUOnCountObserver* create() { return puCreateObserver<PUOnCountObserver>(); }
    void onSystemStart() override;
    bool isConditionMet(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUObserver* target) const override;
    uint32_t count = 1;
    uint32_t countThreshold = 0;
    PUComparisonOperator comparison = COMPARE_LESS_THAN;
};

class PUOnPositionObserver : public PUObserver {
public:
    static PUOnPositionObserver* create() { return puCreateObserver<PUOnPositionObserver>(); }
    bool isConditionMet(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUObserver* target) const override;
    Vec3 positionThreshold;
    bool positionXThresholdSet = false;
    bool positionYThresholdSet = false;
    bool positionZThresholdSet = false;
    PUComparisonOperator comparisonX = COMPARE_LESS_THAN;
    PUComparisonOperator comparisonY = COMPARE_LESS_THAN;
    PUComparisonOperator comparisonZ = COMPARE_LESS_THAN;
};

class PUOnQuotaObserver : public PUObserver {
public:
    static PUOnQuotaObserver* create() { return puCreateObserver<PUOnQuotaObserver>(); }
    void endFrame(float deltaTime) override;
    bool isConditionMet(PUParticle3D*, float) override { return quotaReached; }
    bool quotaReached = false;
};

class PUOnRandomObserver : public PUObserver {
public:
    static PUOnRandomObserver* create() { return puCreateObserver<PUOnRandomObserver>(); }
    void beginFrame(float deltaTime) override;
    void observeParticle(PUParticle3D*, float, bool) override {}
    bool isConditionMet(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUObserver* target) const override;
    float randomThreshold = 0.5f;
};

class PUOnTimeObserver : public PUObserver {
public:
    static PUOnTimeObserver* create() { return puCreateObserver<PUOnTimeObserver>(); }
    void beginFrame(float deltaTime) override;
    bool isConditionMet(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUObserver* target) const override;
    float timeThreshold = 0.0f;
    PUComparisonOperator comparison = COMPARE_GREATER_THAN;
    bool sinceStartSystem = false;
};

class PUOnVelocityObserver : public PUObserver {
public:
    static PUOnVelocityObserver* create() { return puCreateObserver<PUOnVelocityObserver>(); }
    bool isConditionMet(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUObserver* target) const override;
    float velocityThreshold = 0.0f;
    PUComparisonOperator comparison = COMPARE_LESS_THAN;
};

} // namespace talvik2d
