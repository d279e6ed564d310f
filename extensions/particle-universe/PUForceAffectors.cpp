#include "PUForceAffectors.h"

#include <cmath>
#include <cstdlib>

#include "PUEmitter.h"
#include "PUParticle3D.h"
#include "PUParticleSystem3D.h"
#include "runtime/RandomSource.h"

namespace talvik2d {

float puDrainSteps(float accumulated, float step) {
    accumulated -= step;
    // Long gaps are reduced at once: repeated subtraction of a tiny step might never end.
    if (accumulated / step > 64.0f) return std::fmod(accumulated, step);
    while (step < accumulated) accumulated -= step;
    return accumulated;
}

void PUBaseForceAffector::copyAttributesTo(PUAffector* target) const {
    PUAffector::copyAttributesTo(target);
    auto* force = static_cast<PUBaseForceAffector*>(target);
    force->forceVector = forceVector;
    force->forceApplication = forceApplication;
}

void PULinearForceAffector::beginFrame(float deltaTime) { scaledVector = forceVector * deltaTime; }

__attribute__((always_inline)) inline void PULinearForceAffector::push(PUParticle3D* particle, float factor) const {
    if (forceApplication == FORCE_ADD)
        particle->direction += scaledVector * factor;
    else
        particle->direction = (particle->direction + forceVector) * 0.5f;
}

void PULinearForceAffector::affectParticle(PUParticle3D* particle, float) {
    push(particle, affectSpecialisationFactor(particle));
}

void PULinearForceAffector::processActiveRange(Particle3D* const* particles, size_t count, float deltaTime,
                                               bool firstParticle) {
    if (hasUnitSpecialisation() && forceApplication == FORCE_ADD) {
        // A copy the particles' stores cannot reach stays in registers (a step times 1 is the step).
        const Vec3 step = scaledVector;
        forEachInRange(particles, count, deltaTime, firstParticle,
                       [&](PUParticle3D* particle) { particle->direction += step; });
    } else if (hasUnitSpecialisation()) {
        forEachInRange(particles, count, deltaTime, firstParticle,
                       [&](PUParticle3D* particle) { push(particle, 1.0f); });
    } else
        forEachInRange(particles, count, deltaTime, firstParticle,
                       [&](PUParticle3D* particle) { push(particle, affectSpecialisationFactor(particle)); });
}

bool PULinearForceAffector::pushesUniformly(Vec3* step) const {
    if (!hasUnitSpecialisation() || forceApplication != FORCE_ADD || !excludedEmitters.empty()) return false;
    *step = scaledVector;
    return true;
}

void PUSineForceAffector::setMinFrequency(float x) {
    frequencyMin = x;
    if (frequencyMax < x) frequency = x;
}

void PUSineForceAffector::setMaxFrequency(float x) {
    frequencyMax = x;
    frequency = x;
}

void PUSineForceAffector::beginFrame(float deltaTime) {
    angle += frequency * deltaTime;
    scaledVector = forceVector * (deltaTime * std::sin(angle));
    if (static_cast<double>(angle) > 6.283185307179586) {
        angle = 0.0f;
        if (frequencyMin != frequencyMax) {
            const float r = static_cast<float>(RandomSource::getEngine()()) * (1.0f / 4294967296.0f);
            frequency = frequencyMin + (frequencyMax - frequencyMin) * r;
        }
    }
}

void PUSineForceAffector::affectParticle(PUParticle3D* particle, float) {
    if (forceApplication == FORCE_ADD)
        particle->direction += scaledVector;
    else
        particle->direction = (particle->direction + forceVector) * 0.5f;
}

void PUSineForceAffector::copyAttributesTo(PUAffector* target) const {
    PUBaseForceAffector::copyAttributesTo(target);
    auto* sine = static_cast<PUSineForceAffector*>(target);
    sine->angle = angle;
    sine->frequencyMin = frequencyMin;
    sine->frequencyMax = frequencyMax;
    sine->frequency = frequency;
}

void PUGravityAffector::beginFrame(float) { getDerivedPosition(); }

void PUGravityAffector::affectParticle(PUParticle3D* particle, float deltaTime) {
    const Vec3 d = derivedPosition - particle->position;
    const float q = d.lengthSquared();
    if (q <= 0.0f) return;
    const float scaleVelocity = puSystem() ? puSystem()->getParticleSystemScaleVelocity() : 1.0f;
    const float s = scaleVelocity * gravity * particle->cold().mass * mass / q;
    particle->direction += d * (s * deltaTime * affectSpecialisationFactor(particle));
}

void PUGravityAffector::copyAttributesTo(PUAffector* target) const {
    PUAffector::copyAttributesTo(target);
    static_cast<PUGravityAffector*>(target)->gravity = gravity;
}

void PUJetAffector::affectParticle(PUParticle3D* particle, float deltaTime) {
    scaledAcceleration = acceleration.at(particle->timeFraction) * deltaTime;
    const Vec3 zero;
    const Vec3 along = particle->direction == zero ? particle->cold().initialDirection : particle->direction;
    particle->direction += along * scaledAcceleration;
}

void PUJetAffector::copyAttributesTo(PUAffector* target) const {
    PUAffector::copyAttributesTo(target);
    static_cast<PUJetAffector*>(target)->setAcceleration(acceleration.cloned());
}

void PUVortexAffector::beginFrame(float deltaTime) {
    PUParticleSystem3D* system = puSystem();
    Vec3 axis = rotationVector;
    float speed = rotationSpeed.at(0.0f);
    if (system) {
        Mat4 m;
        Mat4::createRotation(system->getDerivedOrientation(), &m);
        m.transformVector(rotationVector, &axis);
        speed = rotationSpeed.at(system->getTimeElapsedSinceStart());
    }
    rotation = Quaternion(axis, speed * deltaTime);
    getDerivedPosition();
}

void PUVortexAffector::affectParticle(PUParticle3D* particle, float) {
    if (particle->frozen) return;
    Mat4 m;
    Mat4::createRotation(rotation, &m);
    Vec3 offset;
    m.transformVector(particle->position - derivedPosition, &offset);
    particle->position = offset + derivedPosition;
    Vec3 turned;
    m.transformVector(particle->direction, &turned);
    particle->direction = turned;
    Quaternion q = rotation;
    q.multiply(particle->cold().orientation);
    particle->cold().orientation = q;
}

void PUVortexAffector::copyAttributesTo(PUAffector* target) const {
    PUAffector::copyAttributesTo(target);
    auto* vortex = static_cast<PUVortexAffector*>(target);
    vortex->rotation = rotation;
    vortex->rotationVector = rotationVector;
    vortex->setRotationSpeed(rotationSpeed.cloned());
}

void PULineAffector::onSystemRescaled(const Vec3& scale) { scaledMaxDeviation = maxDeviation * scale.length(); }

void PULineAffector::setMaxDeviation(float x) {
    maxDeviation = x;
    scaledMaxDeviation = x * affectorScale.length();
}

void PULineAffector::setDrift(float x) {
    drift = x;
    oneMinusDrift = 1.0f - x;
}

void PULineAffector::beginFrame(float deltaTime) {
    PUParticleSystem3D* system = puSystem();
    if (!system) return;
    if (system->getAliveParticleCount() > 0) {
        timeSinceLastUpdate += deltaTime;
        if (!(timeStep > 0.0f)) {
            // A step of zero or less (or not a number) never runs out: every frame is a step.
            timeSinceLastUpdate = 0.0f;
            updateDue = true;
        } else if (timeStep < timeSinceLastUpdate) {
            timeSinceLastUpdate = puDrainSteps(timeSinceLastUpdate, timeStep);
            updateDue = true;
        }
    }
    system->rotationOffset(end);
}

void PULineAffector::onFirstParticle(PUParticle3D*, float) { first = true; }

void PULineAffector::affectParticle(PUParticle3D* particle, float) {
    PUParticleSystem3D* system = puSystem();
    if (system) system->rotationOffset(particle->cold().initialPosition);
    if (updateDue && puRandomFraction() > 0.5f && !first) {
        Vec3 v;
        v.x = 2.0f * puRandomFraction() - 1.0f;
        v.y = 2.0f * puRandomFraction() - 1.0f;
        v.z = 2.0f * puRandomFraction() - 1.0f;
        Vec3 p;
        Vec3::cross(end, v, &p);
        p.normalize();
        const Vec3 target = particle->cold().initialPosition + p * (scaledMaxDeviation * puRandomFraction());
        particle->position = target * drift + particle->position * oneMinusDrift;
        if (system) system->rotationOffset(particle->position);
    }
    first = false;
}

void PULineAffector::endFrame(float) { updateDue = false; }

void PULineAffector::copyAttributesTo(PUAffector* target) const {
    PUAffector::copyAttributesTo(target);
    auto* line = static_cast<PULineAffector*>(target);
    line->maxDeviation = maxDeviation;
    line->end = end;
    line->timeStep = timeStep;
    line->drift = drift;
    line->oneMinusDrift = oneMinusDrift;
    line->scaledMaxDeviation = maxDeviation * line->affectorScale.length();
}

void PUFlockCenteringAffector::beginFrame(float) {
    if (count == 0.0f)
        average = getDerivedPosition();
    else
        average = Vec3(sum.x / count, sum.y / count, sum.z / count);
    sum = Vec3();
    count = 0.0f;
}

void PUFlockCenteringAffector::affectParticle(PUParticle3D* particle, float deltaTime) {
    sum += particle->position;
    count += 1.0f;
    particle->direction += (average - particle->position) * deltaTime;
}

void PUFlockCenteringAffector::copyAttributesTo(PUAffector* target) const {
    PUAffector::copyAttributesTo(target);
    auto* flock = static_cast<PUFlockCenteringAffector*>(target);
    flock->sum = sum;
    flock->average = average;
    flock->count = count;
}

void PURadiusAffector::copyAttributesTo(PUAffector* target) const {
    PUAffector::copyAttributesTo(target);
    static_cast<PURadiusAffector*>(target)->radius = radius;
}

} // namespace talvik2d
