#pragma once

#include <utility>
#include <vector>

#include "PUForceAffectors.h"
#include "runtime/Vec4.h"

namespace talvik2d {

class PUColorAffector final : public PUAffector {
public:
    enum ColourOperation : int32_t { COLOUR_OP_MULTIPLY = 0, COLOUR_OP_SET = 1 };
    static PUColorAffector* create() { return puCreateAffector<PUColorAffector>(); }
    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void processActiveRange(Particle3D* const* particles, size_t count, float deltaTime, bool firstParticle) override;
    bool affectsParticlesApart() const override { return true; }
    bool touchesDirection() const override { return false; }
    bool touchesSize() const override { return false; }
    // A short map set as it is, for every emitter's particles.
    const std::vector<std::pair<float, Vec4>>* coloursByLife() const override;
    void copyAttributesTo(PUAffector* target) const override;
    // A key of an equal time replaces the colour it had.
    void addColour(float time, const Vec4& colour);
    void clearColourMap() { colourMap.clear(); }
    void setColourOperation(ColourOperation op) { colourOperation = op; }
    // The colour of the map at a life fraction (linear between keys, extrapolated before the first).
    Vec4 colourAt(float t) const;

    // Keys in ascending time: a few of them, searched for every particle, so kept in one array.
    std::vector<std::pair<float, Vec4>> colourMap;
    ColourOperation colourOperation = COLOUR_OP_SET;
};

class PUScaleAffector final : public PUAffector {
public:
    static PUScaleAffector* create() { return puCreateAffector<PUScaleAffector>(); }
    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    // A fixed rate is read once for the whole range instead of once a particle.
    void processActiveRange(Particle3D* const* particles, size_t count, float deltaTime, bool firstParticle) override;
    // Not when a rate in use draws random numbers: other affectors may draw from the same source.
    bool affectsParticlesApart() const override;
    bool touchesDirection() const override { return false; }
    // A fixed rate on all axes at once, unscaled by age, for every emitter's particles.
    bool growsUniformly(float deltaTime, Vec3* steps) const override;
    bool touchesColour() const override { return false; }
    void copyAttributesTo(PUAffector* target) const override;
    void setDynamicScaleX(PUDynamicAttribute* a);
    void setDynamicScaleY(PUDynamicAttribute* a);
    void setDynamicScaleZ(PUDynamicAttribute* a);
    void setDynamicScaleXYZ(PUDynamicAttribute* a);
    float scaleAt(const PUOwnedAttribute& attribute, PUParticle3D* particle) const;

    PUOwnedAttribute dynamicScaleX{1.0f};
    PUOwnedAttribute dynamicScaleY{1.0f};
    PUOwnedAttribute dynamicScaleZ{1.0f};
    PUOwnedAttribute dynamicScaleXYZ{1.0f};
    bool dynamicScaleXSet = false;
    bool dynamicScaleYSet = false;
    bool dynamicScaleZSet = false;
    bool dynamicScaleXYZSet = false;
    bool sinceStartSystem = false;

private:
    // The all-axes growth of a particle from the rate and the age factor.
    Vec3 allAxesSteps(float rate, float deltaTime, float factor) const;
    template <class AllAxesSteps, class Rate>
    void grow(PUParticle3D* particle, float deltaTime, AllAxesSteps allAxes, Rate rate);
};

class PUScaleVelocityAffector : public PUAffector {
public:
    static PUScaleVelocityAffector* create() { return puCreateAffector<PUScaleVelocityAffector>(); }
    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* target) const override;
    void setDynamicScaleVelocity(PUDynamicAttribute* a) { dynamicScaleVelocity.set(a); }

    PUOwnedAttribute dynamicScaleVelocity{1.0f};
    bool sinceStartSystem = false;
    bool stopAtFlip = false;
};

// The time a "since start" attribute is read at: the system's running time, else the particle's life fraction.
float puAttributeTime(const PUAffector* affector, const PUParticle3D* particle, bool sinceStartSystem);

} // namespace talvik2d
