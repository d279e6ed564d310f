#include "scripting/js-bindings/manual/core/JSBNodeScheduling.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <js/Conversions.h>

#include "runtime/Scheduler.h"
#include "runtime/__Array.h"
#include "scene/graph/Node.h"
#include "scripting/js-bindings/manual/JSScheduleWrapper.h"
#include "scripting/js-bindings/manual/jsb_runtime.hpp"

namespace talvik2d {

namespace {

constexpr const char* kSource = "scripting/js-bindings/manual/talvik2d_specifics";
const SchedulerSelector kScheduleFunc = static_cast<SchedulerSelector>(&JSScheduleWrapper::scheduleFunc);

// Numbers of the scheduling calls: ToNumber; only a conversion that throws fails.
bool number(JSContext* cx, JS::HandleValue v, double* out) { return JS::ToNumber(cx, v, out); }

float toFloat(double d) { return static_cast<float>(d); }

// Negative values and NaN give 0, values above the unsigned range its largest value.
unsigned int toRepeat(double d) {
    if (std::isnan(d) || d <= 0) return 0;
    if (d >= 4294967295.0) return 4294967295u;
    return static_cast<unsigned int>(d);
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

// The node behind `this`; reports in this source's own texts.
struct NodeCall {
    JSContext* cx;
    JS::CallArgs args;
    jsb::Call call;
    Node* node = nullptr;
    JS::RootedObject self;
    NodeCall(JSContext* c, unsigned argc, JS::Value* vp, const char* name)
        : cx(c), args(JS::CallArgsFromVp(argc, vp)), call(c, argc, vp, name, kSource), self(c) {
        if (!args.thisv().isObject()) return;
        node = jsb::nativeAs<Node>(jsb_proxy_for_js(&args.thisv().toObject()));
        if (node) self = &args.thisv().toObject();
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
    bool paused() const { return !node->isRunning(); }
};

bool scheduleFunction(JSContext* cx, unsigned argc, JS::Value* vp, const char* name, bool once) {
    NodeCall c(cx, argc, vp, name);
    if (!c.node) return c.invalid(__LINE__, false);
    if (argc == 0) {
        JS_ReportErrorUTF8(cx, "wrong number of arguments");
        return false;
    }
    double values[3] = {0, once ? 0 : double(Scheduler::REPEAT_FOREVER), 0};
    // schedule: interval, repeat, delay; scheduleOnce: the delay only.
    unsigned present = once ? (argc >= 2 ? 1u : 0u) : std::min(argc - 1, 3u);
    for (unsigned i = 0; i < present; ++i) {
        JS::RootedValue v(cx, c.args[i + 1]);
        if (!number(cx, v, &values[once ? 2 : i])) return c.call.report(__LINE__, "Error processing arguments");
    }
    JS::RootedValue function(cx, c.args[0]);
    JSScheduleWrapper* wrapper = wrapperFor(c.self, function);
    if (!wrapper) wrapper = newNodeWrapper(c.cx, c.self, function, c.node);
    if (!once && argc > 4) return c.call.done();
    if (once) {
        c.node->getScheduler()->schedule(kScheduleFunc, wrapper, 0, 0, toFloat(values[2]), c.paused());
    } else {
        c.node->getScheduler()->schedule(kScheduleFunc, wrapper, toFloat(values[0]),
                                         argc >= 3 ? toRepeat(values[1]) : Scheduler::REPEAT_FOREVER,
                                         toFloat(values[2]), c.paused());
    }
    return c.call.done();
}

bool js_ZQNode_schedule(JSContext* cx, unsigned argc, JS::Value* vp) {
    return scheduleFunction(cx, argc, vp, "js_ZQNode_schedule", false);
}

bool js_ZQNode_scheduleOnce(JSContext* cx, unsigned argc, JS::Value* vp) {
    return scheduleFunction(cx, argc, vp, "js_ZQNode_scheduleOnce", true);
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
        wrapper = newNodeWrapper(c.cx, c.self, update, c.node);
        wrapper->setUpdateSchedule(true);
        wrapper->setPriority(priority);
    } else if (setPriority) {
        wrapper->setPriority(priority);
    }
    c.node->getScheduler()->scheduleUpdate(wrapper, priority, c.paused());
    return c.call.done();
}

bool js_talvik2dx_ZQNode_scheduleUpdateWithPriority(JSContext* cx, unsigned argc, JS::Value* vp) {
    NodeCall c(cx, argc, vp, "js_talvik2dx_ZQNode_scheduleUpdateWithPriority");
    if (!c.node) return c.invalid(__LINE__, true);
    if (argc != 1) return c.counted(1);
    jsb::Arg<int> priority;
    if (!c.call.convert(__LINE__, priority)) return false;
    return scheduleUpdate(c, priority.get(), true);
}

bool js_talvik2dx_ZQNode_scheduleUpdate(JSContext* cx, unsigned argc, JS::Value* vp) {
    NodeCall c(cx, argc, vp, "js_talvik2dx_ZQNode_scheduleUpdate");
    if (!c.node) return c.invalid(__LINE__, true);
    if (argc != 0) return c.counted(0);
    return scheduleUpdate(c, 0, false);
}

bool js_ZQNode_unschedule(JSContext* cx, unsigned argc, JS::Value* vp) {
    NodeCall c(cx, argc, vp, "js_ZQNode_unschedule");
    if (!c.node) return c.invalid(__LINE__, true);
    if (argc != 1) return true;
    JS::RootedValue function(cx, c.args[0]);
    __Array* array = JSScheduleWrapper::getTargetForSchedule(function);
    for (int64_t i = 0; array && i < array->count(); ++i) {
        auto* wrapper = static_cast<JSScheduleWrapper*>(array->getObjectAtIndex(i));
        if (!wrapper) break;
        if (wrapper->getTarget() != c.node) continue;
        c.node->getScheduler()->unschedule(kScheduleFunc, wrapper);
        JSScheduleWrapper::removeTargetForJSObject(c.self, wrapper);
        break;
    }
    return c.call.done();
}

bool js_talvik2dx_ZQNode_unscheduleUpdate(JSContext* cx, unsigned argc, JS::Value* vp) {
    NodeCall c(cx, argc, vp, "js_talvik2dx_ZQNode_unscheduleUpdate");
    if (!c.node) return c.invalid(__LINE__, false);
    if (argc != 0) return c.counted(0);
    c.node->unscheduleUpdate();
    for (JSScheduleWrapper* wrapper : wrappersOf(c.self)) {
        if (!wrapper->isUpdateSchedule()) continue;
        c.node->getScheduler()->unscheduleUpdate(wrapper);
        JSScheduleWrapper::removeTargetForJSObject(c.self, wrapper);
        break;
    }
    return c.call.done();
}

bool js_talvik2dx_ZQNode_unscheduleAllCallbacks(JSContext* cx, unsigned argc, JS::Value* vp) {
    NodeCall c(cx, argc, vp, "js_talvik2dx_ZQNode_unscheduleAllCallbacks");
    if (!c.node) return c.invalid(__LINE__, false);
    if (argc != 0) return c.counted(0);
    c.node->unscheduleAllCallbacks();
    for (JSScheduleWrapper* wrapper : wrappersOf(c.self)) c.node->getScheduler()->unscheduleAllForTarget(wrapper);
    JSScheduleWrapper::removeAllTargetsForJSObject(c.self);
    return c.call.done();
}

// pause and resume keep the names and texts of the generated bindings they replace.
bool pauseOrResume(JSContext* cx, unsigned argc, JS::Value* vp, bool pause) {
    const char* name = pause ? "js_talvik2dx_Node_pause" : "js_talvik2dx_Node_resume";
    NodeCall c(cx, argc, vp, pause ? "js_talvik2dx_ZQNode_pause" : "js_talvik2dx_ZQNode_resume");
    if (!c.node) return c.call.report(__LINE__, std::string(name) + " : Invalid Native Object");
    if (argc != 0) {
        JS_ReportErrorUTF8(cx, "%s : wrong number of arguments: %u, was expecting 0", name, argc);
        return false;
    }
    for (JSScheduleWrapper* wrapper : wrappersOf(c.self)) {
        if (pause)
            c.node->getScheduler()->pauseTarget(wrapper);
        else
            c.node->getScheduler()->resumeTarget(wrapper);
    }
    if (pause)
        c.node->pause();
    else
        c.node->resume();
    return c.call.done();
}

bool js_talvik2dx_Node_pause(JSContext* cx, unsigned argc, JS::Value* vp) { return pauseOrResume(cx, argc, vp, true); }
bool js_talvik2dx_Node_resume(JSContext* cx, unsigned argc, JS::Value* vp) {
    return pauseOrResume(cx, argc, vp, false);
}

} // namespace

void jsb_register_node_scheduling(JSContext* cx) {
    JS::RootedObject proto(cx, jsb::prototypeOf<Node>());
    if (!proto) return;
    const JSFunctionSpec functions[] = {
        JS_FN("schedule", js_ZQNode_schedule, 1, JSPROP_ENUMERATE | JSPROP_PERMANENT),
        JS_FN("scheduleOnce", js_ZQNode_scheduleOnce, 1, JSPROP_ENUMERATE | JSPROP_PERMANENT),
        JS_FN("scheduleUpdateWithPriority", js_talvik2dx_ZQNode_scheduleUpdateWithPriority, 1,
              JSPROP_ENUMERATE | JSPROP_PERMANENT),
        JS_FN("unscheduleUpdate", js_talvik2dx_ZQNode_unscheduleUpdate, 0, JSPROP_ENUMERATE | JSPROP_PERMANENT),
        JS_FN("scheduleUpdate", js_talvik2dx_ZQNode_scheduleUpdate, 0, JSPROP_ENUMERATE | JSPROP_PERMANENT),
        JS_FN("unschedule", js_ZQNode_unschedule, 1, JSPROP_ENUMERATE | JSPROP_PERMANENT),
        JS_FN("unscheduleAllCallbacks", js_talvik2dx_ZQNode_unscheduleAllCallbacks, 0,
              JSPROP_ENUMERATE | JSPROP_PERMANENT),
        JS_FN("pause", js_talvik2dx_Node_pause, 0, JSPROP_ENUMERATE | JSPROP_PERMANENT),
        JS_FN("resume", js_talvik2dx_Node_resume, 0, JSPROP_ENUMERATE | JSPROP_PERMANENT),
        JS_FS_END};
    JS_DefineFunctions(cx, proto, functions);
}

} // namespace talvik2d
