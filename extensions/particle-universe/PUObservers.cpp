#include "PUObservers.h"

#include <cmath>
#include <cstdlib>

#include "PUParticleSystem3D.h"

namespace talvik2d {

namespace {
// Less and greater are strict; anything else is equality within one per cent of the larger magnitude.
bool compareNear(float value, float threshold, PUComparisonOperator op) {
    if (op == COMPARE_LESS_THAN) return value < threshold;
    if (op == COMPARE_GREATER_THAN) return value > threshold;
    return std::fabs(value - threshold) <= std::fmax(std::fabs(value), std::fabs(threshold)) * 0.01f;
}
} // namespace

void PUOnClearObserver::onSystemStart() {
    PUObserver::onSystemStart();
    particlesSeen = false;
}

void PUOnClearObserver::observeParticle(PUParticle3D*, float, bool firstParticle) {
    if (firstParticle) particlesSeen = true;
}

void PUOnClearObserver::endFrame(float deltaTime) {
    if (!particlesSeen || !particleSystem) return;
    if (particleSystem->getAliveParticleCount() >= 1) return;
    fireEventHandlers(nullptr, deltaTime);
    particlesSeen = false;
}

void PUOnEventFlagObserver::copyAttributesTo(PUObserver* target) const {
    PUObserver::copyAttributesTo(target);
    static_cast<PUOnEventFlagObserver*>(target)->eventFlag = eventFlag;
}

void PUOnCountObserver::onSystemStart() {
    PUObserver::onSystemStart();
    count = 1;
}

bool PUOnCountObserver::isConditionMet(PUParticle3D* particle, float) {
    if (!particle || !particle->hasEventFlags(PUParticle3D::EVENT_EMITTED)) return false;
    if (comparison == COMPARE_LESS_THAN) {
        if (count < countThreshold) {
            ++count;
            return true;
        }
        return false;
    }
    if (comparison == COMPARE_GREATER_THAN) {
        if (count > countThreshold) return true;
        ++count;
        return false;
    }
    return count++ == countThreshold;
}

void PUOnCountObserver::copyAttributesTo(PUObserver* target) const {
    PUObserver::copyAttributesTo(target);
    auto* o = static_cast<PUOnCountObserver*>(target);
    o->count = count;
    o->countThreshold = countThreshold;
    o->comparison = comparison;
}

bool PUOnPositionObserver::isConditionMet(PUParticle3D* particle, float) {
    if (!particle) return false;
    auto axis = [](bool set, float value, float threshold, PUComparisonOperator op) {
        if (!set) return false;
        if (op == COMPARE_LESS_THAN) return value < threshold;
        if (op == COMPARE_GREATER_THAN) return value > threshold;
        return op == COMPARE_EQUALS && value == threshold;
    };
    const Vec3& p = particle->position;
    return axis(positionXThresholdSet, p.x, positionThreshold.x * observerScale.x, comparisonX) ||
           axis(positionYThresholdSet, p.y, positionThreshold.y * observerScale.y, comparisonY) ||
           axis(positionZThresholdSet, p.z, positionThreshold.z * observerScale.z, comparisonZ);
}

void PUOnPositionObserver::copyAttributesTo(PUObserver* target) const {
    PUObserver::copyAttributesTo(target);
    auto* o = static_cast<PUOnPositionObserver*>(target);
    o->positionThreshold = positionThreshold;
    o->positionXThresholdSet = positionXThresholdSet;
    o->positionYThresholdSet = positionYThresholdSet;
    o->positionZThresholdSet = positionZThresholdSet;
    o->comparisonX = comparisonX;
    o->comparisonY = comparisonY;
    o->comparisonZ = comparisonZ;
}

void PUOnQuotaObserver::endFrame(float) {
    quotaReached = false;
    if (!particleSystem) return;
    int64_t quota = 0;
    if (observeParticleTypeSet) {
        if (observeParticleType == PUParticle3D::VISUAL)
            quota = particleSystem->getParticleQuota();
        else if (observeParticleType == PUParticle3D::TECHNIQUE)
            quota = particleSystem->getEmittedSystemQuota();
        else if (observeParticleType == PUParticle3D::EMITTER)
            quota = particleSystem->getEmittedEmitterQuota();
    } else {
        quota = static_cast<int64_t>(particleSystem->getParticleQuota()) + particleSystem->getEmittedEmitterQuota() +
                particleSystem->getEmittedSystemQuota();
    }
    quotaReached = particleSystem->getAliveParticleCount() >= static_cast<int32_t>(quota);
}

void PUOnRandomObserver::beginFrame(float deltaTime) {
    PUObserver::beginFrame(deltaTime);
    evaluateCondition(nullptr, deltaTime);
}

bool PUOnRandomObserver::isConditionMet(PUParticle3D*, float) {
    const float r = static_cast<float>(std::rand()) * (1.0f / 2147483648.0f);
    return r > randomThreshold;
}

void PUOnRandomObserver::copyAttributesTo(PUObserver* target) const {
    PUObserver::copyAttributesTo(target);
    static_cast<PUOnRandomObserver*>(target)->randomThreshold = randomThreshold;
}

void PUOnTimeObserver::beginFrame(float deltaTime) {
    PUObserver::beginFrame(deltaTime);
    if (particleSystem && particleSystem->getAliveParticleCount() <= 0) evaluateCondition(nullptr, deltaTime);
}

bool PUOnTimeObserver::isConditionMet(PUParticle3D* particle, float) {
    float value;
    if (sinceStartSystem) {
        if (!particleSystem) return false;
        value = particleSystem->getTimeElapsedSinceStart();
    } else {
        if (!particle) return false;
        value = particle->totalTimeToLive - particle->timeToLive;
    }
    return compareNear(value, timeThreshold, comparison);
}

void PUOnTimeObserver::copyAttributesTo(PUObserver* target) const {
    PUObserver::copyAttributesTo(target);
    auto* o = static_cast<PUOnTimeObserver*>(target);
    o->timeThreshold = timeThreshold;
    o->comparison = comparison;
    o->sinceStartSystem = sinceStartSystem;
}

bool PUOnVelocityObserver::isConditionMet(PUParticle3D* particle, float) {
    if (!particle) return false;
    const float scale = particleSystem ? particleSystem->getParticleSystemScaleVelocity() : 1.0f;
    return compareNear(particle->calculateVelocity(), velocityThreshold * scale, comparison);
}

void PUOnVelocityObserver::copyAttributesTo(PUObserver* target) const {
    PUObserver::copyAttributesTo(target);
    auto* o = static_cast<PUOnVelocityObserver*>(target);
    o->velocityThreshold = velocityThreshold;
    o->comparison = comparison;
}

} // namespace talvik2d
