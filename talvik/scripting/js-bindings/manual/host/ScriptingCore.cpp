// The script host: the runtime the generated bindings call, not a binding of its own: no table form describes it.
#include "scripting/js-bindings/manual/host/ScriptingCore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include <jsapi.h>
#include <js/CompilationAndEvaluation.h>
#include <js/SourceText.h>

#include "runtime/CallWatchdog.h"
#include "runtime/LocalStorage.h"
#include "runtime/Log.h"
#include "scripting/js-bindings/manual/objects/JSBHeldValues.h"
#include "scripting/js-bindings/manual/host/JSBPropertyKeys.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"
#include "scripting/js-bindings/manual/callbacks/JSScheduleWrapper.h"
#include "scripting/js-bindings/manual/callbacks/JSTouchDelegate.h"
#include "scripting/js-bindings/manual/host/JSEngineSetup.h"
#include "scripting/js-bindings/manual/host/ScriptBytecode.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/host/ScriptInterrupt.h"
#include "scripting/js-bindings/manual/host/ScriptJobs.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"
#include "device/FileUtils.h"

namespace talvik2d {

namespace {

ScriptingCore* s_instance = nullptr;

std::vector<RegistrationCallback>& registrations() {
    static auto* list = new std::vector<RegistrationCallback>();
    return *list;
}

// Compiled scripts by cache key; each is a collector root until its entry goes.
using ScriptCache = std::unordered_map<std::string, std::unique_ptr<JS::PersistentRootedScript>>;
ScriptCache& scriptCache() {
    static auto* cache = new ScriptCache();
    return *cache;
}

// The engine's helper threads and locks must be gone before the library's own statics are destroyed, so a
// process that ends with the host still running shuts the engine down on its way out.
void shutDownAtExit() {
    if (s_instance) s_instance->shutDownEngine();
    JSEngineSetup::shutDownProcess();
}

std::string bytecodeKey(const char* path) { return jsb_remove_file_extension(path) + ".jsc"; }

// The search path a found file came from: the longest one it lies under (the list's size for none).
size_t searchRank(const std::string& fullPath) {
    const std::vector<std::string>& paths = FileUtils::getInstance()->getSearchPaths();
    size_t rank = paths.size(), longest = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string& dir = paths[i];
        if (dir.size() > longest && fullPath.compare(0, dir.size(), dir) == 0) {
            rank = i;
            longest = dir.size();
        }
    }
    return rank;
}

// The file a script path runs: its compiled form or its source, whichever an earlier search path holds (a hot
// update's folder comes first, so a source it delivers wins over a compiled script the game shipped); from
// one folder, the compiled form. Each name is resolved once here; every later step takes the full paths.
struct ScriptFile {
    std::string fullPath;
    bool compiled = false;
    std::string sourcePath; // the source's full path (empty when unresolved), the fall-back of a compiled form
};
ScriptFile scriptFileOf(const char* path) {
    FileUtils* files = FileUtils::getInstance();
    auto found = [files](const std::string& full) {
        return !full.empty() && files->isFileExist(full) ? full : std::string();
    };
    const std::string compiled = found(files->fullPathForFilename(bytecodeKey(path)));
    const std::string sourcePath = files->fullPathForFilename(path);
    if (compiled.empty()) return {sourcePath, false, sourcePath};
    const std::string source = found(sourcePath);
    if (!source.empty() && searchRank(source) < searchRank(compiled)) return {source, false, sourcePath};
    return {compiled, true, sourcePath};
}

// A problem with a script file ("file:line:problem"), with the place of the require that asked for it, if a
// script did: logged, or raised as an Error for the script to catch.
void scriptFileProblem(JSContext* cx, const std::string& problem, bool raise) {
    JS::AutoFilename caller;
    unsigned line = 0;
    std::string text = problem;
    if (JS::DescribeScriptedCaller(cx, &caller, &line) && caller.get())
        text += ", required at " + std::string(caller.get()) + ":" + std::to_string(line);
    if (raise)
        JS_ReportErrorUTF8(cx, "%s", text.c_str());
    else
        log("%s", text.c_str());
}

JSScript* compileSource(JSContext* cx, const char* path, const std::string& fullPath, bool raise) {
    FileUtils* files = FileUtils::getInstance();
    // A relative name that resolved was found by its resolution; an absolute one resolves to itself, so only
    // the file system can say.
    if (fullPath.empty() || (files->isAbsolutePath(path) && !files->isFileExist(fullPath))) {
        // Unresolved, the full path is empty: name what was looked for.
        scriptFileProblem(cx, (fullPath.empty() ? path : fullPath) + ":0:can't open the script file", raise);
        return nullptr;
    }
    Data source = files->getDataFromFile(fullPath);
    // Only an empty file reads as no bytes: a folder or a file this process may not read is no script.
    if (source.isNull() && (files->isDirectoryExist(fullPath) || files->getFileSize(fullPath) != 0)) {
        scriptFileProblem(cx, fullPath + ":0:can't read the script file", raise);
        return nullptr;
    }
    JS::CompileOptions options(cx);
    options.setFileAndLine(fullPath.c_str(), 1);
    JS::SourceText<mozilla::Utf8Unit> text;
    const char* bytes = source.isNull() ? "" : reinterpret_cast<const char*>(source.getBytes());
    size_t length = source.isNull() ? 0 : static_cast<size_t>(source.getSize());
    if (!text.init(cx, bytes, length, JS::SourceOwnership::Borrowed)) return nullptr;
    JSScript* script = JS::Compile(cx, options, text);
    if (!script && raise && JS_IsExceptionPending(cx)) {
        // A syntax error: its own line, with the place of the require.
        const std::string problem = jsb_take_pending_exception_line(cx);
        if (!problem.empty()) scriptFileProblem(cx, problem, true);
    }
    return script;
}

} // namespace

std::string jsb_remove_file_extension(const std::string& path) {
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot == 0) return path;
    return path.substr(0, dot);
}

ScriptingCore* ScriptingCore::getInstance() {
    if (!s_instance) s_instance = new (std::nothrow) ScriptingCore();
    return s_instance;
}

ScriptingCore::ScriptingCore() { resetRegistrations(); }

ScriptingCore::~ScriptingCore() {
    cleanup();
    destroyContext();
    JSEngineSetup::shutDownProcess();
    if (s_instance == this) s_instance = nullptr;
}

void ScriptingCore::resetRegistrations() { registrations().push_back(&ScriptingCore::registerDefaultClasses); }

void ScriptingCore::addRegistrationCallback(RegistrationCallback callback) { registrations().push_back(callback); }

void ScriptingCore::start() { createRuntimeAndGlobal(); }

void ScriptingCore::createRuntimeAndGlobal() {
    if (_cx) destroyContext();
    bool firstStart = !JSEngineSetup::isProcessInitialised();
    if (!JSEngineSetup::initProcess()) return;
    if (firstStart) std::atexit(&shutDownAtExit);
    _cx = JSEngineSetup::createContext();
    if (!_cx) return;
    jsb_watch_context(_cx);
    ScriptJobs::attach(_cx);
    // "TALVIK_GC_STRESS=N": a full collection after every N-th binding call (tests and the script fuzzer).
    if (const char* every = std::getenv("TALVIK_GC_STRESS"))
        jsb::setCollectorStress(static_cast<unsigned>(std::strtoul(every, nullptr, 10)));
    jsb_proxy_table_attach(_cx);
    JSBPropertyKeys::attach(_cx);
    JSBHeldValues::attach(_cx);
    JSScheduleWrapper::attach(_cx);
    JSTouchDelegate::attach(_cx);
    JS::RootedObject global(_cx, newGlobalObject(_cx, false));
    if (!global) {
        log("ScriptingCore: the global object cannot be created");
        destroyContext();
        return;
    }
    _global = new JS::PersistentRootedObject(_cx, global);
    // The global's realm stays entered, so engine callbacks that arrive outside any script find it.
    JS::EnterRealm(_cx, global);
    runScript("script/jsb_prepare.js");
    // A registration function may add further ones; they run too, in order.
    for (size_t i = 0; i < registrations().size(); ++i) registrations()[i](_cx, global);
    _needsCleanup = true;
}

void ScriptingCore::shutDownEngine() {
    cleanup();
    destroyContext();
}

namespace {
std::vector<void (*)(JSContext*)>& contextDetachHooks() {
    static auto* hooks = new std::vector<void (*)(JSContext*)>();
    return *hooks;
}
} // namespace

void ScriptingCore::onContextDetach(void (*detach)(JSContext* cx)) {
    std::vector<void (*)(JSContext*)>& hooks = contextDetachHooks();
    if (std::find(hooks.begin(), hooks.end(), detach) == hooks.end()) hooks.push_back(detach);
}

void ScriptingCore::destroyContext() {
    if (!_cx) return;
    // Queued jobs go unrun: the objects they would reach go now.
    ScriptJobs::detach(_cx);
    for (auto detach : contextDetachHooks()) detach(_cx);
    // What native holders keep of scripts goes first, while scripts can still take their references back.
    JSTouchDelegate::detach(_cx);
    JSScheduleWrapper::detach(_cx);
    JSBHeldValues::detach(_cx);
    jsb_proxy_table_clear(_cx);
    jsb_type_registry_clear();
    jsb::forgetExtendHelper();
    scriptCache().clear();
    delete _debugGlobal;
    _debugGlobal = nullptr;
    if (_global) {
        JS::LeaveRealm(_cx, nullptr);
        delete _global;
        _global = nullptr;
    }
    jsb_proxy_table_detach(_cx);
    JSBPropertyKeys::detach(_cx);
    jsb_unwatch_context(_cx);
    JS_DestroyContext(_cx);
    _cx = nullptr;
    jsb_type_registry_free_retired_classes();
}

JS::HandleObject ScriptingCore::getGlobalObject() const {
    if (!_global) return nullptr;
    return *_global;
}

JSObject* ScriptingCore::newGlobalObject(JSContext* cx, bool debug) {
    return JSEngineSetup::newGlobalObject(cx, debug);
}

void ScriptingCore::setRandomSeed(long long seed) { JSEngineSetup::setRandomSeed(seed); }

bool ScriptingCore::evalString(const char* string, JS::MutableHandleValue outVal, const char*, JSContext* cx,
                               JSObject* global) {
    if (!cx) cx = _cx;
    if (!global && _global) global = *_global;
    if (!cx || !global || !string) return false;
    JS::RootedObject scope(cx, global);
    JSAutoRealm realm(cx, scope);
    JS::CompileOptions options(cx);
    options.setFileAndLine("ScriptingCore::evalString", 1);
    JS::SourceText<mozilla::Utf8Unit> text;
    if (!text.init(cx, string, std::strlen(string), JS::SourceOwnership::Borrowed)) {
        reportPendingException(cx);
        return false;
    }
    CallWatchdog::Call call;
    if (call.refused()) return false;
    bool ok = JS::Evaluate(cx, options, text, outVal);
    if (!ok) reportPendingException(cx);
    return ok;
}

bool ScriptingCore::evalString(const char* string) {
    if (!_cx) return false;
    JS::RootedValue scratch(_cx);
    return evalString(string, &scratch);
}

namespace {

// The cached script of a resolved file; a compiled form that did not decode ran as its source.
JSScript* cachedScriptOf(ScriptCache& cache, const ScriptFile& file) {
    auto it = cache.find(file.fullPath);
    if (it != cache.end()) return it->second->get();
    if (!file.compiled) return nullptr;
    it = cache.find(file.sourcePath);
    return it != cache.end() ? it->second->get() : nullptr;
}

// A required file's "module" and "exports": while it runs, the global has a fresh module object whose
// "exports" is also the global "exports", so a file written for module loaders hands back a value while its
// top-level declarations still land in the global scope. What the global held under those names before comes
// back afterwards (nested requires each see their own), unless the file itself replaced the name.
class ModuleBindings {
public:
    ModuleBindings(JSContext* cx, JS::HandleObject global)
        : _global(cx, global), _module(cx), _exports(cx), _moduleName(cx, "module"), _exportsName(cx, "exports") {}

    bool enter(JSContext* cx) {
        _exports = JS_NewPlainObject(cx);
        _module = _exports ? JS_NewPlainObject(cx) : nullptr;
        if (!_module) return false;
        JS::RootedValue exports(cx, JS::ObjectValue(*_exports));
        if (!JS_DefineProperty(cx, _module, "exports", exports, JSPROP_ENUMERATE)) return false;
        JS::RootedValue module(cx, JS::ObjectValue(*_module));
        return _moduleName.bind(cx, _global, module) && _exportsName.bind(cx, _global, exports);
    }

    // The module's exports when the file used them, else the completion value as it is.
    bool result(JSContext* cx, JS::MutableHandleValue completion) {
        JS::RootedValue exported(cx);
        if (!JS_GetProperty(cx, _module, "exports", &exported)) return false;
        if (!exported.isObject() || &exported.toObject() != _exports) {
            completion.set(exported);
            return true;
        }
        JS::Rooted<JS::IdVector> keys(cx, JS::IdVector(cx));
        if (!JS_Enumerate(cx, _exports, &keys)) return false;
        if (!keys.empty()) completion.set(exported);
        return true;
    }

    // With or without an exception pending: putting the names back must not lose the file's error.
    void leave(JSContext* cx) {
        JS::RootedValue pending(cx);
        const bool hadPending = JS_IsExceptionPending(cx) && JS_GetPendingException(cx, &pending);
        JS_ClearPendingException(cx);
        _moduleName.restore(cx, _global, _module);
        _exportsName.restore(cx, _global, _exports);
        JS_ClearPendingException(cx);
        if (hadPending) JS_SetPendingException(cx, pending);
    }

private:
    struct GlobalName {
        GlobalName(JSContext* cx, const char* text) : name(text), saved(cx) {}

        bool bind(JSContext* cx, JS::HandleObject global, JS::HandleValue value) {
            if (!JS_GetOwnPropertyDescriptor(cx, global, name, &saved)) return false;
            if (saved.isNothing()) {
                bound = true;
                return JS_DefineProperty(cx, global, name, value, 0);
            }
            // A name the game gave a getter or made read-only keeps what it has.
            if (!saved->isDataDescriptor() || !saved->writable()) return true;
            bound = true;
            return JS_SetProperty(cx, global, name, value);
        }

        void restore(JSContext* cx, JS::HandleObject global, JSObject* ours) {
            JS::RootedValue now(cx);
            if (!bound || !ours || !JS_GetProperty(cx, global, name, &now)) return;
            if (!now.isObject() || &now.toObject() != ours) return; // the file made the name its own
            if (saved.isNothing()) {
                JS_DeleteProperty(cx, global, name);
                return;
            }
            JS::RootedValue before(cx, saved->value());
            JS_SetProperty(cx, global, name, before);
        }

        const char* name;
        JS::Rooted<mozilla::Maybe<JS::PropertyDescriptor>> saved;
        bool bound = false;
    };

    JS::RootedObject _global, _module, _exports;
    GlobalName _moduleName, _exportsName;
};

} // namespace

// One resolution of the path serves the look-up and the compilation: a miss of the compiled form walks every
// search path again.
JSScript* ScriptingCore::compileScript(const char* path, JSObject* global, JSContext* cx) {
    return compile(path, global, cx, false);
}

JSScript* ScriptingCore::compile(const char* path, JSObject* global, JSContext* cx, bool raise) {
    if (!path) return nullptr;
    ScriptCache& cache = scriptCache();
    const ScriptFile file = scriptFileOf(path);
    if (JSScript* cached = cachedScriptOf(cache, file)) return cached;
    if (!cx) cx = _cx;
    if (!global && _global) global = *_global;
    if (!cx || !global) return nullptr;
    JS::RootedObject scope(cx, global);
    JSAutoRealm realm(cx, scope);

    // Cached under the full path of the file run, so a file an update puts first is compiled anew.
    if (file.compiled) {
        Data data = FileUtils::getInstance()->getDataFromFile(file.fullPath);
        if (!data.isNull()) {
            JS::RootedScript script(cx,
                                    ScriptBytecode::decode(cx, data.getBytes(), static_cast<size_t>(data.getSize())));
            if (script) {
                cache[file.fullPath] = std::make_unique<JS::PersistentRootedScript>(cx, script);
                return script;
            }
            log("%s: not a compiled script of this engine build; using the source", bytecodeKey(path).c_str());
        }
    }
    reportPendingException(cx);

    const std::string& fullPath = file.compiled ? file.sourcePath : file.fullPath;
    JS::RootedScript script(cx, compileSource(cx, path, fullPath, raise));
    if (!script) {
        if (!raise) reportPendingException(cx);
        return nullptr;
    }
    cache[fullPath] = std::make_unique<JS::PersistentRootedScript>(cx, script);
    return script;
}

JSScript* ScriptingCore::getScript(const char* path) {
    if (!path) return nullptr;
    return cachedScriptOf(scriptCache(), scriptFileOf(path));
}

size_t ScriptingCore::getScriptCacheSize() const { return scriptCache().size(); }

bool ScriptingCore::runScript(const char* path, JS::HandleObject global, JSContext* cx) {
    if (!cx) cx = _cx;
    if (!cx || !global) return false;
    JS::RootedScript script(cx, compileScript(path, global, cx));
    if (!script) return false;
    JSAutoRealm realm(cx, global);
    JS::RootedValue scratch(cx);
    CallWatchdog::Call call;
    if (call.refused()) return false;
    bool ok = JS_ExecuteScript(cx, script, &scratch);
    if (!ok) {
        log("Evaluating %s failed (evaluatedOK == JS_FALSE)", path);
        reportPendingException(cx);
    }
    return ok;
}

bool ScriptingCore::runScript(const char* path) {
    if (!_global) return false;
    return runScript(path, *_global, _cx);
}

bool ScriptingCore::evaluateRequired(const char* path, JS::HandleObject global, JSContext* cx,
                                     JS::MutableHandleValue outVal, bool raise) {
    JS::RootedScript script(cx, compile(path, global, cx, raise));
    if (!script) return false;
    JSAutoRealm realm(cx, global);
    CallWatchdog::Call call;
    if (call.refused()) return false;
    ModuleBindings module(cx, global);
    const bool ok = module.enter(cx) && JS_ExecuteScript(cx, script, outVal) && module.result(cx, outVal);
    module.leave(cx);
    return ok;
}

bool ScriptingCore::requireScript(const char* path, JS::HandleObject global, JSContext* cx,
                                  JS::MutableHandleValue outVal) {
    if (!cx) cx = _cx;
    if (!cx || !global) return false;
    const bool ok = evaluateRequired(path, global, cx, outVal, false);
    if (!ok) {
        log("(evaluatedOK == JS_FALSE)");
        reportPendingException(cx);
    }
    return ok;
}

bool ScriptingCore::requireFromScript(const char* path, JS::HandleObject global, JSContext* cx,
                                      JS::MutableHandleValue outVal) {
    if (!path || !cx || !global) {
        if (cx) JS_ReportErrorUTF8(cx, "require: the script host has not started");
        return false;
    }
    return evaluateRequired(path, global, cx, outVal, true);
}

bool ScriptingCore::requireScript(const char* path, JS::MutableHandleValue outVal) {
    if (!_global) return false;
    return requireScript(path, *_global, _cx, outVal);
}

void ScriptingCore::cleanScript(const char* path) {
    if (!path) return;
    scriptCache().erase(FileUtils::getInstance()->fullPathForFilename(bytecodeKey(path)));
    scriptCache().erase(FileUtils::getInstance()->fullPathForFilename(path));
}

bool ScriptingCore::callOwnerFunction(JS::HandleValue owner, const char* name, const JS::HandleValueArray& args,
                                      JS::MutableHandleValue outVal) {
    if (!_cx || !name || !*name || !owner.isObject()) return false;
    JSContext* cx = _cx;
    JS::RootedObject obj(cx, &owner.toObject());
    JSAutoRealm realm(cx, obj);
    CallWatchdog::Call call; // the look-ups may run the script's getters
    if (call.refused()) return false;
    bool found = false;
    if (!JS_HasProperty(cx, obj, name, &found)) {
        reportPendingException(cx);
        return false;
    }
    if (!found) return false;
    JS::RootedValue function(cx);
    if (!JS_GetProperty(cx, obj, name, &function)) {
        reportPendingException(cx);
        return false;
    }
    if (function.isUndefined()) return false;
    bool ok = JS_CallFunctionName(cx, obj, name, args, outVal);
    if (!ok) jsb_report_pending_exception(cx, function);
    return ok;
}

bool ScriptingCore::callOwnerFunction(JS::HandleValue owner, const char* name, unsigned argc, const JS::Value* argv,
                                      JS::MutableHandleValue outVal) {
    return callOwnerFunction(owner, name, JS::HandleValueArray::fromMarkedLocation(argc, argv), outVal);
}

bool ScriptingCore::callOwnerFunction(JS::HandleValue owner, const char* name, const JS::HandleValueArray& args) {
    if (!_cx) return false;
    JS::RootedValue scratch(_cx);
    return callOwnerFunction(owner, name, args, &scratch);
}

bool ScriptingCore::callOwnerFunction(JS::HandleValue owner, const char* name, unsigned argc, const JS::Value* argv) {
    if (!_cx) return false;
    JS::RootedValue scratch(_cx);
    return callOwnerFunction(owner, name, argc, argv, &scratch);
}

bool ScriptingCore::reportPendingException(JSContext* cx) { return jsb_report_pending_exception(cx ? cx : _cx); }

void ScriptingCore::cleanup() {
    if (!_needsCleanup) return;
    // The game ends: what its scripts queued is let go unrun, as the objects it would reach go.
    ScriptJobs::close(_cx);
    // Closed with the host; the local-storage registration opens it again at the next start.
    localStorageFree();
    removeAllRootsAndProxies(_cx);
    garbageCollect();
    destroyContext();
    jsb_log_format_free();
    scriptCache().clear();
    registrations().clear();
    _needsCleanup = false;
}

void ScriptingCore::restartVM() {
    cleanup();
    resetRegistrations();
    if (_hooks.relaunch) _hooks.relaunch();
}

void ScriptingCore::removeAllRootsAndProxies(JSContext* cx) { jsb_proxy_table_clear(cx); }

void ScriptingCore::garbageCollect() {
    if (!_cx) return;
    JS_GC(_cx);
    JS_GC(_cx);
}

void ScriptingCore::setLifecycleNative(LifecycleNative which, ScriptNative native) {
    int index = static_cast<int>(which);
    if (index >= 0 && index < static_cast<int>(LifecycleNative::Count)) _lifecycleNatives[index] = native;
}

ScriptNative ScriptingCore::getLifecycleNative(LifecycleNative which) const {
    int index = static_cast<int>(which);
    return index >= 0 && index < static_cast<int>(LifecycleNative::Count) ? _lifecycleNatives[index] : nullptr;
}

} // namespace talvik2d
