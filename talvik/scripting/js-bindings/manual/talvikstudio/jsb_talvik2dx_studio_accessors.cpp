// The fields of the armature data records as script properties, the easing parameters of key frames and a
// collider's calculated vertices: what the generated bindings have no conversion for.
#include <cmath>
#include <string>
#include <vector>

#include <js/Array.h>
#include <js/PropertyAndElement.h>

#include "editor-support/scene-editor/armature/ArmatureData.h"
#include "editor-support/scene-editor/armature/ColliderDetector.h"
#include "editor-support/scene-editor/timeline/Frame.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"
#include "scripting/js-bindings/manual/talvikstudio/jsb_talvik2dx_studio_manual.h"
#include "studio_auto.hpp"

using talvikstudio::AnimationData;
using talvikstudio::BaseData;
using talvikstudio::ContourData;
using talvikstudio::MovementData;
using talvikstudio::TextureData;

namespace talvik2d {
namespace {

// The record behind an accessor's `this`, held for the call; else "<accessor> : Invalid native object." with
// no log line.
template <class T> T* studioAccessorSelf(jsb::Call& c, const char* name) {
    T* native = c.selfOrNull<T>();
    if (!native) JS_ReportErrorUTF8(c.cx(), "%s : Invalid native object.", name);
    return native;
}

template <class T, float T::*Field> bool studioGetFloat(JSContext* cx, unsigned argc, JS::Value* vp, const char* name) {
    jsb::Call c(cx, argc, vp, name, js_talvik2dx_studio_log_source);
    T* self = studioAccessorSelf<T>(c, name);
    if (!self) return false;
    c.rval().setNumber(static_cast<double>(self->*Field));
    return true;
}

template <class T, int T::*Field> bool studioGetInt(JSContext* cx, unsigned argc, JS::Value* vp, const char* name) {
    jsb::Call c(cx, argc, vp, name, js_talvik2dx_studio_log_source);
    T* self = studioAccessorSelf<T>(c, name);
    if (!self) return false;
    c.rval().setInt32(self->*Field);
    return true;
}

template <class T, bool T::*Field> bool studioGetBool(JSContext* cx, unsigned argc, JS::Value* vp, const char* name) {
    jsb::Call c(cx, argc, vp, name, js_talvik2dx_studio_log_source);
    T* self = studioAccessorSelf<T>(c, name);
    if (!self) return false;
    c.rval().setBoolean(self->*Field);
    return true;
}

template <class T, std::string T::*Field>
bool studioGetString(JSContext* cx, unsigned argc, JS::Value* vp, const char* name) {
    jsb::Call c(cx, argc, vp, name, js_talvik2dx_studio_log_source);
    T* self = studioAccessorSelf<T>(c, name);
    if (!self) return false;
    JS::Value text = std_string_to_jsval(cx, self->*Field);
    if (text.isNull()) return false;
    c.rval().set(text);
    return true;
}

// The assigned value (argument 0 of a setter); a setter's result is undefined.
JS::HandleValue studioAssigned(JSContext* cx, unsigned argc, JS::Value* vp) {
    (void)cx;
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    return args.get(0);
}

// Numbers only, integer or floating alike; NaN and other values change nothing and are refused.
bool studioAssignedNumber(jsb::Call& c, JS::HandleValue v, const char* name, double* out) {
    if (v.isNumber() && !std::isnan(v.toNumber())) {
        *out = v.toNumber();
        return true;
    }
    return c.report(__LINE__, std::string(name) + " : Error processing arguments");
}

template <class T, float T::*Field> bool studioSetFloat(JSContext* cx, unsigned argc, JS::Value* vp, const char* name) {
    jsb::Call c(cx, argc, vp, name, js_talvik2dx_studio_log_source);
    T* self = studioAccessorSelf<T>(c, name);
    if (!self) return false;
    double number = 0;
    if (!studioAssignedNumber(c, studioAssigned(cx, argc, vp), name, &number)) return false;
    self->*Field = static_cast<float>(number);
    return true;
}

template <class T, int T::*Field> bool studioSetInt(JSContext* cx, unsigned argc, JS::Value* vp, const char* name) {
    jsb::Call c(cx, argc, vp, name, js_talvik2dx_studio_log_source);
    T* self = studioAccessorSelf<T>(c, name);
    if (!self) return false;
    double number = 0;
    if (!studioAssignedNumber(c, studioAssigned(cx, argc, vp), name, &number)) return false;
    self->*Field = studio_manual::saturatedIndex(number);
    return true;
}

// False, 0, null and undefined are false; true, other numbers, every string and every object are true.
template <class T, bool T::*Field> bool studioSetBool(JSContext* cx, unsigned argc, JS::Value* vp, const char* name) {
    jsb::Call c(cx, argc, vp, name, js_talvik2dx_studio_log_source);
    T* self = studioAccessorSelf<T>(c, name);
    if (!self) return false;
    JS::HandleValue v = studioAssigned(cx, argc, vp);
    bool truth = true;
    if (v.isBoolean())
        truth = v.toBoolean();
    else if (v.isNumber())
        truth = v.toNumber() != 0 && !std::isnan(v.toNumber());
    else if (v.isNullOrUndefined())
        truth = false;
    self->*Field = truth;
    return true;
}

template <class T, std::string T::*Field>
bool studioSetString(JSContext* cx, unsigned argc, JS::Value* vp, const char* name) {
    jsb::Call c(cx, argc, vp, name, js_talvik2dx_studio_log_source);
    T* self = studioAccessorSelf<T>(c, name);
    if (!self) return false;
    std::string text;
    if (!jsval_to_std_string(cx, studioAssigned(cx, argc, vp), &text))
        return c.report(__LINE__, std::string(name) + " : Error processing arguments");
    self->*Field = text;
    return true;
}

// One getter and setter pair per field, named js_get_<Class>_<field> and js_set_<Class>_<field>.
#define TALVIK_STUDIO_FIELD(Kind, Class, field)                                                                        \
    bool js_get_##Class##_##field(JSContext* cx, unsigned argc, JS::Value* vp) {                                       \
        return studioGet##Kind<Class, &Class::field>(cx, argc, vp, "js_get_" #Class "_" #field);                       \
    }                                                                                                                  \
    bool js_set_##Class##_##field(JSContext* cx, unsigned argc, JS::Value* vp) {                                       \
        return studioSet##Kind<Class, &Class::field>(cx, argc, vp, "js_set_" #Class "_" #field);                       \
    }

TALVIK_STUDIO_FIELD(Float, BaseData, x)
TALVIK_STUDIO_FIELD(Float, BaseData, y)
TALVIK_STUDIO_FIELD(Int, BaseData, zOrder)
TALVIK_STUDIO_FIELD(Float, BaseData, skewX)
TALVIK_STUDIO_FIELD(Float, BaseData, skewY)
TALVIK_STUDIO_FIELD(Float, BaseData, scaleX)
TALVIK_STUDIO_FIELD(Float, BaseData, scaleY)
TALVIK_STUDIO_FIELD(Float, BaseData, tweenRotate)
TALVIK_STUDIO_FIELD(Bool, BaseData, isUseColorInfo)
TALVIK_STUDIO_FIELD(Int, BaseData, a)
TALVIK_STUDIO_FIELD(Int, BaseData, r)
TALVIK_STUDIO_FIELD(Int, BaseData, g)
TALVIK_STUDIO_FIELD(Int, BaseData, b)
TALVIK_STUDIO_FIELD(String, AnimationData, name)
TALVIK_STUDIO_FIELD(String, MovementData, name)
TALVIK_STUDIO_FIELD(Int, MovementData, duration)
TALVIK_STUDIO_FIELD(Float, MovementData, scale)
TALVIK_STUDIO_FIELD(Int, MovementData, durationTo)
TALVIK_STUDIO_FIELD(Int, MovementData, durationTween)
TALVIK_STUDIO_FIELD(Bool, MovementData, loop)
TALVIK_STUDIO_FIELD(Int, MovementData, tweenEasing)
TALVIK_STUDIO_FIELD(String, TextureData, name)
TALVIK_STUDIO_FIELD(Float, TextureData, width)
TALVIK_STUDIO_FIELD(Float, TextureData, height)
TALVIK_STUDIO_FIELD(Float, TextureData, pivotX)
TALVIK_STUDIO_FIELD(Float, TextureData, pivotY)

#undef TALVIK_STUDIO_FIELD

bool js_get_AnimationData_movementNames(JSContext* cx, unsigned argc, JS::Value* vp) {
    const char* name = "js_get_AnimationData_movementNames";
    jsb::Call c(cx, argc, vp, name, js_talvik2dx_studio_log_source);
    AnimationData* self = studioAccessorSelf<AnimationData>(c, name);
    if (!self) return false;
    JS::Value names = std_vector_string_to_jsval(cx, self->movementNames);
    if (names.isNull()) return false;
    c.rval().set(names);
    return true;
}

bool js_set_AnimationData_movementNames(JSContext* cx, unsigned argc, JS::Value* vp) {
    const char* name = "js_set_AnimationData_movementNames";
    jsb::Call c(cx, argc, vp, name, js_talvik2dx_studio_log_source);
    AnimationData* self = studioAccessorSelf<AnimationData>(c, name);
    if (!self) return false;
    std::vector<std::string> names;
    if (!jsval_to_std_vector_string(cx, studioAssigned(cx, argc, vp), &names))
        return c.report(__LINE__, "js_set_AnimationData_movementNames : Error processing arguments.");
    self->movementNames = std::move(names);
    return true;
}

// One property per movement, named by the movement; a movement under the empty name is left out.
bool js_get_AnimationData_movementDataDic(JSContext* cx, unsigned argc, JS::Value* vp) {
    const char* name = "js_get_AnimationData_movementDataDic";
    jsb::Call c(cx, argc, vp, name, js_talvik2dx_studio_log_source);
    AnimationData* self = studioAccessorSelf<AnimationData>(c, name);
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
bool js_set_AnimationData_movementDataDic(JSContext* cx, unsigned argc, JS::Value* vp) {
    const char* name = "js_set_AnimationData_movementDataDic";
    jsb::Call c(cx, argc, vp, name, js_talvik2dx_studio_log_source);
    AnimationData* self = studioAccessorSelf<AnimationData>(c, name);
    if (!self) return false;
    JS::HandleValue v = studioAssigned(cx, argc, vp);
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
bool js_get_ContourData_vertexList(JSContext* cx, unsigned argc, JS::Value* vp) {
    const char* name = "js_get_ContourData_vertexList";
    jsb::Call c(cx, argc, vp, name, js_talvik2dx_studio_log_source);
    ContourData* self = studioAccessorSelf<ContourData>(c, name);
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
bool js_set_ContourData_vertexList(JSContext* cx, unsigned argc, JS::Value* vp) {
    const char* name = "js_set_ContourData_vertexList";
    jsb::Call c(cx, argc, vp, name, js_talvik2dx_studio_log_source);
    ContourData* self = studioAccessorSelf<ContourData>(c, name);
    if (!self) return false;
    JS::HandleValue v = studioAssigned(cx, argc, vp);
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

bool js_get_TextureData_contourDataList(JSContext* cx, unsigned argc, JS::Value* vp) {
    const char* name = "js_get_TextureData_contourDataList";
    jsb::Call c(cx, argc, vp, name, js_talvik2dx_studio_log_source);
    TextureData* self = studioAccessorSelf<TextureData>(c, name);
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
bool js_set_TextureData_contourDataList(JSContext* cx, unsigned argc, JS::Value* vp) {
    const char* name = "js_set_TextureData_contourDataList";
    jsb::Call c(cx, argc, vp, name, js_talvik2dx_studio_log_source);
    TextureData* self = studioAccessorSelf<TextureData>(c, name);
    if (!self) return false;
    JS::HandleValue v = studioAssigned(cx, argc, vp);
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

} // namespace

void js_talvik2dx_studio_define_data_accessors(JSContext* cx) {
    struct Accessor {
        const char* property;
        JSNative getter;
        JSNative setter;
    };
    struct Group {
        const char* typeName;
        std::vector<Accessor> accessors;
    };
    const Group groups[] = {
        {typeid(BaseData).name(),
         {{"x", js_get_BaseData_x, js_set_BaseData_x},
          {"y", js_get_BaseData_y, js_set_BaseData_y},
          {"zOrder", js_get_BaseData_zOrder, js_set_BaseData_zOrder},
          {"skewX", js_get_BaseData_skewX, js_set_BaseData_skewX},
          {"skewY", js_get_BaseData_skewY, js_set_BaseData_skewY},
          {"scaleX", js_get_BaseData_scaleX, js_set_BaseData_scaleX},
          {"scaleY", js_get_BaseData_scaleY, js_set_BaseData_scaleY},
          {"tweenRotate", js_get_BaseData_tweenRotate, js_set_BaseData_tweenRotate},
          {"isUseColorInfo", js_get_BaseData_isUseColorInfo, js_set_BaseData_isUseColorInfo},
          {"a", js_get_BaseData_a, js_set_BaseData_a},
          {"r", js_get_BaseData_r, js_set_BaseData_r},
          {"g", js_get_BaseData_g, js_set_BaseData_g},
          {"b", js_get_BaseData_b, js_set_BaseData_b}}},
        {typeid(AnimationData).name(),
         {{"name", js_get_AnimationData_name, js_set_AnimationData_name},
          {"movementNames", js_get_AnimationData_movementNames, js_set_AnimationData_movementNames},
          {"movementDataDic", js_get_AnimationData_movementDataDic, js_set_AnimationData_movementDataDic}}},
        {typeid(MovementData).name(),
         {{"name", js_get_MovementData_name, js_set_MovementData_name},
          {"duration", js_get_MovementData_duration, js_set_MovementData_duration},
          {"scale", js_get_MovementData_scale, js_set_MovementData_scale},
          {"durationTo", js_get_MovementData_durationTo, js_set_MovementData_durationTo},
          {"durationTween", js_get_MovementData_durationTween, js_set_MovementData_durationTween},
          {"loop", js_get_MovementData_loop, js_set_MovementData_loop},
          {"tweenEasing", js_get_MovementData_tweenEasing, js_set_MovementData_tweenEasing}}},
        // Spelt as the scripts know it.
        {typeid(ContourData).name(), {{"vertextList", js_get_ContourData_vertexList, js_set_ContourData_vertexList}}},
        {typeid(TextureData).name(),
         {{"contourDataList", js_get_TextureData_contourDataList, js_set_TextureData_contourDataList},
          {"name", js_get_TextureData_name, js_set_TextureData_name},
          {"width", js_get_TextureData_width, js_set_TextureData_width},
          {"height", js_get_TextureData_height, js_set_TextureData_height},
          {"pivotX", js_get_TextureData_pivotX, js_set_TextureData_pivotX},
          {"pivotY", js_get_TextureData_pivotY, js_set_TextureData_pivotY}}},
    };
    for (const Group& group : groups) {
        JSBindingType* type = jsb_find_type(group.typeName);
        if (!type || !type->proto) continue;
        JS::RootedObject proto(cx, type->proto);
        for (const Accessor& accessor : group.accessors) {
            if (!JS_DefineProperty(cx, proto, accessor.property, accessor.getter, accessor.setter,
                                   JSPROP_ENUMERATE | JSPROP_PERMANENT))
                JS_ClearPendingException(cx);
        }
    }
}

} // namespace talvik2d

using talvik2d::timeline::Frame;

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
