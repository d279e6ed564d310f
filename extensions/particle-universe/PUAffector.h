#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "PUParticle3D.h"
#include "ParticleSystem3D.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace talvik2d {

class PUParticleSystem3D;
class PUScriptTranslator;

enum PUAffectSpecialisation : int32_t {
    SPECIAL_DEFAULT = 0,
    SPECIAL_TTL_INCREASE = 1,
    SPECIAL_TTL_DECREASE = 2,
};

// The same steps added to every particle's three sizes, as a scale affector of one fixed rate adds them: a
// size the step takes to 0 or below is left as it was (a NaN goes through), the sizes become the particle's
// own and its bounding radius follows them.
class PUSizeGrowth {
public:
    explicit PUSizeGrowth(const Vec3& steps) : _steps(steps) {
#ifdef __SSE2__
        _steps4 = _mm_setr_ps(steps.x, steps.y, steps.z, 0.0f);
#endif
    }
    __attribute__((always_inline)) void apply(PUParticle3D* particle) const {
#ifdef __SSE2__
        // The three sizes side by side, and a float after them, as the record has them: the selections and
        // the bounding radius in lanes.
        if (&particle->height == &particle->width + 1 && &particle->depth == &particle->width + 2 &&
            &particle->planarRotation == &particle->depth + 1) {
            particle->ownSize = true;
            float* sizes = &particle->width;
            const __m128 size = _mm_loadu_ps(sizes);
            const __m128 v = _mm_add_ps(size, _steps4);
            // The fourth lane, the field after the depth, is written back as it was read.
            const __m128 fourth = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1));
            const __m128 gone = _mm_or_ps(_mm_cmple_ps(v, _mm_setzero_ps()), fourth);
            const __m128 kept = _mm_or_ps(_mm_and_ps(gone, size), _mm_andnot_ps(gone, v));
            _mm_storeu_ps(sizes, kept);
            // As updateBoundingRadius: max(a, b) there is b > a ? b : a, maxss's order.
            const __m128 height = _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(kept), 1));
            const __m128 depth = _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(kept), 2));
            const __m128 widest = _mm_max_ss(_mm_max_ss(height, kept), depth);
            _mm_store_ss(&particle->boundingRadius, _mm_mul_ss(_mm_set_ss(0.5f), widest));
            return;
        }
#endif
        // Kept at 0 or above, then a size of 0 left as it was: the same as above.
        particle->setOwnSize(std::max(particle->width + _steps.x, 0.0f), std::max(particle->height + _steps.y, 0.0f),
                             std::max(particle->depth + _steps.z, 0.0f));
    }

private:
    Vec3 _steps;
#ifdef __SSE2__
    __m128 _steps4;
#endif
};

// Base of the particle-universe affectors: the hooks a technique calls on each of them.
class PUAffector : public Particle3DAffector {
public:
    virtual void onSystemStart() {}
    virtual void onSystemStop() {}
    virtual void onSystemPause() {}
    virtual void onSystemResume() {}
    virtual void onSystemRescaled(const Vec3& scale) { affectorScale = scale; }
    virtual void prepareResources() {}
    virtual void releaseResources() {}
    virtual void beginFrame(float) {}
    virtual void affectParticle(PUParticle3D*, float) {}
    virtual void endFrame(float) {}
    virtual void onFirstParticle(PUParticle3D*, float) {}
    virtual void initEmittedParticle(PUParticle3D*) {}
    virtual void copyAttributesTo(PUAffector* target) const;

    // The technique's entry point per particle: the first-particle hook, the emitter filter, the effect.
    virtual void applyToParticle(PUParticle3D* particle, float deltaTime, bool firstParticle);
    // The technique's entry for a run of active particles in list order (read from its pool's records, hence
    // the base type), the first-particle flag going with the first of them: applyToParticle on each in turn
    // unless an affector knows a tighter loop. The particles of a run have no behaviours and have been
    // through process() this frame, and no affector changes a life: their timeFraction is their life
    // fraction.
    virtual void processActiveRange(Particle3D* const* particles, size_t count, float deltaTime, bool firstParticle);
    // True when the effect on a particle reads and writes that particle and the affector's own settings only
    // (no other particle, no shared random draws): the technique may then run the affector over a run of
    // particles before the next affector, since no particle can tell the difference.
    virtual bool affectsParticlesApart() const { return false; }
    // True, with the step, when processActiveRange does nothing to a particle but direction += step (no
    // first-particle hook, no emitter filter): the technique may add the step in its motion step instead.
    virtual bool pushesUniformly(Vec3*) const { return false; }
    // False when the effect neither reads nor writes a particle's direction.
    virtual bool touchesDirection() const { return true; }
    // True, with the steps, when processActiveRange does nothing to a particle but grow it as PUSizeGrowth
    // does (no first-particle hook, no emitter filter): the technique may grow it in its motion step instead.
    virtual bool growsUniformly(float, Vec3*) const { return false; }
    // False when the effect neither reads nor writes a particle's sizes or bounding radius.
    virtual bool touchesSize() const { return true; }
    // The map, when processActiveRange does nothing to a particle but set its colour to the map's at its life
    // fraction, as a PUColourRamp of up to four keys gives it (no first-particle hook, no emitter filter): the
    // technique may colour it in its motion step instead.
    virtual const std::vector<std::pair<float, Vec4>>* coloursByLife() const { return nullptr; }
    // False when the effect neither reads nor writes a particle's colour.
    virtual bool touchesColour() const { return true; }
    // World position of the affector (stored in derivedPosition).
    const Vec3& getDerivedPosition();
    float affectSpecialisationFactor(const PUParticle3D* particle) const {
        if (!particle) return 1.0f;
        if (affectSpecialisation == SPECIAL_TTL_INCREASE) return particle->timeFraction;
        if (affectSpecialisation == SPECIAL_TTL_DECREASE) return 1.0f - particle->timeFraction;
        return 1.0f;
    }
    // affectSpecialisationFactor is 1 for every particle.
    bool hasUnitSpecialisation() const {
        return affectSpecialisation != SPECIAL_TTL_INCREASE && affectSpecialisation != SPECIAL_TTL_DECREASE;
    }
    void excludeEmitter(const std::string& emitterName);
    bool isEmitterExcluded(const std::string& emitterName) const;
    void setMass(float value) { mass = value; }
    float getMass() const { return mass; }
    PUParticleSystem3D* puSystem() const;

protected:
    // The loop of an affector's own processActiveRange: the hook and filter of applyToParticle around
    // `effect` called on each particle directly.
    template <class Effect>
    void forEachInRange(Particle3D* const* particles, size_t count, float deltaTime, bool firstParticle,
                        Effect effect) {
        if (count == 0) return;
        if (!excludedEmitters.empty()) {
            PUAffector::processActiveRange(particles, count, deltaTime, firstParticle);
            return;
        }
        if (firstParticle) onFirstParticle(static_cast<PUParticle3D*>(particles[0]), deltaTime);
            // Two at a time: the loop's own count and test are a tenth of a short effect's instructions.
#pragma GCC unroll 2
        for (size_t i = 0; i < count; ++i) effect(static_cast<PUParticle3D*>(particles[i]));
    }

public:
    Vec3 position;
    Vec3 affectorScale{1.0f, 1.0f, 1.0f};
    Vec3 derivedPosition;
    PUAffectSpecialisation affectSpecialisation = SPECIAL_DEFAULT;
    std::string affectorType;
    std::vector<std::string> excludedEmitters;
    std::string name;
    float mass = 1.0f;
};

// Affector types by name: a factory making the affector and the translator of its own properties.
class PUAffectorRegistry {
public:
    using Factory = std::function<PUAffector*()>;
    static PUAffectorRegistry* getInstance();
    void registerType(const std::string& type, Factory factory, PUScriptTranslator* translator);
    PUScriptTranslator* translatorFor(const std::string& type) const;
    // Autoreleased, or null for an unknown type and for the abstract bases.
    PUAffector* makeAffector(const std::string& type) const;

private:
    PUAffectorRegistry();
    std::map<std::string, std::pair<Factory, PUScriptTranslator*>> _types;
};

// Fills the registry with the built-in affector types.
void puRegisterBuiltInAffectors(PUAffectorRegistry* registry);

} // namespace talvik2d
