#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "PUParticle3D.h"
#include "runtime/Ref.h"
#include "runtime/Vec3.h"

namespace talvik2d {

class PUEventHandler;
class PUParticleSystem3D;
class PUScriptTranslator;

// Watches a technique for a condition and runs its event handlers when it holds.
class PUObserver : public Ref {
public:
    ~PUObserver() override;

    virtual bool isEnabled() const { return enabled; }
    virtual void setEnabled(bool on);
    virtual void onSystemStart();
    virtual void onSystemStop() {}
    virtual void onSystemRescaled(const Vec3& scale);
    virtual void beginFrame(float deltaTime);
    virtual void observeParticle(PUParticle3D* particle, float deltaTime, bool firstParticle);
    virtual void endFrame(float) {}
    virtual void onFirstParticle(PUParticle3D*, float) {}
    virtual bool isConditionMet(PUParticle3D* particle, float deltaTime) = 0;
    virtual void copyAttributesTo(PUObserver* target) const;
    virtual void evaluateCondition(PUParticle3D* particle, float deltaTime);
    virtual void fireEventHandlers(PUParticle3D* particle, float deltaTime);

    void setObserveInterval(float seconds) {
        observeInterval = seconds;
        observeIntervalSet = true;
    }
    void setObserveUntilEvent(bool until) { observeUntilEvent = until; }
    void setObserveParticleType(int kind) {
        observeParticleType = static_cast<PUParticle3D::Kind>(kind);
        observeParticleTypeSet = true;
    }
    void addEventHandler(PUEventHandler* handler);
    void removeAllEventHandlers();
    const std::vector<PUEventHandler*>& getEventHandlers() const { return eventHandlers; }

    PUParticleSystem3D* particleSystem = nullptr; // not counted
    std::string observerType;
    std::string name;
    bool enabled = true;
    bool enabledAtStart = true;
    bool enabledAtStartSet = false;
    bool observeNow = true;
    bool observeUntilEvent = false;
    bool eventHandlersFired = false;
    Vec3 observerScale{1.0f, 1.0f, 1.0f};
    PUParticle3D::Kind observeParticleType = PUParticle3D::VISUAL;
    bool observeParticleTypeSet = false;
    std::vector<PUEventHandler*> eventHandlers; // counted
    float observeInterval = 0.05f;
    float observeIntervalRemainder = 0.0f;
    bool observeIntervalSet = false;
};

class PUObserverRegistry {
public:
    using Factory = std::function<PUObserver*()>;
    static PUObserverRegistry* getInstance();
    void registerType(const std::string& type, Factory factory, PUScriptTranslator* translator);
    PUScriptTranslator* getTranslator(const std::string& type) const;
    // Autoreleased, or null for an unknown type.
    PUObserver* createObserver(const std::string& type) const;

private:
    PUObserverRegistry();
    std::map<std::string, std::pair<Factory, PUScriptTranslator*>> _types;
};

// Fills the registries with the built-in observer and event-handler types.
void puRegisterBuiltInObservers(PUObserverRegistry* registry);

} // namespace talvik2d
