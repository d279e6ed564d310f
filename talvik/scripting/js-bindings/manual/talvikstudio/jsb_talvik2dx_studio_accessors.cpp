// A collider's calculated vertices (fixed {x, y} records) and the easing parameters of key frames (a lenient
// number list with its own reports): results and arguments that no table kind converts this way.
#include <cmath>
#include <string>
#include <vector>

#include <js/Array.h>
#include <js/PropertyAndElement.h>

#include "editor-support/scene-editor/armature/ColliderDetector.h"
#include "editor-support/scene-editor/timeline/Frame.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"
#include "scripting/js-bindings/manual/talvikstudio/jsb_talvik2dx_studio_manual.h"
#include "studio_auto.hpp"

using talvik2d::timeline::Frame;

// By hand: the points are fixed {x, y} records, unlike the tables' point conversion.
bool js_talvik2dx_studio_ColliderBody_getCalculatedVertexList(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "js_talvik2dx_studio_ColliderBody_getCalculatedVertexList",
                          js_talvik2dx_studio_log_source);
    auto* self = c.selfOrNull<talvikstudio::ColliderBody>();
    if (!self) return c.report(__LINE__, "Invalid Native Object");
    if (argc != 0) {
        JS_ReportErrorUTF8(cx, "wrong number of arguments: %u, was expecting %d", argc, 0);
        return false;
    }
    const std::vector<talvik2d::Vec2> points = self->getCalculatedVertexList();
    JS::RootedObject array(cx, JS::NewArrayObject(cx, 0));
    if (!array) {
        c.rval().setNull();
        return true;
    }
    JS::RootedValue x(cx), y(cx), point(cx);
    for (size_t i = 0; i < points.size(); ++i) {
        JS::RootedObject obj(cx, JS_NewPlainObject(cx));
        x.setNumber(static_cast<double>(points[i].x));
        y.setNumber(static_cast<double>(points[i].y));
        if (!obj || !talvik2d::studio_manual::defineFixed(cx, obj, "x", x) ||
            !talvik2d::studio_manual::defineFixed(cx, obj, "y", y))
            break;
        point.setObject(*obj);
        if (!JS_SetElement(cx, array, static_cast<uint32_t>(i), point)) break;
    }
    c.rval().setObject(*array);
    return true;
}

// By hand: non-numbers count as 0; a non-array is refused as the failed conversions are.
bool js_talvik2dx_studio_Frame_setEasingParams(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "js_talvik2dx_studio_Frame_setEasingParams", js_talvik2dx_studio_log_source);
    auto* self = c.selfOrNull<Frame>();
    if (!self) return c.report(__LINE__, "Invalid Native Object");
    if (argc != 1) {
        JS_ReportErrorUTF8(cx, "wrong number of arguments: %u, was expecting %d", argc, 1);
        return false;
    }
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    bool isArray = false;
    if (!args[0].isObject()) return c.refuse(__LINE__);
    JS::RootedObject array(cx, &args[0].toObject());
    if (!JS::IsArrayObject(cx, array, &isArray) || !isArray) return c.refuse(__LINE__);
    uint32_t length = 0;
    bool fetched = talvik2d::jsb_array_length(cx, array, &length);
    std::vector<float> params;
    JS::RootedValue element(cx);
    for (uint32_t i = 0; fetched && i < length; ++i) {
        fetched = JS_GetElement(cx, array, i, &element);
        // Elements that are not numbers count as 0.
        if (fetched) params.push_back(element.isNumber() ? static_cast<float>(element.toNumber()) : 0.0f);
    }
    if (!fetched) return c.report(__LINE__, "js_talvik2dx_studio_Frame_setEasingParams : Error processing arguments");
    self->setEasingParams(params);
    return c.done();
}

// By hand: a failed element store is reported after the whole list, which no result kind does.
bool js_talvik2dx_studio_Frame_getEasingParams(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "js_talvik2dx_studio_Frame_getEasingParams", js_talvik2dx_studio_log_source);
    auto* self = c.selfOrNull<Frame>();
    if (!self) return c.report(__LINE__, "Invalid Native Object");
    if (argc != 0) {
        JS_ReportErrorUTF8(cx, "wrong number of arguments: %u, was expecting %d", argc, 0);
        return false;
    }
    const std::vector<float> params = self->getEasingParams();
    JS::RootedObject array(cx, JS::NewArrayObject(cx, params.size()));
    if (!array) {
        c.rval().setNull();
        return true;
    }
    bool stored = true;
    JS::RootedValue element(cx);
    for (size_t i = 0; i < params.size(); ++i) {
        element.setNumber(static_cast<double>(params[i]));
        stored = JS_SetElement(cx, array, static_cast<uint32_t>(i), element) && stored;
    }
    if (!stored) return c.report(__LINE__, "js_talvik2dx_studio_Frame_getEasingParams : Error processing arguments");
    c.rval().setObject(*array);
    return true;
}
