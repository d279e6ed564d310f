// Conversions of point lists, boxes, rays, transforms, matrices and engine records: what the record table
// (auto/core/geometry.records, the plain number records) cannot say.
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions_records.h"

#include <cmath>
#include <new>

#include <js/Array.h>
#include <js/Conversions.h>

#include "scripting/js-bindings/manual/host/JSBPropertyKeys.h"
#include "scripting/js-bindings/manual/host/ScriptingCore.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

namespace {

// The transform's reader goes through the engine's object conversion, which no record table line says.
const JSBKey kAffine[] = {JSBKey::a, JSBKey::b, JSBKey::c, JSBKey::d, JSBKey::tx, JSBKey::ty};

// Reads every named property first (a getter failing ends it), then converts each in the same order.
template <size_t N>
bool readVec3Properties(JSContext* cx, JS::HandleValue v, const char* const (&names)[N], Vec3 (&out)[N]) {
    if (!v.isObject()) return false;
    JS::RootedObject obj(cx, &v.toObject());
    JS::RootedValueArray<N> values(cx);
    for (size_t i = 0; i < N; ++i) {
        if (!JS_GetProperty(cx, obj, names[i], values[i])) return false;
    }
    for (size_t i = 0; i < N; ++i) {
        if (!jsval_to_Vec3(cx, values[i], &out[i])) return false;
    }
    return true;
}

} // namespace

bool jsval_to_OBB(JSContext* cx, JS::HandleValue v, OBB* out) {
    static const char* const names[] = {"center",  "xAxis",   "yAxis",   "zAxis",
                                        "extents", "extentX", "extentY", "extentZ"};
    Vec3 fields[8];
    if (!readVec3Properties(cx, v, names, fields)) return false;
    out->_center = fields[0];
    out->_xAxis = fields[1];
    out->_yAxis = fields[2];
    out->_zAxis = fields[3];
    out->_extents = fields[4];
    out->_extentX = fields[5];
    out->_extentY = fields[6];
    out->_extentZ = fields[7];
    return true;
}

bool jsval_to_Ray(JSContext* cx, JS::HandleValue v, Ray* out) {
    static const char* const names[] = {"origin", "direction"};
    Vec3 fields[2];
    if (!readVec3Properties(cx, v, names, fields)) return false;
    out->set(fields[0], fields[1]);
    return true;
}

bool jsval_to_AffineTransform(JSContext* cx, JS::HandleValue v, AffineTransform* out) {
    if (v.isNullOrUndefined()) return false;
    // No object test: other values go through the engine's object conversion.
    JS::RootedObject obj(cx, JS::ToObject(cx, v));
    if (!obj) return false;
    double n[6];
    if (!jsbrecords::readNumbers(cx, obj, kAffine, n, jsbrecords::NaNRule::Accept)) return false;
    using jsbrecords::f;
    *out = makeAffineTransform(f(n[0]), f(n[1]), f(n[2]), f(n[3]), f(n[4]), f(n[5]));
    return true;
}

bool jsval_to_Mat4(JSContext* cx, JS::HandleValue v, Mat4* out) {
    bool isArray = false;
    if (!v.isObject() || !JS::IsArrayObject(cx, v, &isArray) || !isArray) return false;
    JS::RootedObject array(cx, &v.toObject());
    uint32_t length = 0;
    if (!JS::GetArrayLength(cx, array, &length)) return false;
    if (length != 16) {
        JS_ReportErrorUTF8(cx, "array length error: %u, was expecting 16", length);
        return false;
    }
    JS::RootedValue element(cx);
    for (uint32_t i = 0; i < 16; ++i) {
        if (!JS_GetElement(cx, array, i, &element)) {
            JS_ClearPendingException(cx);
            continue;
        }
        if (!element.isNumber()) {
            JS_ReportErrorUTF8(cx, "not supported type in matrix");
            return false;
        }
        out->m[i] = static_cast<float>(element.toNumber());
    }
    return true;
}

bool jsval_to_point_array(JSContext* cx, JS::HandleValue v, Vec2** points, int* count) {
    bool isArray = false;
    if (!v.isObject() || !JS::IsArrayObject(cx, v, &isArray) || !isArray) return false;
    JS::RootedObject array(cx, &v.toObject());
    uint32_t length = 0;
    if (!jsb_array_length(cx, array, &length)) return false;
    auto* result = new (std::nothrow) Vec2[length];
    if (!result) return false;
    JS::RootedValue element(cx);
    for (uint32_t i = 0; i < length; ++i) {
        if (!JS_GetElement(cx, array, i, &element) || !jsval_to_point(cx, element, &result[i])) {
            delete[] result;
            return false;
        }
    }
    *points = result;
    *count = static_cast<int>(length);
    return true;
}

bool jsval_to_Vec2_vector(JSContext* cx, JS::HandleValue v, std::vector<Vec2>* out) {
    bool isArray = false;
    if (!v.isObject() || !JS::IsArrayObject(cx, v, &isArray) || !isArray) return false;
    JS::RootedObject array(cx, &v.toObject());
    uint32_t length = 0;
    if (!jsb_array_length(cx, array, &length)) return false;
    out->reserve(out->size() + length);
    bool all = true;
    JS::RootedValue element(cx);
    for (uint32_t i = 0; i < length; ++i) {
        // An element that cannot be read (its getter threw) is left out; one that is no point fails the list.
        if (!JS_GetElement(cx, array, i, &element)) {
            JS_ClearPendingException(cx);
            continue;
        }
        Vec2 point(0, 0);
        if (!jsval_to_Vec2(cx, element, &point)) {
            point = Vec2(0, 0);
            all = false;
        }
        out->push_back(point);
    }
    return all;
}

JS::Value point_to_jsval(JSContext* cx, const Vec2& v) { return Vec2_to_jsval(cx, v); }

JS::Value Mat4_to_jsval(JSContext* cx, const Mat4& m) {
    JS::RootedObject array(cx, JS::NewArrayObject(cx, 16));
    if (!array) return JS::NullValue();
    JS::RootedValue element(cx);
    for (uint32_t i = 0; i < 16; ++i) {
        element = JS::CanonicalizedDoubleValue(m.m[i]);
        if (!JS_SetElement(cx, array, i, element)) break;
    }
    return JS::ObjectValue(*array);
}

// Accelerometer samples, blend functions and the records handed to shader callbacks.

namespace {

const JSBKey kAcceleration[] = {JSBKey::x, JSBKey::y, JSBKey::z, JSBKey::timestamp};
const JSBKey kBlend[] = {JSBKey::src, JSBKey::dst};
const JSBKey kUniform[] = {JSBKey::location, JSBKey::size, JSBKey::type};
const JSBKey kMeshAttrib[] = {JSBKey::size, JSBKey::type, JSBKey::vertexAttrib,
                              JSBKey::attribSizeBytes};

// Blend factors take no NaN test: NaN becomes 0 like any other value outside the range.
uint32_t clampToUint32(double d) {
    if (std::isnan(d)) return 0;
    d = std::trunc(d);
    return d <= 0 ? 0u : d >= 4294967295.0 ? UINT32_MAX : saturated<uint32_t>(d);
}

// Defines number values (no collector things) on obj, enumerable and permanent.
template <size_t N>
bool defineNumbers(JSContext* cx, JS::HandleObject obj, const JSBKey (&names)[N], const JS::Value (&values)[N]) {
    JS::RootedValue value(cx);
    for (size_t i = 0; i < N; ++i) {
        value = values[i];
        if (!jsb_define_permanent(cx, obj, names[i], value)) return false;
    }
    return true;
}

template <size_t N> JS::Value numbersRecord(JSContext* cx, const JSBKey (&names)[N], const JS::Value (&values)[N]) {
    JSObject* obj = jsb_new_permanent_record(cx, names, values, N);
    return obj ? JS::ObjectValue(*obj) : JS::NullValue();
}

} // namespace

bool jsval_to_Acceleration(JSContext* cx, JS::HandleValue v, Acceleration* out) {
    return jsbrecords::readRecord(cx, v, kAcceleration, jsbrecords::NaNRule::Accept, [out](const double* n) {
        out->x = n[0];
        out->y = n[1];
        out->z = n[2];
        out->timestamp = n[3];
    });
}

bool jsval_to_BlendFunc(JSContext* cx, JS::HandleValue v, BlendFunc* out) {
    return jsbrecords::readRecord(cx, v, kBlend, jsbrecords::NaNRule::Accept, [out](const double* n) {
        out->src = clampToUint32(n[0]);
        out->dst = clampToUint32(n[1]);
    });
}

JS::Value Acceleration_to_jsval(JSContext* cx, const Acceleration& acceleration) {
    JS::HandleObject global = ScriptingCore::getInstance()->getGlobalObject();
    mozilla::Maybe<JSAutoRealm> realm;
    if (global) realm.emplace(cx, global);
    const JS::Value n[] = {JS::CanonicalizedDoubleValue(acceleration.x), JS::CanonicalizedDoubleValue(acceleration.y),
                           JS::CanonicalizedDoubleValue(acceleration.z),
                           JS::CanonicalizedDoubleValue(acceleration.timestamp)};
    return numbersRecord(cx, kAcceleration, n);
}

JS::Value BlendFunc_to_jsval(JSContext* cx, const BlendFunc& blend) {
    const JS::Value n[] = {JS::NumberValue(blend.src), JS::NumberValue(blend.dst)};
    return numbersRecord(cx, kBlend, n);
}

JS::Value ResourceData_to_jsval(JSContext* cx, int type, const std::string& file, const std::string& plist) {
    JS::RootedObject obj(cx, JS_NewPlainObject(cx));
    if (!obj) return JS::NullValue();
    JS::RootedValue field(cx, JS::Int32Value(type));
    bool ok = JS_SetProperty(cx, obj, "type", field);
    field = std_string_to_jsval(cx, file);
    ok = ok && field.isString() && JS_SetProperty(cx, obj, "file", field);
    field = std_string_to_jsval(cx, plist);
    ok = ok && field.isString() && JS_SetProperty(cx, obj, "plist", field);
    return ok ? JS::ObjectValue(*obj) : JS::NullValue();
}

JS::Value Uniform_to_jsval(JSContext* cx, const GLProgram::Uniform& uniform) {
    JS::RootedObject obj(cx, JS_NewPlainObject(cx));
    if (!obj) return JS::NullValue();
    const JS::Value n[] = {JS::Int32Value(uniform.location), JS::Int32Value(uniform.size),
                           JS::NumberValue(uniform.type)};
    if (!defineNumbers(cx, obj, kUniform, n)) return JS::NullValue();
    JS::RootedValue name(cx, std_string_to_jsval(cx, uniform.name));
    if (!jsb_define_permanent(cx, obj, JSBKey::name, name)) return JS::NullValue();
    return JS::ObjectValue(*obj);
}

JS::Value VertexAttrib_to_jsval(JSContext* cx, const MeshVertexAttrib& attrib) {
    const JS::Value n[] = {JS::Int32Value(attrib.size), JS::NumberValue(attrib.type),
                           JS::Int32Value(attrib.vertexAttrib), JS::Int32Value(attrib.attribSizeBytes)};
    return numbersRecord(cx, kMeshAttrib, n);
}

} // namespace talvik2d
