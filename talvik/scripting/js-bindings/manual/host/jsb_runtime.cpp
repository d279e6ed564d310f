// What every generated binding does (calls, conversions, reports, holds): the runtime the generated bindings call,
// not a binding of its own: no table form describes it.
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"

#include <cmath>
#include <string>

#include <js/Array.h>
#include <js/Conversions.h>
#include <js/GCAPI.h>

#include "runtime/CallWatchdog.h"
#include "runtime/Log.h"
#include "scripting/js-bindings/manual/core/JSBCoreAdditions.h"
#include "scripting/js-bindings/manual/objects/JSBNativeRefs.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/host/ScriptingCore.h"
#include "widgets/Widget.h"

namespace talvik2d {
namespace jsb {

namespace {

const char* const kInvalidNative = "Invalid Native Object";

// The function that gives a class of a namespace its "extend", compiled once per script context and
// namespace: compiling the same few lines again for each of some 250 classes was about a tenth of an empty
// game's start-up.
struct ExtendHelper {
    // The class namespace and the namespace of the class system.
    std::string ns;
    std::unique_ptr<JS::PersistentRootedObject> function;
};

ExtendHelper& extendHelper() {
    static auto* helper = new ExtendHelper();
    return *helper;
}

JSObject* extendHelperFor(JSContext* cx, JS::HandleObject global, const char* ns, const char* classNs) {
    ExtendHelper& helper = extendHelper();
    const std::string key = std::string(ns) + " " + classNs;
    if (helper.function && helper.ns == key &&
        JS::GetObjectRealmOrNull(*helper.function) == JS::GetObjectRealmOrNull(global))
        return *helper.function;
    // The reference boot script defines the namespace's Class after the registrations: until then the class
    // forwards to it.
    const std::string cls = std::string(classNs) + ".Class";
    const std::string source = "(function (name) { " + std::string(ns) + "[name].extend = " + cls + " && " + cls +
                               ".extend ? " + cls + ".extend : function () { return " + cls +
                               ".extend.apply(this, arguments); }; })";
    JS::RootedValue function(cx, jsb_eval_string(cx, global, source.c_str()));
    if (!function.isObject()) return nullptr;
    helper.ns = key;
    helper.function = std::make_unique<JS::PersistentRootedObject>(cx, &function.toObject());
    return *helper.function;
}

} // namespace

void forgetExtendHelper() { extendHelper().function.reset(); }

JSObject* objectFor(JSContext* cx, void* key, JSBindingType* type, const char* rootName) {
    if (!key) return nullptr;
    // A type without a record gives the existing object or nothing.
    return jsb_get_or_new_jsobject(cx, key, type, rootName);
}

Converted objectArgument(JS::HandleValue v, void** key, const JSBindingType* base, bool anyRef) {
    if (v.isNull()) {
        *key = nullptr;
        return Converted::Ok;
    }
    if (!v.isObject()) return Converted::Failed;
    JSBNativeOf found = jsb_native_for_js(&v.toObject());
    if (!found.native) return Converted::Invalid;
    // A live object of another class is a failed conversion, never a cast to the wrong type.
    const bool fits = found.type && (anyRef ? found.type->isRef : base && jsb_type_is_a(found.type, base));
    if (!fits) return Converted::Failed;
    *key = found.native;
    return Converted::Ok;
}

Converted destinationArgument(JS::HandleValue v) {
    if (v.isNull()) return Converted::Ok;
    if (!v.isObject()) return Converted::Failed;
    return jsb_native_for_js(&v.toObject()).native ? Converted::Ok : Converted::Invalid;
}

bool arrayElements(JSContext* cx, JS::HandleValue v, ElementSink add, void* list, const JSBindingType* base,
                   bool dropOthers) {
    if (!v.isObject()) return false;
    JS::RootedObject array(cx, &v.toObject());
    bool isArray = false;
    uint32_t length = 0;
    if (!JS::IsArrayObject(cx, array, &isArray) || !isArray || !jsb_array_length(cx, array, &length)) return false;
    JS::RootedValue element(cx);
    for (uint32_t i = 0; i < length; ++i) {
        void* key = nullptr;
        bool live = JS_GetElement(cx, array, i, &element) && element.isObject() &&
                    objectArgument(element, &key, base, false) == Converted::Ok && key && add(list, key);
        if (live) continue;
        if (!dropOthers) {
            return false;
        } else {
            // An element whose getter threw is dropped like any other.
            JS_ClearPendingException(cx);
        }
    }
    return true;
}

JSObject* newArray(JSContext* cx) { return JS::NewArrayObject(cx, 0); }

bool truthy(JS::HandleValue v) { return JS::ToBoolean(v); }

// ---- scalar and structure conversions ----

bool fromScript(JSContext*, JS::HandleValue v, bool* out) {
    *out = JS::ToBoolean(v);
    return true;
}
bool fromScriptConverted(JSContext* cx, JS::HandleValue v, double* out) {
    double number = 0;
    if (v.isNumber()) {
        number = v.toNumber();
    } else if (!JS::ToNumber(cx, v, &number)) {
        return false;
    }
    if (std::isnan(number)) return false;
    *out = number;
    return true;
}
bool fromScript(JSContext* cx, JS::HandleValue v, Acceleration* out) {
    return v.isObject() && jsval_to_Acceleration(cx, v, out);
}

JS::Value toScript(JSContext*, bool v) { return JS::BooleanValue(v); }
JS::Value toScript(JSContext*, float v) { return JS::DoubleValue(JS::CanonicalizeNaN(static_cast<double>(v))); }
JS::Value toScript(JSContext*, double v) { return JS::DoubleValue(JS::CanonicalizeNaN(v)); }
JS::Value toScript(JSContext* cx, const Acceleration* v) { return v ? Acceleration_to_jsval(cx, *v) : JS::NullValue(); }
JS::Value toScript(JSContext* cx, CString v) { return c_string_to_jsval(cx, v.text, -1); }
JS::Value toScript(JSContext* cx, Decimal v) { return long_to_jsval(cx, v.value); }
JS::Value toScript(JSContext* cx, GLProgram::Uniform* v) { return v ? Uniform_to_jsval(cx, *v) : JS::NullValue(); }
JS::Value toScript(JSContext* cx, GLProgram::VertexAttrib* v) {
    if (!v) return JS::NullValue();
    JS::RootedObject obj(cx, JS_NewPlainObject(cx));
    if (!obj) return JS::NullValue();
    JS::RootedValue field(cx, uint32_to_jsval(cx, v->index));
    bool ok = JS_SetProperty(cx, obj, "index", field);
    field = int32_to_jsval(cx, v->size);
    ok = ok && JS_SetProperty(cx, obj, "size", field);
    field = uint32_to_jsval(cx, v->type);
    ok = ok && JS_SetProperty(cx, obj, "type", field);
    field = std_string_to_jsval(cx, v->name);
    ok = ok && JS_SetProperty(cx, obj, "name", field);
    return ok ? JS::ObjectValue(*obj) : JS::NullValue();
}
JS::Value toScript(JSContext* cx, const Point& v) { return point_to_jsval(cx, v.value); }
JS::Value toScript(JSContext* cx, const ui::ResourceData& v) {
    return ResourceData_to_jsval(cx, v.type, v.file, v.plist);
}

// ---- callbacks ----

JSContext* callbackContext(const CallbackSlot& slot) {
    ScriptingCore* core = ScriptingCore::getInstance();
    JSContext* cx = core ? core->getContext() : nullptr;
    // A callback that outlived its runtime, or whose wrapper was never made, calls nothing.
    if (!cx || cx != slot.cx || !slot.wrapper || !core->getGlobalObject()) return nullptr;
    return cx;
}

JSObject* callbackGlobal() { return ScriptingCore::getInstance()->getGlobalObject(); }

JS::Value senderValue(JSContext* cx, Ref* ref, JSBindingType* fallback) {
    if (!ref) return JS::NullValue();
    JSBindingType* type = jsb_find_type(typeid(*ref).name());
    JSObject* obj = objectFor(cx, nativeKey(ref), type ? type : fallback, typeid(*ref).name());
    return obj ? JS::ObjectValue(*obj) : JS::NullValue();
}

bool callSlot(const CallbackSlot& slot, unsigned argc, const JS::Value* argv, JS::MutableHandleValue out) {
    out.setUndefined();
    bool ok = slot.wrapper->callWithArgs(argc, argv, out);
    if (!ok) out.setUndefined();
    return ok;
}

// ---- holds ----

bool Hold::retake(Ref* ref) {
    if (ref == _ref) return true;
    if (ref && ref->getReferenceCount() == 0) return false;
    if (ref) ref->retain();
    Ref* previous = _ref;
    _ref = ref;
    if (previous) previous->release();
    return true;
}

// ---- collector stress ----

unsigned collectorStressPeriod = 0;

namespace {
unsigned g_callsSinceCollection = 0;
}

void setCollectorStress(unsigned everyCalls) {
    collectorStressPeriod = everyCalls;
    g_callsSinceCollection = 0;
}

void collectorStressTick(JSContext* cx) {
    if (++g_callsSinceCollection < collectorStressPeriod) return;
    g_callsSinceCollection = 0;
    // A binding reached from a finalizer or a collector callback cannot start a collection.
    if (!cx || JS::RuntimeHeapIsBusy()) return;
    // Shrinking moves every object that can move: a pointer the collector does not know about is left stale.
    JS::PrepareForFullGC(cx);
    JS::NonIncrementalGC(cx, JS::GCOptions::Shrink, JS::GCReason::API);
}

// ---- the call ----

bool Call::report(int line, const std::string& message) {
    log("jsb: ERROR: File %s: Line: %d, Function: %s", _source, line, _name);
    log("%s", message.c_str());
    // A conversion that threw leaves its own exception for the script.
    if (!JS_IsExceptionPending(_cx)) JS_ReportErrorUTF8(_cx, "%s", message.c_str());
    return false;
}

bool Call::failed(int line, Converted result) {
    if (result == Converted::Invalid) {
        invalidArgument(line);
        return false;
    }
    if (result == Converted::NotFunction) return notAFunction(line, _failedArgument + 1);
    return report(line, std::string(_reportName ? _reportName : _name) + " : Error processing arguments");
}

void Call::invalidThis(int line) { report(line, std::string(_name) + " : " + kInvalidNative); }

void Call::invalidArgument(int line) { report(line, kInvalidNative); }

bool Call::notAFunction(int line, unsigned argument) {
    return jsb_report_not_a_function(_cx, _source, line, _reportName ? _reportName : _name, argument);
}

bool Call::callbackArgument(int line, unsigned index, bool noneAllowed) {
    JS::HandleValue v = _args.get(index);
    if (jsb_is_function(v) || (noneAllowed && v.isNullOrUndefined())) return true;
    return notAFunction(line, index + 1);
}

bool Call::wrongCount(unsigned expected) {
    if (_notFunction) return notAFunction(__LINE__, _notFunction);
    JS_ReportErrorUTF8(_cx, "%s : wrong number of arguments: %u, was expecting %u", _name, _args.length(), expected);
    return false;
}

bool Call::wrongCount() {
    if (_notFunction) return notAFunction(__LINE__, _notFunction);
    JS_ReportErrorUTF8(_cx, "%s : wrong number of arguments", _name);
    return false;
}

bool Call::outOfMemory() {
    JS_ReportOutOfMemory(_cx);
    return false;
}

JSObject* Call::newObject(void* key, JSBindingType* type, const char* rootName) {
    return type ? jsb_new_jsobject_with_proxy(_cx, key, type, rootName) : objectFor(_cx, key, type, rootName);
}

JSObject* Call::constructed(void* key, JSBindingType* type, const char* rootName, bool isRef) {
    JS::RootedObject obj(_cx);
    if (type) {
        obj = isRef ? jsb_new_jsobject_for_new_ref(_cx, static_cast<Ref*>(key), type, rootName)
                    : jsb_new_jsobject_with_proxy(_cx, key, type, rootName);
    }
    if (!obj) {
        if (!JS_IsExceptionPending(_cx)) report(__LINE__, std::string(_name) + " : " + kInvalidNative);
        return nullptr;
    }
    _args.rval().setObject(*obj);
    return obj;
}

void Call::ownByObject(JSObject* obj, void (*deleteOwned)(void*)) {
    if (JSBProxy* proxy = jsb_proxy_for_js(obj)) {
        jsb_proxy_unroot(proxy);
        proxy->deleteOwned = deleteOwned;
    }
}

void Call::ownNative(void* key, void (*deleteOwned)(void*)) {
    JSBProxy* proxy = jsb_proxy_for_native(key);
    if (!proxy) {
        deleteOwned(key);
        _args.rval().setNull();
        return;
    }
    proxy->deleteOwned = deleteOwned;
}

bool Call::adopted(void* key, JSBindingType* type, const char* rootName) {
    if (!_args.thisv().isObject() || !type) {
        report(__LINE__, std::string(_name) + " : " + kInvalidNative);
        return false;
    }
    JS::RootedObject obj(_cx, &_args.thisv().toObject());
    // A second ctor on a bound object would put an uninitialised native in place of one the engine and the
    // script may still hold: the object keeps its own, and the caller disposes of the new one.
    if (jsb_proxy_for_js(obj)) {
        report(__LINE__, std::string(_name) + " : the object already has a native object");
        return false;
    }
    JSBProxy* proxy = jsb_proxy_new(key, obj, type);
    if (!proxy) return outOfMemory();
    if (type->isRef)
        jsb_adopt_script_subclass_object(_cx, proxy, static_cast<Ref*>(key), rootName);
    else
        jsb_proxy_root(proxy, rootName);
    _args.rval().setUndefined();
    return true;
}

bool Call::callUnderscoreCtor(bool onThis) {
    // A constructor's object is its result, even when it was called on some other object as `this`.
    JS::RootedValue self(_cx, onThis ? _args.thisv() : _args.rval());
    JS::RootedValue result(_cx, _args.rval());
    // "_ctor" may be absent, and its outcome does not change the constructor's.
    ScriptingCore::getInstance()->callOwnerFunction(self, "_ctor", JS::HandleValueArray(_args));
    _args.rval().set(result);
    return true;
}

void forgetNative(void* key) {
    if (key) jsb_proxy_remove_all_for_native(key);
}

// ---- constructors and classes ----

CalledFromScript::CalledFromScript() { ScriptingCore::getInstance()->setCalledFromScript(true); }

CalledFromScript::~CalledFromScript() { ScriptingCore::getInstance()->setCalledFromScript(false); }

void setLifecycleNative(LifecycleNative which, JSNative native) {
    ScriptingCore::getInstance()->setLifecycleNative(which, native);
}

bool refusingConstructor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JS::RootedString name(cx, JS_GetFunctionId(JS_GetObjectFunction(&args.callee())));
    JS::UniqueChars text = name ? JS_EncodeStringToUTF8(cx, name) : nullptr;
    if (name && !text) return false;
    JS_ReportErrorUTF8(cx, "%s : the class has no constructor", text ? text.get() : "?");
    return false;
}

bool unavailableConstructor(JSContext* cx, unsigned, JS::Value*) {
    JS_ReportErrorUTF8(cx, "Constructor for the requested class is not available, please refer to the API reference.");
    return false;
}

void registerClass(JSContext* cx, JS::HandleObject ns, const ClassSpec& spec) {
    JSClass* jsclass = jsb_new_bound_class(spec.scriptName);
    if (!jsclass) return;
    JS::RootedObject parentProto(cx);
    if (spec.parentTypeName) {
        if (JSBindingType* parent = jsb_find_type(spec.parentTypeName)) parentProto = parent->proto;
    }
    JS::RootedObject proto(cx, JS_InitClass(cx, ns, parentProto, jsclass, spec.constructor, 0, nullptr, spec.methods,
                                            nullptr, spec.statics));
    if (!proto) {
        jsb_free_bound_class(jsclass);
        jsb_report_pending_exception(cx);
        return;
    }
    JS::RootedValue value(cx, std_string_to_jsval(cx, spec.nativeName));
    JS_SetProperty(cx, proto, "_className", value);
    value.setBoolean(true);
    JS_SetProperty(cx, proto, "__nativeObj", value);
    value.setBoolean(spec.isRef);
    JS_SetProperty(cx, proto, "__is_ref", value);
    JSBindingType* type = jsb_register_type(spec.typeName, jsclass, proto, parentProto);
    if (type && type->jsclass == jsclass) {
        type->isRef = spec.isRef;
    } else {
        // The earlier record stays; this prototype (an object of the new class) keeps the class alive.
        jsb_retire_bound_class(jsclass);
    }
    if (spec.extend) {
        JS::RootedObject global(cx, JS::CurrentGlobalOrNull(cx));
        JS::RootedValue helper(
            cx, JS::ObjectOrNullValue(extendHelperFor(cx, global, spec.ns, spec.classNs ? spec.classNs : spec.ns)));
        JS::RootedValue name(cx, std_string_to_jsval(cx, spec.scriptName));
        JS::RootedValue ignored(cx);
        CallWatchdog::Call call; // the start-up script's helper
        if (helper.isObject() && !JS_CallFunctionValue(cx, nullptr, helper, JS::HandleValueArray(name), &ignored))
            jsb_report_pending_exception(cx);
    }
    jsb_report_pending_exception(cx);
}

bool namespaceObject(JSContext* cx, JS::HandleObject global, const char* name, JS::MutableHandleObject out) {
    if (jsb_get_or_create_object(cx, global, name, out)) return true;
    jsb_report_pending_exception(cx);
    return false;
}

} // namespace jsb
} // namespace talvik2d
