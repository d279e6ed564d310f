#pragma once

namespace talvik2d {

class Ref;
class Node;
class Action;

enum class ScriptKind : int { NONE = 0, OTHER = 1, JAVASCRIPT = 2 };

enum ScriptEventType {
    kNodeEvent = 0,
    kMenuClickedEvent = 1,
    kScheduledUpdateEvent = 3,
    kTouchEvent = 4,
    kTouchesEvent = 5,
    kKeypadEvent = 6,
    kAccelerometerEvent = 7,
    kControlEvent = 8,
    kCommonEvent = 9,
    kComponentEvent = 10,
    kRestartGame = 11,
    kActionEvent = 12,
};

enum NodeScriptAction {
    kNodeOnEnter = 0,
    kNodeOnExit = 1,
    kNodeOnEnterTransitionDidFinish = 2,
    kNodeOnExitTransitionDidStart = 3,
    kNodeOnCleanup = 4,
};

// Data records; they live on the sender's stack for the duration of sendEvent.
struct BasicScriptData {
    void* nativeObject;
    void* value;
    BasicScriptData(void* object, void* v = nullptr) : nativeObject(object), value(v) {}
};

// A keypad event: the key code, then the layer that received it.
struct KeypadScriptData {
    int keyCode;
    void* nativeObject;
    KeypadScriptData(int code, void* object) : keyCode(code), nativeObject(object) {}
};

struct ActionObjectScriptData {
    void* nativeObject;
    int* eventType;
    void* param;
    ActionObjectScriptData(void* object, int* type, void* p) : nativeObject(object), eventType(type), param(p) {}
};

struct ScriptEvent {
    int type;
    void* data;
    ScriptEvent(int t, void* d) : type(t), data(d) {}
};

// The engine's only way to reach an installed script engine.
class ScriptEngineProtocol {
public:
    virtual ~ScriptEngineProtocol() = default;

    virtual ScriptKind getScriptKind() { return ScriptKind::NONE; }

    virtual void registerNativeRef(Ref* /*owner*/, Ref* /*target*/) {}
    virtual void registerRootRef(Ref* /*target*/) {}
    virtual void unregisterNativeRef(Ref* /*owner*/, Ref* /*target*/) {}
    virtual void unregisterRootRef(Ref* /*target*/) {}
    virtual void unregisterChildRefsRecursive(Node* /*node*/) {}
    virtual void unregisterAllNativeRefs(Ref* /*owner*/) {}

    virtual void removeScriptObject(Ref* /*object*/) {}
    // For engine objects that are no Ref (singletons): called before they are deleted.
    virtual void removeScriptObjectForNative(void* /*native*/) {}
    virtual void removeScriptHandler(int /*handler*/) {}

    virtual int reallocateScriptHandler(int /*handler*/) { return 0; }
    virtual int executeString(const char* /*code*/) { return 0; }
    virtual int executeScriptFile(const char* /*filename*/) { return 0; }
    virtual int executeGlobalFunction(const char* /*name*/) { return 0; }

    virtual int sendEvent(ScriptEvent* /*event*/) { return 0; }

    virtual bool handleAssert(const char* /*msg*/) { return false; }

    virtual void setCalledFromScript(bool /*called*/) {}
    virtual bool isCalledFromScript() { return false; }

    enum class ConfigType { NONE, SCENE_EDITOR };
    virtual bool parseConfig(ConfigType /*type*/, const char* /*text*/) { return false; }

    virtual void rootObject(Ref* /*object*/) {}
    virtual void unrootObject(Ref* /*object*/) {}

    virtual void garbageCollect() {}
};

} // namespace talvik2d
