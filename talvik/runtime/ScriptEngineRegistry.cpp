#include "runtime/ScriptEngineRegistry.h"

namespace talvik2d {

namespace {
ScriptEngineRegistry* s_registry = nullptr;
}

ScriptEngineRegistry* ScriptEngineRegistry::getInstance() {
    if (!s_registry) s_registry = new ScriptEngineRegistry();
    return s_registry;
}

void ScriptEngineRegistry::destroyInstance() {
    delete s_registry;
    s_registry = nullptr;
}

ScriptEngineProtocol* ScriptEngineRegistry::getInstalledEngine() { return s_registry ? s_registry->_engine : nullptr; }

ScriptEngineRegistry::~ScriptEngineRegistry() {
    ScriptEngineProtocol* engine = _engine;
    _engine = nullptr; // objects dying in the engine's destructor see no engine
    delete engine;
}

void ScriptEngineRegistry::setScriptEngine(ScriptEngineProtocol* engine) {
    if (_engine == engine) return;
    ScriptEngineProtocol* old = _engine;
    _engine = nullptr;
    delete old;
    _engine = engine;
}

ScriptKind ScriptEngineRegistry::currentScriptKind() {
    ScriptEngineProtocol* engine = getInstance()->_engine;
    return engine ? engine->getScriptKind() : ScriptKind::NONE;
}

bool ScriptEngineRegistry::sendNodeEventToJS(Node* node, int action) {
    ScriptEngineProtocol* engine = getInstance()->_engine;
    if (!engine) return false;
    if (engine->isCalledFromScript()) {
        engine->setCalledFromScript(false);
        return false;
    }
    return sendNodeEventUnchecked(node, action) != 0;
}

bool ScriptEngineRegistry::sendNodeEventToJSExtended(Node* node, int action) {
    ScriptEngineProtocol* engine = getInstance()->_engine;
    if (!engine) return false;
    if (engine->isCalledFromScript()) return false;
    return sendNodeEventUnchecked(node, action) != 0;
}

int ScriptEngineRegistry::sendNodeEventUnchecked(Node* node, int action) {
    ScriptEngineProtocol* engine = getInstance()->_engine;
    if (!engine) return 0;
    BasicScriptData data(node, &action);
    ScriptEvent event(kNodeEvent, &data);
    return engine->sendEvent(&event);
}

bool ScriptEngineRegistry::sendActionEventToJS(Action* action, int eventType, void* param) {
    ScriptEngineProtocol* engine = getInstance()->_engine;
    if (!engine) return false;
    ActionObjectScriptData data(action, &eventType, param);
    ScriptEvent event(kActionEvent, &data);
    return engine->sendEvent(&event) != 0;
}

} // namespace talvik2d
