#include "PUObserver.h"

#include "PUEventHandler.h"

namespace talvik2d {

PUObserver::~PUObserver() { removeAllEventHandlers(); }

void PUObserver::setEnabled(bool on) {
    enabled = on;
    if (!enabledAtStartSet) {
        enabledAtStart = on;
        enabledAtStartSet = true;
    }
}

void PUObserver::onSystemStart() {
    eventHandlersFired = false;
    observeNow = true;
    setEnabled(enabledAtStart);
}

void PUObserver::onSystemRescaled(const Vec3& scale) {
    observerScale = scale;
    for (PUEventHandler* handler : eventHandlers) handler->onSystemRescaled(scale);
}

void PUObserver::beginFrame(float deltaTime) {
    if (!enabled || !observeIntervalSet) return;
    observeIntervalRemainder -= deltaTime;
    if (observeIntervalRemainder < 0.0f) {
        observeIntervalRemainder += observeInterval;
        observeNow = true;
    } else {
        observeNow = false;
    }
}

void PUObserver::observeParticle(PUParticle3D* particle, float deltaTime, bool firstParticle) {
    if (!enabled) return;
    if (firstParticle) onFirstParticle(particle, deltaTime);
    if (!observeParticleTypeSet || particle->kind == observeParticleType) evaluateCondition(particle, deltaTime);
}

void PUObserver::evaluateCondition(PUParticle3D* particle, float deltaTime) {
    if (!enabled || !observeNow || (observeUntilEvent && eventHandlersFired)) return;
    if (isConditionMet(particle, deltaTime)) fireEventHandlers(particle, deltaTime);
}

void PUObserver::fireEventHandlers(PUParticle3D* particle, float deltaTime) {
    if (eventHandlers.empty()) return;
    // A handler may stop the system or switch this observer: the list itself stays as it is.
    for (size_t i = 0; i < eventHandlers.size(); ++i)
        eventHandlers[i]->performAction(particleSystem, particle, deltaTime);
    eventHandlersFired = true;
}

void PUObserver::addEventHandler(PUEventHandler* handler) {
    if (!handler) return;
    handler->retain();
    eventHandlers.push_back(handler);
    handler->observer = this;
    handler->onSystemRescaled(observerScale);
}

void PUObserver::removeAllEventHandlers() {
    for (PUEventHandler* handler : eventHandlers) handler->release();
    eventHandlers.clear();
}

void PUObserver::copyAttributesTo(PUObserver* target) const {
    target->name = name;
    target->observerType = observerType;
    target->observeParticleType = observeParticleType;
    target->observeParticleTypeSet = observeParticleTypeSet;
    target->particleSystem = particleSystem;
    target->observerScale = observerScale;
    target->observeInterval = observeInterval;
    target->observeIntervalRemainder = observeIntervalRemainder;
    target->observeIntervalSet = observeIntervalSet;
    target->observeUntilEvent = observeUntilEvent;
    target->eventHandlersFired = eventHandlersFired;
    target->enabled = enabled;
    target->enabledAtStart = enabledAtStart;
    target->enabledAtStartSet = enabledAtStartSet;
    if (target == this) return;
    for (PUEventHandler* handler : eventHandlers) {
        PUEventHandler* copy = PUEventHandlerRegistry::getInstance()->createEventHandler(handler->handlerType);
        if (!copy) continue;
        copy->handlerType = handler->handlerType;
        handler->copyAttributesTo(copy);
        target->addEventHandler(copy);
    }
}

} // namespace talvik2d
