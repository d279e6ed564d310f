// The host's global functions: script loading, logging, collection, platform queries, restart and close, the
// host's own work that no table form says (core's host.places says where they are defined).
#include "scripting/js-bindings/manual/host/ScriptingCore.h"

#include <cstdio>
#include <cstdlib>

#include <jsapi.h>
#include <js/Conversions.h>

#include "scripting/js-bindings/manual/objects/JSBProxy.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "runtime/Log.h"
#include "scripting/js-bindings/manual/host/ScriptLogEcho.h"
#include "host_places.hpp"

namespace talvik2d {

namespace {

const char* kScriptingCoreGlobalsSource = "scripting/js-bindings/manual/ScriptingCore";
const char* kVersion = "talvik2d-x-3.11.1";
// What "__getPlatform" answers when the shell has not said otherwise: the phone.
constexpr int kDefaultTargetPlatform = 4;

// The value as UTF-8 through the engine's string conversion; null with the engine's error pending.
JS::UniqueChars toUtf8(JSContext* cx, JS::HandleValue value) {
    JS::RootedString string(cx, JS::ToString(cx, value));
    if (!string) return nullptr;
    return JS_EncodeStringToUTF8(cx, string);
}

bool returnInternedString(JSContext* cx, const JS::CallArgs& args, const char* text) {
    JSString* string = JS_AtomizeAndPinString(cx, text);
    if (!string) return false;
    args.rval().setString(string);
    return true;
}

// The count report of the globals that name themselves in it.
bool invalidCount(JSContext* cx, const char* name) {
    JS_ReportErrorUTF8(cx, "Invalid number of arguments in %s", name);
    return false;
}

} // namespace

void ScriptingCore::registerDefaultClasses(JSContext* cx, JS::HandleObject global) {
    JS::RootedValue zq(cx);
    if (JS_GetProperty(cx, global, "zq", &zq) && zq.isUndefined()) {
        JS::RootedObject made(cx, JS_NewPlainObject(cx));
        if (made) {
            zq.setObject(*made);
            JS_SetProperty(cx, global, "zq", zq);
        }
    }
    JS::RootedObject jsc(cx, JS_NewPlainObject(cx));
    if (jsc) {
        JS::RootedValue jscValue(cx, JS::ObjectValue(*jsc));
        JS_SetProperty(cx, global, "__jsc__", jscValue);
    }
    jsb_register_host_globals(cx, global);
    // A failed step above leaves its exception for the start-up to report.
    jsb_report_pending_exception(cx);
}

bool JSB_core_executeScript(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc == 0) {
        args.rval().setUndefined();
        return true;
    }
    JS::UniqueChars path = toUtf8(cx, args[0]);
    if (!path) return false;
    if (argc == 2 && args[1].isString()) {
        // Scripts can ask for the debugger's global, which this host never has.
        JS::UniqueChars name = toUtf8(cx, args[1]);
        if (name) JS_ReportErrorUTF8(cx, "Invalid global object: %s", name.get());
        args.rval().setUndefined();
        return false;
    }
    JS::RootedObject global(cx, JS::CurrentGlobalOrNull(cx));
    // What fails is the caller's to catch: the file's own exception, or an Error naming the file and why.
    return ScriptingCore::getInstance()->requireFromScript(path.get(), global, cx, args.rval());
}

bool JSB_core_log(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc > 0) {
        JS::UniqueChars text = toUtf8(cx, args[0]);
        if (text) {
            jsb_log_format("%s", text.get());
            if (jsb_log_echo()) log("%s", text.get());
        } else {
            JS_ClearPendingException(cx);
        }
    }
    args.rval().setUndefined();
    return true;
}

bool JSB_core_forceGC(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JS_GC(cx);
    args.rval().setUndefined();
    return true;
}

bool JSB_core_dumpRoot(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgsFromVp(argc, vp).rval().setUndefined();
    return true;
}

// By hand: a global function asking the platform's hook; its count report names the script function.
bool JSB_core_getPlatform(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 0) return invalidCount(cx, "__getPlatform");
    const ScriptingCore::Hooks& hooks = ScriptingCore::getInstance()->getHooks();
    args.rval().setInt32(hooks.targetPlatform ? hooks.targetPlatform() : kDefaultTargetPlatform);
    return true;
}

// By hand: a global function whose count report names the script function; the text is interned.
bool JSB_core_getOS(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 0) return invalidCount(cx, "__getOS");
    return returnInternedString(cx, args, "iOS");
}

// By hand: a global function whose count report names the script function; the text is interned.
bool JSB_core_getVersion(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 0) return invalidCount(cx, "__getVersion");
    return returnInternedString(cx, args, kVersion);
}

bool JSB_core_restartVM(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 0) {
        JSB_REPORT_ERROR_AND_RETURN(cx, kScriptingCoreGlobalsSource, "JSB_core_restartVM",
                                    "JSB_core_restartVM : wrong number of arguments: %u, was expecting %d", argc, 0);
    }
    const ScriptingCore::Hooks& hooks = ScriptingCore::getInstance()->getHooks();
    if (hooks.requestRestart) hooks.requestRestart();
    args.rval().setUndefined();
    return true;
}

bool JSB_cleanScript(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 1) return invalidCount(cx, "JSB_cleanScript");
    if (!args[0].isString()) {
        JSB_REPORT_ERROR_AND_RETURN(cx, kScriptingCoreGlobalsSource, "JSB_cleanScript",
                                    "Error js file in clean script");
    }
    JS::RootedString string(cx, args[0].toString());
    JS::UniqueChars path = JS_EncodeStringToUTF8(cx, string);
    if (!path) return false;
    ScriptingCore::getInstance()->cleanScript(path.get());
    args.rval().setUndefined();
    return true;
}

bool JSB_core_isObjectValid(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 1) {
        JS_ReportErrorUTF8(cx, "Invalid number of arguments: %u. Expecting: 1", argc);
        return false;
    }
    JSBProxy* proxy = args[0].isObject() ? jsb_proxy_for_js(&args[0].toObject()) : nullptr;
    args.rval().setBoolean(proxy && proxy->native);
    return true;
}

// A new object with the given prototype, of the class of the nearest object on the prototype's chain whose class
// keeps a proxy slot, when that class also keeps the native and its type in slots (those jsb_new_bound_class
// makes); else null (no such class, or the nearest has hooks of its own, which may expect more of its objects).
// The reference class maker makes the this-objects of script subclasses with it: their ctor binding puts the
// native in the slots, so calls read it from the object instead of looking it up in the map of other objects.
bool JSB_core_newBoundObject(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setNull();
    if (!args.get(0).isObject()) return true;
    JS::RootedObject proto(cx, &args[0].toObject());
    JS::RootedObject link(cx, proto);
    const JSClass* bound = nullptr;
    while (link) {
        const JSClass* jsclass = JS::GetClass(link);
        if (jsb_class_has_proxy_slot(jsclass)) {
            if (jsb_class_has_native_slots(jsclass)) bound = jsclass;
            break;
        }
        // A proxy's prototype comes from its handler: no bound class is looked for behind it.
        bool ordinary = false;
        if (!JS_GetPrototypeIfOrdinary(cx, link, &ordinary, &link)) return false;
        if (!ordinary) break;
    }
    if (!bound) return true;
    JSObject* made = JS_NewObjectWithGivenProto(cx, bound, proto);
    if (!made) return false;
    args.rval().setObject(*made);
    return true;
}

// By hand: it ends the engine and the process, and never returns to the script.
bool JSB_core_close(JSContext*, unsigned, JS::Value*) {
    // The engine cannot be torn down beneath the script that is running; the process ends instead.
    const ScriptingCore::Hooks& hooks = ScriptingCore::getInstance()->getHooks();
    if (hooks.endDirector) hooks.endDirector();
    std::fflush(stdout);
    if (hooks.exitProcess) {
        hooks.exitProcess(0);
        return false;
    }
    std::exit(0);
}

} // namespace talvik2d
