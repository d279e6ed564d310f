#pragma once

#include <functional>
#include <map>
#include <string>

#include "ParticleSystem3D.h"

namespace talvik2d {

class PUParticleSystem3D;
class PUScriptTranslator;
struct PUParticle3D;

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
    virtual void endFrame(float) {}
    virtual void initEmittedParticle(PUParticle3D*) {}
    virtual void applyToParticle(PUParticle3D*, float, bool) {}
    virtual void copyAttributesTo(PUAffector* target) const {
        target->name = name;
        target->affectorType = affectorType;
        target->affectorScale = affectorScale;
        target->setEnabled(isEnabled());
        target->particleSystem = particleSystem;
    }

    std::string name;
    std::string affectorType;
    Vec3 affectorScale{1.0f, 1.0f, 1.0f};
};

// Affector types by name: a factory making the affector and the translator of its own properties.
class PUAffectorRegistry {
public:
    using Factory = std::function<PUAffector*()>;
    static PUAffectorRegistry* getInstance();
    void registerType(const std::string& type, Factory factory, PUScriptTranslator* translator);
    PUScriptTranslator* getTranslator(const std::string& type) const;
    // Autoreleased, or null for an unknown type.
    PUAffector* createAffector(const std::string& type) const;

private:
    std::map<std::string, std::pair<Factory, PUScriptTranslator*>> _types;
};

} // namespace talvik2d
