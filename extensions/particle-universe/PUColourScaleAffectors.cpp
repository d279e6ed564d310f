#include "PUColourScaleAffectors.h"

#include <algorithm>

#include "PUParticle3D.h"
#include "PUParticleSystem3D.h"

namespace talvik2d {

float puAttributeTime(const PUAffector* affector, const PUParticle3D* particle, bool sinceStartSystem) {
    if (sinceStartSystem) return affector->puSystem() ? affector->puSystem()->getTimeElapsedSinceStart() : 0.0f;
    return particle->timeFraction;
}

namespace {
bool keyBefore(const std::pair<float, Vec4>& key, float t) { return key.first < t; }
bool timeBefore(float t, const std::pair<float, Vec4>& key) { return t < key.first; }
} // namespace

void PUColorAffector::addColour(float time, const Vec4& colour) {
    auto at = std::lower_bound(colourMap.begin(), colourMap.end(), time, keyBefore);
    if (at != colourMap.end() && !(time < at->first))
        at->second = colour;
    else
        colourMap.insert(at, {time, colour});
}

Vec4 PUColorAffector::colourAt(float t) const {
    auto next = std::upper_bound(colourMap.begin(), colourMap.end(), t, timeBefore);
    auto key = next;
    if (next == colourMap.begin()) {
        ++next;
    } else {
        --key;
    }
    if (next == colourMap.end()) return key->second;
    const float f = (t - key->first) / (next->first - key->first);
    return key->second + (next->second - key->second) * f;
}

void PUColorAffector::affectParticle(PUParticle3D* particle, float) {
    if (colourMap.empty()) return;
    const float t = (particle->totalTimeToLive - particle->timeToLive) / particle->totalTimeToLive;
    const Vec4 c = colourAt(t);
    if (colourOperation == COLOUR_OP_SET) {
        particle->colour = c;
    } else {
        const Vec4& i = particle->initialColour;
        particle->colour = Vec4(c.x * i.x, c.y * i.y, c.z * i.z, c.w * i.w);
    }
}

void PUColorAffector::copyAttributesTo(PUAffector* target) const {
    PUAffector::copyAttributesTo(target);
    auto* colour = static_cast<PUColorAffector*>(target);
    if (colour != this) colour->colourMap = colourMap;
    colour->colourOperation = colourOperation;
}

void PUScaleAffector::setDynamicScaleX(PUDynamicAttribute* a) {
    dynamicScaleX.set(a);
    dynamicScaleXSet = true;
}
void PUScaleAffector::setDynamicScaleY(PUDynamicAttribute* a) {
    dynamicScaleY.set(a);
    dynamicScaleYSet = true;
}
void PUScaleAffector::setDynamicScaleZ(PUDynamicAttribute* a) {
    dynamicScaleZ.set(a);
    dynamicScaleZSet = true;
}
void PUScaleAffector::setDynamicScaleXYZ(PUDynamicAttribute* a) {
    dynamicScaleXYZ.set(a);
    dynamicScaleXYZSet = true;
}

float PUScaleAffector::scaleAt(const PUOwnedAttribute& attribute, PUParticle3D* particle) const {
    if (!particle) return 0.0f;
    return attribute.at(puAttributeTime(this, particle, sinceStartSystem));
}

void PUScaleAffector::affectParticle(PUParticle3D* particle, float deltaTime) {
    float width, height, depth;
    if (dynamicScaleXYZSet) {
        const float r = scaleAt(dynamicScaleXYZ, particle) * deltaTime * affectSpecialisationFactor(particle);
        width = std::max(particle->width + r * affectorScale.x, 0.0f);
        height = std::max(particle->height + r * affectorScale.y, 0.0f);
        depth = std::max(particle->depth + r * affectorScale.z, 0.0f);
    } else {
        auto grow = [&](bool set, const PUOwnedAttribute& a, float size, float scale) {
            if (!set) return 0.0f;
            const float v = size + scaleAt(a, particle) * deltaTime * scale;
            return v > 0.0f ? v : 0.0f;
        };
        width = grow(dynamicScaleXSet, dynamicScaleX, particle->width, affectorScale.x);
        height = grow(dynamicScaleYSet, dynamicScaleY, particle->height, affectorScale.y);
        depth = grow(dynamicScaleZSet, dynamicScaleZ, particle->depth, affectorScale.z);
    }
    particle->setOwnSize(width, height, depth);
}

void PUScaleAffector::copyAttributesTo(PUAffector* target) const {
    PUAffector::copyAttributesTo(target);
    auto* scale = static_cast<PUScaleAffector*>(target);
    scale->setDynamicScaleX(dynamicScaleX.cloned());
    scale->setDynamicScaleY(dynamicScaleY.cloned());
    scale->setDynamicScaleZ(dynamicScaleZ.cloned());
    scale->setDynamicScaleXYZ(dynamicScaleXYZ.cloned());
    scale->dynamicScaleXSet = dynamicScaleXSet;
    scale->dynamicScaleYSet = dynamicScaleYSet;
    scale->dynamicScaleZSet = dynamicScaleZSet;
    scale->dynamicScaleXYZSet = dynamicScaleXYZSet;
    scale->sinceStartSystem = sinceStartSystem;
}

void PUScaleVelocityAffector::affectParticle(PUParticle3D* particle, float deltaTime) {
    const float s = dynamicScaleVelocity.at(puAttributeTime(this, particle, sinceStartSystem));
    const Vec3 d = particle->direction;
    const float length = d.length();
    // A particle at rest has no direction to scale along.
    if (!(length > 0.0f)) return;
    const Vec3 candidate = d + (d / length) * (s * deltaTime);
    if (stopAtFlip) {
        auto flips = [](float before, float after) {
            return (before < 0.0f && after > 0.0f) || (before > 0.0f && after < 0.0f);
        };
        if (flips(d.x, candidate.x) || flips(d.y, candidate.y) || flips(d.z, candidate.z)) return;
    }
    particle->direction = candidate;
}

void PUScaleVelocityAffector::copyAttributesTo(PUAffector* target) const {
    PUAffector::copyAttributesTo(target);
    auto* scale = static_cast<PUScaleVelocityAffector*>(target);
    scale->setDynamicScaleVelocity(dynamicScaleVelocity.cloned());
    scale->sinceStartSystem = sinceStartSystem;
    scale->stopAtFlip = stopAtFlip;
}

} // namespace talvik2d
