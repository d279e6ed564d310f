// Script-side references between script values: the runtime the generated bindings call, not a binding of its own:
// no table form describes it.
#include "scripting/js-bindings/manual/objects/JSBNativeRefs.h"

#include <string>

#include "runtime/Log.h"
#include "runtime/Ref.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/host/ScriptingCore.h"

namespace talvik2d {

namespace {

const char* kJSBNativeRefsSource = "scripting/js-bindings/manual/talvik2d_specifics";

// The host's jsb object (made when missing); false when there is no host or it cannot be made.
bool hostJsb(JS::MutableHandleObject jsb) {
    ScriptingCore* core = ScriptingCore::getInstance();
    JSContext* cx = core->getContext();
    if (!cx || !core->getGlobalObject()) return false;
    JSAutoRealm realm(cx, core->getGlobalObject());
    return jsb_get_or_create_object(cx, core->getGlobalObject(), "jsb", jsb);
}

bool hostRoot(JS::HandleObject jsb, JS::MutableHandleObject root) {
    JSContext* cx = ScriptingCore::getInstance()->getContext();
    JSAutoRealm realm(cx, jsb);
    return jsb_get_or_create_object(cx, jsb, "_root", root);
}

bool boundToNative(JS::HandleValue value) { return value.isObject() && jsb_proxy_for_js(&value.toObject()); }

void callJsb(JS::HandleObject jsb, const char* name, JS::HandleValue first, JS::HandleValue second) {
    ScriptingCore* core = ScriptingCore::getInstance();
    JSContext* cx = core->getContext();
    JS::RootedValue owner(cx, JS::ObjectValue(*jsb));
    JS::RootedValueArray<2> args(cx);
    args[0].set(first);
    args[1].set(second);
    core->callOwnerFunction(owner, name, args);
}

// The proxy of a reference-counted native behind `this`.
JSBProxy* thisRefProxy(JSContext* cx, const JS::CallArgs& args) {
    JS::RootedObject self(cx);
    if (!args.computeThis(cx, &self)) return nullptr;
    JSBProxy* proxy = jsb_proxy_for_js(self);
    // A plain value class's native is no Ref: the virtual calls would run through whatever it holds. A count
    // of zero is an object in its destructor.
    if (!proxy || (proxy->type && !proxy->type->isRef)) return nullptr;
    if (static_cast<Ref*>(proxy->native)->getReferenceCount() == 0) return nullptr;
    return proxy;
}

// jsb's `function` on the owner and target, when the host has a context and its jsb object.
void callHostJsb(const char* function, JS::HandleValue owner, JS::HandleValue target) {
    JSContext* cx = ScriptingCore::getInstance()->getContext();
    if (!cx) return;
    JS::RootedObject jsb(cx);
    if (hostJsb(&jsb)) callJsb(jsb, function, owner, target);
}

// jsb's `function` with the host's root object as the owner of the value.
void callWithRoot(JS::HandleValue value, const char* function) {
    JSContext* cx = ScriptingCore::getInstance()->getContext();
    if (!cx) return;
    JS::RootedObject jsb(cx), root(cx);
    if (!hostJsb(&jsb) || !hostRoot(jsb, &root)) return;
    JS::RootedValue owner(cx, JS::ObjectValue(*root));
    callJsb(jsb, function, owner, value);
}

} // namespace

bool jsb_get_or_create_object(JSContext* cx, JS::HandleObject parent, const char* name, JS::MutableHandleObject out) {
    if (!cx || !parent || !name) return false;
    JS::RootedValue value(cx);
    if (!JS_GetProperty(cx, parent, name, &value)) {
        JS_ClearPendingException(cx);
        return false;
    }
    if (value.isUndefined()) {
        JS::RootedObject made(cx, JS_NewPlainObject(cx));
        if (!made) return false;
        JS::RootedValue madeValue(cx, JS::ObjectValue(*made));
        if (!JS_SetProperty(cx, parent, name, madeValue)) {
            JS_ClearPendingException(cx);
            return false;
        }
        out.set(made);
        return true;
    }
    if (!value.isObject()) return false;
    out.set(&value.toObject());
    return true;
}

void jsb_resolve_object_path(const char* path, JS::MutableHandleObject out) {
    ScriptingCore* core = ScriptingCore::getInstance();
    JSContext* cx = core->getContext();
    if (!path || !cx || !core->getGlobalObject()) return;
    JSAutoRealm realm(cx, core->getGlobalObject());
    JS::RootedObject current(cx, core->getGlobalObject());
    std::string text(path);
    size_t start = 0;
    bool reached = false;
    while (start <= text.size()) {
        size_t dot = text.find('.', start);
        std::string segment = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!segment.empty()) {
            JS::RootedObject next(cx);
            if (!jsb_get_or_create_object(cx, current, segment.c_str(), &next)) return;
            current = next;
            reached = true;
        }
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (reached && (text.empty() || text.back() != '.')) out.set(current);
}

void jsb_register_native_ref(JS::HandleValue owner, JS::HandleValue target) {
    if (target.isObject()) callHostJsb("registerNativeRef", owner, target);
}

void jsb_unregister_native_ref(JS::HandleValue owner, JS::HandleValue target) {
    if (!boundToNative(owner) || !boundToNative(target)) return;
    jsb_release_native_ref(owner, target);
}

void jsb_release_native_ref(JS::HandleValue owner, JS::HandleValue target) {
    if (target.isObject() && owner.isObject()) callHostJsb("unregisterNativeRef", owner, target);
}

void jsb_unregister_all_native_refs(JS::HandleValue owner) {
    ScriptingCore* core = ScriptingCore::getInstance();
    JSContext* cx = core->getContext();
    if (!cx) return;
    JS::RootedObject jsb(cx);
    if (!hostJsb(&jsb)) return;
    JS::RootedValue jsbValue(cx, JS::ObjectValue(*jsb));
    JS::RootedValueArray<1> args(cx);
    args[0].set(owner);
    core->callOwnerFunction(jsbValue, "unregisterAllNativeRefs", args);
}

void jsb_root_object(JS::HandleValue value) {
    if (value.isObject()) callWithRoot(value, "registerNativeRef");
}

void jsb_unroot_object(JS::HandleValue value) {
    if (boundToNative(value)) callWithRoot(value, "unregisterNativeRef");
}

// By hand: the script's retains are counted on the proxy, so that release() gives back only what a script took.
bool js_talvik2dx_retain(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSBProxy* proxy = thisRefProxy(cx, args);
    if (!proxy)
        JSB_REPORT_ERROR_AND_RETURN(cx, kJSBNativeRefsSource, "js_talvik2dx_retain",
                                    "js_talvik2dx_retain : Invalid Native Object");
    static_cast<Ref*>(proxy->native)->retain();
    ++proxy->scriptRetains;
    args.rval().setUndefined();
    return true;
}

// A script gives back only what it took: a release() without an outstanding retain() would free an object
// that the engine (or the frame's autorelease pool) still lists, so it is refused and frees nothing.
// By hand: a release without a script's retain is logged and ignored; no table form keeps that count.
bool js_talvik2dx_release(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSBProxy* proxy = thisRefProxy(cx, args);
    if (!proxy)
        JSB_REPORT_ERROR_AND_RETURN(cx, kJSBNativeRefsSource, "js_talvik2dx_release",
                                    "js_talvik2dx_release : Invalid Native Object");
    args.rval().setUndefined();
    if (proxy->scriptRetains == 0) {
        const char* cls = proxy->type && proxy->type->jsclass ? proxy->type->jsclass->name : "object";
        log("jsb: %s.release() without a matching retain() is ignored: the object stays alive", cls);
        return true;
    }
    --proxy->scriptRetains;
    // Freed at once when this was the last reference: its proxy goes with it.
    static_cast<Ref*>(proxy->native)->release();
    return true;
}

} // namespace talvik2d
