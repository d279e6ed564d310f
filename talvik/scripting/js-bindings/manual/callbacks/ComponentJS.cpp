// A component whose behaviour is a script file: the runtime the generated bindings call, not a binding of its own:
// no table form describes it.
#include "scripting/js-bindings/manual/callbacks/ComponentJS.h"

#include <new>
#include <typeinfo>

#include "runtime/CallWatchdog.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"
#include "scripting/js-bindings/manual/host/ScriptingCore.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"
#include "host_places.hpp"

namespace talvik2d {

ComponentJS* ComponentJS::create(const std::string& scriptFile) {
    auto* component = new (std::nothrow) ComponentJS(scriptFile);
    if (component) component->autorelease();
    return component;
}

ComponentJS::ComponentJS(const std::string& scriptFile) : _scriptFile(scriptFile) {
    ScriptingCore* host = ScriptingCore::getInstance();
    JSContext* cx = host ? host->getContext() : nullptr;
    if (!cx || !host->getGlobalObject()) return;
    JSAutoRealm realm(cx, host->getGlobalObject());
    JS::RootedValue cls(cx);
    _loaded = host->requireScript(scriptFile.c_str(), &cls);
    if (!_loaded) return;
    if (!cls.isObject()) {
        _loaded = false;
        return;
    }
    JS::RootedObject classObject(cx, &cls.toObject());
    JS::RootedValue proto(cx);
    if (!JS_GetProperty(cx, classObject, "prototype", &proto) || !proto.isObject()) {
        JS_ClearPendingException(cx);
        _loaded = false;
        return;
    }
    JS::RootedObject protoObject(cx, &proto.toObject());
    JS::RootedObject obj(cx, JS_NewObjectWithGivenProto(cx, nullptr, protoObject));
    if (!obj) {
        JS_ClearPendingException(cx);
        _loaded = false;
        return;
    }
    void* key = jsb::nativeKey(static_cast<Component*>(this));
    jsb_proxy_remove_all_for_native(key);
    if (!jsb_proxy_new(key, obj, jsb_type_for_native<ComponentJS>(this))) {
        _loaded = false;
        return;
    }
    _scriptObject = std::make_unique<JS::PersistentRootedObject>(cx, obj);
}

ComponentJS::~ComponentJS() {
    if (_scriptObject && _scriptObject->get()) {
        if (JSBProxy* proxy = jsb_proxy_for_js(_scriptObject->get())) jsb_proxy_remove(proxy);
    }
    _scriptObject.reset();
}

JSObject* ComponentJS::getScriptObject() const { return _scriptObject ? _scriptObject->get() : nullptr; }

void ComponentJS::callScript(const char* name, const JS::Value& argument) {
    ScriptingCore* host = ScriptingCore::getInstance();
    JSContext* cx = host ? host->getContext() : nullptr;
    if (!_loaded || !cx || !getScriptObject()) return;
    // The look-up may run a getter of the script's.
    CallWatchdog::Call call;
    if (call.refused()) return;
    JSAutoRealm realm(cx, host->getGlobalObject());
    JS::RootedObject obj(cx, getScriptObject());
    JS::RootedValue fn(cx);
    if (!JS_GetProperty(cx, obj, name, &fn) || fn.isUndefined()) {
        JS_ClearPendingException(cx);
        return;
    }
    JS::RootedValue owner(cx, JS::ObjectValue(*obj));
    JS::RootedValueArray<1> args(cx);
    args[0].set(argument);
    host->callOwnerFunction(owner, name, args);
}

void ComponentJS::update(float delta) { callScript("update", JS::DoubleValue(JS::CanonicalizeNaN(delta))); }

void ComponentJS::onEnter() { callScript("onEnter", JS::Int32Value(1)); }

void ComponentJS::onExit() { callScript("onExit", JS::Int32Value(1)); }

namespace componentjs {

constexpr const char* kComponentJSLogSource = "scripting/js-bindings/manual/ComponentJS";

// The component's own script object (bound to it), or null when the script did not load.
bool componentResult(jsb::Call& c, ComponentJS* component) {
    c.rval().set(JS::ObjectOrNullValue(component ? component->getScriptObject() : nullptr));
    return true;
}

// By hand: the result is the script object the component made for itself, not a binding of the native.
bool js_talvik2dx_ComponentJS_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    jsb::Call c(cx, argc, vp, "js_talvik2dx_ComponentJS_create", kComponentJSLogSource);
    if (argc != 1) return c.wrongCount();
    jsb::Arg<std::string> file;
    if (!c.convert(__LINE__, file)) return false;
    return componentResult(c, ComponentJS::create(file.get()));
}

// By hand: the result is the component's own script object, not a binding of the native.
bool js_talvik2dx_ComponentJS_getScriptObject(JSContext* cx, unsigned argc, JS::Value* vp) {
    jsb::Call c(cx, argc, vp, "js_talvik2dx_ComponentJS_getScriptObject", kComponentJSLogSource);
    auto* self = c.self<ComponentJS>(__LINE__);
    if (!self) return false;
    if (argc != 0) return c.wrongCount(0);
    return componentResult(c, self);
}

// By hand: this stays unbound (the component is bound to its own script object); its log name is not its own.
bool js_talvik2dx_ComponentJS_ctor(JSContext* cx, unsigned argc, JS::Value* vp) {
    jsb::Call c(cx, argc, vp, "js_talvik2d_ComponentJS_ctor", kComponentJSLogSource);
    jsb::Arg<std::string> file;
    if (!c.convert(__LINE__, file)) return false;
    ComponentJS::create(file.get());
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    ScriptingCore::getInstance()->callOwnerFunction(args.thisv(), "_ctor", JS::HandleValueArray(args));
    args.rval().setUndefined();
    return true;
}

} // namespace componentjs

} // namespace talvik2d
