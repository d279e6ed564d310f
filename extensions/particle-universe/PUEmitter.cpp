#include "PUEmitter.h"

#include <cmath>
#include <cstdlib>

#include "PUParticle3D.h"
#include "PUParticleSystem3D.h"
#include "PUSettings.h"
#include "runtime/RandomSource.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

PUSettings& PUSettings::get() {
    static PUSettings settings;
    return settings;
}

float puRandomFraction() { return static_cast<float>(std::rand()) * (1.0f / 2147483648.0f); }

float puUniformBetween(float a, float b) {
    const float x = static_cast<float>(RandomSource::getEngine()()) * (1.0f / 4294967296.0f);
    return std::fmin(a, b) + std::fabs(b - a) * x;
}

Vec3 puRotate(const Quaternion& q, const Vec3& v) {
    Mat4 r;
    Mat4::createRotation(q, &r);
    Vec3 out;
    r.transformVector(v, &out);
    return out;
}

Vec3 puAnyPerpendicular(const Vec3& v) {
    Vec3 c;
    Vec3::cross(v, Vec3(1.0f, 0.0f, 0.0f), &c);
    if (c.lengthSquared() < 1e-12f) Vec3::cross(v, Vec3(0.0f, 1.0f, 0.0f), &c);
    c.normalize();
    return c;
}

Vec3 puDeviateDirection(const Vec3& v, float angle, const Vec3& up) {
    Vec3 axis = up;
    if (up.x == 0.0f && up.y == 0.0f && up.z == 0.0f) axis = puAnyPerpendicular(v);
    const auto spin = static_cast<float>(static_cast<double>(puRandomFraction()) * M_PI * 2.0);
    axis = puRotate(Quaternion(v, spin), axis);
    return puRotate(Quaternion(axis, angle), v);
}

Quaternion puRotationBetween(const Vec3& from, const Vec3& to) {
    Vec3 a = from;
    Vec3 b = to;
    a.normalize();
    b.normalize();
    const float d = a.dot(b);
    if (d >= 1.0f) return Quaternion::identity();
    if (d < 1e-6f - 1.0f) return Quaternion(Vec3(1.0f, 0.0f, 0.0f), static_cast<float>(M_PI));
    const float s = std::sqrt((1.0f + d) * 2.0f);
    Vec3 c;
    Vec3::cross(a, b, &c);
    Quaternion q(c.x / s, c.y / s, c.z / s, s * 0.5f);
    q.normalize();
    return q;
}

PUEmitter::PUEmitter()
    : angle(new PUDynamicAttributeFixed(20.0f)), emissionRate(new PUDynamicAttributeFixed(10.0f)),
      timeToLive(new PUDynamicAttributeFixed(3.0f)), mass(new PUDynamicAttributeFixed(1.0f)),
      velocity(new PUDynamicAttributeFixed(100.0f)), duration(new PUDynamicAttributeFixed(0.0f)),
      repeatDelay(new PUDynamicAttributeFixed(0.0f)), allDimensions(new PUDynamicAttributeFixed(0.0f)),
      width(new PUDynamicAttributeFixed(0.0f)), height(new PUDynamicAttributeFixed(0.0f)),
      depth(new PUDynamicAttributeFixed(0.0f)) {}

PUEmitter::~PUEmitter() {
    for (PUDynamicAttribute** slot : {&angle, &emissionRate, &timeToLive, &mass, &velocity, &duration, &repeatDelay,
                                      &allDimensions, &width, &height, &depth})
        replaceAttribute(*slot, nullptr);
}

PUParticleSystem3D* PUEmitter::getSystem() const { return static_cast<PUParticleSystem3D*>(particleSystem); }

float PUEmitter::valueOf(PUDynamicAttribute* attribute, float fallback) {
    PUParticleSystem3D* system = getSystem();
    return evaluateOrDefault(attribute, system ? system->getTimeElapsedSinceStart() : 0.0f, fallback);
}

const Vec3& PUEmitter::getDerivedPosition() {
    PUParticleSystem3D* system = getSystem();
    if (markedForEmission || !system) {
        derivedPosition = position;
    } else {
        const Vec3 local(position.x * emitterScale.x, position.y * emitterScale.y, position.z * emitterScale.z);
        const Vec3 turned = puRotate(system->getDerivedOrientation(), local);
        const Vec3 base = system->getDerivedPosition();
        derivedPosition = Vec3(base.x + turned.x, base.y + turned.y, base.z + turned.z);
    }
    return derivedPosition;
}

void PUEmitter::setEnabled(bool enabled) {
    _isEnabled = enabled;
    if (!enabledAtStartSet) {
        enabledAtStart = enabled;
        enabledAtStartSet = true;
    }
    refreshTiming();
}

void PUEmitter::refreshTiming() {
    if (_isEnabled) {
        if (durationSet) durationRemaining = valueOf(duration, 0.0f);
        if (durationRemaining > 0.0f) repeatDelayRemaining = 0.0f;
    } else if (repeatDelaySet) {
        repeatDelayRemaining = valueOf(repeatDelay, 0.0f);
    }
}

void PUEmitter::onSystemStart() {
    forceEmission = forceEmissionAtStart;
    forceEmissionDone = false;
    emissionRemainder = 0.0f;
    durationRemaining = 0.0f;
    repeatDelayRemaining = 0.0f;
    setEnabled(enabledAtStart);
}

void PUEmitter::prepareResources() {
    PUParticleSystem3D* system = getSystem();
    if (!emitsEntity && system) {
        if (emitsType == PUParticle3D::TECHNIQUE) {
            PUParticleSystem3D* parent = system->getParentParticleSystem();
            if (parent) {
                for (Node* child : parent->getChildren()) {
                    auto* technique = dynamic_cast<PUParticleSystem3D*>(child);
                    if (technique && technique->getName() == emitsName) {
                        technique->setMarkedForEmission(true);
                        emitsEntity = technique;
                        break;
                    }
                }
            }
        } else if (emitsType == PUParticle3D::EMITTER) {
            PUEmitter* emitter = system->getEmitter(emitsName);
            if (emitter) {
                emitter->markedForEmission = true;
                emitsEntity = emitter;
            }
        }
    }
    latestPosition = getDerivedPosition();
}

void PUEmitter::releaseResources() {
    forceEmissionAtStart = forceEmission;
    forceEmissionDone = false;
}

void PUEmitter::endFrame(float) {
    const Vec3 d = getDerivedPosition();
    latestPositionDiff = Vec3(d.x - latestPosition.x, d.y - latestPosition.y, d.z - latestPosition.z);
    latestPosition = d;
}

unsigned int PUEmitter::requestedParticleCount(float deltaTime) {
    if (!_isEnabled) {
        if (repeatDelaySet) {
            repeatDelayRemaining -= deltaTime;
            if (repeatDelayRemaining <= 0.0f) setEnabled(true);
        }
        return 0;
    }
    unsigned int n = 0;
    if (emissionRate) {
        // A negative rate emits nothing; a huge one is capped (the pool stops it sooner anyway).
        float r = valueOf(emissionRate, 0.0f);
        if (!(r > 0.0f)) r = 0.0f;
        const auto cap = static_cast<float>(PUSettings::get().maxEmissionPerRequest);
        if (forceEmission) {
            if (!forceEmissionDone) {
                n = saturated<unsigned>(std::fmin(r, cap));
                forceEmissionDone = true;
            }
        } else {
            // A step that is not a positive finite time (from a script) adds no debt and no endless surplus.
            const float added = r * deltaTime;
            if (added > 0.0f) emissionRemainder += std::isfinite(added) ? added : cap;
            if (!std::isfinite(emissionRemainder) || emissionRemainder > cap) emissionRemainder = cap;
            if (emissionRemainder > 0.0f) n = saturated<unsigned>(std::fmin(emissionRemainder, cap));
        }
        emissionRemainder -= static_cast<float>(n);
    }
    if (durationSet) {
        durationRemaining -= deltaTime;
        if (durationRemaining <= 0.0f) setEnabled(false);
    }
    return n;
}

float PUEmitter::sampleAngle() {
    float a = valueOf(angle, 0.0f) * 0.017453292f;
    if (angle && angle->attributeType() == PUDynamicAttribute::FIXED) a *= puRandomFraction();
    return a;
}

void PUEmitter::initParticlePosition(PUParticle3D* particle) {
    const Vec3 d = getDerivedPosition();
    particle->position = d;
    particle->cold().initialPosition = d;
    particle->latestPosition = d;
}

void PUEmitter::placeAt(PUParticle3D* particle, const Vec3& local) {
    PUParticleSystem3D* system = getSystem();
    const Vec3 d = getDerivedPosition();
    const Vec3 turned = system ? puRotate(system->getDerivedOrientation(), local) : local;
    particle->position = Vec3(d.x + turned.x, d.y + turned.y, d.z + turned.z);
    particle->cold().initialPosition = particle->position;
}

void PUEmitter::initParticleDirection(PUParticle3D* particle) {
    const float a = sampleAngle();
    particle->direction = a == 0.0f ? direction : puDeviateDirection(direction, a, upVector);
    particle->cold().initialDirection = particle->direction;
    particle->cold().initialDirectionLength = particle->direction.length();
}

void PUEmitter::initParticleOrientation(PUParticle3D* particle) {
    if (orientationRangeSet) {
        const float t = puRandomFraction();
        Quaternion::lerp(orientationRangeStart, orientationRangeEnd, t, &particle->cold().orientation);
    } else {
        particle->cold().orientation = orientation;
    }
    particle->cold().initialOrientation = particle->cold().orientation;
}

void PUEmitter::initParticleVelocity(PUParticle3D* particle) {
    const float v = valueOf(velocity, 1.0f);
    particle->direction = Vec3(particle->direction.x * v, particle->direction.y * v, particle->direction.z * v);
    particle->cold().initialVelocity = v;
    particle->cold().initialScaledDirectionLength = particle->direction.length();
}

void PUEmitter::initParticleMass(PUParticle3D* particle) {
    particle->cold().mass = valueOf(mass, PUParticle3D::DEFAULT_MASS);
}

void PUEmitter::initParticleColour(PUParticle3D* particle) {
    if (colourRangeSet) {
        particle->colour.x = puUniformBetween(colourRangeStart.x, colourRangeEnd.x);
        particle->colour.y = puUniformBetween(colourRangeStart.y, colourRangeEnd.y);
        particle->colour.z = puUniformBetween(colourRangeStart.z, colourRangeEnd.z);
        particle->colour.w = puUniformBetween(colourRangeStart.w, colourRangeEnd.w);
    } else {
        particle->colour = colour;
    }
    particle->cold().initialColour = particle->colour;
}

void PUEmitter::initParticleTextureCoords(PUParticle3D* particle) {
    if (textureCoordsRangeSet) {
        const auto s = static_cast<float>(textureCoordsRangeStart);
        const auto e = static_cast<float>(textureCoordsRangeEnd);
        const float x = static_cast<float>(RandomSource::getEngine()()) * (1.0f / 4294967296.0f);
        const float index = (e + 0.999f - s) * x + s;
        // Truncated toward zero into 16 bits; a start above the end can give a negative value.
        particle->textureCoordsCurrent = static_cast<uint16_t>(saturated<int32_t>(index));
    } else {
        particle->textureCoordsCurrent = textureCoords;
    }
}

float PUEmitter::sampleTimeToLive() { return valueOf(timeToLive, PUParticle3D::DEFAULT_TTL); }

void PUEmitter::initParticleDimensions(PUParticle3D* particle) {
    const Vec3& k = emitterScale;
    if (allDimensionsSet && allDimensions) {
        const float v = valueOf(allDimensions, 0.0f);
        particle->setOwnSize(v * k.x, v * k.y, v * k.z);
        return;
    }
    if (!allDimensionsSet && !widthSet && !heightSet && !depthSet) {
        PUParticleSystem3D* system = getSystem();
        if (system) {
            particle->width = k.x * system->getDefaultWidth();
            particle->height = k.y * system->getDefaultHeight();
            particle->depth = k.z * system->getDefaultDepth();
        }
        particle->updateBoundingRadius();
        return;
    }
    const float w = widthSet ? valueOf(width, 0.0f) : 0.0f;
    const float h = heightSet ? valueOf(height, 0.0f) : 0.0f;
    const float d = depthSet ? valueOf(depth, 0.0f) : 0.0f;
    if (widthSet || heightSet || depthSet) particle->setOwnSize(w * k.x, h * k.y, d * k.z);
}

void PUEmitter::initEmittedParticle(PUParticle3D* particle) {
    particle->sourceEmitter = this;
    initParticlePosition(particle);
    initParticleDirection(particle);
    initParticleVelocity(particle);
    initParticleOrientation(particle);
    initParticleMass(particle);
    initParticleColour(particle);
    initParticleTextureCoords(particle);
    const float t = sampleTimeToLive();
    particle->totalTimeToLive = t;
    particle->timeToLive = t;
    initParticleDimensions(particle);
}

void PUEmitter::setDuration(PUDynamicAttribute* a) {
    replaceAttribute(duration, a);
    durationSet = true;
    refreshTiming();
}

void PUEmitter::setRepeatDelay(PUDynamicAttribute* a) {
    replaceAttribute(repeatDelay, a);
    repeatDelaySet = true;
    refreshTiming();
}

void PUEmitter::setParticleAllDimensions(PUDynamicAttribute* a) {
    replaceAttribute(allDimensions, a);
    allDimensionsSet = true;
}
void PUEmitter::setParticleWidth(PUDynamicAttribute* a) {
    replaceAttribute(width, a);
    widthSet = true;
}
void PUEmitter::setParticleHeight(PUDynamicAttribute* a) {
    replaceAttribute(height, a);
    heightSet = true;
}
void PUEmitter::setParticleDepth(PUDynamicAttribute* a) {
    replaceAttribute(depth, a);
    depthSet = true;
}

void PUEmitter::setParticleDirection(const Vec3& value) {
    directionAsGiven = value;
    direction = value;
    direction.normalize();
    upVector = puAnyPerpendicular(direction);
    upVector.normalize();
}

void PUEmitter::setParticleOrientationRangeStart(const Quaternion& q) {
    orientationRangeStart = q;
    orientationRangeSet = true;
}
void PUEmitter::setParticleOrientationRangeEnd(const Quaternion& q) {
    orientationRangeEnd = q;
    orientationRangeSet = true;
}
void PUEmitter::setParticleColourRangeStart(const Vec4& c) {
    colourRangeStart = c;
    colourRangeSet = true;
}
void PUEmitter::setParticleColourRangeEnd(const Vec4& c) {
    colourRangeEnd = c;
    colourRangeSet = true;
}
void PUEmitter::setParticleTextureCoordsRangeStart(uint16_t index) {
    textureCoordsRangeStart = index;
    textureCoordsRangeSet = true;
}
void PUEmitter::setParticleTextureCoordsRangeEnd(uint16_t index) {
    textureCoordsRangeEnd = index;
    textureCoordsRangeSet = true;
}

void PUEmitter::setEmitsName(const std::string& emitted) {
    emitsName = emitted;
    emitsEntity = nullptr;
}

void PUEmitter::setForceEmission(bool on) {
    forceEmission = on;
    forceEmissionAtStart = on;
    forceEmissionDone = false;
}

void PUEmitter::copyAttributesTo(PUEmitter* target) const {
    target->name = name;
    target->emitterType = emitterType;
    target->emitsName = emitsName;
    target->emitsEntity = nullptr;
    target->emitsType = emitsType;
    target->position = position;
    target->_isEnabled = _isEnabled;
    target->enabledAtStart = enabledAtStart;
    target->enabledAtStartSet = enabledAtStartSet;
    target->direction = direction;
    target->directionAsGiven = directionAsGiven;
    target->orientation = orientation;
    target->orientationRangeStart = orientationRangeStart;
    target->orientationRangeEnd = orientationRangeEnd;
    target->orientationRangeSet = orientationRangeSet;
    target->markedForEmission = markedForEmission;
    target->particleSystem = particleSystem;
    target->autoDirection = autoDirection;
    target->forceEmission = forceEmission;
    target->forceEmissionAtStart = forceEmission;
    target->forceEmissionDone = false;
    target->durationSet = durationSet;
    target->repeatDelaySet = repeatDelaySet;
    target->allDimensionsSet = allDimensionsSet;
    target->widthSet = widthSet;
    target->heightSet = heightSet;
    target->depthSet = depthSet;
    target->emitterScale = emitterScale;
    target->colour = colour;
    target->colourRangeStart = colourRangeStart;
    target->colourRangeEnd = colourRangeEnd;
    target->colourRangeSet = colourRangeSet;
    target->textureCoords = textureCoords;
    target->textureCoordsRangeStart = textureCoordsRangeStart;
    target->textureCoordsRangeEnd = textureCoordsRangeEnd;
    target->textureCoordsRangeSet = textureCoordsRangeSet;
    target->keepLocal = keepLocal;
    auto copyOf = [](PUDynamicAttribute* a) { return a ? a->clone() : nullptr; };
    target->setEmissionRate(copyOf(emissionRate));
    target->setParticleTimeToLive(copyOf(timeToLive));
    target->setParticleVelocity(copyOf(velocity));
    if (durationSet) target->setDuration(copyOf(duration));
    if (repeatDelaySet) target->setRepeatDelay(copyOf(repeatDelay));
    target->setParticleMass(copyOf(mass));
    target->setParticleAngle(copyOf(angle));
    if (allDimensionsSet) target->setParticleAllDimensions(copyOf(allDimensions));
    if (widthSet) target->setParticleWidth(copyOf(width));
    if (heightSet) target->setParticleHeight(copyOf(height));
    if (depthSet) target->setParticleDepth(copyOf(depth));
}

} // namespace talvik2d
