#pragma once

#include "scene/extras/ParticleFireTexture.h"
#include "scene/extras/ParticleSystemQuad.h"

namespace talvik2d {

// Shared by the preset factories: construct, initialise with a capacity, autorelease.
template <class Preset> Preset* createParticlePreset(int numberOfParticles) {
    struct Constructible : Preset {};
    auto* preset = new Constructible();
    if (preset->initWithTotalParticles(numberOfParticles)) return static_cast<Preset*>(preset->autorelease());
    delete preset;
    return nullptr;
}

// The built-in disc; a preset whose texture cannot be decoded keeps none.
inline void setPresetTexture(ParticleSystemQuad* system) {
    if (Texture2D* texture = ParticleFireTexture::getTexture()) system->setTexture(texture);
}

} // namespace talvik2d
