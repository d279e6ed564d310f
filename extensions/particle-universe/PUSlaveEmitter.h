#pragma once

#include <string>

#include "PUEmitter.h"
#include "PUParticle3D.h"
#include "PUScriptTranslator.h"

namespace talvik2d {

// Emits one particle for every particle its master technique emits, where and as that one started.
class PUSlaveEmitter : public PUEmitter, public PUListener {
public:
    static PUSlaveEmitter* create();
    ~PUSlaveEmitter() override;

    void onSystemStart() override;
    void prepareResources() override;
    void releaseResources() override;
    PUEmitter* clone() override;
    void copyAttributesTo(PUEmitter* target) const override;
    void initParticlePosition(PUParticle3D* particle) override;
    void initParticleDirection(PUParticle3D* particle) override;

    void onParticleEmitted(PUParticleSystem3D* system, PUParticle3D* particle) override;
    void onParticleExpired(PUParticleSystem3D*, PUParticle3D*) override {}
    void onListenedSystemDestroyed(PUParticleSystem3D* system) override;

    void setMasterTechniqueName(const std::string& name) { masterTechniqueName = name; }
    void setMasterEmitterName(const std::string& name);
    // The technique this emitter listens to, or null.
    PUParticleSystem3D* getListenedTechnique() const { return _listenedTo; }

    PUParticle3D* masterParticle = nullptr; // not owned
    std::string masterTechniqueName;
    std::string masterEmitterName;
    Vec3 masterPosition;
    Vec3 masterDirection;
    bool masterEmitterNameSet = false;

private:
    PUParticleSystem3D* findMasterTechnique() const;
    void listenToMaster();
    void stopListening();

    PUParticleSystem3D* _listenedTo = nullptr; // not counted; cleared when it goes away
    bool _emitting = false;
};

class PUSlaveEmitterTranslator : public PUScriptTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

} // namespace talvik2d
