#pragma once

#include "scene/extras/ParticleSystemQuad.h"

namespace talvik2d {

// Built-in particle effect (gravity mode, built-in disc texture).
class ParticleGalaxy : public ParticleSystemQuad {
public:
    static constexpr int DEFAULT_CAPACITY = 200;
    static ParticleGalaxy* create();
    static ParticleGalaxy* createWithTotalParticles(int numberOfParticles);

    bool init() override { return initWithTotalParticles(DEFAULT_CAPACITY); }
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleGalaxy() = default;
};

} // namespace talvik2d
