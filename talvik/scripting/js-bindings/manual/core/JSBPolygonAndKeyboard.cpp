// Hand-written script classes: jsb.PolygonInfo and jsb.AutoPolygon (plain values owned by their script
// objects, deleted when those are collected; their methods are placed by auto/core/core.places) and
// zq.EventKeyboard (key code resolved by the script's parseKeyCode).
#include "scripting/js-bindings/manual/core/JSBPolygonAndKeyboard.h"

#include <cmath>
#include <new>
#include <string>
#include <typeinfo>

#include <js/Conversions.h>
#include <js/Object.h>

#include "core_auto.hpp"
#include "core_places.hpp"
#include "runtime/Event.h"
#include "runtime/EventKeyboard.h"
#include "scene/graph/AutoPolygon.h"
#include "scene/graph/PolygonInfo.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/host/ScriptingCore.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"

namespace talvik2d {

namespace polygons {

constexpr unsigned kPolygonEP = JSPROP_ENUMERATE | JSPROP_PERMANENT;

// The value natives die with their script objects. The native also sits in slot 1: the proxy in slot 0 may
// be gone already (the host drops every proxy before the last collection).
constexpr uint32_t kOwnedNativeSlot = 1;
template <class T> void finalizeOwnedValue(JS::GCContext* gcx, JSObject* obj) {
    delete JS::GetMaybePtrFromReservedSlot<T>(obj, kOwnedNativeSlot);
    jsb_proxy_finalize(gcx, obj);
}

const JSClassOps kPolygonInfoOps = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &finalizeOwnedValue<PolygonInfo>, nullptr, nullptr, nullptr};
const JSClassOps kAutoPolygonOps = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &finalizeOwnedValue<AutoPolygon>, nullptr, nullptr, nullptr};

// By hand: the classes of this file are defined here, not by a table; this getter marks their objects.
bool nativeObjGetter(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgsFromVp(argc, vp).rval().setBoolean(true);
    return true;
}

// A new script object of the registered class for a value native; the object owns it from here on.
JSObject* ownedValueObject(JSContext* cx, void* native, const char* typeName) {
    JSBindingType* type = jsb_find_type(typeName);
    if (!type) return nullptr;
    JS::RootedObject proto(cx, type->proto);
    JS::RootedObject obj(cx, JS_NewObjectWithGivenProto(cx, type->jsclass, proto));
    if (!obj || !jsb_proxy_new(native, obj, type)) return nullptr;
    JS::SetReservedSlot(obj, kOwnedNativeSlot, JS::PrivateValue(native));
    return obj;
}

template <class T> T* valueThis(const JS::CallArgs& args) {
    if (!args.thisv().isObject()) return nullptr;
    JSBProxy* proxy = jsb_proxy_for_js(&args.thisv().toObject());
    return proxy && proxy->type == jsb_find_type(typeid(T).name()) ? static_cast<T*>(proxy->native) : nullptr;
}

// The constructors' common end: the new native's object is the result, then its "_ctor" runs.
template <class T> bool constructedValue(JSContext* cx, const JS::CallArgs& args, T* native) {
    if (!native) {
        JS_ReportOutOfMemory(cx);
        return false;
    }
    JS::RootedObject obj(cx, ownedValueObject(cx, native, typeid(T).name()));
    if (!obj) {
        delete native;
        return false;
    }
    args.rval().setObject(*obj);
    JS::RootedValue self(cx, args.rval());
    ScriptingCore::getInstance()->callOwnerFunction(self, "_ctor", JS::HandleValueArray(args));
    args.rval().set(self);
    return true;
}

// ---- jsb.PolygonInfo ----

// By hand: a plain value owned by its script object and freed with it, then its _ctor run; no variant says it.
bool js_talvik2dx_PolygonInfo_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
    return constructedValue(cx, JS::CallArgsFromVp(argc, vp), new (std::nothrow) PolygonInfo());
}

// The three counters share one shape: no arguments, a number.
template <class Result, Result (PolygonInfo::*Getter)() const>
bool polygonNumber(JSContext* cx, unsigned argc, JS::Value* vp, const char* name) {
    talvik2d::jsb::Call c(cx, argc, vp, name, js_talvik2dx_log_source);
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    PolygonInfo* info = valueThis<PolygonInfo>(args);
    if (!info) return c.report(__LINE__, std::string(name) + " : Invalid Native Object");
    if (argc != 0) return c.wrongCount(0);
    args.rval().setNumber(static_cast<double>((info->*Getter)()));
    return true;
}

#define JSB_PLACES_POLYGONS
#include "core_places.inc"

bool accessorWithoutNative(JSContext* cx, const char* name) {
    JS_ReportErrorUTF8(cx, "%s : Invalid native object.", name);
    return false;
}

// By hand (the record fields): the class is defined here, and a refused value is dropped without a report.
bool js_get_PolygonInfo_rect(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    PolygonInfo* info = valueThis<PolygonInfo>(args);
    if (!info) return accessorWithoutNative(cx, "js_get_PolygonInfo_rect");
    JS::Value rect = Rect_to_jsval(cx, info->rect);
    if (rect.isNull()) return false;
    args.rval().set(rect);
    return true;
}

bool js_set_PolygonInfo_rect(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    PolygonInfo* info = valueThis<PolygonInfo>(args);
    if (!info) return accessorWithoutNative(cx, "js_set_PolygonInfo_rect");
    Rect rect;
    if (jsval_to_Rect(cx, args.get(0), &rect)) info->rect = rect;
    JS_ClearPendingException(cx);
    args.rval().setUndefined();
    return true;
}

bool js_get_PolygonInfo_filename(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    PolygonInfo* info = valueThis<PolygonInfo>(args);
    if (!info) return accessorWithoutNative(cx, "js_get_PolygonInfo_filename");
    args.rval().set(std_string_to_jsval(cx, info->filename));
    return true;
}

bool js_set_PolygonInfo_filename(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    PolygonInfo* info = valueThis<PolygonInfo>(args);
    if (!info) return accessorWithoutNative(cx, "js_set_PolygonInfo_filename");
    std::string name;
    if (jsval_to_std_string(cx, args.get(0), &name)) info->filename = name;
    JS_ClearPendingException(cx);
    args.rval().setUndefined();
    return true;
}

// ---- jsb.AutoPolygon ----

// By hand: as PolygonInfo's, a plain value owned by its script object, made from a file name.
bool js_talvik2dx_AutoPolygon_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "js_talvik2dx_AutoPolygon_constructor", js_talvik2dx_log_source);
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string file;
    if (!jsval_to_std_string(cx, args.get(0), &file)) {
        return c.report(__LINE__, "js_talvik2dx_AutoPolygon_constructor : Error processing arguments");
    }
    return constructedValue(cx, args, new (std::nothrow) AutoPolygon(file));
}

// By hand: the new polygon is owned by its script object, with optional arguments past the file.
bool js_talvik2dx_AutoPolygon_generatePolygon(JSContext* cx, unsigned argc, JS::Value* vp) {
    const char* name = "js_talvik2dx_AutoPolygon_generatePolygon";
    talvik2d::jsb::Call c(cx, argc, vp, name, js_talvik2dx_log_source);
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc < 1 || argc > 4) return c.wrongCount();
    std::string file;
    Rect rect = Rect::ZERO;
    double epsilon = 2.0, threshold = 0.05;
    bool ok = jsval_to_std_string(cx, args[0], &file);
    if (ok && argc >= 2) ok = jsval_to_Rect(cx, args[1], &rect);
    if (ok && argc >= 3) ok = JS::ToNumber(cx, args[2], &epsilon) && !std::isnan(epsilon);
    if (ok && argc >= 4) ok = JS::ToNumber(cx, args[3], &threshold) && !std::isnan(threshold);
    if (!ok) return c.report(__LINE__, std::string(name) + " : Error processing arguments");
    AutoPolygon generator(file);
    auto* info = new (std::nothrow)
        PolygonInfo(generator.buildPolygon(rect, static_cast<float>(epsilon), static_cast<float>(threshold)));
    if (!info) {
        args.rval().setNull();
        return true;
    }
    // Owned by its script object like a constructed one (a root would keep every result until the end).
    JSObject* obj = ownedValueObject(cx, info, typeid(PolygonInfo).name());
    if (!obj) {
        delete info;
        return false;
    }
    args.rval().setObject(*obj);
    return true;
}

// ---- zq.EventKeyboard ----

// By hand: the key code comes from the script's own parseKeyCode, called with the arguments.
bool js_talvik2dx_EventKeyboard_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "js_talvik2dx_EventKeyboard_constructor", js_talvik2dx_log_source);
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JS::RootedValue global(cx, JS::ObjectValue(*JS::CurrentGlobalOrNull(cx)));
    JS::RootedValue code(cx);
    if (!ScriptingCore::getInstance()->callOwnerFunction(global, "parseKeyCode", JS::HandleValueArray(args), &code)) {
        code.setUndefined();
    }
    int32_t keyCode = 0;
    if (code.isUndefined() || !jsval_to_int32(cx, code, &keyCode)) {
        return c.report(__LINE__, "js_talvik2dx_EventKeyboard_constructor : Error processing arguments");
    }
    const bool pressed = argc > 1 && JS::ToBoolean(args[1]);
    auto* event = new (std::nothrow) EventKeyboard(keyCode, pressed);
    if (!event) {
        JS_ReportOutOfMemory(cx);
        return false;
    }
    JSObject* obj =
        jsb_new_jsobject_for_new_ref(cx, event, jsb_type_for_native<EventKeyboard>(event), "talvik2d::EventKeyboard");
    if (!obj) {
        event->release();
        return false;
    }
    args.rval().setObject(*obj);
    return true;
}

// Defines the class on the namespace and enters it in the type registry (an earlier entry stays). The class
// record comes from the proxy table, which frees it with the registry; `ops` replaces its hooks.
void defineValueClass(JSContext* cx, JS::HandleObject ns, const char* name, const JSClassOps* ops,
                      JS::HandleObject parentProto, JSNative constructor, const JSPropertySpec* properties,
                      const JSFunctionSpec* methods, const JSFunctionSpec* statics, const char* typeName, bool isRef) {
    JSClass* jsclass = jsb_new_bound_class(name);
    if (!jsclass) return;
    if (ops) {
        // Own hooks keep the owned native in a second slot.
        jsclass->cOps = ops;
        jsclass->flags = JSCLASS_HAS_RESERVED_SLOTS(2) | JSCLASS_FOREGROUND_FINALIZE | JSB_CLASS_HAS_PROXY_SLOT;
    }
    JSBindingType* type =
        jsb_define_bound_class(cx, ns, jsclass, typeName, parentProto, constructor, properties, methods, statics);
    if (type && type->jsclass == jsclass) type->isRef = isRef;
}

} // namespace polygons

void jsb_register_polygon_and_keyboard(JSContext* cx, JS::HandleObject zq, JS::HandleObject jsbObject) {
    using namespace polygons;
    static const JSPropertySpec polygonProperties[] = {
        JS_PSG("__nativeObj", nativeObjGetter, kPolygonEP),
        JS_PSGS("rect", js_get_PolygonInfo_rect, js_set_PolygonInfo_rect, kPolygonEP),
        JS_PSGS("filename", js_get_PolygonInfo_filename, js_set_PolygonInfo_filename, kPolygonEP), JS_PS_END};
    static const JSPropertySpec nativeOnly[] = {JS_PSG("__nativeObj", nativeObjGetter, kPolygonEP), JS_PS_END};

    JS::RootedObject none(cx);
    defineValueClass(cx, jsbObject, "PolygonInfo", &kPolygonInfoOps, none, js_talvik2dx_PolygonInfo_constructor,
                     polygonProperties, nullptr, nullptr, typeid(PolygonInfo).name(), false);
    defineValueClass(cx, jsbObject, "AutoPolygon", &kAutoPolygonOps, none, js_talvik2dx_AutoPolygon_constructor,
                     nativeOnly, nullptr, nullptr, typeid(AutoPolygon).name(), false);
    // Their methods (auto/core/core.places).
    jsb_register_polygon_methods(cx);
    JS::RootedObject eventProto(cx, jsb::prototypeOf<Event>());
    if (eventProto) {
        defineValueClass(cx, zq, "EventKeyboard", nullptr, eventProto, js_talvik2dx_EventKeyboard_constructor,
                         nativeOnly, nullptr, nullptr, typeid(EventKeyboard).name(), true);
    }
    jsb_report_pending_exception(cx);
}

} // namespace talvik2d
