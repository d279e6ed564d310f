#include "PUColourScaleAffectors.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "PUColourRamp.h"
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

// The first key later than t (the end when none is): a short map is walked, which costs less than
// halving it; a long one is halved.
__attribute__((always_inline)) inline const ColourKey* firstKeyAfter(const ColourKey* begin, const ColourKey* end,
                                                                     float t) {
    if (end - begin > static_cast<ptrdiff_t>(kShortMap)) return std::upper_bound(begin, end, t, timeBefore);
    const ColourKey* next = begin;
    while (next != end && !(t < next->first)) ++next;
    return next;
}

__attribute__((always_inline)) inline Vec4 colourOf(const ColourKey* begin, const ColourKey* end, float t) {
    const ColourKey* next = firstKeyAfter(begin, end, t);
    const ColourKey* key = next;
    if (next == begin) {
        ++next;
    } else {
        --key;
    }
    if (next == end) return key->second;
    const float f = (t - key->first) / (next->first - key->first);
    return key->second + (next->second - key->second) * f;
}

// The map's colour c given to the particle: as it is, or times the colour it was emitted with.
__attribute__((always_inline)) inline void applyColour(PUColorAffector::ColourOperation operation, const Vec4& c,
                                                       PUParticle3D* particle) {
    if (operation == PUColorAffector::COLOUR_OP_SET) {
        particle->colour = c;
    } else {
        const Vec4& i = particle->cold().initialColour;
        particle->colour = Vec4(c.x * i.x, c.y * i.y, c.z * i.z, c.w * i.w);
    }
}

__attribute__((always_inline)) inline void colourParticle(const ColourKey* begin, const ColourKey* end,
                                                          PUColorAffector::ColourOperation operation,
                                                          PUParticle3D* particle) {
    if (begin == end) return;
    const float t = (particle->totalTimeToLive - particle->timeToLive) / particle->totalTimeToLive;
    applyColour(operation, colourOf(begin, end, t), particle);
}
} // namespace

Vec4 PUColorAffector::colourAt(float t) const {
    return colourOf(colourMap.data(), colourMap.data() + colourMap.size(), t);
}

void PUColorAffector::affectParticle(PUParticle3D* particle, float) {
    colourParticle(colourMap.data(), colourMap.data() + colourMap.size(), colourOperation, particle);
}

namespace {
template <PUColorAffector::ColourOperation operation, bool wide>
__attribute__((always_inline)) inline void colourWith(const PUColourRamp& map, PUParticle3D* particle) {
    // The life fraction from the two times, as process() left it in the run's particles.
    applyColour(operation, map.colourAt<wide>(particle->timeFraction), particle);
}
} // namespace

void PUColorAffector::processActiveRange(Particle3D* const* particles, size_t count, float deltaTime,
                                         bool firstParticle) {
    if (colourMap.size() < 2 || colourMap.size() > kShortMap) {
        const ColourKey* begin = colourMap.data();
        const ColourKey* end = begin + colourMap.size();
        const ColourOperation operation = colourOperation;
        forEachInRange(particles, count, deltaTime, firstParticle,
                       [&](PUParticle3D* particle) { colourParticle(begin, end, operation, particle); });
        return;
    }
    // A copy of its own, which the particles' stores cannot touch.
    const PUColourRamp map(colourMap);
    auto colourAll = [&](auto operation, auto wide) {
        forEachInRange(particles, count, deltaTime, firstParticle, [&](PUParticle3D* particle) {
            colourWith<decltype(operation)::value, decltype(wide)::value>(map, particle);
        });
    };
    using Set = std::integral_constant<ColourOperation, COLOUR_OP_SET>;
    using Multiply = std::integral_constant<ColourOperation, COLOUR_OP_MULTIPLY>;
    const bool wide = colourMap.size() > 4;
    if (colourOperation == COLOUR_OP_SET)
        wide ? colourAll(Set(), std::true_type()) : colourAll(Set(), std::false_type());
    else
        wide ? colourAll(Multiply(), std::true_type()) : colourAll(Multiply(), std::false_type());
}

const std::vector<std::pair<float, Vec4>>* PUColorAffector::coloursByLife() const {
    const bool fold =
        colourOperation == COLOUR_OP_SET && colourMap.size() >= 2 && colourMap.size() <= 4 && excludedEmitters.empty();
    return fold ? &colourMap : nullptr;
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

Vec3 PUScaleAffector::allAxesSteps(float rate, float deltaTime, float factor) const {
    const float r = rate * deltaTime * factor;
    return Vec3(r * affectorScale.x, r * affectorScale.y, r * affectorScale.z);
}

template <class AllAxesSteps, class Rate>
__attribute__((always_inline)) inline void PUScaleAffector::grow(PUParticle3D* particle, float deltaTime,
                                                                 AllAxesSteps allAxes, Rate rate) {
    float width, height, depth;
    if (dynamicScaleXYZSet) {
        const Vec3 step = allAxes();
        width = std::max(particle->width + step.x, 0.0f);
        height = std::max(particle->height + step.y, 0.0f);
        depth = std::max(particle->depth + step.z, 0.0f);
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
    grow(
        particle, deltaTime,
        [&] {
            return allAxesSteps(scaleAt(dynamicScaleXYZ, particle), deltaTime, affectSpecialisationFactor(particle));
        },
        [&](int, const PUOwnedAttribute& a) { return scaleAt(a, particle); });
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

bool PUScaleAffector::growsUniformly(float deltaTime, Vec3* steps) const {
    if (!dynamicScaleXYZSet || !isFixed(dynamicScaleXYZ) || !hasUnitSpecialisation() || !excludedEmitters.empty())
        return false;
    *steps = allAxesSteps(dynamicScaleXYZ.at(0.0f), deltaTime, 1.0f);
    return true;
}

void PUScaleAffector::processActiveRange(Particle3D* const* particles, size_t count, float deltaTime,
                                         bool firstParticle) {
    const PUOwnedAttribute* const attributes[4] = {&dynamicScaleX, &dynamicScaleY, &dynamicScaleZ, &dynamicScaleXYZ};
    bool fixed[4];
    float values[4];
    for (int i = 0; i < 4; ++i) {
        fixed[i] = isFixed(*attributes[i]);
        values[i] = fixed[i] ? attributes[i]->at(0.0f) : 0.0f;
    }
    auto rate = [&](PUParticle3D* particle) {
        return [&, particle](int axis, const PUOwnedAttribute& a) {
            return fixed[axis] ? values[axis] : scaleAt(a, particle);
        };
    };
    if (dynamicScaleXYZSet && fixed[3] && hasUnitSpecialisation()) {
        // The same steps for every particle.
        const Vec3 steps = allAxesSteps(values[3], deltaTime, 1.0f);
        // grow and setOwnSize in one.
        const PUSizeGrowth growth(steps);
        forEachInRange(particles, count, deltaTime, firstParticle,
                       [&](PUParticle3D* particle) { growth.apply(particle); });
    } else {
        forEachInRange(particles, count, deltaTime, firstParticle, [&](PUParticle3D* particle) {
            grow(
                particle, deltaTime,
                [&] {
                    return allAxesSteps(rate(particle)(3, dynamicScaleXYZ), deltaTime,
                                        affectSpecialisationFactor(particle));
                },
                rate(particle));
        });
    }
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
