// Action functions no table form says: variadic creates, script functions as actions, and chaining that
// rebinds `this`.
#include "core_places.hpp"

#include <cmath>
#include <memory>
#include <string>

#include <js/Array.h>
#include <js/Conversions.h>

#include "runtime/CallWatchdog.h"
#include "scene/actions/Action.h"
#include "scene/actions/ActionComposite.h"
#include "scene/actions/ActionEase.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "scene/actions/ActionSpline.h"
#include "scene/graph/Node.h"
#include "scripting/js-bindings/manual/callbacks/JSCallbackWrapper.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/host/ScriptingCore.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"

namespace talvik2d {

namespace actionadditions {

constexpr const char* kActionAdditionsSource = "scripting/js-bindings/manual/talvik2d_specifics";

struct ActionCall : jsb::Call {
    ActionCall(JSContext* cx, unsigned argc, JS::Value* vp, const char* name)
        : jsb::Call(cx, argc, vp, name, kActionAdditionsSource), args(JS::CallArgsFromVp(argc, vp)), name(name) {}
    bool counted(unsigned expected) {
        JS_ReportErrorUTF8(cx(), "%s : wrong number of arguments: %u, was expecting %u", name, args.length(), expected);
        return false;
    }
    bool fail(int line, const char* what) { return report(line, std::string(name) + " : " + what); }
    JS::CallArgs args;
    const char* name;
};

// A new script object for an action made here with a reference count of 1: autoreleased and rooted, as the
// generated creates leave theirs.
template <class T> bool returnNewAction(ActionCall& c, T* action, const char* debugName) {
    JSObject* obj = jsb_new_jsobject_for_new_ref(c.cx(), action, jsb_type_for_native(action), debugName);
    if (!obj) {
        action->release();
        return false;
    }
    c.args.rval().setObject(*obj);
    return true;
}

// `this` now stands for `made` (reference count 1, holding the old action as its inner one). The new action
// is owned as a created one: autoreleased, alive through whoever runs or retains it. The proxy takes the new
// action's class, so functions of the old class refuse it.
template <class T> bool rebindThis(ActionCall& c, T* made, const char* debugName) {
    JS::RootedObject self(c.cx(), &c.thisv().toObject());
    JSBProxy* old = jsb_proxy_for_js(self);
    JSBProxy* proxy = jsb_proxy_rebind(c.cx(), self, old, old ? old->native : nullptr, jsb::nativeKey(made), debugName);
    if (proxy) {
        if (JSBindingType* type = jsb_type_for_native(made)) jsb_proxy_set_type(proxy, type);
    }
    made->autorelease();
    c.args.rval().set(c.thisv());
    return true;
}

// ---- zq.Sequence.create and zq.Spawn.create ----

template <class Composite>
bool createComposite(JSContext* cx, unsigned argc, JS::Value* vp, const char* name, const char* debugName) {
    ActionCall c(cx, argc, vp, name);
    if (argc == 0) {
        JS_ReportErrorUTF8(cx, "wrong number of arguments");
        return false;
    }
    Vector<FiniteTimeAction*> actions;
    bool isArray = false;
    if (argc == 1 && c.args[0].isObject() && !JS::IsArrayObject(cx, c.args[0], &isArray)) return false;
    if (isArray) {
        jsb::Arg<jsb::Items<FiniteTimeAction>> list;
        if (list.from(cx, c.args[0]) != jsb::Converted::Ok) return c.report(__LINE__, "Error processing arguments");
        actions = list.get();
    } else {
        for (unsigned i = 0; i < argc; ++i) {
            jsb::Arg<FiniteTimeAction*> action;
            if (!c.args[i].isObject() || action.from(cx, c.args[i]) != jsb::Converted::Ok || !action.get())
                return c.report(__LINE__, "Invalid Native Object");
            actions.pushBack(action.get());
        }
    }
    // An empty list would leave a composite that cannot run.
    auto* composite = jsb::make<Composite>();
    if (!composite) return c.outOfMemory(__LINE__);
    if (actions.empty() || !composite->init(actions)) {
        composite->release();
        JS_ReportErrorUTF8(cx, "wrong number of arguments");
        return false;
    }
    return returnNewAction(c, composite, debugName);
}

// ---- zq.CallFunc ----

// The call step: the script function with (sender, extra data). The sender is the action's target; an
// action run without one calls nothing.
void callFuncStep(const std::shared_ptr<JSCallbackWrapper>& wrapper, Node* sender) {
    ScriptingCore* core = ScriptingCore::getInstance();
    JSContext* cx = core ? core->getContext() : nullptr;
    if (!sender || !cx || !core->getGlobalObject()) return;
    JSAutoRealm realm(cx, core->getGlobalObject());
    JS::RootedValue function(cx, wrapper->getJSCallbackFunc());
    if (function.isNullOrUndefined()) return;
    JS::RootedValue thisValue(cx, wrapper->getJSCallbackThis());
    JS::RootedObject thisObject(cx, thisValue.isObject() ? &thisValue.toObject() : nullptr);
    JS::RootedValueArray<2> argv(cx);
    argv[0].set(jsb::objectValue(cx, sender));
    argv[1].set(wrapper->getJSExtraData());
    JS::RootedValue result(cx);
    CallWatchdog::Call call;
    jsb_call_reporting(cx, thisObject, function, argv, &result);
}

// Gives the action a call step over a wrapper held by `owner`.
void setCallFuncStep(ActionCall& c, CallFuncN* action, JS::HandleValue owner) {
    auto wrapper = std::shared_ptr<JSCallbackWrapper>(new JSCallbackWrapper(owner));
    wrapper->setCallbackFunction(c.args[0]);
    if (c.args.length() >= 2) wrapper->setCallbackThis(c.args[1]);
    if (c.args.length() >= 3) wrapper->setExtraData(c.args[2]);
    action->initWithFunction([wrapper](Node* sender) { callFuncStep(wrapper, sender); });
}

// By hand: the function, its `this` and extra data live on the new action's script object, called with the target.
bool js_callFunc(JSContext* cx, unsigned argc, JS::Value* vp) {
    ActionCall c(cx, argc, vp, "js_callFunc");
    if (argc < 1 || argc > 3) {
        JS_ReportErrorUTF8(cx, "js_callFunc: Invalid number of arguments");
        return false;
    }
    if (!c.callbackArgument(__LINE__, 0, true)) return false;
    auto* action = jsb::make<CallFuncN>();
    if (!action) return c.outOfMemory(__LINE__);
    if (!returnNewAction(c, action, "talvik2d::CallFuncN")) return false;
    JS::RootedValue owner(cx, c.args.rval());
    setCallFuncStep(c, action, owner);
    return true;
}

// By hand: the same call step kept on `this`, and a count report with no binding name.
bool js_talvik2dx_CallFunc_initWithFunction(JSContext* cx, unsigned argc, JS::Value* vp) {
    ActionCall c(cx, argc, vp, "js_talvik2dx_CallFunc_initWithFunction");
    if (argc < 1 || argc > 3) {
        JS_ReportErrorUTF8(cx, "Invalid number of arguments");
        return false;
    }
    auto* action = c.selfOrNull<CallFuncN>();
    if (!action) return c.report(__LINE__, "Invalid Native Object");
    if (!c.callbackArgument(__LINE__, 0, true)) return false;
    setCallFuncStep(c, action, c.thisv());
    c.args.rval().setUndefined();
    return true;
}

// ---- repeat, repeatForever, _speed ----

// By hand: `this` is rebound to the new action wrapping it; a table result is another script object.
bool js_talvik2dx_ActionInterval_repeat(JSContext* cx, unsigned argc, JS::Value* vp) {
    ActionCall c(cx, argc, vp, "js_talvik2dx_ActionInterval_repeat");
    auto* self = c.self<ActionInterval>(__LINE__);
    if (!self) return false;
    if (argc != 1) return c.counted(1);
    int32_t times = 0;
    if (!JS::ToInt32(cx, c.args[0], &times)) return false;
    if (times < 1) {
        JS_ReportErrorUTF8(cx, "js_talvik2dx_ActionInterval_repeat : Repeat times must be greater than 0");
        return false;
    }
    auto* made = jsb::make<Repeat>();
    if (!made) return c.outOfMemory(__LINE__);
    made->initWithAction(self, static_cast<unsigned int>(times));
    return rebindThis(c, made, "talvik2d::Repeat");
}

// By hand: as repeat, `this` is rebound to the action wrapping it.
bool js_talvik2dx_ActionInterval_repeatForever(JSContext* cx, unsigned argc, JS::Value* vp) {
    ActionCall c(cx, argc, vp, "js_talvik2dx_ActionInterval_repeatForever");
    auto* self = c.self<ActionInterval>(__LINE__);
    if (!self) return false;
    if (argc != 0) return c.counted(0);
    auto* made = jsb::make<RepeatForever>();
    if (!made) return c.outOfMemory(__LINE__);
    made->initWithAction(self);
    return rebindThis(c, made, "talvik2d::RepeatForever");
}

// By hand: as repeat, `this` is rebound to the action wrapping it, after its own check of the speed.
bool js_talvik2dx_ActionInterval_speed(JSContext* cx, unsigned argc, JS::Value* vp) {
    ActionCall c(cx, argc, vp, "js_talvik2dx_ActionInterval_speed");
    auto* self = c.self<ActionInterval>(__LINE__);
    if (!self) return false;
    if (argc != 1) return c.counted(1);
    double speed = 0;
    if (!JS::ToNumber(cx, c.args[0], &speed)) return false;
    if (std::isnan(speed)) return c.fail(__LINE__, "Error processing arguments");
    if (speed < 0) {
        JS_ReportErrorUTF8(cx, "js_talvik2dx_ActionInterval_speed : Speed must not be negative");
        return false;
    }
    auto* made = jsb::make<Speed>();
    if (!made) return c.outOfMemory(__LINE__);
    made->initWithAction(self, static_cast<float>(speed));
    return rebindThis(c, made, "talvik2d::Speed");
}

// ---- easing ----

enum class EaseParameter { None, Rate, Period, Bezier };

template <class E> ActionEase* makeCurveEase(ActionInterval* inner, float) {
    auto* ease = jsb::make<E>();
    if (ease) ease->initWithAction(inner);
    return ease;
}
template <class E> ActionEase* makeRateEase(ActionInterval* inner, float rate) {
    auto* ease = jsb::make<E>();
    if (ease) ease->EaseRateAction::initWithAction(inner, rate);
    return ease;
}
template <class E> ActionEase* makeElasticEase(ActionInterval* inner, float period) {
    auto* ease = jsb::make<E>();
    if (ease) ease->EaseElastic::initWithAction(inner, period);
    return ease;
}

struct EaseEntry {
    EaseParameter parameter;
    ActionEase* (*make)(ActionInterval* inner, float parameter);
};

// Indexed by the descriptor's tag.
const EaseEntry kEaseTable[] = {
    {EaseParameter::Rate, &makeRateEase<EaseIn>},
    {EaseParameter::Rate, &makeRateEase<EaseOut>},
    {EaseParameter::Rate, &makeRateEase<EaseInOut>},
    {EaseParameter::None, &makeCurveEase<EaseExponentialIn>},
    {EaseParameter::None, &makeCurveEase<EaseExponentialOut>},
    {EaseParameter::None, &makeCurveEase<EaseExponentialInOut>},
    {EaseParameter::None, &makeCurveEase<EaseSineIn>},
    {EaseParameter::None, &makeCurveEase<EaseSineOut>},
    {EaseParameter::None, &makeCurveEase<EaseSineInOut>},
    {EaseParameter::Period, &makeElasticEase<EaseElasticIn>},
    {EaseParameter::Period, &makeElasticEase<EaseElasticOut>},
    {EaseParameter::Period, &makeElasticEase<EaseElasticInOut>},
    {EaseParameter::None, &makeCurveEase<EaseBounceIn>},
    {EaseParameter::None, &makeCurveEase<EaseBounceOut>},
    {EaseParameter::None, &makeCurveEase<EaseBounceInOut>},
    {EaseParameter::None, &makeCurveEase<EaseBackIn>},
    {EaseParameter::None, &makeCurveEase<EaseBackOut>},
    {EaseParameter::None, &makeCurveEase<EaseBackInOut>},
    {EaseParameter::Bezier, &makeCurveEase<EaseBezierAction>},
    {EaseParameter::None, &makeCurveEase<EaseQuadraticActionIn>},
    {EaseParameter::None, &makeCurveEase<EaseQuadraticActionOut>},
    {EaseParameter::None, &makeCurveEase<EaseQuadraticActionInOut>},
    {EaseParameter::None, &makeCurveEase<EaseQuarticActionIn>},
    {EaseParameter::None, &makeCurveEase<EaseQuarticActionOut>},
    {EaseParameter::None, &makeCurveEase<EaseQuarticActionInOut>},
    {EaseParameter::None, &makeCurveEase<EaseQuinticActionIn>},
    {EaseParameter::None, &makeCurveEase<EaseQuinticActionOut>},
    {EaseParameter::None, &makeCurveEase<EaseQuinticActionInOut>},
    {EaseParameter::None, &makeCurveEase<EaseCircleActionIn>},
    {EaseParameter::None, &makeCurveEase<EaseCircleActionOut>},
    {EaseParameter::None, &makeCurveEase<EaseCircleActionInOut>},
    {EaseParameter::None, &makeCurveEase<EaseCubicActionIn>},
    {EaseParameter::None, &makeCurveEase<EaseCubicActionOut>},
    {EaseParameter::None, &makeCurveEase<EaseCubicActionInOut>},
};

// A number property of the descriptor; NaN when it is missing. False when reading or converting threw.
bool easeNumber(JSContext* cx, JS::HandleObject descriptor, const char* name, double* out) {
    JS::RootedValue value(cx);
    if (!JS_GetProperty(cx, descriptor, name, &value)) return false;
    return JS::ToNumber(cx, value, out);
}

// The ease for one descriptor: null when it is skipped; *failed when a rate ease lacks its rate.
ActionEase* easeFor(JSContext* cx, JS::HandleValue arg, ActionInterval* inner, bool* failed) {
    if (!arg.isObject()) return nullptr;
    JS::RootedObject descriptor(cx, &arg.toObject());
    double tag = 0, param = 0;
    if (!easeNumber(cx, descriptor, "tag", &tag) || !easeNumber(cx, descriptor, "param", &param)) {
        JS_ClearPendingException(cx);
        return nullptr;
    }
    constexpr size_t kCount = sizeof(kEaseTable) / sizeof(kEaseTable[0]);
    if (!(tag >= 0 && tag < static_cast<double>(kCount)) || tag != std::floor(tag)) return nullptr;
    const EaseEntry& entry = kEaseTable[saturated<size_t>(tag)];
    switch (entry.parameter) {
    case EaseParameter::None:
        return entry.make(inner, 0.0f);
    case EaseParameter::Rate:
        if (std::isnan(param)) {
            *failed = true;
            return nullptr;
        }
        return entry.make(inner, static_cast<float>(param));
    case EaseParameter::Period:
        return entry.make(inner, std::isnan(param) ? 0.3f : static_cast<float>(param));
    case EaseParameter::Bezier: {
        double p2 = 0, p3 = 0, p4 = 0;
        if (!easeNumber(cx, descriptor, "param2", &p2) || !easeNumber(cx, descriptor, "param3", &p3) ||
            !easeNumber(cx, descriptor, "param4", &p4)) {
            JS_ClearPendingException(cx);
            return nullptr;
        }
        ActionEase* ease = entry.make(inner, 0.0f);
        if (auto* bezier = static_cast<EaseBezierAction*>(ease)) {
            bezier->setBezierParamer(static_cast<float>(param), static_cast<float>(p2), static_cast<float>(p3),
                                     static_cast<float>(p4));
        }
        return ease;
    }
    }
    return nullptr;
}

// Every descriptor builds its ease around the action `this` stood for; the last one built wins and the others
// are released. With none built `this` is left as it was.
// By hand: {tag, param} descriptors read property by property, the last ease built rebinding `this`.
bool js_talvik2dx_ActionInterval_easing(JSContext* cx, unsigned argc, JS::Value* vp) {
    ActionCall c(cx, argc, vp, "js_talvik2dx_ActionInterval_easing");
    auto* self = c.self<ActionInterval>(__LINE__);
    if (!self) return false;
    ActionEase* current = nullptr;
    for (unsigned i = 0; i < argc; ++i) {
        bool failed = false;
        ActionEase* ease = easeFor(cx, c.args[i], self, &failed);
        if (failed) {
            safeRelease(current);
            JS_ReportErrorUTF8(
                cx, "js_talvik2dx_ActionInterval_easing : Invalid action: At least one action was expecting parameter");
            return false;
        }
        if (!ease) continue;
        safeRelease(current);
        current = ease;
    }
    if (!current) {
        c.args.rval().set(c.thisv());
        return true;
    }
    return rebindThis(c, current, "talvik2d::EaseAction");
}

// ---- curve actions with their points as a script array ----

// The points of a script array of {x, y}; false when it is no array or an element is no point.
bool pointsOf(JSContext* cx, JS::HandleValue v, std::unique_ptr<Vec2[]>* points, int* count) {
    Vec2* raw = nullptr;
    if (!jsval_to_point_array(cx, v, &raw, count)) return false;
    points->reset(raw);
    return true;
}

bool bezierConfigOf(JSContext* cx, JS::HandleValue v, BezierConfig* config) {
    std::unique_ptr<Vec2[]> points;
    int count = 0;
    if (!pointsOf(cx, v, &points, &count) || count < 3) return false;
    config->controlPoint1 = points[0];
    config->controlPoint2 = points[1];
    config->endPosition = points[2];
    return true;
}

PointArray* pointArrayOf(JSContext* cx, JS::HandleValue v) {
    std::unique_ptr<Vec2[]> points;
    int count = 0;
    if (!pointsOf(cx, v, &points, &count)) return nullptr;
    PointArray* array = PointArray::create(count);
    for (int i = 0; array && i < count; ++i) array->addControlPoint(points[i]);
    return array;
}

bool number(JSContext* cx, JS::HandleValue v, float* out) {
    double d = 0;
    if (!JS::ToNumber(cx, v, &d) || std::isnan(d)) return false;
    *out = static_cast<float>(d);
    return true;
}

template <class T> bool createBezier(JSContext* cx, unsigned argc, JS::Value* vp, const char* name) {
    ActionCall c(cx, argc, vp, name);
    if (argc != 2) return c.counted(2);
    float duration = 0;
    BezierConfig config;
    if (!number(cx, c.args[0], &duration) || !bezierConfigOf(cx, c.args[1], &config)) {
        return c.fail(__LINE__, "Error processing arguments");
    }
    auto* action = jsb::make<T>();
    if (!action) return c.outOfMemory(__LINE__);
    action->initWithDuration(duration, config);
    return returnNewAction(c, action, name);
}

template <class T> bool initBezier(JSContext* cx, unsigned argc, JS::Value* vp, const char* name) {
    ActionCall c(cx, argc, vp, name);
    auto* self = c.self<T>(__LINE__);
    if (!self) return false;
    if (argc != 2) return c.counted(2);
    float duration = 0;
    BezierConfig config;
    if (!number(cx, c.args[0], &duration) || !bezierConfigOf(cx, c.args[1], &config)) {
        return c.fail(__LINE__, "Error processing arguments");
    }
    c.args.rval().setBoolean(self->initWithDuration(duration, config));
    return true;
}

// Splines: (duration, points[, tension]); Catmull-Rom splines have tension 0.5 and no third argument.
struct SplineArguments {
    float duration = 0;
    float tension = 0.5f;
    PointArray* points = nullptr;
    bool read(ActionCall& c, bool withTension) {
        JSContext* cx = c.cx();
        if (!number(cx, c.args[0], &duration)) return false;
        if (withTension && !number(cx, c.args[2], &tension)) return false;
        points = pointArrayOf(cx, c.args[1]);
        return points != nullptr;
    }
};

template <class T> bool createSpline(JSContext* cx, unsigned argc, JS::Value* vp, const char* name, bool withTension) {
    ActionCall c(cx, argc, vp, name);
    unsigned expected = withTension ? 3 : 2;
    if (argc != expected) return c.counted(expected);
    SplineArguments a;
    if (!a.read(c, withTension)) return c.fail(__LINE__, "Error processing arguments");
    auto* action = jsb::make<T>();
    if (!action) return c.outOfMemory(__LINE__);
    action->CardinalSplineTo::initWithDuration(a.duration, a.points, a.tension);
    return returnNewAction(c, action, name);
}

bool initSpline(JSContext* cx, unsigned argc, JS::Value* vp, const char* name, bool withTension) {
    ActionCall c(cx, argc, vp, name);
    auto* self = c.self<CardinalSplineTo>(__LINE__);
    if (!self) return false;
    unsigned expected = withTension ? 3 : 2;
    if (argc != expected) return c.counted(expected);
    SplineArguments a;
    if (!a.read(c, withTension)) return c.fail(__LINE__, "Error processing arguments");
    c.args.rval().setBoolean(self->CardinalSplineTo::initWithDuration(a.duration, a.points, a.tension));
    return true;
}

#define JSB_PLACES_ACTIONADDITIONS
#include "core_places.inc"
#include "runtime/SaturatedInt.h"

} // namespace actionadditions

} // namespace talvik2d
