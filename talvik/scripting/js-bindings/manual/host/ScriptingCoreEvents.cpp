// The engine's script-engine interface of the script host: events, native references, object lifetime.
#include "scripting/js-bindings/manual/host/ScriptingCore.h"

#include <algorithm>
#include <iterator>

#include <jsapi.h>
#include <js/Array.h>

#include "runtime/CallWatchdog.h"
#include "runtime/Ref.h"
#include "runtime/Scheduler.h"
#include "runtime/Touch.h"
#include "runtime/__Array.h"
#include "scene/graph/Node.h"
#include "scripting/js-bindings/manual/objects/JSBNativeRefs.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"
#include "scripting/js-bindings/manual/callbacks/JSScheduleWrapper.h"

namespace talvik2d {

namespace {

JS::Value scriptObjectOf(Ref* object) {
    JSBProxy* proxy = object ? jsb_proxy_for_native(object) : nullptr;
    JSObject* obj = proxy ? proxy->obj.get() : nullptr;
    return obj ? JS::ObjectValue(*obj) : JS::NullValue();
}

bool hasScriptObject(Ref* object) {
    JSBProxy* proxy = object ? jsb_proxy_for_native(object) : nullptr;
    return proxy && proxy->obj;
}

// The native-reference calls of the engine: the target's script object (and the owner's, which must have a
// proxy) handed to the step in the global's realm; nothing when the target has none.
void withScriptObject(JSContext* cx, JS::HandleObject global, Ref* target, void (*step)(JS::HandleValue)) {
    if (!cx || !hasScriptObject(target)) return;
    CallWatchdog::Call call; // the bookkeeping is script code of the host's own
    JSAutoRealm realm(cx, global);
    JS::RootedValue targetValue(cx, scriptObjectOf(target));
    step(targetValue);
}
void withScriptObjects(JSContext* cx, JS::HandleObject global, Ref* owner, Ref* target,
                       void (*step)(JS::HandleValue, JS::HandleValue)) {
    if (!cx || !hasScriptObject(target) || !jsb_proxy_for_native(owner)) return;
    CallWatchdog::Call call;
    JSAutoRealm realm(cx, global);
    JS::RootedValue ownerValue(cx, scriptObjectOf(owner)), targetValue(cx, scriptObjectOf(target));
    step(ownerValue, targetValue);
}

// The script object of a touch, made for this one call (null when no script class is bound for touches).
JSObject* touchObject(JSContext* cx, Touch* touch) {
    return touch ? jsb_get_or_new_jsobject(cx, touch, jsb_type_for_native(touch), "talvik2d::Touch") : nullptr;
}

// The wrappers a node's script object has in the target table, each with the scheduler to use.
template <class Step> void forEachScheduleOf(JSContext* cx, JSBProxy* proxy, Step step) {
    if (!cx || !proxy || !proxy->obj) return;
    JS::RootedObject obj(cx, proxy->obj);
    __Array* array = JSScheduleWrapper::getTargetForJSObject(obj);
    if (!array) return;
    std::vector<JSScheduleWrapper*> wrappers;
    for (int64_t i = 0; i < array->count(); ++i) {
        Ref* object = array->getObjectAtIndex(i);
        if (!object) break;
        wrappers.push_back(static_cast<JSScheduleWrapper*>(object));
    }
    for (JSScheduleWrapper* wrapper : wrappers) {
        Scheduler* scheduler = wrapper->getScheduler();
        if (!scheduler && proxy->native && jsb_type_is_a(proxy->type, jsb_find_type(typeid(Node).name())))
            scheduler = static_cast<Node*>(proxy->native)->getScheduler();
        if (scheduler) step(scheduler, wrapper);
    }
}

} // namespace

const char* jsb_touch_function_name(int code) {
    static const char* const kNames[] = {"onTouchBegan", "onTouchMoved", "onTouchEnded", "onTouchCancelled"};
    return code >= 0 && code < 4 ? kNames[code] : "";
}

const char* jsb_touches_function_name(int code) {
    static const char* const kNames[] = {"onTouchesBegan", "onTouchesMoved", "onTouchesEnded", "onTouchesCancelled"};
    return code >= 0 && code < 4 ? kNames[code] : "";
}

bool ScriptingCore::sendTouchesToOwner(int code, const std::vector<Touch*>& touches, JS::HandleObject owner) {
    if (!_cx || !owner) return true;
    CallWatchdog::Call call;
    JSAutoRealm realm(_cx, getGlobalObject());
    JS::RootedObject array(_cx, JS::NewArrayObject(_cx, 0));
    if (array) {
        for (size_t i = 0; i < touches.size(); ++i) {
            JS::RootedObject touch(_cx, touchObject(_cx, touches[i]));
            JS::RootedValue value(_cx, touch ? JS::ObjectValue(*touch) : JS::NullValue());
            if (!JS_SetElement(_cx, array, static_cast<uint32_t>(i), value)) break;
        }
        JS::RootedValue ownerValue(_cx, JS::ObjectValue(*owner));
        JS::RootedValueArray<1> args(_cx);
        args[0].setObject(*array);
        callOwnerFunction(ownerValue, jsb_touches_function_name(code), args);
    }
    reportPendingException(_cx);
    for (Touch* touch : touches) jsb_proxy_unroot_and_remove(_cx, touch);
    return true;
}

bool ScriptingCore::sendTouchToOwner(int code, Touch* touch, JS::HandleObject owner, JS::MutableHandleValue out) {
    if (!_cx || !owner) return true;
    CallWatchdog::Call call;
    JSAutoRealm realm(_cx, getGlobalObject());
    JS::RootedObject touchObj(_cx, touchObject(_cx, touch));
    JS::RootedValue ownerValue(_cx, JS::ObjectValue(*owner));
    JS::RootedValueArray<1> args(_cx);
    args[0].set(touchObj ? JS::ObjectValue(*touchObj) : JS::NullValue());
    callOwnerFunction(ownerValue, jsb_touch_function_name(code), args, out);
    reportPendingException(_cx);
    if (touch) jsb_proxy_unroot_and_remove(_cx, touch);
    return true;
}

void ScriptingCore::followStage(void* native, bool onStage) {
    // Looked up again: the script's onEnter or onExit may have dropped the script object.
    JSBProxy* proxy = jsb_proxy_for_native(native);
    if (!proxy) return;
    forEachScheduleOf(_cx, proxy, [onStage](Scheduler* s, JSScheduleWrapper* w) {
        if (onStage)
            s->resumeTarget(w);
        else
            s->pauseTarget(w);
    });
}

void ScriptingCore::cleanupScriptSchedules(JSBProxy* proxy) {
    forEachScheduleOf(_cx, proxy, [](Scheduler* s, JSScheduleWrapper* w) { s->unscheduleAllForTarget(w); });
    if (!_cx || !proxy || !proxy->obj) return;
    JS::RootedObject obj(_cx, proxy->obj);
    JSScheduleWrapper::removeAllTargetsForJSObject(obj);
}

// The engine's events enter scripts here: the look-ups of overrides (which may run getters) are inside the call.
int ScriptingCore::sendEvent(ScriptEvent* event) {
    if (!event) return 0;
    switch (event->type) {
    case kNodeEvent:
        return handleNodeEvent(event->data);
    case kComponentEvent:
        return handleComponentEvent(event->data);
    case kActionEvent:
        return handleActionEvent(event->data);
    case kRestartGame:
        restartVM();
        return 0;
    default:
        return 0;
    }
}

bool ScriptingCore::isOverriddenInScript(JS::HandleObject obj, const char* name, ScriptNative native) {
    if (!_cx || !obj) return false;
    JSAutoRealm realm(_cx, obj);
    JS::RootedValue value(_cx);
    if (!JS_GetProperty(_cx, obj, name, &value)) {
        reportPendingException(_cx);
        return false;
    }
    if (value.isNullOrUndefined()) return false;
    if (value.isObject() && native && JS_IsNativeFunction(&value.toObject(), native)) return false;
    return true;
}

int ScriptingCore::handleNodeEvent(void* data) {
    auto* record = static_cast<BasicScriptData*>(data);
    if (!_cx || !record || !record->nativeObject || !record->value) return 0;
    JSBProxy* proxy = jsb_proxy_for_native(record->nativeObject);
    if (!proxy || !proxy->obj) return 0;
    CallWatchdog::Call call;
    if (call.refused()) return 0;
    JSAutoRealm realm(_cx, getGlobalObject());
    JS::RootedObject obj(_cx, proxy->obj);
    JS::RootedValue owner(_cx, JS::ObjectValue(*obj));
    JS::RootedValueArray<1> args(_cx);
    args[0].setInt32(1);

    // Each event's script function and the engine's own binding of it (a script function that differs overrides).
    struct Lifecycle {
        int action;
        const char* name;
        LifecycleNative native;
    };
    static const Lifecycle kEvents[] = {
        {kNodeOnEnter, "onEnter", LifecycleNative::NodeOnEnter},
        {kNodeOnExit, "onExit", LifecycleNative::NodeOnExit},
        {kNodeOnEnterTransitionDidFinish, "onEnterTransitionDidFinish",
         LifecycleNative::NodeOnEnterTransitionDidFinish},
        {kNodeOnExitTransitionDidStart, "onExitTransitionDidStart", LifecycleNative::NodeOnExitTransitionDidStart},
        {kNodeOnCleanup, "cleanup", LifecycleNative::NodeCleanup}};
    const int action = *static_cast<int*>(record->value);
    const Lifecycle* event = std::find_if(std::begin(kEvents), std::end(kEvents),
                                          [action](const Lifecycle& e) { return e.action == action; });
    if (event == std::end(kEvents)) return 0;
    if (action == kNodeOnCleanup) cleanupScriptSchedules(proxy);
    int result = 0;
    if (isOverriddenInScript(obj, event->name, getLifecycleNative(event->native)))
        result = callOwnerFunction(owner, event->name, args) ? 1 : 0;
    if (action == kNodeOnEnter || action == kNodeOnExit) followStage(record->nativeObject, action == kNodeOnEnter);
    return result;
}

int ScriptingCore::handleComponentEvent(void* data) {
    auto* record = static_cast<BasicScriptData*>(data);
    if (!_cx || !record || !record->nativeObject || !record->value) return 0;
    JSBProxy* proxy = jsb_proxy_for_native(record->nativeObject);
    if (!proxy || !proxy->obj) return 0;
    CallWatchdog::Call call;
    if (call.refused()) return 0;
    JSAutoRealm realm(_cx, getGlobalObject());
    JS::RootedValue owner(_cx, JS::ObjectValue(*proxy->obj));
    JS::RootedValueArray<1> args(_cx);
    args[0].setInt32(1);
    static const char* const kNames[] = {"onEnter", "onExit", "onAdd", "onRemove", "update"};
    int code = *static_cast<int*>(record->value);
    if (code < 0 || code > 4) return 0;
    const int result = callOwnerFunction(owner, kNames[code], args) ? 1 : 0;
    // As for nodes: the component's script schedules run only while it is on the stage.
    if (code == 0 || code == 1) followStage(record->nativeObject, code == 0);
    return result;
}

int ScriptingCore::handleActionEvent(void* data) {
    auto* record = static_cast<ActionObjectScriptData*>(data);
    if (!_cx || !record || !record->nativeObject || !record->eventType) return 0;
    JSBProxy* proxy = jsb_proxy_for_native(record->nativeObject);
    if (!proxy || !proxy->obj || *record->eventType != 0) return 0;
    CallWatchdog::Call call;
    if (call.refused()) return 0;
    JSAutoRealm realm(_cx, getGlobalObject());
    JS::RootedObject obj(_cx, proxy->obj);
    if (!isOverriddenInScript(obj, "update", getLifecycleNative(LifecycleNative::ActionUpdate))) return 0;
    JS::RootedValue owner(_cx, JS::ObjectValue(*obj));
    JS::RootedValueArray<1> args(_cx);
    args[0].setNumber(record->param ? static_cast<double>(*static_cast<float*>(record->param)) : 0.0);
    return callOwnerFunction(owner, "update", args) ? 1 : 0;
}

void ScriptingCore::registerNativeRef(Ref* owner, Ref* target) {
    withScriptObjects(_cx, getGlobalObject(), owner, target, &jsb_register_native_ref);
}

void ScriptingCore::registerRootRef(Ref* target) { withScriptObject(_cx, getGlobalObject(), target, &jsb_root_object); }

void ScriptingCore::unregisterNativeRef(Ref* owner, Ref* target) {
    withScriptObjects(_cx, getGlobalObject(), owner, target, &jsb_unregister_native_ref);
}

void ScriptingCore::unregisterRootRef(Ref* target) {
    withScriptObject(_cx, getGlobalObject(), target, &jsb_unroot_object);
}

void ScriptingCore::unregisterAllNativeRefs(Ref* owner) {
    withScriptObject(_cx, getGlobalObject(), owner, &jsb_unregister_all_native_refs);
}

void ScriptingCore::removeScriptObject(Ref* object) { jsb_proxy_remove_all_for_native(object); }

void ScriptingCore::removeScriptObjectForNative(void* native) { jsb_proxy_remove_all_for_native(native); }

void ScriptingCore::removeScriptHandler(int) {}

bool ScriptingCore::parseConfig(ConfigType type, const char* text) {
    if (!_cx || !_global) return false;
    JSAutoRealm realm(_cx, getGlobalObject());
    JS::RootedValue owner(_cx, JS::ObjectValue(*getGlobalObject()));
    JS::RootedValueArray<2> args(_cx);
    args[0].setInt32(static_cast<int>(type));
    JSString* string = JS_NewStringCopyZ(_cx, text ? text : "");
    if (!string) {
        reportPendingException(_cx);
        return false;
    }
    args[1].setString(string);
    return callOwnerFunction(owner, "__onParseConfig", args);
}

void ScriptingCore::rootObject(Ref* object) {
    if (JSBProxy* proxy = object ? jsb_proxy_for_native(object) : nullptr) {
        jsb_proxy_root(proxy, typeid(*object).name());
        object->_rooted = true;
    }
}

void ScriptingCore::unrootObject(Ref* object) {
    if (JSBProxy* proxy = object ? jsb_proxy_for_native(object) : nullptr) {
        jsb_proxy_unroot(proxy);
        object->_rooted = false;
    }
}

} // namespace talvik2d
