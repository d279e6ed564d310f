#pragma once

#include "scene/extras/ParticleSystemQuad.h"

namespace talvik2d {

// Built-in particle effect (gravity mode, built-in disc texture).
class ParticleRain : public ParticleSystemQuad {
public:
    static constexpr int DEFAULT_CAPACITY = 1000;
    static ParticleRain* create();
    static ParticleRain* createWithTotalParticles(int numberOfParticles);

    bool init() override { return initWithTotalParticles(DEFAULT_CAPACITY); }
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleRain() = default;
};

} // namespace talvik2d
