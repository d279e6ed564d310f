#include "PUEventHandler.h"

#include "PUAffector.h"
#include "PUEmitter.h"
#include "PUObserver.h"
#include "PUParticleSystem3D.h"

namespace talvik2d {

namespace {
template <class T, class Find>
T* findInTechniques(PUParticleSystem3D* technique, const std::string& name, Find find,
                    PUParticleSystem3D** foundIn = nullptr) {
    if (!technique) return nullptr;
    if (T* own = find(technique, name)) {
        if (foundIn) *foundIn = technique;
        return own;
    }
    PUParticleSystem3D* parent = technique->getParentParticleSystem();
    if (!parent) return nullptr;
    const Vector<Node*> children = parent->getChildren(); // a handler may change the list
    for (Node* child : children) {
        auto* sibling = dynamic_cast<PUParticleSystem3D*>(child);
        if (!sibling) continue;
        if (T* found = find(sibling, name)) {
            if (foundIn) *foundIn = sibling;
            return found;
        }
    }
    return nullptr;
}
} // namespace

PUEmitter* puFindEmitter(PUParticleSystem3D* technique, const std::string& name, PUParticleSystem3D** foundIn) {
    return findInTechniques<PUEmitter>(
        technique, name, [](PUParticleSystem3D* t, const std::string& n) { return t->getEmitter(n); }, foundIn);
}
PUAffector* puFindAffector(PUParticleSystem3D* technique, const std::string& name) {
    return findInTechniques<PUAffector>(technique, name,
                                        [](PUParticleSystem3D* t, const std::string& n) { return t->getAffector(n); });
}
PUObserver* puFindObserver(PUParticleSystem3D* technique, const std::string& name) {
    return findInTechniques<PUObserver>(technique, name,
                                        [](PUParticleSystem3D* t, const std::string& n) { return t->getObserver(n); });
}

void PUEventHandler::copyAttributesTo(PUEventHandler* target) const {
    target->name = name;
    target->observer = observer;
    target->eventHandlerScale = eventHandlerScale;
}

PUDoAffectorEventHandler* PUDoAffectorEventHandler::create() { return puCreateAutoreleased<PUDoAffectorEventHandler>(); }

void PUDoAffectorEventHandler::performAction(PUParticleSystem3D* system, PUParticle3D* particle, float deltaTime) {
    PUAffector* affector = puFindAffector(system, affectorName);
    if (!affector) return;
    if (prePost) affector->beginFrame(deltaTime);
    if (particle) affector->affectParticle(particle, deltaTime);
    if (prePost) affector->endFrame(deltaTime);
}

void PUDoAffectorEventHandler::copyAttributesTo(PUEventHandler* target) const {
    PUEventHandler::copyAttributesTo(target);
    auto* h = static_cast<PUDoAffectorEventHandler*>(target);
    h->affectorName = affectorName;
    h->prePost = prePost;
}

PUDoEnableComponentEventHandler* PUDoEnableComponentEventHandler::create() {
    return puCreateAutoreleased<PUDoEnableComponentEventHandler>();
}

void PUDoEnableComponentEventHandler::performAction(PUParticleSystem3D* system, PUParticle3D*, float) {
    if (!system) return;
    switch (componentType) {
    case CT_TECHNIQUE: {
        PUParticleSystem3D* parent = system->getParentParticleSystem();
        if (!parent) return;
        const Vector<Node*> children = parent->getChildren();
        for (Node* child : children) {
            auto* technique = dynamic_cast<PUParticleSystem3D*>(child);
            if (technique && technique->getName() == componentName) {
                technique->setEnabled(componentEnabled);
                return;
            }
        }
        return;
    }
    case CT_EMITTER:
        if (PUEmitter* emitter = puFindEmitter(system, componentName, nullptr)) emitter->setEnabled(componentEnabled);
        return;
    case CT_AFFECTOR:
        if (PUAffector* affector = puFindAffector(system, componentName)) affector->setEnabled(componentEnabled);
        return;
    case CT_OBSERVER:
        if (PUObserver* found = puFindObserver(system, componentName)) found->setEnabled(componentEnabled);
        return;
    default:
        return;
    }
}

void PUDoEnableComponentEventHandler::copyAttributesTo(PUEventHandler* target) const {
    PUEventHandler::copyAttributesTo(target);
    auto* h = static_cast<PUDoEnableComponentEventHandler*>(target);
    h->componentType = componentType;
    h->componentName = componentName;
    h->componentEnabled = componentEnabled;
}

PUDoExpireEventHandler* PUDoExpireEventHandler::create() { return puCreateAutoreleased<PUDoExpireEventHandler>(); }
void PUDoExpireEventHandler::performAction(PUParticleSystem3D*, PUParticle3D* particle, float) {
    if (particle) particle->timeToLive = 0.0f;
}

PUDoFreezeEventHandler* PUDoFreezeEventHandler::create() { return puCreateAutoreleased<PUDoFreezeEventHandler>(); }
void PUDoFreezeEventHandler::performAction(PUParticleSystem3D*, PUParticle3D* particle, float) {
    if (particle) particle->frozen = true;
}

PUDoScaleEventHandler* PUDoScaleEventHandler::create() { return puCreateAutoreleased<PUDoScaleEventHandler>(); }
void PUDoScaleEventHandler::performAction(PUParticleSystem3D*, PUParticle3D* particle, float deltaTime) {
    if (!particle) return;
    if (scaleType == ST_TIME_TO_LIVE)
        particle->timeToLive -= scaleFraction * deltaTime * particle->timeToLive;
    else if (scaleType == ST_VELOCITY)
        particle->direction += particle->direction * (scaleFraction * deltaTime);
}
void PUDoScaleEventHandler::copyAttributesTo(PUEventHandler* target) const {
    PUEventHandler::copyAttributesTo(target);
    auto* h = static_cast<PUDoScaleEventHandler*>(target);
    h->scaleFraction = scaleFraction;
    h->scaleType = scaleType;
}

PUDoStopSystemEventHandler* PUDoStopSystemEventHandler::create() { return puCreateAutoreleased<PUDoStopSystemEventHandler>(); }
void PUDoStopSystemEventHandler::performAction(PUParticleSystem3D* system, PUParticle3D*, float) {
    if (system && system->getParentParticleSystem()) system->getParentParticleSystem()->stopParticleSystem();
}

PUDoPlacementParticleEventHandler* PUDoPlacementParticleEventHandler::create() {
    return puCreateAutoreleased<PUDoPlacementParticleEventHandler>();
}

PUDoPlacementParticleEventHandler::~PUDoPlacementParticleEventHandler() {
    if (placementSystem) placementSystem->removeListener(this);
}

void PUDoPlacementParticleEventHandler::onListenedSystemDestroyed(PUParticleSystem3D* system) {
    if (system != placementSystem) return;
    placementSystem = nullptr;
    placementEmitter = nullptr;
    emitterFound = false;
}

void PUDoPlacementParticleEventHandler::performAction(PUParticleSystem3D* system, PUParticle3D* particle, float) {
    if (!particle) return;
    if (!emitterFound) {
        PUParticleSystem3D* foundIn = nullptr;
        PUEmitter* emitter = puFindEmitter(system, forceEmitterName, &foundIn);
        if (!emitter) return;
        placementSystem = foundIn;
        placementEmitter = emitter;
        placementSystem->addListener(this);
        emitterFound = true;
    }
    baseParticle = particle;
    placementSystem->emitNow(placementEmitter, numberOfParticles);
    baseParticle = nullptr;
}

void PUDoPlacementParticleEventHandler::onParticleEmitted(PUParticleSystem3D*, PUParticle3D* particle) {
    if (!particle || !baseParticle || particle->sourceEmitter != placementEmitter) return;
    const PUParticle3D* base = baseParticle;
    const bool visual = base->kind == PUParticle3D::VISUAL && particle->kind == PUParticle3D::VISUAL;
    if (inheritPosition) particle->position = particle->cold().initialPosition = base->position;
    if (inheritDirection) {
        particle->direction = particle->cold().initialDirection = base->direction;
        particle->cold().initialDirectionLength = base->cold().initialDirectionLength;
        particle->cold().initialVelocity = base->cold().initialVelocity;
        particle->cold().initialScaledDirectionLength = base->cold().initialScaledDirectionLength;
    }
    if (inheritOrientation && visual) {
        particle->cold().orientation = base->cold().orientation;
        particle->cold().initialOrientation = base->cold().initialOrientation;
    }
    if (inheritTimeToLive) {
        particle->timeToLive = base->timeToLive;
        particle->totalTimeToLive = base->totalTimeToLive;
        particle->timeFraction = base->timeFraction;
    }
    if (inheritMass) particle->cold().mass = base->cold().mass;
    if (inheritTextureCoord && visual) {
        particle->cold().textureAnimationTimeStep = base->cold().textureAnimationTimeStep;
        particle->cold().textureAnimationTime = base->cold().textureAnimationTime;
        particle->textureCoordsCurrent = base->textureCoordsCurrent;
        particle->cold().textureAnimationUp = base->cold().textureAnimationUp;
    }
    if (inheritColour && visual) {
        particle->colour = base->colour;
        particle->cold().initialColour = base->cold().initialColour;
    }
    if (inheritWidth && visual) particle->setOwnSize(base->width, particle->height, particle->depth);
    if (inheritHeight && visual) particle->setOwnSize(particle->width, base->height, particle->depth);
    if (inheritDepth && visual) particle->setOwnSize(particle->width, particle->height, base->depth);
}

void PUDoPlacementParticleEventHandler::copyAttributesTo(PUEventHandler* target) const {
    PUEventHandler::copyAttributesTo(target);
    auto* h = static_cast<PUDoPlacementParticleEventHandler*>(target);
    h->forceEmitterName = forceEmitterName;
    h->numberOfParticles = numberOfParticles;
    h->inheritPosition = inheritPosition;
    h->inheritDirection = inheritDirection;
    h->inheritOrientation = inheritOrientation;
    h->inheritTimeToLive = inheritTimeToLive;
    h->inheritMass = inheritMass;
    h->inheritTextureCoord = inheritTextureCoord;
    h->inheritColour = inheritColour;
    h->inheritWidth = inheritWidth;
    h->inheritHeight = inheritHeight;
    h->inheritDepth = inheritDepth;
}

} // namespace talvik2d
