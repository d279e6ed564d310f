#pragma once

#include "scene/extras/ParticleSystemQuad.h"

namespace talvik2d {

// Built-in particle effect (gravity mode, built-in disc texture).
class ParticleExplosion : public ParticleSystemQuad {
public:
    static constexpr int DEFAULT_CAPACITY = 700;
    static ParticleExplosion* create();
    static ParticleExplosion* createWithTotalParticles(int numberOfParticles);

    bool init() override { return initWithTotalParticles(DEFAULT_CAPACITY); }
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleExplosion() = default;
};

} // namespace talvik2d
