#pragma once

#include "scene/extras/ParticleSystemQuad.h"

namespace talvik2d {

// Built-in particle effect (gravity mode, built-in disc texture).
class ParticleSun : public ParticleSystemQuad {
public:
    static constexpr int DEFAULT_CAPACITY = 350;
    static ParticleSun* create();
    static ParticleSun* createWithTotalParticles(int numberOfParticles);

    bool init() override { return initWithTotalParticles(DEFAULT_CAPACITY); }
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleSun() = default;
};

} // namespace talvik2d
