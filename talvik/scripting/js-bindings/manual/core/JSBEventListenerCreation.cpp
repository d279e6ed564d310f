// The input listeners' create functions: each engine callback calls the listener script object's handler
// by name at each event, which no table form does.
#include "core_places.hpp"

#include <vector>

#include "runtime/Event.h"
#include "runtime/EventKeyboard.h"
#include "runtime/EventListenerFocus.h"
#include "runtime/EventListenerKeyboard.h"
#include "runtime/EventListenerMouse.h"
#include "runtime/EventListenerTouchAllAtOnce.h"
#include "runtime/EventListenerTouchOneByOne.h"
#include "runtime/EventMouse.h"
#include "runtime/Touch.h"
#include "scripting/js-bindings/manual/host/ScriptingCore.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"

namespace talvik2d {

namespace {

// An argument of a handler: its script value, and the natives that lose their script objects after the call
// (the touches and events the engine hands over live for the one dispatch only).
struct HandlerArgs {
    JS::RootedValueVector values;
    std::vector<void*> transient;
    explicit HandlerArgs(JSContext* cx) : values(cx) {}

    template <class T> void object(JSContext* cx, T* native) {
        bool had = native && jsb_proxy_for_native(jsb::nativeKey(native));
        (void)values.append(jsb::objectValue(cx, native));
        if (native && !had) transient.push_back(jsb::nativeKey(native));
    }
    void touches(JSContext* cx, const std::vector<Touch*>& list) {
        JS::RootedObject array(cx, jsb::newArray(cx));
        JS::RootedValue element(cx);
        for (size_t i = 0; array && i < list.size(); ++i) {
            bool had = list[i] && jsb_proxy_for_native(jsb::nativeKey(list[i]));
            element = jsb::objectValue(cx, list[i]);
            if (list[i] && !had) transient.push_back(jsb::nativeKey(list[i]));
            if (!JS_SetElement(cx, array, static_cast<uint32_t>(i), element)) break;
        }
        (void)values.append(array ? JS::ObjectValue(*array) : JS::NullValue());
    }
    // Widgets have no script class of this module: their existing script object, else null.
    void existing(void* native) {
        JSBProxy* proxy = native ? jsb_proxy_for_native(native) : nullptr;
        JSObject* obj = proxy ? proxy->obj.get() : nullptr;
        (void)values.append(obj ? JS::ObjectValue(*obj) : JS::NullValue());
    }
};

// Calls the listener's handler `name`; true only when it was found, ran and returned the boolean true.
template <class Fill> bool callHandler(EventListener* listener, const char* name, Fill fill) {
    ScriptingCore* core = ScriptingCore::getInstance();
    JSContext* cx = core->getContext();
    JSBProxy* proxy = cx ? jsb_proxy_for_native(jsb::nativeKey(listener)) : nullptr;
    if (!proxy || !proxy->obj || !core->getGlobalObject()) return false;
    JSAutoRealm realm(cx, core->getGlobalObject());
    JS::RootedValue owner(cx, JS::ObjectValue(*proxy->obj));
    HandlerArgs args(cx);
    fill(cx, args);
    JS::RootedValue result(cx);
    bool ok = core->callOwnerFunction(owner, name, args.values, &result);
    for (void* native : args.transient) jsb_proxy_unroot_and_remove(cx, native);
    return ok && result.isBoolean() && result.toBoolean();
}

// The engine callback of the handler `name`: `fill` makes its script arguments of the callback's own.
template <class... A, class Fill> auto handler(EventListener* listener, const char* name, Fill fill) {
    return [listener, name, fill](A... values) {
        return callHandler(listener, name, [&](JSContext* c, HandlerArgs& a) { fill(c, a, values...); });
    };
}

bool noArguments(JSContext* cx, unsigned argc) {
    if (argc == 0) return true;
    JS_ReportErrorUTF8(cx, "wrong number of arguments: %u, was expecting %d", argc, 0);
    return false;
}

// A create function: no arguments, the new listener's handlers set by `wire`, its script object made the way
// the generated creators make theirs (null when there is no listener).
template <class T, class Wire> bool createListener(JSContext* cx, unsigned argc, JS::Value* vp, Wire wire) {
    if (!noArguments(cx, argc)) return false;
    T* listener = T::create();
    if (listener) wire(listener);
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().set(jsb::objectValue(cx, listener));
    return true;
}

} // namespace

// By hand: the handlers are the listener script object's own methods, looked up by name at each event.
bool js_EventListenerTouchOneByOne_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    return createListener<EventListenerTouchOneByOne>(cx, argc, vp, [](EventListenerTouchOneByOne* listener) {
        auto fill = [](JSContext* c, HandlerArgs& a, Touch* touch, Event* event) {
            a.object(c, touch);
            a.object(c, event);
        };
        listener->onTouchBegan = handler<Touch*, Event*>(listener, "onTouchBegan", fill);
        listener->onTouchMoved = handler<Touch*, Event*>(listener, "onTouchMoved", fill);
        listener->onTouchEnded = handler<Touch*, Event*>(listener, "onTouchEnded", fill);
        listener->onTouchCancelled = handler<Touch*, Event*>(listener, "onTouchCancelled", fill);
    });
}

// By hand: as the one-by-one listener, the touches passed as a list that lives for the one dispatch.
bool js_EventListenerTouchAllAtOnce_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    using Touches = const std::vector<Touch*>&;
    return createListener<EventListenerTouchAllAtOnce>(cx, argc, vp, [](EventListenerTouchAllAtOnce* listener) {
        auto fill = [](JSContext* c, HandlerArgs& a, Touches touches, Event* event) {
            a.touches(c, touches);
            a.object(c, event);
        };
        listener->onTouchesBegan = handler<Touches, Event*>(listener, "onTouchesBegan", fill);
        listener->onTouchesMoved = handler<Touches, Event*>(listener, "onTouchesMoved", fill);
        listener->onTouchesEnded = handler<Touches, Event*>(listener, "onTouchesEnded", fill);
        listener->onTouchesCancelled = handler<Touches, Event*>(listener, "onTouchesCancelled", fill);
    });
}

// By hand: as the touch listeners, the handlers are methods of the listener's script object, by name.
bool js_EventListenerMouse_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    return createListener<EventListenerMouse>(cx, argc, vp, [](EventListenerMouse* listener) {
        auto fill = [](JSContext* c, HandlerArgs& a, EventMouse* event) { a.object(c, event); };
        listener->onMouseDown = handler<EventMouse*>(listener, "onMouseDown", fill);
        listener->onMouseUp = handler<EventMouse*>(listener, "onMouseUp", fill);
        listener->onMouseMove = handler<EventMouse*>(listener, "onMouseMove", fill);
        listener->onMouseScroll = handler<EventMouse*>(listener, "onMouseScroll", fill);
    });
}

// By hand: as the touch listeners, the key handlers are the script object's _onKey... methods, by name.
bool js_EventListenerKeyboard_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    return createListener<EventListenerKeyboard>(cx, argc, vp, [](EventListenerKeyboard* listener) {
        auto fill = [](JSContext* c, HandlerArgs& a, int32_t keyCode, Event* event) {
            (void)a.values.append(JS::Int32Value(keyCode));
            a.object(c, event);
        };
        listener->onKeyPressed = handler<int32_t, Event*>(listener, "_onKeyPressed", fill);
        listener->onKeyReleased = handler<int32_t, Event*>(listener, "_onKeyReleased", fill);
    });
}

// By hand: the widgets cross as their existing script objects only, a kind no table has.
bool js_EventListenerFocus_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    return createListener<EventListenerFocus>(cx, argc, vp, [](EventListenerFocus* listener) {
        auto fill = [](JSContext*, HandlerArgs& a, ui::Widget* losing, ui::Widget* getting) {
            a.existing(losing);
            a.existing(getting);
        };
        listener->onFocusChanged = handler<ui::Widget*, ui::Widget*>(listener, "onFocusChanged", fill);
    });
}

} // namespace talvik2d
