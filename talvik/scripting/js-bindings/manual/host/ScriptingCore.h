#pragma once

// The script host: the runtime the generated bindings call, not a binding of its own: no table form describes it.
#include <functional>
#include <string>
#include <vector>

#include "runtime/ScriptEngineProtocol.h"

// Only the script host includes the engine's headers: these declarations let the rest of the engine
// start and drive the host without them.
struct JSContext;
class JSObject;
class JSScript;
namespace JS {
class Value;
class HandleValueArray;
template <typename T> class Handle;
template <typename T> class MutableHandle;
template <typename T> class PersistentRooted;
} // namespace JS

namespace talvik2d {

class Touch;
struct JSBProxy;

// One unit of the registration list: defines a binding module's classes and functions on the global.
using RegistrationCallback = void (*)(JSContext* cx, JS::Handle<JSObject*> global);

// The engine natives that script overrides of life-cycle methods are compared against; the core binding
// module hands them over when it registers.
enum class LifecycleNative {
    NodeOnEnter,
    NodeOnExit,
    NodeOnEnterTransitionDidFinish,
    NodeOnExitTransitionDidStart,
    NodeCleanup,
    ActionUpdate,
    Count
};
using ScriptNative = bool (*)(JSContext* cx, unsigned argc, JS::Value* vp);

// The script host: owns the JavaScript engine's one context and global object, loads and caches scripts,
// reports script errors and is the engine's script engine. Main thread only.
class ScriptingCore : public ScriptEngineProtocol {
public:
    // What the host asks of the application and the director, which are wired in by the shell.
    struct Hooks {
        std::function<int()> targetPlatform;  // "__getPlatform"
        std::function<void()> requestRestart; // "__restartVM": the director restarts in its next loop
        std::function<void()> endDirector;    // "close"
        std::function<void()> relaunch;       // restartVM: the application's start-up again
        std::function<void(int)> exitProcess; // "close"
    };

    static ScriptingCore* getInstance();

    ScriptingCore();
    ~ScriptingCore() override;

    void setHooks(const Hooks& hooks) { _hooks = hooks; }
    const Hooks& getHooks() const { return _hooks; }

    void resetRegistrations();
    void addRegistrationCallback(RegistrationCallback callback);

    void start();
    void createRuntimeAndGlobal();
    bool isStarted() const { return _needsCleanup; }

    JSContext* getContext() const { return _cx; }
    JS::Handle<JSObject*> getGlobalObject() const;
    static JSObject* newGlobalObject(JSContext* cx, bool debug);
    // "--seed": Math.random of every global made from now on repeats the sequence of the seed; negative for the
    // engine's own generator (the default).
    static void setRandomSeed(long long seed);

    bool evalString(const char* string, JS::MutableHandle<JS::Value> outVal, const char* filename = nullptr,
                    JSContext* cx = nullptr, JSObject* global = nullptr);
    bool evalString(const char* string);

    // The path's script, found in the cache or compiled into it; null when it does not compile.
    JSScript* compileScript(const char* path, JSObject* global = nullptr, JSContext* cx = nullptr);
    JSScript* getScript(const char* path);
    bool runScript(const char* path, JS::Handle<JSObject*> global, JSContext* cx = nullptr);
    bool runScript(const char* path);
    bool requireScript(const char* path, JS::Handle<JSObject*> global, JSContext* cx,
                       JS::MutableHandle<JS::Value> outVal);
    bool requireScript(const char* path, JS::MutableHandle<JS::Value> outVal);
    // A script's `require`: false with an exception pending for its caller to catch: the file's own when it
    // threw, else an Error whose message names the file and why it could not be run.
    bool requireFromScript(const char* path, JS::Handle<JSObject*> global, JSContext* cx,
                           JS::MutableHandle<JS::Value> outVal);
    void cleanScript(const char* path);
    // Number of compiled scripts in the cache.
    size_t getScriptCacheSize() const;

    bool callOwnerFunction(JS::Handle<JS::Value> owner, const char* name, const JS::HandleValueArray& args,
                           JS::MutableHandle<JS::Value> outVal);
    bool callOwnerFunction(JS::Handle<JS::Value> owner, const char* name, unsigned argc, const JS::Value* argv,
                           JS::MutableHandle<JS::Value> outVal);
    bool callOwnerFunction(JS::Handle<JS::Value> owner, const char* name, const JS::HandleValueArray& args);
    bool callOwnerFunction(JS::Handle<JS::Value> owner, const char* name, unsigned argc, const JS::Value* argv);

    // Takes a pending exception off the context and logs it as "file:line:message".
    bool reportPendingException(JSContext* cx = nullptr);

    void cleanup();
    void restartVM();
    static void removeAllRootsAndProxies(JSContext* cx);
    // Bindings that hold script values in objects of their own (network delegates) let go of them in DETACH,
    // which runs before the context goes; registered once.
    static void onContextDetach(void (*detach)(JSContext* cx));
    // Cleanup, then the context itself even when the host never finished starting.
    void shutDownEngine();
    static void registerDefaultClasses(JSContext* cx, JS::Handle<JSObject*> global);

    void setLifecycleNative(LifecycleNative which, ScriptNative native);
    ScriptNative getLifecycleNative(LifecycleNative which) const;

    // The engine's script-engine interface.
    ScriptKind getScriptKind() override { return ScriptKind::JAVASCRIPT; }
    void registerNativeRef(Ref* owner, Ref* target) override;
    void registerRootRef(Ref* target) override;
    void unregisterNativeRef(Ref* owner, Ref* target) override;
    void unregisterRootRef(Ref* target) override;
    void unregisterAllNativeRefs(Ref* owner) override;
    void removeScriptObject(Ref* object) override;
    void removeScriptObjectForNative(void* native) override;
    void removeScriptHandler(int handler) override;
    int sendEvent(ScriptEvent* event) override;
    void setCalledFromScript(bool called) override { _calledFromScript = called; }
    bool isCalledFromScript() override { return _calledFromScript; }
    bool parseConfig(ConfigType type, const char* text) override;
    void rootObject(Ref* object) override;
    void unrootObject(Ref* object) override;
    void garbageCollect() override;

    int handleNodeEvent(void* data);
    int handleComponentEvent(void* data);
    int handleActionEvent(void* data);
    bool isOverriddenInScript(JS::Handle<JSObject*> obj, const char* name, ScriptNative native);

    // Touches for a script object that is no listener (the touch delegates): calls the owner's touch function
    // for the code with the touch objects, which lose their proxies again right after. Always true.
    bool sendTouchesToOwner(int code, const std::vector<Touch*>& touches, JS::Handle<JSObject*> owner);
    bool sendTouchToOwner(int code, Touch* touch, JS::Handle<JSObject*> owner, JS::MutableHandle<JS::Value> out);

    // The schedule wrappers that scripts made for a node's script object follow the node's enter, exit and
    // cleanup: they run only while the native (its script object, if it still has one) is on the stage.
    void followStage(void* native, bool onStage);
    void cleanupScriptSchedules(JSBProxy* proxy);

private:
    void destroyContext();
    // compileScript; with `raise`, a file that cannot be had or compiled leaves an Error pending instead of
    // being logged.
    JSScript* compile(const char* path, JSObject* global, JSContext* cx, bool raise);
    // Runs a required file; false with the file's exception pending, or (with `raise`) an Error for a file that
    // cannot be had or compiled, which is logged otherwise.
    bool evaluateRequired(const char* path, JS::Handle<JSObject*> global, JSContext* cx,
                          JS::MutableHandle<JS::Value> outVal, bool raise);

    JSContext* _cx = nullptr;
    JS::PersistentRooted<JSObject*>* _global = nullptr;
    JS::PersistentRooted<JSObject*>* _debugGlobal = nullptr;
    bool _needsCleanup = false;
    bool _calledFromScript = false;
    Hooks _hooks;
    ScriptNative _lifecycleNatives[static_cast<int>(LifecycleNative::Count)] = {};
};

// The script function names of the touch codes (0 began, 1 moved, 2 ended, 3 cancelled); "" for others.
const char* jsb_touch_function_name(int code);
const char* jsb_touches_function_name(int code);

// The text before the path's last "."; the whole path when it has none or only a leading one.
std::string jsb_remove_file_extension(const std::string& path);

} // namespace talvik2d
