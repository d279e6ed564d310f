#include "PUAffector.h"

#include "PUEmitter.h"
#include "PUParticle3D.h"
#include "PUParticleSystem3D.h"

namespace talvik2d {

void PUAffector::copyAttributesTo(PUAffector* target) const {
    target->name = name;
    target->affectorType = affectorType;
    target->position = position;
    target->setEnabled(isEnabled());
    target->particleSystem = particleSystem;
    target->affectorScale = affectorScale;
    target->affectSpecialisation = affectSpecialisation;
    if (target != this) target->excludedEmitters = excludedEmitters;
}

void PUAffector::applyToParticle(PUParticle3D* particle, float deltaTime, bool firstParticle) {
    if (firstParticle) onFirstParticle(particle, deltaTime);
    if (!excludedEmitters.empty() && particle->sourceEmitter && isEmitterExcluded(particle->sourceEmitter->name))
        return;
    affectParticle(particle, deltaTime);
}

void PUAffector::processActiveRange(Particle3D* const* particles, size_t count, float deltaTime, bool firstParticle) {
    for (size_t i = 0; i < count; ++i)
        applyToParticle(static_cast<PUParticle3D*>(particles[i]), deltaTime, firstParticle && i == 0);
}

PUParticleSystem3D* PUAffector::puSystem() const { return static_cast<PUParticleSystem3D*>(particleSystem); }

const Vec3& PUAffector::getDerivedPosition() {
    PUParticleSystem3D* system = puSystem();
    if (!system) {
        derivedPosition = position;
        return derivedPosition;
    }
    Vec3 v(position.x * affectorScale.x, position.y * affectorScale.y, position.z * affectorScale.z);
    Mat4 rotation;
    Mat4::createRotation(system->getDerivedOrientation(), &rotation);
    rotation.transformVector(&v);
    derivedPosition = v + system->getDerivedPosition();
    return derivedPosition;
}

bool PUAffector::isEmitterExcluded(const std::string& emitterName) const {
    for (const std::string& excluded : excludedEmitters)
        if (excluded == emitterName) return true;
    return false;
}

void PUAffector::excludeEmitter(const std::string& emitterName) {
    if (!isEmitterExcluded(emitterName)) excludedEmitters.push_back(emitterName);
}

} // namespace talvik2d
