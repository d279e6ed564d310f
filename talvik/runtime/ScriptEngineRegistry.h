#pragma once

#include "runtime/ScriptEngineProtocol.h"

namespace talvik2d {

// Holds (and owns) the installed script engine; every path is a no-op when none is installed.
class ScriptEngineRegistry {
public:
    static ScriptEngineRegistry* getInstance();
    static void destroyInstance();
    // The installed engine, without creating the registry (used by the Ref destructor).
    static ScriptEngineProtocol* getInstalledEngine();

    void setScriptEngine(ScriptEngineProtocol* engine);
    ScriptEngineProtocol* getScriptEngine() const { return _engine; }

    static bool sendNodeEventToJS(Node* node, int action);
    static bool sendNodeEventToJSExtended(Node* node, int action);
    static int sendNodeEventUnchecked(Node* node, int action);
    static bool sendActionEventToJS(Action* action, int eventType, void* param);

    // The kind engine objects store at construction: the installed engine's, or none.
    static ScriptKind currentScriptKind();

private:
    ScriptEngineRegistry() = default;
    ~ScriptEngineRegistry();
    ScriptEngineProtocol* _engine = nullptr;
};

} // namespace talvik2d
