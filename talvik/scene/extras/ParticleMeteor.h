#pragma once

#include "scene/extras/ParticleSystemQuad.h"

namespace talvik2d {

// Built-in particle effect (gravity mode, built-in disc texture).
class ParticleMeteor : public ParticleSystemQuad {
public:
    static constexpr int DEFAULT_CAPACITY = 150;
    static ParticleMeteor* create();
    static ParticleMeteor* createWithTotalParticles(int numberOfParticles);

    bool init() override { return initWithTotalParticles(DEFAULT_CAPACITY); }
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleMeteor() = default;
};

} // namespace talvik2d
