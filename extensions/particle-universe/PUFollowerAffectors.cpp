#include "PUFollowerAffectors.h"

#include <algorithm>

#include "PUEmitter.h"
#include "PUParticle3D.h"
#include "PUParticleSystem3D.h"

namespace talvik2d {

void PURandomiser::beginFrame(float deltaTime) {
    PUParticleSystem3D* system = puSystem();
    if (!system || system->getAliveParticleCount() <= 0) return;
    timeSinceLastUpdate += deltaTime;
    if (timeSinceLastUpdate > timeStep) {
        timeSinceLastUpdate -= timeStep;
        updateDue = true;
    }
}

void PURandomiser::affectParticle(PUParticle3D* particle, float) {
    if (!updateDue) return;
    if (randomDirection) {
        const float u = 2.0f * puRandomFraction() - 1.0f;
        const float v = 2.0f * puRandomFraction() - 1.0f;
        const float w = 2.0f * puRandomFraction() - 1.0f;
        particle->direction += Vec3(u * maxDeviationX, v * maxDeviationY, w * maxDeviationZ);
    } else {
        if (particle->frozen) return;
        const float u = 2.0f * puRandomFraction() - 1.0f;
        const float v = 2.0f * puRandomFraction() - 1.0f;
        const float w = 2.0f * puRandomFraction() - 1.0f;
        particle->position += Vec3(affectorScale.x * maxDeviationX * u, affectorScale.y * maxDeviationY * v,
                                   affectorScale.z * maxDeviationZ * w);
    }
}

void PURandomiser::copyAttributesTo(PUAffector* target) const {
    PUAffector::copyAttributesTo(target);
    auto* randomiser = static_cast<PURandomiser*>(target);
    randomiser->maxDeviationX = maxDeviationX;
    randomiser->maxDeviationY = maxDeviationY;
    randomiser->maxDeviationZ = maxDeviationZ;
    randomiser->setTimeStep(timeStep);
    randomiser->randomDirection = randomDirection;
}

void PUPathFollower::affectParticle(PUParticle3D* particle, float deltaTime) {
    if (path.pointCount() == 0) return;
    const float total = particle->totalTimeToLive;
    const float lived = total - particle->timeToLive;
    const float f0 = lived / total;
    // A record without a life, or with more left than it was given, has no place on the path.
    if (!(total > 0.0f) || !(f0 >= 0.0f)) return;
    const float f1 = std::min((lived + deltaTime) / total, 1.0f);
    const Vec3 step = path.interpolate(f1) - path.interpolate(f0);
    particle->position += Vec3(step.x * affectorScale.x, step.y * affectorScale.y, step.z * affectorScale.z);
}

void PUPathFollower::copyAttributesTo(PUAffector* target) const {
    PUAffector::copyAttributesTo(target);
    auto* follower = static_cast<PUPathFollower*>(target);
    if (follower == this) return;
    follower->path.clear();
    for (unsigned int i = 0; i < path.pointCount(); ++i) follower->addPoint(path.pointAt(i));
}

void PUParticleFollower::affectParticle(PUParticle3D* particle, float) {
    if (!firstParticle) {
        const float d = particle->position.distance(previousPosition);
        const float s = 0.3333f * (affectorScale.x + affectorScale.y + affectorScale.z);
        const float m = s * minDistance;
        if (d > m && d < s * maxDistance)
            particle->position = previousPosition + (particle->position - previousPosition) * (m / d);
    }
    previousPosition = particle->position;
    firstParticle = false;
}

void PUParticleFollower::copyAttributesTo(PUAffector* target) const {
    PUAffector::copyAttributesTo(target);
    auto* follower = static_cast<PUParticleFollower*>(target);
    follower->minDistance = minDistance;
    follower->maxDistance = maxDistance;
}

} // namespace talvik2d
