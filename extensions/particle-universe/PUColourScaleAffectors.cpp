#include "PUColourScaleAffectors.h"

#include <algorithm>
#include <type_traits>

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

namespace {
using ColourMap = std::vector<std::pair<float, Vec4>>;

// The first key later than t (the end when none is): a short map is walked, which costs less than
// halving it; a long one is halved.
__attribute__((always_inline)) inline ColourMap::const_iterator firstKeyAfter(const ColourMap& map, float t) {
    if (map.size() > 8) return std::upper_bound(map.begin(), map.end(), t, timeBefore);
    auto next = map.begin();
    while (next != map.end() && !(t < next->first)) ++next;
    return next;
}

__attribute__((always_inline)) inline Vec4 colourOf(const ColourMap& map, float t) {
    auto next = firstKeyAfter(map, t);
    auto key = next;
    if (next == map.begin()) {
        ++next;
    } else {
        --key;
    }
    if (next == map.end()) return key->second;
    const float f = (t - key->first) / (next->first - key->first);
    return key->second + (next->second - key->second) * f;
}

__attribute__((always_inline)) inline void
colourParticle(const ColourMap& map, PUColorAffector::ColourOperation operation, PUParticle3D* particle) {
    if (map.empty()) return;
    const float t = (particle->totalTimeToLive - particle->timeToLive) / particle->totalTimeToLive;
    const Vec4 c = colourOf(map, t);
    if (operation == PUColorAffector::COLOUR_OP_SET) {
        particle->colour = c;
    } else {
        const Vec4& i = particle->initialColour;
        particle->colour = Vec4(c.x * i.x, c.y * i.y, c.z * i.z, c.w * i.w);
    }
}
} // namespace

Vec4 PUColorAffector::colourAt(float t) const { return colourOf(colourMap, t); }

void PUColorAffector::affectParticle(PUParticle3D* particle, float) {
    colourParticle(colourMap, colourOperation, particle);
}

void PUColorAffector::processActiveRange(PUParticle3D* const* particles, size_t count, float deltaTime,
                                         bool firstParticle) {
    forEachInRange(particles, count, deltaTime, firstParticle,
                   [&](PUParticle3D* particle) { colourParticle(colourMap, colourOperation, particle); });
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

template <bool unitSpecialisation, class Rate>
__attribute__((always_inline)) inline void PUScaleAffector::grow(PUParticle3D* particle, float deltaTime, Rate rate) {
    float width, height, depth;
    if (dynamicScaleXYZSet) {
        const float factor = unitSpecialisation ? 1.0f : affectSpecialisationFactor(particle);
        const float r = rate(3, dynamicScaleXYZ) * deltaTime * factor;
        width = std::max(particle->width + r * affectorScale.x, 0.0f);
        height = std::max(particle->height + r * affectorScale.y, 0.0f);
        depth = std::max(particle->depth + r * affectorScale.z, 0.0f);
    } else {
        auto grown = [&](bool set, int axis, const PUOwnedAttribute& a, float size, float scale) {
            if (!set) return 0.0f;
            const float v = size + rate(axis, a) * deltaTime * scale;
            return v > 0.0f ? v : 0.0f;
        };
        width = grown(dynamicScaleXSet, 0, dynamicScaleX, particle->width, affectorScale.x);
        height = grown(dynamicScaleYSet, 1, dynamicScaleY, particle->height, affectorScale.y);
        depth = grown(dynamicScaleZSet, 2, dynamicScaleZ, particle->depth, affectorScale.z);
    }
    particle->setOwnSize(width, height, depth);
}

void PUScaleAffector::affectParticle(PUParticle3D* particle, float deltaTime) {
    grow<false>(particle, deltaTime, [&](int, const PUOwnedAttribute& a) { return scaleAt(a, particle); });
}

namespace {
// A fixed attribute has one value at every x.
bool isFixed(const PUOwnedAttribute& a) { return a.get() && a.get()->attributeType() == PUDynamicAttribute::FIXED; }
bool drawsRandom(const PUOwnedAttribute& a) {
    return a.get() && a.get()->attributeType() == PUDynamicAttribute::RANDOM;
}
} // namespace

bool PUScaleAffector::affectsParticlesApart() const {
    if (dynamicScaleXYZSet) return !drawsRandom(dynamicScaleXYZ);
    return !(dynamicScaleXSet && drawsRandom(dynamicScaleX)) && !(dynamicScaleYSet && drawsRandom(dynamicScaleY)) &&
           !(dynamicScaleZSet && drawsRandom(dynamicScaleZ));
}

void PUScaleAffector::processActiveRange(PUParticle3D* const* particles, size_t count, float deltaTime,
                                         bool firstParticle) {
    const PUOwnedAttribute* const attributes[4] = {&dynamicScaleX, &dynamicScaleY, &dynamicScaleZ, &dynamicScaleXYZ};
    bool fixed[4];
    float values[4];
    for (int i = 0; i < 4; ++i) {
        fixed[i] = isFixed(*attributes[i]);
        values[i] = fixed[i] ? attributes[i]->at(0.0f) : 0.0f;
    }
    auto each = [&](auto unit) {
        forEachInRange(particles, count, deltaTime, firstParticle, [&](PUParticle3D* particle) {
            grow<decltype(unit)::value>(particle, deltaTime, [&](int axis, const PUOwnedAttribute& a) {
                return fixed[axis] ? values[axis] : scaleAt(a, particle);
            });
        });
    };
    if (hasUnitSpecialisation())
        each(std::true_type());
    else
        each(std::false_type());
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
