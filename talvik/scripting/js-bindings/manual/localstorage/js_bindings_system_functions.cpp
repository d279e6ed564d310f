// sys.localStorage: a plain object of functions over a store opened at registration, with keys kept whole
// past a NUL and the store's reasons thrown, which no table form says.
#include "scripting/js-bindings/manual/localstorage/js_bindings_system_functions.h"

#include <string>

#include "device/FileUtils.h"
#include "device/linux/AtomicFile.h"
#include "runtime/LocalStorage.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"

namespace talvik2d {

namespace {

const char* kJsBindingsSystemFunctionsSource = "scripting/js-bindings/manual/localstorage/js_bindings_system_functions";

constexpr unsigned kSystemFunctionsEPR = JSPROP_ENUMERATE | JSPROP_READONLY | JSPROP_PERMANENT;

bool setNewObject(JSContext* cx, JS::HandleObject parent, const char* name, JS::MutableHandleObject out) {
    out.set(JS_NewPlainObject(cx));
    if (!out) return false;
    JS::RootedValue value(cx, JS::ObjectValue(*out));
    return JS_SetProperty(cx, parent, name, value);
}

// The one key argument of getItem and removeItem; false with the binding error reported. Keys and values
// are kept whole: cut at a NUL, "a\0b" and "a\0c" would be one key, and with its lone surrogates replaced,
// "\ud800" and "\udc00" too.
bool keyArgument(JSContext* cx, const JS::CallArgs& args, const char* function, std::string* key) {
    if (args.length() != 1)
        JSB_REPORT_ERROR_AND_RETURN(cx, kJsBindingsSystemFunctionsSource, function, "%s",
                                    "Invalid number of arguments");
    if (!jsval_to_std_string_whole(cx, args[0], key))
        JSB_REPORT_ERROR_AND_RETURN(cx, kJsBindingsSystemFunctionsSource, function, "%s", "Error processing arguments");
    return true;
}

// A write the store could not do is thrown to the script, naming why: a save reported done must be there.
// Told once, as the exception: a script that catches it has heard it, and one that does not gets its line.
bool reportLostWrite(JSContext* cx, const char* operation, const std::string& why) {
    if (!JS_IsExceptionPending(cx)) JS_ReportErrorUTF8(cx, "Error in localStorage.%s(): %s", operation, why.c_str());
    return false;
}

} // namespace

void js_system_register(JSContext* cx, JS::HandleObject global) {
    JS::RootedObject sys(cx);
    JS::RootedObject storage(cx);
    if (setNewObject(cx, global, "sys", &sys) && setNewObject(cx, sys, "localStorage", &storage)) {
        static const JSFunctionSpec functions[] = {
            JS_FN("getItem", JSB_localStorageGetItem, 1, kSystemFunctionsEPR),
            JS_FN("removeItem", JSB_localStorageRemoveItem, 1, kSystemFunctionsEPR),
            JS_FN("setItem", JSB_localStorageSetItem, 2, kSystemFunctionsEPR),
            JS_FN("clear", JSB_localStorageClear, 0, kSystemFunctionsEPR),
            JS_FS_END,
        };
        JS_DefineFunctions(cx, storage, functions);
    }
    jsb_report_pending_exception(cx);
    // Does nothing while the store is open; a store closed since the last start is opened again. Its files (the
    // journal made at each write too) are never opened through a hard link.
    guardDatabaseFiles();
    localStorageInit(FileUtils::getInstance()->getWritablePath() + "/data.sqlite");
}

// By hand: the key is kept whole past a NUL, and a key the store lacks gives null.
bool JSB_localStorageGetItem(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string key;
    if (!keyArgument(cx, args, "JSB_localStorageGetItem", &key)) return false;
    std::string value;
    if (localStorageGetItem(key, &value, LocalStorageCaller::Script)) {
        args.rval().set(std_string_whole_to_jsval(cx, value));
        if (JS_IsExceptionPending(cx)) return false;
    } else {
        args.rval().setNull();
    }
    return true;
}

// By hand: the key is kept whole past a NUL, and a write the store could not do throws its reason.
bool JSB_localStorageRemoveItem(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string key;
    if (!keyArgument(cx, args, "JSB_localStorageRemoveItem", &key)) return false;
    std::string why;
    if (!localStorageRemoveItem(key, &why, LocalStorageCaller::Script))
        return reportLostWrite(cx, "removeItem", why);
    args.rval().setUndefined();
    return true;
}

// By hand: key and value are kept whole past a NUL, and a write the store could not do throws its reason.
bool JSB_localStorageSetItem(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 2)
        JSB_REPORT_ERROR_AND_RETURN(cx, kJsBindingsSystemFunctionsSource, "JSB_localStorageSetItem", "%s",
                                    "Invalid number of arguments");
    std::string key;
    std::string value;
    bool ok = jsval_to_std_string_whole(cx, args[0], &key);
    if (!JS_IsExceptionPending(cx)) ok = jsval_to_std_string_whole(cx, args[1], &value) && ok;
    if (!ok)
        JSB_REPORT_ERROR_AND_RETURN(cx, kJsBindingsSystemFunctionsSource, "JSB_localStorageSetItem", "%s",
                                    "Error processing arguments");
    std::string why;
    if (!localStorageSetItem(key, value, &why, LocalStorageCaller::Script))
        return reportLostWrite(cx, "setItem", why);
    args.rval().setUndefined();
    return true;
}

// By hand: a clear the store could not do throws its reason, on an object that is no class.
bool JSB_localStorageClear(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 0)
        JSB_REPORT_ERROR_AND_RETURN(cx, kJsBindingsSystemFunctionsSource, "JSB_localStorageClear", "%s",
                                    "Invalid number of arguments");
    std::string why;
    if (!localStorageClear(&why, LocalStorageCaller::Script)) return reportLostWrite(cx, "clear", why);
    args.rval().setUndefined();
    return true;
}

} // namespace talvik2d
