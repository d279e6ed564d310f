#include "scene/graph/Component.h"

#include <new>

#include "runtime/ScriptEngineRegistry.h"

namespace talvik2d {

Component* Component::create() {
    Component* component = new (std::nothrow) Component();
    if (component && component->init()) {
        component->autorelease();
        return component;
    }
    delete component;
    return nullptr;
}

Component::Component() : _scriptType(static_cast<int>(ScriptEngineRegistry::currentScriptKind())) {}

Component::~Component() = default;

void Component::sendScriptEvent(int action) {
    if (_scriptType != static_cast<int>(ScriptKind::JAVASCRIPT)) return;
    ScriptEngineProtocol* engine = ScriptEngineRegistry::getInstalledEngine();
    if (!engine) return;
    if (engine->isCalledFromScript()) {
        engine->setCalledFromScript(false);
        return;
    }
    BasicScriptData data(this, &action);
    ScriptEvent event(kComponentEvent, &data);
    engine->sendEvent(&event);
}

void Component::update(float /*delta*/) { sendScriptEvent(kComponentOnUpdate); }

bool Component::deserialize(void* /*data*/) { return true; }

void Component::onEnter() { sendScriptEvent(kComponentOnEnter); }

void Component::onExit() { sendScriptEvent(kComponentOnExit); }

void Component::onAdd() { sendScriptEvent(kComponentOnAdd); }

void Component::onRemove() { sendScriptEvent(kComponentOnRemove); }

} // namespace talvik2d
