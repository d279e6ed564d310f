// The touches of a touch event as a script array, both ways.
#include <vector>

#include <js/Array.h>

#include "core_auto.hpp"
#include "runtime/EventTouch.h"
#include "runtime/Touch.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"

// By hand: the touches are a plain std::vector, which no result kind reads.
bool js_talvik2dx_EventTouch_getTouches(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "js_talvik2dx_EventTouch_getTouches", js_talvik2dx_log_source);
    auto* self = c.self<talvik2d::EventTouch>(__LINE__);
    if (!self) return false;
    if (argc != 0) return c.wrongCount(0);
    JS::RootedObject array(cx, talvik2d::jsb::newArray(cx));
    if (!array) return false;
    JS::RootedValue element(cx);
    uint32_t index = 0;
    for (talvik2d::Touch* touch : self->getTouches()) {
        element = talvik2d::jsb::objectValue(cx, touch);
        if (!JS_SetElement(cx, array, index++, element)) break;
    }
    c.rval().setObject(*array);
    return true;
}

// By hand: elements that are not live touches are skipped, where Items<T*> refuses the list; a value that is no
// array is refused.
bool js_talvik2dx_EventTouch_setTouches(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "js_talvik2dx_EventTouch_setTouches", js_talvik2dx_log_source);
    auto* self = c.self<talvik2d::EventTouch>(__LINE__);
    if (!self) return false;
    if (argc != 1) return c.wrongCount(1);
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    bool isArray = false;
    if (!args[0].isObject() || !JS::IsArrayObject(cx, args[0], &isArray) || !isArray) return c.refuse(__LINE__);
    JS::RootedObject array(cx, &args[0].toObject());
    uint32_t length = 0;
    if (!talvik2d::jsb_array_length(cx, array, &length)) return false;
    std::vector<talvik2d::Touch*> touches;
    JS::RootedValue element(cx);
    for (uint32_t i = 0; i < length; ++i) {
        if (!JS_GetElement(cx, array, i, &element)) return false;
        talvik2d::jsb::Arg<talvik2d::Touch*> touch;
        if (element.isObject() && touch.from(cx, element) == talvik2d::jsb::Converted::Ok && touch.get()) {
            touches.push_back(touch.get());
        }
    }
    self->setTouches(touches);
    return c.done();
}
