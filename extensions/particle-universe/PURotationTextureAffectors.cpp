#include "PURotationTextureAffectors.h"

#include "PUColourScaleAffectors.h"
#include "PUEmitter.h"
#include "PUParticle3D.h"
#include "PUParticleSystem3D.h"
#include "runtime/RandomSource.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

void PUGeometryRotator::initEmittedParticle(PUParticle3D* particle) {
    if (!rotationAxisSet) {
        Quaternion& q = particle->cold().orientation;
        q.x = 2.0f * puRandomFraction() - 1.0f;
        q.y = 2.0f * puRandomFraction() - 1.0f;
        q.z = 2.0f * puRandomFraction() - 1.0f;
        q.w = 2.0f * puRandomFraction() - 1.0f;
        q.normalize();
        Vec3& axis = particle->cold().rotationAxis;
        axis.x = puRandomFraction();
        axis.y = puRandomFraction();
        axis.z = puRandomFraction();
        axis.normalize();
    }
    if (useOwnRotationSpeed) particle->cold().rotationSpeed = dynamicRotationSpeed.at(particle->timeFraction);
}

void PUGeometryRotator::affectParticle(PUParticle3D* particle, float deltaTime) {
    const float speed =
        useOwnRotationSpeed ? particle->cold().rotationSpeed : dynamicRotationSpeed.at(particle->timeFraction);
    scaledRotationSpeed = speed * deltaTime;
    Quaternion::createFromAxisAngle(rotationAxisSet ? rotationAxis : particle->cold().rotationAxis, scaledRotationSpeed,
                                    &scratchRotation);
    Quaternion q = scratchRotation;
    q.multiply(particle->cold().orientation);
    particle->cold().orientation = q;
}

void PUGeometryRotator::copyAttributesTo(PUAffector* target) const {
    PUAffector::copyAttributesTo(target);
    auto* rotator = static_cast<PUGeometryRotator*>(target);
    rotator->setRotationSpeed(dynamicRotationSpeed.cloned());
    rotator->useOwnRotationSpeed = useOwnRotationSpeed;
    rotator->rotationAxis = rotationAxis;
    rotator->rotationAxisSet = rotationAxisSet;
}

void PUTextureRotator::initEmittedParticle(PUParticle3D* particle) {
    particle->planarRotation = dynamicRotation.at(puAttributeTime(this, particle, true));
    particle->cold().planarRotationSpeed = dynamicRotationSpeed.at(particle->timeFraction);
}

void PUTextureRotator::affectParticle(PUParticle3D* particle, float deltaTime) {
    const float speed =
        useOwnRotationSpeed ? particle->cold().planarRotationSpeed : dynamicRotationSpeed.at(particle->timeFraction);
    scaledRotationSpeed = speed * deltaTime;
    float r = particle->planarRotation + scaledRotationSpeed;
    if (r > twoPi) r -= twoPi;
    particle->planarRotation = r;
}

void PUTextureRotator::copyAttributesTo(PUAffector* target) const {
    PUAffector::copyAttributesTo(target);
    auto* rotator = static_cast<PUTextureRotator*>(target);
    rotator->setRotation(dynamicRotation.cloned());
    rotator->setRotationSpeed(dynamicRotationSpeed.cloned());
    rotator->useOwnRotationSpeed = useOwnRotationSpeed;
}

uint16_t PUTextureAnimator::randomIndex() const {
    const float r = static_cast<float>(RandomSource::getEngine()()) * (1.0f / 4294967296.0f);
    const float span = static_cast<float>(textureCoordsEnd) + 0.999f - static_cast<float>(textureCoordsStart);
    const float value = span * r + static_cast<float>(textureCoordsStart);
    // A range given backwards draws below zero; such a draw starts at the first index.
    if (!(value >= 0.0f)) return textureCoordsStart;
    return static_cast<uint16_t>(saturated<uint32_t>(value));
}

void PUTextureAnimator::initEmittedParticle(PUParticle3D* particle) {
    particle->textureCoordsCurrent = startRandom ? randomIndex() : textureCoordsStart;
    if (animationTimeStepSet) return;
    const float life = particle->timeToLive;
    const int span = static_cast<int>(textureCoordsEnd) - static_cast<int>(textureCoordsStart);
    if (textureAnimationType == ANIMATION_LOOP)
        particle->cold().textureAnimationTimeStep = life / static_cast<float>(span + 1);
    else if (textureAnimationType == ANIMATION_UP_DOWN)
        particle->cold().textureAnimationTimeStep = life / static_cast<float>(2 * span + 1);
    else
        particle->cold().textureAnimationTimeStep = life;
}

void PUTextureAnimator::beginFrame(float deltaTime) {
    if (!animationTimeStepSet) return;
    nextIndex = false;
    animationTimeStepCount += deltaTime;
    if (animationTimeStepCount > animationTimeStep) {
        animationTimeStepCount -= animationTimeStep;
        nextIndex = true;
    }
}

void PUTextureAnimator::nextTextureCoords(PUParticle3D* particle) {
    uint16_t& index = particle->textureCoordsCurrent;
    if (textureAnimationType == ANIMATION_LOOP) {
        index = index < textureCoordsEnd ? static_cast<uint16_t>(index + 1) : textureCoordsStart;
    } else if (textureAnimationType == ANIMATION_UP_DOWN) {
        if (textureCoordsStart == textureCoordsEnd) {
            // A one-frame range stays on its frame.
            index = textureCoordsStart;
        } else if (particle->cold().textureAnimationUp) {
            if (index >= textureCoordsEnd) {
                index = static_cast<uint16_t>(index - 1);
                particle->cold().textureAnimationUp = false;
            } else {
                index = static_cast<uint16_t>(index + 1);
            }
        } else {
            if (index <= textureCoordsStart) {
                index = static_cast<uint16_t>(index + 1);
                particle->cold().textureAnimationUp = true;
            } else {
                index = static_cast<uint16_t>(index - 1);
            }
        }
    } else {
        index = randomIndex();
    }
}

void PUTextureAnimator::affectParticle(PUParticle3D* particle, float deltaTime) {
    if (animationTimeStepSet) {
        if (nextIndex) nextTextureCoords(particle);
        return;
    }
    particle->cold().textureAnimationTime += deltaTime;
    if (particle->cold().textureAnimationTime > particle->cold().textureAnimationTimeStep) {
        particle->cold().textureAnimationTime -= particle->cold().textureAnimationTimeStep;
        nextTextureCoords(particle);
    }
}

void PUTextureAnimator::copyAttributesTo(PUAffector* target) const {
    PUAffector::copyAttributesTo(target);
    auto* animator = static_cast<PUTextureAnimator*>(target);
    animator->animationTimeStep = animationTimeStep;
    animator->animationTimeStepSet = animationTimeStepSet;
    animator->textureAnimationType = textureAnimationType;
    animator->textureCoordsStart = textureCoordsStart;
    animator->textureCoordsEnd = textureCoordsEnd;
    animator->startRandom = startRandom;
}

void PUAlignAffector::affectParticle(PUParticle3D* particle, float) {
    if (!previousParticle) previousParticle = particle;
    Vec3 d = previousParticle->position - particle->position;
    if (resize) particle->setOwnSize(particle->width, d.length(), particle->depth);
    d.normalize();
    particle->cold().orientation.x = d.x;
    particle->cold().orientation.y = d.y;
    particle->cold().orientation.z = d.z;
    previousParticle = particle;
}

void PUAlignAffector::copyAttributesTo(PUAffector* target) const {
    PUAffector::copyAttributesTo(target);
    static_cast<PUAlignAffector*>(target)->resize = resize;
}

} // namespace talvik2d
