#pragma once

#include <string>

#include "runtime/Ref.h"
#include "runtime/Vec3.h"

namespace talvik2d {

class PUParticleSystem3D;
class PUScriptTranslator;
struct PUParticle3D;

// Per-particle logic: every record of a technique carries its own clone of each template.
class PUBehaviour : public Ref {
public:
    static PUBehaviour* create();

    virtual void onSystemRescaled(const Vec3& scale) { behaviourScale = scale; }
    virtual void prepareResources() {}
    virtual void releaseResources() {}
    virtual void updateParticle(PUParticle3D*, float) {}
    virtual void initEmittedParticle(PUParticle3D*) {}
    virtual void onParticleExpiring(PUParticle3D*, float) {}
    virtual PUBehaviour* clone();
    virtual void copyAttributesTo(PUBehaviour* target) const;

    PUParticleSystem3D* particleSystem = nullptr; // not counted
    std::string behaviourType;
    Vec3 behaviourScale{1.0f, 1.0f, 1.0f};
};

// Keeps its particle on a master particle of another technique.
class PUSlaveBehaviour : public PUBehaviour {
public:
    static PUSlaveBehaviour* create();
    void updateParticle(PUParticle3D* particle, float deltaTime) override;
    PUBehaviour* clone() override;

    PUParticle3D* masterParticle = nullptr; // not owned, not copied
};

class PUBehaviourRegistry {
public:
    static PUBehaviourRegistry* getInstance();
    PUScriptTranslator* getTranslator(const std::string& type) const;
    PUBehaviour* createBehaviour(const std::string& type) const;
};

} // namespace talvik2d
