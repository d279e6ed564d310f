// Node and scheduler functions that schedule script functions through recorded wrappers, found again to
// unschedule them: no table form keeps a script function that way.
#include "core_places.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <js/Conversions.h>

#include "runtime/Scheduler.h"
#include "runtime/__Array.h"
#include "scene/graph/Node.h"
#include "scripting/js-bindings/manual/callbacks/JSScheduleWrapper.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"

namespace talvik2d {

namespace scheduling {

constexpr const char* kSource = "scripting/js-bindings/manual/talvik2d_specifics";
const SchedulerSelector kScheduleFunc = static_cast<SchedulerSelector>(&JSScheduleWrapper::scheduleFunc);

// Numbers of the scheduling calls: ToNumber; only a conversion that throws fails.
bool number(JSContext* cx, JS::HandleValue v, double* out) { return JS::ToNumber(cx, v, out); }

float toFloat(double d) { return static_cast<float>(d); }

// Negative values and NaN give 0, values above the unsigned range its largest value.
unsigned int toRepeat(double d) {
    if (std::isnan(d) || d <= 0) return 0;
    if (d >= 4294967295.0) return 4294967295u;
    return saturated<unsigned>(d);
}

// The wrappers recorded for a script object, up to the first empty place.
std::vector<JSScheduleWrapper*> wrappersOf(JS::HandleObject obj) {
    std::vector<JSScheduleWrapper*> list;
    __Array* array = JSScheduleWrapper::getTargetForJSObject(obj);
    for (int64_t i = 0; array && i < array->count(); ++i) {
        Ref* entry = array->getObjectAtIndex(i);
        if (!entry) break;
        list.push_back(static_cast<JSScheduleWrapper*>(entry));
    }
    return list;
}

JSScheduleWrapper* wrapperFor(JS::HandleObject obj, JS::HandleValue function) {
    for (JSScheduleWrapper* wrapper : wrappersOf(obj)) {
        if (wrapper->getJSCallbackFunc() == function.get()) return wrapper;
    }
    return nullptr;
}

JSScheduleWrapper* newNodeWrapper(JSContext* cx, JS::HandleObject self, JS::HandleValue function, Node* node) {
    JS::RootedValue thisValue(cx, JS::ObjectValue(*self));
    auto* wrapper = new JSScheduleWrapper(thisValue);
    wrapper->autorelease();
    wrapper->setCallbackThis(thisValue);
    wrapper->setCallbackFunction(function);
    wrapper->setTarget(node);
    wrapper->setScheduler(node->getScheduler());
    JSScheduleWrapper::setTargetForSchedule(function, wrapper);
    JSScheduleWrapper::setTargetForJSObject(self, wrapper);
    return wrapper;
}

// A scheduling call on a native of class T behind `this`, reporting in this source's own texts.
template <class T> struct ScheduleCall {
    JSContext* cx;
    JS::CallArgs args;
    jsb::Call call;
    T* native = nullptr;
    JS::RootedObject self;
    ScheduleCall(JSContext* c, unsigned argc, JS::Value* vp, const char* name)
        : cx(c), args(JS::CallArgsFromVp(argc, vp)), call(c, argc, vp, name, kSource), self(c) {
        // Held by the call: the numbers' conversions run script code.
        native = call.selfOrNull<T>();
        if (native) self = &args.thisv().toObject();
    }
    bool invalid(int line, bool logged) {
        if (logged) return call.report(line, "Invalid Native Object");
        JS_ReportErrorUTF8(cx, "Invalid Native Object");
        return false;
    }
    bool counted(unsigned expected) {
        JS_ReportErrorUTF8(cx, "wrong number of arguments: %u, was expecting %u", args.length(), expected);
        return false;
    }
    bool uncounted() {
        JS_ReportErrorUTF8(cx, "wrong number of arguments");
        return false;
    }
    // The script object of argument i, or null.
    JSObject* object(unsigned i) const { return args.get(i).isObject() ? &args.get(i).toObject() : nullptr; }
};

struct NodeCall : ScheduleCall<Node> {
    using ScheduleCall::ScheduleCall;
    Node* node() const { return native; }
    bool paused() const { return !native->isRunning(); }
};

bool scheduleFunction(JSContext* cx, unsigned argc, JS::Value* vp, const char* name, bool once) {
    NodeCall c(cx, argc, vp, name);
    if (!c.node()) return c.invalid(__LINE__, false);
    if (argc == 0) return c.uncounted();
    if (!c.call.callbackArgument(__LINE__, 0, false)) return false;
    double values[3] = {0, once ? 0 : double(Scheduler::REPEAT_FOREVER), 0};
    // schedule: interval, repeat, delay; scheduleOnce: the delay only.
    unsigned present = once ? (argc >= 2 ? 1u : 0u) : std::min(argc - 1, 3u);
    for (unsigned i = 0; i < present; ++i) {
        JS::RootedValue v(cx, c.args[i + 1]);
        if (!number(cx, v, &values[once ? 2 : i])) return c.call.report(__LINE__, "Error processing arguments");
    }
    JS::RootedValue function(cx, c.args[0]);
    JSScheduleWrapper* wrapper = wrapperFor(c.self, function);
    if (!wrapper) wrapper = newNodeWrapper(c.cx, c.self, function, c.node());
    if (!once && argc > 4) return c.call.done();
    if (once) {
        c.node()->getScheduler()->schedule(kScheduleFunc, wrapper, 0, 0, toFloat(values[2]), c.paused());
    } else {
        c.node()->getScheduler()->schedule(kScheduleFunc, wrapper, toFloat(values[0]),
                                           argc >= 3 ? toRepeat(values[1]) : Scheduler::REPEAT_FOREVER,
                                           toFloat(values[2]), c.paused());
    }
    return c.call.done();
}

// The per-frame update of the node's own "update"; a found wrapper keeps its priority field when asked to.
bool scheduleUpdate(NodeCall& c, int priority, bool setPriority) {
    bool has = false;
    JS::RootedValue update(c.cx);
    if (!JS_HasProperty(c.cx, c.self, "update", &has) || (has && !JS_GetProperty(c.cx, c.self, "update", &update))) {
        JS_ClearPendingException(c.cx);
        return c.call.done();
    }
    JSScheduleWrapper* wrapper = wrapperFor(c.self, update);
    if (!wrapper) {
        wrapper = newNodeWrapper(c.cx, c.self, update, c.node());
        wrapper->setUpdateSchedule(true);
        wrapper->setPriority(priority);
    } else if (setPriority) {
        wrapper->setPriority(priority);
    }
    c.node()->getScheduler()->scheduleUpdate(wrapper, priority, c.paused());
    return c.call.done();
}

// By hand: the node's own script `update` is scheduled through a wrapper recorded on its object.
bool js_talvik2dx_ZQNode_scheduleUpdateWithPriority(JSContext* cx, unsigned argc, JS::Value* vp) {
    NodeCall c(cx, argc, vp, "js_talvik2dx_ZQNode_scheduleUpdateWithPriority");
    if (!c.node()) return c.invalid(__LINE__, true);
    if (argc != 1) return c.counted(1);
    jsb::Arg<int> priority;
    if (!c.call.convert(__LINE__, priority)) return false;
    return scheduleUpdate(c, priority.get(), true);
}

// By hand: as scheduleUpdateWithPriority, the script `update` through a recorded wrapper.
bool js_talvik2dx_ZQNode_scheduleUpdate(JSContext* cx, unsigned argc, JS::Value* vp) {
    NodeCall c(cx, argc, vp, "js_talvik2dx_ZQNode_scheduleUpdate");
    if (!c.node()) return c.invalid(__LINE__, true);
    if (argc != 0) return c.counted(0);
    return scheduleUpdate(c, 0, false);
}

// By hand: finds the wrapper the function was scheduled with; other counts do nothing, unreported.
bool js_ZQNode_unschedule(JSContext* cx, unsigned argc, JS::Value* vp) {
    NodeCall c(cx, argc, vp, "js_ZQNode_unschedule");
    if (!c.node()) return c.invalid(__LINE__, true);
    if (argc != 1) return c.call.done();
    JS::RootedValue function(cx, c.args[0]);
    __Array* array = JSScheduleWrapper::getTargetForSchedule(function);
    for (int64_t i = 0; array && i < array->count(); ++i) {
        auto* wrapper = static_cast<JSScheduleWrapper*>(array->getObjectAtIndex(i));
        if (!wrapper) break;
        if (wrapper->getTarget() != c.node()) continue;
        c.node()->getScheduler()->unschedule(kScheduleFunc, wrapper);
        JSScheduleWrapper::removeTargetForJSObject(c.self, wrapper);
        break;
    }
    return c.call.done();
}

// By hand: it also ends the recorded wrapper of the script `update`.
bool js_talvik2dx_ZQNode_unscheduleUpdate(JSContext* cx, unsigned argc, JS::Value* vp) {
    NodeCall c(cx, argc, vp, "js_talvik2dx_ZQNode_unscheduleUpdate");
    if (!c.node()) return c.invalid(__LINE__, false);
    if (argc != 0) return c.counted(0);
    c.node()->unscheduleUpdate();
    for (JSScheduleWrapper* wrapper : wrappersOf(c.self)) {
        if (!wrapper->isUpdateSchedule()) continue;
        c.node()->getScheduler()->unscheduleUpdate(wrapper);
        JSScheduleWrapper::removeTargetForJSObject(c.self, wrapper);
        break;
    }
    return c.call.done();
}

// By hand: it also ends and forgets every wrapper recorded on the script object.
bool js_talvik2dx_ZQNode_unscheduleAllCallbacks(JSContext* cx, unsigned argc, JS::Value* vp) {
    NodeCall c(cx, argc, vp, "js_talvik2dx_ZQNode_unscheduleAllCallbacks");
    if (!c.node()) return c.invalid(__LINE__, false);
    if (argc != 0) return c.counted(0);
    c.node()->unscheduleAllCallbacks();
    for (JSScheduleWrapper* wrapper : wrappersOf(c.self)) c.node()->getScheduler()->unscheduleAllForTarget(wrapper);
    JSScheduleWrapper::removeAllTargetsForJSObject(c.self);
    return c.call.done();
}

// pause and resume keep the names and texts of the generated bindings they replace.
bool pauseOrResume(JSContext* cx, unsigned argc, JS::Value* vp, bool pause) {
    const char* name = pause ? "js_talvik2dx_Node_pause" : "js_talvik2dx_Node_resume";
    NodeCall c(cx, argc, vp, pause ? "js_talvik2dx_ZQNode_pause" : "js_talvik2dx_ZQNode_resume");
    if (!c.node()) return c.call.report(__LINE__, std::string(name) + " : Invalid Native Object");
    if (argc != 0) {
        JS_ReportErrorUTF8(cx, "%s : wrong number of arguments: %u, was expecting 0", name, argc);
        return false;
    }
    for (JSScheduleWrapper* wrapper : wrappersOf(c.self)) {
        if (pause)
            c.node()->getScheduler()->pauseTarget(wrapper);
        else
            c.node()->getScheduler()->resumeTarget(wrapper);
    }
    if (pause)
        c.node()->pause();
    else
        c.node()->resume();
    return c.call.done();
}

// ---- zq.Scheduler ----

using SchedulerCall = ScheduleCall<Scheduler>;

JSScheduleWrapper* newSchedulerWrapper(JSContext* cx, JS::HandleObject target, JS::HandleValue function,
                                       Scheduler* scheduler) {
    auto* wrapper = new JSScheduleWrapper();
    wrapper->autorelease();
    JS::RootedValue thisValue(cx, JS::ObjectValue(*target));
    wrapper->setCallbackThis(thisValue);
    wrapper->setCallbackFunction(function);
    if (!jsb_proxy_for_js(target)) wrapper->setPureJSTarget(target);
    wrapper->setScheduler(scheduler);
    JSScheduleWrapper::setTargetForSchedule(function, wrapper);
    JSScheduleWrapper::setTargetForJSObject(target, wrapper);
    return wrapper;
}

// Key-based schedules name their target by identity. A script object's address moves with the collector, so
// the identity is a number kept on the object (a native object's address where it has one).
void* targetIdentity(JSContext* cx, JS::HandleObject target) {
    if (JSBProxy* proxy = jsb_proxy_for_js(target)) return proxy->native;
    static uint32_t next = 0;
    JS::RootedValue id(cx);
    if (!JS_GetProperty(cx, target, "__jsb_schedule_id", &id)) return nullptr;
    if (!id.isInt32()) {
        id.setInt32(static_cast<int32_t>(++next & 0x7fffffff));
        if (!JS_DefineProperty(cx, target, "__jsb_schedule_id", id, JSPROP_PERMANENT | JSPROP_READONLY)) {
            return nullptr;
        }
    }
    return reinterpret_cast<void*>(static_cast<uintptr_t>(id.toInt32()) * 2 + 1);
}

// Optional numbers from `first` on: interval, repeat, delay; then a paused flag.
struct Timing {
    double interval = 0, repeat = Scheduler::REPEAT_FOREVER, delay = 0;
    bool paused = false;
    bool read(JSContext* cx, const JS::CallArgs& args, unsigned first) {
        double* slots[3] = {&interval, &repeat, &delay};
        for (unsigned i = 0; i < 3 && first + i < args.length(); ++i) {
            if (!number(cx, args[first + i], slots[i])) return false;
        }
        if (first + 3 < args.length()) paused = JS::ToBoolean(args[first + 3]);
        return true;
    }
};

// By hand: the target is any script object, its `update` kept in a wrapper recorded on it.
bool js_ZQScheduler_scheduleUpdateForTarget(JSContext* cx, unsigned argc, JS::Value* vp) {
    SchedulerCall c(cx, argc, vp, "js_ZQScheduler_scheduleUpdateForTarget");
    if (!c.native) return c.invalid(__LINE__, false);
    if (argc == 0) return c.uncounted();
    JS::RootedObject target(cx, c.object(0));
    if (!target) return c.call.report(__LINE__, "Error processing arguments");
    bool has = false;
    JS::RootedValue update(cx);
    if (!JS_HasProperty(cx, target, "update", &has) || (has && !JS_GetProperty(cx, target, "update", &update))) {
        JS_ClearPendingException(cx);
        return c.call.done();
    }
    int32_t priority = 0;
    if (argc >= 2 && !jsval_to_int32(cx, c.args[1], &priority)) {
        return c.call.report(__LINE__, "Error processing arguments");
    }
    bool paused = argc >= 3 && JS::ToBoolean(c.args[2]);
    JSScheduleWrapper* wrapper = wrapperFor(target, update);
    if (!wrapper) {
        wrapper = newSchedulerWrapper(cx, target, update, c.native);
        wrapper->setUpdateSchedule(true);
    }
    wrapper->setPriority(priority);
    c.native->scheduleUpdate(wrapper, priority, paused);
    return c.call.done();
}

// By hand: any script object as target, the function kept in a wrapper recorded on it.
bool js_ZQScheduler_scheduleCallbackForTarget(JSContext* cx, unsigned argc, JS::Value* vp) {
    SchedulerCall c(cx, argc, vp, "js_ZQScheduler_scheduleCallbackForTarget");
    if (!c.native) return c.invalid(__LINE__, false);
    if (argc < 2) return c.uncounted();
    Timing timing;
    JS::RootedObject target(cx, c.object(0));
    if (!timing.read(cx, c.args, 2) || !target) return c.call.report(__LINE__, "Error processing arguments");
    if (!c.call.callbackArgument(__LINE__, 1, false)) return false;
    JS::RootedValue function(cx, c.args[1]);
    JSScheduleWrapper* wrapper = wrapperFor(target, function);
    if (!wrapper) wrapper = newSchedulerWrapper(cx, target, function, c.native);
    c.native->schedule(kScheduleFunc, wrapper, toFloat(timing.interval), toRepeat(timing.repeat), toFloat(timing.delay),
                       timing.paused);
    return c.call.done();
}

// By hand: function and target in either order, keyed by an identity number kept on the target object.
bool js_ZQScheduler_schedule(JSContext* cx, unsigned argc, JS::Value* vp) {
    SchedulerCall c(cx, argc, vp, "js_ZQScheduler_schedule");
    if (!c.native) return c.invalid(__LINE__, false);
    if (argc < 2) return c.uncounted();
    bool firstIsFunction = jsb_is_function(c.args[0]);
    JS::RootedValue function(cx, firstIsFunction ? c.args[0] : c.args[1]);
    JS::RootedObject target(cx, c.object(firstIsFunction ? 1 : 0));
    Timing timing;
    bool ok = timing.read(cx, c.args, 2);
    std::string key;
    if (ok && argc >= 7) {
        JS::RootedValue keyValue(cx, c.args[6]);
        jsval_to_std_string(cx, keyValue, &key);
        JS_ClearPendingException(cx);
    }
    // Neither argument a function fails as a conversion does.
    if (!ok || !target || !jsb_is_function(function)) return c.call.report(__LINE__, "Error processing arguments");
    void* identity = targetIdentity(cx, target);
    if (!identity) return c.call.report(__LINE__, "Error processing arguments");
    auto slot = std::make_shared<jsb::CallbackSlot>();
    slot->cx = cx;
    slot->wrapper = std::make_unique<JSFunctionWrapper>(cx, target, function);
    c.native->schedule(jsb::Adapter<void, float>{slot}, identity, toFloat(timing.interval), toRepeat(timing.repeat),
                       toFloat(timing.delay), timing.paused, key);
    return c.call.done();
}

// By hand: a key and target or a target and function, finding what the schedules kept.
bool js_ZQScheduler_unscheduleCallbackForTarget(JSContext* cx, unsigned argc, JS::Value* vp) {
    SchedulerCall c(cx, argc, vp, "js_ZQScheduler_unscheduleCallbackForTarget");
    if (!c.native) return c.invalid(__LINE__, false);
    if (argc != 2) return c.counted(2);
    if (c.args[0].isString()) {
        std::string key;
        JS::RootedObject target(cx, c.object(1));
        if (!jsval_to_std_string(cx, c.args[0], &key)) return c.call.report(__LINE__, "Error processing argument: key");
        if (target) {
            if (void* identity = targetIdentity(cx, target)) c.native->unschedule(key, identity);
        }
        return c.call.done();
    }
    JS::RootedObject target(cx, c.object(0));
    if (!target || !JSScheduleWrapper::getTargetForJSObject(target)) return c.call.done();
    JS::RootedValue function(cx, c.args[1]);
    if (JSScheduleWrapper* wrapper = wrapperFor(target, function)) {
        c.native->unschedule(kScheduleFunc, wrapper);
        JSScheduleWrapper::removeTargetForJSObject(target, wrapper);
    }
    return c.call.done();
}

// The one-target operations: (target); nothing happens for a target that was never scheduled here.
enum class TargetOp { UnscheduleUpdate, UnscheduleAll, Pause, Resume, IsPaused };

bool targetOperation(JSContext* cx, unsigned argc, JS::Value* vp, const char* name, TargetOp op) {
    SchedulerCall c(cx, argc, vp, name);
    if (!c.native) return c.invalid(__LINE__, op == TargetOp::IsPaused);
    if (argc != 1) return c.counted(1);
    JS::RootedObject target(cx, c.object(0));
    if (!target || !JSScheduleWrapper::getTargetForJSObject(target)) return c.call.done();
    std::vector<JSScheduleWrapper*> wrappers = wrappersOf(target);
    switch (op) {
    case TargetOp::UnscheduleUpdate:
        for (JSScheduleWrapper* wrapper : wrappers) {
            if (!wrapper->isUpdateSchedule()) continue;
            c.native->unscheduleUpdate(wrapper);
            JSScheduleWrapper::removeTargetForJSObject(target, wrapper);
            break;
        }
        break;
    case TargetOp::UnscheduleAll:
        for (JSScheduleWrapper* wrapper : wrappers) c.native->unscheduleAllForTarget(wrapper);
        JSScheduleWrapper::removeAllTargetsForJSObject(target);
        break;
    case TargetOp::Pause:
    case TargetOp::Resume:
        for (JSScheduleWrapper* wrapper : wrappers) {
            if (op == TargetOp::Pause)
                c.native->pauseTarget(wrapper);
            else
                c.native->resumeTarget(wrapper);
        }
        break;
    case TargetOp::IsPaused:
        c.args.rval().setBoolean(!wrappers.empty() && c.native->isTargetPaused(wrappers.front()));
        return true;
    }
    return c.call.done();
}

// By hand: it also forgets every recorded wrapper.
bool js_talvik2dx_ZQScheduler_unscheduleAll(JSContext* cx, unsigned argc, JS::Value* vp) {
    SchedulerCall c(cx, argc, vp, "js_talvik2dx_ZQScheduler_unscheduleAll");
    if (!c.native) return c.invalid(__LINE__, true);
    if (argc != 0) return c.counted(0);
    c.native->unscheduleAll();
    JSScheduleWrapper::removeAllTargets();
    return c.call.done();
}

// By hand: it also forgets the recorded wrappers from that priority on.
bool js_talvik2dx_ZQScheduler_unscheduleAllCallbacksWithMinPriority(JSContext* cx, unsigned argc, JS::Value* vp) {
    SchedulerCall c(cx, argc, vp, "js_talvik2dx_ZQScheduler_unscheduleAllCallbacksWithMinPriority");
    if (!c.native) return c.invalid(__LINE__, true);
    if (argc != 1) return c.counted(1);
    jsb::Arg<int> minimum;
    if (!c.call.convert(__LINE__, minimum)) return false;
    c.native->unscheduleAllWithMinPriority(minimum.get());
    JSScheduleWrapper::removeAllTargetsForMinPriority(minimum.get());
    return c.call.done();
}

#define JSB_PLACES_SCHEDULING
#include "core_places.inc"
#include "runtime/SaturatedInt.h"

} // namespace scheduling

} // namespace talvik2d
