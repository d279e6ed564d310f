#pragma once

#include <functional>
#include <map>
#include <string>

#include "runtime/Ref.h"
#include "runtime/Vec3.h"

namespace talvik2d {

class PUParticleSystem3D;
class PUScriptTranslator;
struct PUParticle3D;

// Base of the observers: the hooks a technique calls on each of them.
class PUObserver : public Ref {
public:
    virtual void onSystemStart() {}
    virtual void onSystemStop() {}
    virtual void onSystemRescaled(const Vec3& scale) { observerScale = scale; }
    virtual void beginFrame(float) {}
    virtual void observeParticle(PUParticle3D*, float, bool) {}
    virtual void endFrame(float) {}
    virtual void copyAttributesTo(PUObserver* target) const {
        target->name = name;
        target->observerType = observerType;
        target->observerScale = observerScale;
        target->enabled = enabled;
        target->particleSystem = particleSystem;
    }
    bool isEnabled() const { return enabled; }
    void setEnabled(bool on) { enabled = on; }

    PUParticleSystem3D* particleSystem = nullptr; // not counted
    std::string name;
    std::string observerType;
    Vec3 observerScale{1.0f, 1.0f, 1.0f};
    bool enabled = true;
};

class PUObserverRegistry {
public:
    using Factory = std::function<PUObserver*()>;
    static PUObserverRegistry* getInstance();
    void registerType(const std::string& type, Factory factory, PUScriptTranslator* translator);
    PUScriptTranslator* getTranslator(const std::string& type) const;
    PUObserver* createObserver(const std::string& type) const;

private:
    std::map<std::string, std::pair<Factory, PUScriptTranslator*>> _types;
};

} // namespace talvik2d
