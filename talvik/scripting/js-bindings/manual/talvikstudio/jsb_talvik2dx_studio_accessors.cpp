// The armature data records' fields that no table kind says (a map of movements, a lenient point list, a
// list of contours), the easing parameters of key frames and a collider's calculated vertices.
#include <cmath>
#include <string>
#include <vector>

#include <js/Array.h>
#include <js/PropertyAndElement.h>

#include "editor-support/scene-editor/armature/ArmatureData.h"
#include "editor-support/scene-editor/armature/ColliderDetector.h"
#include "editor-support/scene-editor/timeline/Frame.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"
#include "scripting/js-bindings/manual/host/jsb_fields.hpp"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"
#include "scripting/js-bindings/manual/talvikstudio/jsb_talvik2dx_studio_manual.h"
#include "studio_auto.hpp"

using talvikstudio::AnimationData;
using talvikstudio::BaseData;
using talvikstudio::ContourData;
using talvikstudio::MovementData;
using talvikstudio::TextureData;

namespace talvik2d {

// One property per movement, named by the movement; a movement under the empty name is left out.
// By hand: a map of bound objects by name is no field kind of the tables.
bool js_get_AnimationData_movementDataDic(JSContext* cx, unsigned argc, JS::Value* vp) {
    const char* name = "js_get_AnimationData_movementDataDic";
    jsb::Call c(cx, argc, vp, name, js_talvik2dx_studio_log_source);
    AnimationData* self = jsb::fields::self<AnimationData>(c, name);
    if (!self) return false;
    // A copy: it keeps every movement while script objects are made.
    const Map<std::string, MovementData*> movements = self->movementDataDic;
    JS::RootedObject obj(cx, JS_NewPlainObject(cx));
    if (!obj) return false;
    JS::RootedValue value(cx), key(cx);
    JS::RootedId id(cx);
    for (const auto& entry : movements) {
        value = jsb::objectValue(cx, entry.second);
        if (value.isNull()) return false;
        if (entry.first.empty()) continue;
        key = std_string_to_jsval(cx, entry.first);
        if (!key.isString() || !JS_ValueToId(cx, key, &id) || !JS_SetPropertyById(cx, obj, id, value)) return false;
    }
    c.rval().setObject(*obj);
    return true;
}

// Replaces the map with the object's own properties of string keys, each a movement; any other value of
// such a property leaves the map as it was.
// By hand: a map of bound objects by name is no field kind of the tables.
bool js_set_AnimationData_movementDataDic(JSContext* cx, unsigned argc, JS::Value* vp) {
    const char* name = "js_set_AnimationData_movementDataDic";
    jsb::Call c(cx, argc, vp, name, js_talvik2dx_studio_log_source);
    AnimationData* self = jsb::fields::self<AnimationData>(c, name);
    if (!self) return false;
    JS::HandleValue v = jsb::fields::assigned(cx, argc, vp);
    if (v.isNullOrUndefined()) return true;
    if (!v.isObject())
        return c.report(__LINE__, "js_set_AnimationData_movementDataDic: the js value is not an object.");
    JS::RootedObject obj(cx, &v.toObject());
    JS::Rooted<JS::IdVector> ids(cx, JS::IdVector(cx));
    if (!JS_Enumerate(cx, obj, &ids)) return false;
    Map<std::string, MovementData*> movements;
    JS::RootedValue value(cx);
    for (size_t i = 0; i < ids.length(); ++i) {
        if (!ids[i].isString()) continue;
        std::string key;
        JS::RootedValue keyValue(cx, JS::StringValue(ids[i].toString()));
        if (!jsval_to_std_string(cx, keyValue, &key)) return false;
        if (!JS_GetPropertyById(cx, obj, ids[i], &value)) return false;
        if (!value.isObject())
            return c.report(__LINE__, "js_set_AnimationData_movementDataDic : Error processing arguments.");
        MovementData* movement = jsb::nativeAs<MovementData>(jsb_proxy_for_js(&value.toObject()));
        if (!movement) return c.report(__LINE__, "js_set_AnimationData_movementDataDic : Invalid Native Object.");
        movements.insert(key, movement);
    }
    self->movementDataDic.clear();
    for (const auto& entry : movements) self->movementDataDic.insert(entry.first, entry.second);
    return true;
}

// Points as {x, y}, in order.
// By hand: the point list's setter drops what is not a point; no field kind says that.
bool js_get_ContourData_vertexList(JSContext* cx, unsigned argc, JS::Value* vp) {
    const char* name = "js_get_ContourData_vertexList";
    jsb::Call c(cx, argc, vp, name, js_talvik2dx_studio_log_source);
    ContourData* self = jsb::fields::self<ContourData>(c, name);
    if (!self) return false;
    const std::vector<Vec2> points = self->vertexList;
    JS::RootedObject array(cx, JS::NewArrayObject(cx, 0));
    if (!array) return false;
    JS::RootedValue point(cx);
    for (size_t i = 0; i < points.size(); ++i) {
        point = point_to_jsval(cx, points[i]);
        if (point.isNull() || !JS_SetElement(cx, array, static_cast<uint32_t>(i), point)) break;
    }
    c.rval().setObject(*array);
    return true;
}

// An array of points; elements that are not points are left out.
// By hand: the point list's setter drops what is not a point; no field kind says that.
bool js_set_ContourData_vertexList(JSContext* cx, unsigned argc, JS::Value* vp) {
    const char* name = "js_set_ContourData_vertexList";
    jsb::Call c(cx, argc, vp, name, js_talvik2dx_studio_log_source);
    ContourData* self = jsb::fields::self<ContourData>(c, name);
    if (!self) return false;
    JS::HandleValue v = jsb::fields::assigned(cx, argc, vp);
    bool isArray = false;
    if (!v.isObject()) return false;
    JS::RootedObject array(cx, &v.toObject());
    if (!JS::IsArrayObject(cx, array, &isArray) || !isArray) return false;
    uint32_t length = 0;
    if (!jsb_array_length(cx, array, &length))
        return c.report(__LINE__, std::string(name) + " : Error processing arguments");
    std::vector<Vec2> points;
    JS::RootedValue element(cx);
    for (uint32_t i = 0; i < length; ++i) {
        Vec2 point;
        if (!JS_GetElement(cx, array, i, &element) || !jsval_to_Vec2(cx, element, &point)) {
            JS_ClearPendingException(cx);
            continue;
        }
        points.push_back(point);
    }
    self->vertexList = std::move(points);
    return true;
}

// By hand: a list of bound objects, refused whole on one stranger; no field kind says that.
bool js_get_TextureData_contourDataList(JSContext* cx, unsigned argc, JS::Value* vp) {
    const char* name = "js_get_TextureData_contourDataList";
    jsb::Call c(cx, argc, vp, name, js_talvik2dx_studio_log_source);
    TextureData* self = jsb::fields::self<TextureData>(c, name);
    if (!self) return false;
    // A copy: it keeps every contour while script objects are made.
    const Vector<ContourData*> contours = self->contourDataList;
    JS::RootedObject array(cx, JS::NewArrayObject(cx, 0));
    if (!array) return false;
    JS::RootedValue element(cx);
    for (ssize_t i = 0; i < contours.size(); ++i) {
        element = jsb::objectValue(cx, contours.at(i));
        if (!JS_SetElement(cx, array, static_cast<uint32_t>(i), element)) break;
    }
    c.rval().setObject(*array);
    return true;
}

// An array of contours replaces the list; any other element leaves the list as it was.
// By hand: a list of bound objects, refused whole on one stranger; no field kind says that.
bool js_set_TextureData_contourDataList(JSContext* cx, unsigned argc, JS::Value* vp) {
    const char* name = "js_set_TextureData_contourDataList";
    jsb::Call c(cx, argc, vp, name, js_talvik2dx_studio_log_source);
    TextureData* self = jsb::fields::self<TextureData>(c, name);
    if (!self) return false;
    JS::HandleValue v = jsb::fields::assigned(cx, argc, vp);
    bool isArray = false;
    if (!v.isObject()) return false;
    JS::RootedObject array(cx, &v.toObject());
    if (!JS::IsArrayObject(cx, array, &isArray) || !isArray) return false;
    uint32_t length = 0;
    if (!jsb_array_length(cx, array, &length))
        return c.report(__LINE__, std::string(name) + " : Error processing arguments");
    Vector<ContourData*> contours;
    JS::RootedValue element(cx);
    for (uint32_t i = 0; i < length; ++i) {
        if (!JS_GetElement(cx, array, i, &element)) {
            JS_ClearPendingException(cx);
            continue;
        }
        if (!element.isObject())
            return c.report(__LINE__, "js_set_TextureData_contourDataList : Error processing arguments");
        JSBProxy* proxy = jsb_proxy_for_js(&element.toObject());
        if (!proxy || !proxy->native) return c.report(__LINE__, "Invalid Native Object");
        ContourData* contour = jsb::nativeAs<ContourData>(proxy);
        // A bound object of another class is no contour.
        if (!contour) return c.report(__LINE__, "js_set_TextureData_contourDataList : Error processing arguments");
        contours.pushBack(contour);
    }
    self->contourDataList = contours;
    return true;
}

} // namespace talvik2d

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

// By hand: non-numbers count as 0 and a non-array stops the script without a message.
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
    if (!args[0].isObject()) return false;
    JS::RootedObject array(cx, &args[0].toObject());
    if (!JS::IsArrayObject(cx, array, &isArray) || !isArray) return false;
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
