#include "PUParticle3D.h"

#include <algorithm>

#include "PUBehaviour.h"
#include "PUScriptTranslator.h"

namespace talvik2d {

PUParticle3D::PUParticle3D() : Particle3D(new PUParticle3DCold) {}

PUParticle3D::PUParticle3D(PUParticle3DCold* cold) : Particle3D(cold) {}

PUParticle3D::~PUParticle3D() {
    for (PUBehaviour* behaviour : cold().behaviours) behaviour->release();
}

void PUParticle3D::updateBehaviours(float deltaTime) {
    for (PUBehaviour* behaviour : cold().behaviours) behaviour->updateParticle(this, deltaTime);
}

float PUParticle3D::calculateVelocity() const {
    const float length = direction.length();
    const PUParticle3DCold& c = cold();
    if (c.initialScaledDirectionLength == 0.0f) return c.initialVelocity * length;
    return c.initialVelocity * length / c.initialScaledDirectionLength;
}

void PUParticle3D::copyBehaviours(const std::vector<PUBehaviour*>& templates) {
    for (PUBehaviour* behaviour : templates) {
        PUBehaviour* copy = behaviour->clone();
        copy->retain();
        cold().behaviours.push_back(copy);
    }
    hasBehaviours = !cold().behaviours.empty();
}

void PUParticle3D::initForEmission() {
    timeFraction = 0.0f;
    eventFlags = EVENT_EMITTED;
    frozen = false;
    for (PUBehaviour* behaviour : cold().behaviours) behaviour->initEmittedParticle(this);
}

void PUParticle3D::initForExpiration(float deltaTime) {
    for (PUBehaviour* behaviour : cold().behaviours) behaviour->onParticleExpiring(this, deltaTime);
}

PUBehaviour* PUBehaviour::create() {
    auto* behaviour = new PUBehaviour();
    behaviour->autorelease();
    return behaviour;
}

PUBehaviour* PUBehaviour::clone() {
    PUBehaviour* copy = create();
    copyAttributesTo(copy);
    return copy;
}

void PUBehaviour::copyAttributesTo(PUBehaviour* target) const {
    target->particleSystem = particleSystem;
    target->behaviourType = behaviourType;
    target->behaviourScale = behaviourScale;
}

PUSlaveBehaviour* PUSlaveBehaviour::create() {
    auto* behaviour = new PUSlaveBehaviour();
    behaviour->autorelease();
    return behaviour;
}

void PUSlaveBehaviour::updateParticle(PUParticle3D* particle, float) {
    if (!masterParticle || masterParticle->hasEventFlags(PUParticle3D::EVENT_EXPIRED)) return;
    particle->position = masterParticle->position;
    particle->direction = masterParticle->direction;
}

PUBehaviour* PUSlaveBehaviour::clone() {
    PUSlaveBehaviour* copy = create();
    copyAttributesTo(copy);
    return copy;
}

PUBehaviourRegistry* PUBehaviourRegistry::getInstance() {
    static PUBehaviourRegistry instance;
    return &instance;
}

PUScriptTranslator* PUBehaviourRegistry::getTranslator(const std::string& type) const {
    static PUSlaveBehaviourTranslator slave;
    return type == "Slave" ? &slave : nullptr;
}

PUBehaviour* PUBehaviourRegistry::createBehaviour(const std::string& type) const {
    return type == "Slave" ? PUSlaveBehaviour::create() : nullptr;
}

} // namespace talvik2d
