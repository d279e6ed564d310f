// The rigid-body library's small values as script objects: the runtime the generated bindings call, not a binding of
// its own: no table form describes it.
#include "scripting/js-bindings/manual/chipmunk/JSBChipmunkConversions.h"

#include <js/Array.h>
#include <js/Conversions.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "runtime/Limits.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

const char* const kChipmunkManualSource = "talvik/scripting/js-bindings/manual/chipmunk/js_bindings_chipmunk_manual";

namespace {

// The value as an object the way the engine's ToObject makes one; null for null and undefined.
bool cpObjectOf(JSContext* cx, JS::HandleValue v, JS::MutableHandleObject obj) {
    if (v.isNullOrUndefined()) {
        obj.set(nullptr);
        return true;
    }
    return JS_ValueToObject(cx, v, obj);
}

bool plainNumber(JSContext* cx, JS::HandleValue v, double* out) { return JS::ToNumber(cx, v, out); }

// The named numbers of an object, each read and converted in turn; null and undefined are refused under the
// converter's name, a failed read or conversion fails with no report of its own.
bool cpReadNumbers(JSContext* cx, JS::HandleValue v, const char* function, const char* const* names, double* out,
                   int count, bool (*number)(JSContext*, JS::HandleValue, double*) = jsval_to_cpFloat) {
    JS::RootedObject obj(cx);
    if (!cpObjectOf(cx, v, &obj)) return false;
    if (!obj) return jsb_report_binding_error(cx, kChipmunkManualSource, __LINE__, function, "Not a valid JS object");
    JS::RootedValue value(cx);
    for (int i = 0; i < count; ++i) {
        if (!JS_GetProperty(cx, obj, names[i], &value)) return false;
        if (!number(cx, value, &out[i])) return false;
    }
    return true;
}

// A plain object with the named numbers, or undefined when it cannot be made.
JS::Value cpNumbersObject(JSContext* cx, const char* const* names, const double* values, int count) {
    JS::RootedObject obj(cx, JS_NewPlainObject(cx));
    if (!obj) return JS::UndefinedValue();
    JS::RootedValue value(cx);
    for (int i = 0; i < count; ++i) {
        value = cpFloat_to_jsval(values[i]);
        if (!JS_DefineProperty(cx, obj, names[i], value, JSPROP_ENUMERATE | JSPROP_PERMANENT))
            return JS::UndefinedValue();
    }
    return JS::ObjectValue(*obj);
}

// Truncation toward zero with saturation; NaN and negatives give 0.
template <class T> T cpSaturate(double d) {
    if (!(d > 0.0)) return 0;
    if (d >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return saturated<T>(d);
}

} // namespace

bool jsval_to_cpFloat(JSContext* cx, JS::HandleValue v, double* out) {
    double d;
    if (v.isNumber()) {
        d = v.toNumber();
    } else if (!JS::ToNumber(cx, v, &d)) {
        return false;
    }
    *out = cpNarrow(d);
    return true;
}

JS::Value cpFloat_to_jsval(double v) { return JS::DoubleValue(JS::CanonicalizeNaN(cpNarrow(v))); }

bool jsval_to_cpVect(JSContext* cx, JS::HandleValue v, cpVect* out) {
    static const char* const names[] = {"x", "y"};
    double xy[2];
    if (!cpReadNumbers(cx, v, "jsval_to_cpVect", names, xy, 2)) return false;
    *out = cpv(xy[0], xy[1]);
    return true;
}

bool jsval_to_cpBB(JSContext* cx, JS::HandleValue v, cpBB* out) {
    const char* function = "jsval_to_cpBB";
    JS::RootedObject obj(cx);
    if (!cpObjectOf(cx, v, &obj))
        return jsb_report_binding_error(cx, kChipmunkManualSource, __LINE__, function,
                                        "Error converting value to object");
    if (!obj) return jsb_report_binding_error(cx, kChipmunkManualSource, __LINE__, function, "Not a valid JS object");
    static const char* const names[] = {"l", "b", "r", "t"};
    JS::RootedValue values[4] = {JS::RootedValue(cx), JS::RootedValue(cx), JS::RootedValue(cx), JS::RootedValue(cx)};
    for (int i = 0; i < 4; ++i) {
        if (!JS_GetProperty(cx, obj, names[i], &values[i]))
            return jsb_report_binding_error(cx, kChipmunkManualSource, __LINE__, function,
                                            "Error obtaining point properties");
    }
    double lbrt[4];
    for (int i = 0; i < 4; ++i) {
        if (!jsval_to_cpFloat(cx, values[i], &lbrt[i]))
            return jsb_report_binding_error(cx, kChipmunkManualSource, __LINE__, function,
                                            "Error converting value to numbers");
    }
    *out = cpBBNew(lbrt[0], lbrt[1], lbrt[2], lbrt[3]);
    return true;
}

bool jsval_to_cpShapeFilter(JSContext* cx, JS::HandleValue v, cpShapeFilter* out) {
    static const char* const names[] = {"group", "categories", "mask"};
    double numbers[3];
    // Unnarrowed: the group is a 64-bit handle.
    if (!cpReadNumbers(cx, v, "jsval_to_cpShapeFilter", names, numbers, 3, plainNumber)) return false;
    *out = cpShapeFilterNew(cpSaturate<uint64_t>(numbers[0]), cpSaturate<uint32_t>(numbers[1]),
                            cpSaturate<uint32_t>(numbers[2]));
    return true;
}

bool jsval_to_cpTransform(JSContext* cx, JS::HandleValue v, cpTransform* out) {
    static const char* const names[] = {"a", "b", "c", "d", "tx", "ty"};
    double t[6];
    if (!cpReadNumbers(cx, v, "jsval_to_cpTransform", names, t, 6)) return false;
    *out = cpTransformNew(t[0], t[1], t[2], t[3], t[4], t[5]);
    return true;
}

bool jsval_to_array_of_cpvect(JSContext* cx, JS::HandleValue v, cpVect** vertices, int* count) {
    const char* function = "jsval_to_array_of_cpvect";
    JS::RootedObject obj(cx);
    if (!cpObjectOf(cx, v, &obj))
        return jsb_report_binding_error(cx, kChipmunkManualSource, __LINE__, function,
                                        "Error converting value to object");
    bool isArray = false;
    if (!obj || !JS::IsArrayObject(cx, obj, &isArray) || !isArray)
        return jsb_report_binding_error(cx, kChipmunkManualSource, __LINE__, function, "Object must be an array");
    uint32_t length = 0;
    if (!JS::GetArrayLength(cx, obj, &length)) return false;
    if (length % 2)
        return jsb_report_binding_error(cx, kChipmunkManualSource, __LINE__, function, "Array lenght should be even");
    // Bounded before the allocation: a script's length reaches malloc otherwise.
    if (length > limits::SCRIPT_ARRAY)
        return jsb_report_binding_error(cx, kChipmunkManualSource, __LINE__, function, "Array is too long");
    cpVect* buffer = length ? static_cast<cpVect*>(std::malloc(sizeof(cpVect) * (length / 2))) : nullptr;
    if (length && !buffer) return false;
    JS::RootedValue element(cx);
    for (uint32_t i = 0; i < length; ++i) {
        double number;
        if (!JS_GetElement(cx, obj, i, &element) || !jsval_to_cpFloat(cx, element, &number)) {
            std::free(buffer);
            return jsb_report_binding_error(cx, kChipmunkManualSource, __LINE__, function,
                                            "Error converting value to nsobject");
        }
        if (i % 2)
            buffer[i / 2].y = number;
        else
            buffer[i / 2].x = number;
    }
    *vertices = buffer;
    *count = static_cast<int>(length / 2);
    return true;
}

JS::Value cpVect_to_jsval(JSContext* cx, cpVect v) {
    static const char* const names[] = {"x", "y"};
    const double values[] = {v.x, v.y};
    return cpNumbersObject(cx, names, values, 2);
}

JS::Value cpBB_to_jsval(JSContext* cx, cpBB bb) {
    static const char* const names[] = {"l", "b", "r", "t"};
    const double values[] = {bb.l, bb.b, bb.r, bb.t};
    return cpNumbersObject(cx, names, values, 4);
}

JS::Value cpTransform_to_jsval(JSContext* cx, cpTransform t) {
    static const char* const names[] = {"a", "b", "c", "d", "tx", "ty"};
    const double values[] = {t.a, t.b, t.c, t.d, t.tx, t.ty};
    return cpNumbersObject(cx, names, values, 6);
}

JS::Value cpShapeFilter_to_jsval(JSContext* cx, cpShapeFilter filter) {
    JS::RootedObject obj(cx, JS_NewPlainObject(cx));
    if (!obj) return JS::UndefinedValue();
    JS::RootedValue group(cx, JS::DoubleValue(static_cast<double>(filter.group)));
    JS::RootedValue categories(cx, JS::NumberValue(static_cast<uint32_t>(filter.categories)));
    JS::RootedValue mask(cx, JS::NumberValue(static_cast<uint32_t>(filter.mask)));
    const unsigned attrs = JSPROP_ENUMERATE | JSPROP_PERMANENT;
    if (!JS_DefineProperty(cx, obj, "group", group, attrs) ||
        !JS_DefineProperty(cx, obj, "categories", categories, attrs) ||
        !JS_DefineProperty(cx, obj, "mask", mask, attrs))
        return JS::UndefinedValue();
    return JS::ObjectValue(*obj);
}

namespace {

JS::Value cpQueryObject(JSContext* cx, JS::HandleValue shape, cpVect point, cpVect vector, double number,
                        const char* vectorName, const char* vectorAlias, const char* numberName,
                        const char* numberAlias) {
    JS::RootedObject obj(cx, JS_NewPlainObject(cx));
    if (!obj) return JS::UndefinedValue();
    const unsigned attrs = JSPROP_ENUMERATE | JSPROP_PERMANENT;
    JS::RootedValue p(cx, cpVect_to_jsval(cx, point));
    JS::RootedValue v(cx, cpVect_to_jsval(cx, vector));
    JS::RootedValue n(cx, cpFloat_to_jsval(number));
    JS_DefineProperty(cx, obj, "shape", shape, attrs);
    JS_DefineProperty(cx, obj, "point", p, attrs);
    JS_DefineProperty(cx, obj, vectorName, v, attrs);
    JS_DefineProperty(cx, obj, numberName, n, attrs);
    JS_DefineProperty(cx, obj, "p", p, attrs);
    if (vectorAlias) JS_DefineProperty(cx, obj, vectorAlias, v, attrs);
    JS_DefineProperty(cx, obj, numberAlias, n, attrs);
    return JS::ObjectValue(*obj);
}

} // namespace

JS::Value cpPointQueryInfo_to_jsval(JSContext* cx, const cpPointQueryInfo& info, JS::HandleValue shape) {
    // "gradient" has no alias; "d" stands for the distance.
    return cpQueryObject(cx, shape, info.point, info.gradient, info.distance, "gradient", nullptr, "distance", "d");
}

JS::Value cpSegmentQueryInfo_to_jsval(JSContext* cx, const cpSegmentQueryInfo& info, JS::HandleValue shape) {
    return cpQueryObject(cx, shape, info.point, info.normal, info.alpha, "normal", "n", "alpha", "t");
}

} // namespace talvik2d
