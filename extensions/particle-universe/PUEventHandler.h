#pragma once

#include <functional>
#include <map>
#include <string>

#include "PUParticle3D.h"
#include "runtime/Ref.h"
#include "runtime/Vec3.h"

namespace talvik2d {

class PUAffector;
class PUEmitter;
class PUObserver;
class PUParticleSystem3D;
class PUScriptTranslator;

// An observer's action.
class PUEventHandler : public Ref {
public:
    virtual void onSystemRescaled(const Vec3& scale) { eventHandlerScale = scale; }
    virtual void performAction(PUParticleSystem3D* system, PUParticle3D* particle, float deltaTime) = 0;
    virtual void copyAttributesTo(PUEventHandler* target) const;

    PUObserver* observer = nullptr; // not counted
    std::string handlerType;
    std::string name;
    Vec3 eventHandlerScale{1.0f, 1.0f, 1.0f};
};

// Components by name: in the technique, then in the sibling techniques of its top-level system.
PUEmitter* puFindEmitter(PUParticleSystem3D* technique, const std::string& name, PUParticleSystem3D** foundIn);
PUAffector* puFindAffector(PUParticleSystem3D* technique, const std::string& name);
PUObserver* puFindObserver(PUParticleSystem3D* technique, const std::string& name);

class PUDoAffectorEventHandler : public PUEventHandler {
public:
    static PUDoAffectorEventHandler* create();
    void performAction(PUParticleSystem3D* system, PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUEventHandler* target) const override;
    std::string affectorName;
    bool prePost = false;
};

class PUDoEnableComponentEventHandler : public PUEventHandler {
public:
    enum ComponentType : int32_t { CT_TECHNIQUE = 2, CT_EMITTER = 3, CT_AFFECTOR = 4, CT_OBSERVER = 5 };
    static PUDoEnableComponentEventHandler* create();
    void performAction(PUParticleSystem3D* system, PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUEventHandler* target) const override;
    std::string componentName;
    int32_t componentType = CT_EMITTER;
    bool componentEnabled = true;
};

class PUDoExpireEventHandler : public PUEventHandler {
public:
    static PUDoExpireEventHandler* create();
    void performAction(PUParticleSystem3D* system, PUParticle3D* particle, float deltaTime) override;
};

class PUDoFreezeEventHandler : public PUEventHandler {
public:
    static PUDoFreezeEventHandler* create();
    void performAction(PUParticleSystem3D* system, PUParticle3D* particle, float deltaTime) override;
};

// Emits particles of a named emitter at the observed particle, copying what it is told to inherit.
class PUDoPlacementParticleEventHandler : public PUEventHandler, public PUListener {
public:
    static PUDoPlacementParticleEventHandler* create();
    ~PUDoPlacementParticleEventHandler() override;
    void performAction(PUParticleSystem3D* system, PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUEventHandler* target) const override;
    void onParticleEmitted(PUParticleSystem3D* system, PUParticle3D* particle) override;
    void onParticleExpired(PUParticleSystem3D*, PUParticle3D*) override {}
    void onListenedSystemDestroyed(PUParticleSystem3D* system) override;
    void setForceEmitterName(const std::string& n) { forceEmitterName = n; }

    std::string forceEmitterName;
    unsigned int numberOfParticles = 1;
    PUParticleSystem3D* placementSystem = nullptr; // not counted
    PUEmitter* placementEmitter = nullptr;         // not counted
    bool emitterFound = false;
    PUParticle3D* baseParticle = nullptr; // only during the handler's own emission
    bool inheritPosition = true;
    bool inheritDirection = false;
    bool inheritOrientation = false;
    bool inheritTimeToLive = false;
    bool inheritMass = false;
    bool inheritTextureCoord = false;
    bool inheritColour = false;
    bool inheritWidth = false;
    bool inheritHeight = false;
    bool inheritDepth = false;
};

class PUDoScaleEventHandler : public PUEventHandler {
public:
    enum ScaleType : int32_t { ST_TIME_TO_LIVE = 0, ST_VELOCITY = 1 };
    static PUDoScaleEventHandler* create();
    void performAction(PUParticleSystem3D* system, PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUEventHandler* target) const override;
    void setScaleFraction(float f) { scaleFraction = f; }
    void setScaleType(int32_t t) { scaleType = t; }
    float scaleFraction = 0.2f;
    int32_t scaleType = ST_TIME_TO_LIVE;
};

class PUDoStopSystemEventHandler : public PUEventHandler {
public:
    static PUDoStopSystemEventHandler* create();
    void performAction(PUParticleSystem3D* system, PUParticle3D* particle, float deltaTime) override;
};

class PUEventHandlerRegistry {
public:
    using Factory = std::function<PUEventHandler*()>;
    static PUEventHandlerRegistry* getInstance();
    void registerType(const std::string& type, Factory factory, PUScriptTranslator* translator);
    PUScriptTranslator* getTranslator(const std::string& type) const;
    // Autoreleased, or null for an unknown type.
    PUEventHandler* createEventHandler(const std::string& type) const;

private:
    PUEventHandlerRegistry();
    std::map<std::string, std::pair<Factory, PUScriptTranslator*>> _types;
};

void puRegisterBuiltInEventHandlers(PUEventHandlerRegistry* registry);

} // namespace talvik2d
