// Conversions of points, sizes, rectangles, vectors, quaternions, colours, transforms, matrices and engine records.
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"

#include <cmath>
#include <new>

#include <js/Array.h>
#include <js/Conversions.h>

#include "scripting/js-bindings/manual/host/JSBPropertyKeys.h"
#include "scripting/js-bindings/manual/host/ScriptingCore.h"

namespace talvik2d {

namespace {

enum class NaNRule { Accept, Reject };

// Reads the named properties in order and converts each with ToNumber; nothing is written on failure.
template <size_t N>
bool readNumbers(JSContext* cx, JS::HandleObject obj, const JSBKey (&names)[N], double (&out)[N], NaNRule rule) {
    JS::RootedValue value(cx);
    for (size_t i = 0; i < N; ++i) {
        if (!jsb_get_property(cx, obj, names[i], &value) || !JS::ToNumber(cx, value, &out[i])) return false;
        if (rule == NaNRule::Reject && std::isnan(out[i])) return false;
    }
    return true;
}

template <size_t N>
bool readObjectNumbers(JSContext* cx, JS::HandleValue v, const JSBKey (&names)[N], double (&out)[N], NaNRule rule) {
    if (!v.isObject()) return false;
    auto accepted = [&] {
        if (rule == NaNRule::Accept) return true;
        for (double d : out)
            if (std::isnan(d)) return false;
        return true;
    };
    // A record the engine made or a script wrote as a literal, with numbers: straight from its slots, most
    // often through the layouts the last read matched, before anything needs rooting.
    if (jsb_read_hinted_record_numbers(cx, &v.toObject(), names, N, out) == JSBRecordRead::Read) return accepted();
    JS::RootedObject obj(cx, &v.toObject());
    if (jsb_read_record_numbers(cx, obj, names, N, out)) return accepted();
    return readNumbers(cx, obj, names, out, rule);
}

// A record of numbers: `make` writes the result from them, only once every one was read.
template <size_t N, class Make>
bool readRecord(JSContext* cx, JS::HandleValue v, const JSBKey (&names)[N], NaNRule rule, Make make) {
    double n[N];
    if (!readObjectNumbers(cx, v, names, n, rule)) return false;
    make(n);
    return true;
}

uint8_t lowByte(double d) {
    if (std::isnan(d)) return 0;
    d = std::trunc(d);
    int32_t clamped = d >= 2147483647.0 ? INT32_MAX : d <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(d);
    return static_cast<uint8_t>(static_cast<uint32_t>(clamped) & 0xFFu);
}

// A plain object with the given number properties (enumerable, permanent); null when anything fails.
template <size_t N>
JS::Value numbersObject(JSContext* cx, const JSBKey (&names)[N], const double (&values)[N], bool integers) {
    JS::Value converted[N]; // numbers only: nothing for the collector to trace
    for (size_t i = 0; i < N; ++i) {
        converted[i] =
            integers ? JS::Int32Value(static_cast<int32_t>(values[i])) : JS::CanonicalizedDoubleValue(values[i]);
    }
    JSObject* obj = jsb_new_permanent_record(cx, names, converted, N);
    return obj ? JS::ObjectValue(*obj) : JS::NullValue();
}

using GeometryKey = JSBKey;
const JSBKey kXY[] = {GeometryKey::x, GeometryKey::y};
const JSBKey kXYZ[] = {GeometryKey::x, GeometryKey::y, GeometryKey::z};
const JSBKey kXYZW[] = {GeometryKey::x, GeometryKey::y, GeometryKey::z, GeometryKey::w};
const JSBKey kSize[] = {GeometryKey::width, GeometryKey::height};
const JSBKey kRect[] = {GeometryKey::x, GeometryKey::y, GeometryKey::width, GeometryKey::height};
const JSBKey kRGB[] = {GeometryKey::r, GeometryKey::g, GeometryKey::b};
const JSBKey kRGBA[] = {GeometryKey::r, GeometryKey::g, GeometryKey::b, GeometryKey::a};
const JSBKey kAffine[] = {GeometryKey::a, GeometryKey::b,  GeometryKey::c,
                          GeometryKey::d, GeometryKey::tx, GeometryKey::ty};

float f(double d) { return static_cast<float>(d); }

} // namespace

bool jsval_to_point(JSContext* cx, JS::HandleValue v, Vec2* out) {
    return readRecord(cx, v, kXY, NaNRule::Accept, [out](const double* n) { out->set(f(n[0]), f(n[1])); });
}

bool jsval_to_Vec2(JSContext* cx, JS::HandleValue v, Vec2* out) {
    return readRecord(cx, v, kXY, NaNRule::Reject, [out](const double* n) { out->set(f(n[0]), f(n[1])); });
}

bool jsval_to_Vec3(JSContext* cx, JS::HandleValue v, Vec3* out) {
    return readRecord(cx, v, kXYZ, NaNRule::Reject, [out](const double* n) { out->set(f(n[0]), f(n[1]), f(n[2])); });
}

namespace {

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

bool jsval_to_Vec4(JSContext* cx, JS::HandleValue v, Vec4* out) {
    return readRecord(cx, v, kXYZW, NaNRule::Reject,
                      [out](const double* n) { *out = Vec4(f(n[0]), f(n[1]), f(n[2]), f(n[3])); });
}

bool jsval_to_Quaternion(JSContext* cx, JS::HandleValue v, Quaternion* out) {
    return readRecord(cx, v, kXYZW, NaNRule::Reject,
                      [out](const double* n) { out->set(f(n[0]), f(n[1]), f(n[2]), f(n[3])); });
}

bool jsval_to_Size(JSContext* cx, JS::HandleValue v, Size* out) {
    return readRecord(cx, v, kSize, NaNRule::Accept, [out](const double* n) { out->setSize(f(n[0]), f(n[1])); });
}

bool jsval_to_Rect(JSContext* cx, JS::HandleValue v, Rect* out) {
    return readRecord(cx, v, kRect, NaNRule::Accept,
                      [out](const double* n) { out->setRect(f(n[0]), f(n[1]), f(n[2]), f(n[3])); });
}

bool jsval_to_Color3B(JSContext* cx, JS::HandleValue v, Rgb8Color* out) {
    return readRecord(cx, v, kRGB, NaNRule::Accept,
                      [out](const double* n) { *out = Rgb8Color(lowByte(n[0]), lowByte(n[1]), lowByte(n[2])); });
}

bool jsval_to_Color4B(JSContext* cx, JS::HandleValue v, Rgba8Color* out) {
    return readRecord(cx, v, kRGBA, NaNRule::Accept, [out](const double* n) {
        *out = Rgba8Color(lowByte(n[0]), lowByte(n[1]), lowByte(n[2]), lowByte(n[3]));
    });
}

bool jsval_to_Color4F(JSContext* cx, JS::HandleValue v, RgbaFloatColor* out) {
    return readRecord(cx, v, kRGBA, NaNRule::Accept, [out](const double* n) {
        *out = RgbaFloatColor(f(n[0]) / 255.0f, f(n[1]) / 255.0f, f(n[2]) / 255.0f, f(n[3]) / 255.0f);
    });
}

bool jsval_to_AffineTransform(JSContext* cx, JS::HandleValue v, AffineTransform* out) {
    if (v.isNullOrUndefined()) return false;
    // No object test: other values go through the engine's object conversion.
    JS::RootedObject obj(cx, JS::ToObject(cx, v));
    if (!obj) return false;
    double n[6];
    if (!readNumbers(cx, obj, kAffine, n, NaNRule::Accept)) return false;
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
        out->m[i] = f(element.toNumber());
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

JS::Value Vec2_to_jsval(JSContext* cx, const Vec2& v) {
    const double n[] = {v.x, v.y};
    return numbersObject(cx, kXY, n, false);
}

JS::Value Vec3_to_jsval(JSContext* cx, const Vec3& v) {
    const double n[] = {v.x, v.y, v.z};
    return numbersObject(cx, kXYZ, n, false);
}

JS::Value Vec4_to_jsval(JSContext* cx, const Vec4& v) {
    const double n[] = {v.x, v.y, v.z, v.w};
    return numbersObject(cx, kXYZW, n, false);
}

JS::Value Quaternion_to_jsval(JSContext* cx, const Quaternion& q) {
    const double n[] = {q.x, q.y, q.z, q.w};
    return numbersObject(cx, kXYZW, n, false);
}

JS::Value Size_to_jsval(JSContext* cx, const Size& v) {
    const double n[] = {v.width, v.height};
    return numbersObject(cx, kSize, n, false);
}

JS::Value Rect_to_jsval(JSContext* cx, const Rect& v) {
    const double n[] = {v.origin.x, v.origin.y, v.size.width, v.size.height};
    return numbersObject(cx, kRect, n, false);
}

JS::Value AffineTransform_to_jsval(JSContext* cx, const AffineTransform& t) {
    const double n[] = {t.a, t.b, t.c, t.d, t.tx, t.ty};
    return numbersObject(cx, kAffine, n, false);
}

JS::Value Color3B_to_jsval(JSContext* cx, const Rgb8Color& c) {
    const double n[] = {static_cast<double>(c.r), static_cast<double>(c.g), static_cast<double>(c.b)};
    return numbersObject(cx, kRGB, n, true);
}

JS::Value Color4B_to_jsval(JSContext* cx, const Rgba8Color& c) {
    const double n[] = {static_cast<double>(c.r), static_cast<double>(c.g), static_cast<double>(c.b),
                        static_cast<double>(c.a)};
    return numbersObject(cx, kRGBA, n, true);
}

JS::Value Color4F_to_jsval(JSContext* cx, const RgbaFloatColor& c) {
    const double n[] = {std::trunc(c.r * 255.0f), std::trunc(c.g * 255.0f), std::trunc(c.b * 255.0f),
                        std::trunc(c.a * 255.0f)};
    return numbersObject(cx, kRGBA, n, true);
}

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

const JSBKey kAcceleration[] = {GeometryKey::x, GeometryKey::y, GeometryKey::z, GeometryKey::timestamp};
const JSBKey kBlend[] = {GeometryKey::src, GeometryKey::dst};
const JSBKey kUniform[] = {GeometryKey::location, GeometryKey::size, GeometryKey::type};
const JSBKey kMeshAttrib[] = {GeometryKey::size, GeometryKey::type, GeometryKey::vertexAttrib,
                              GeometryKey::attribSizeBytes};

// Blend factors take no NaN test: NaN becomes 0 like any other value outside the range.
uint32_t clampToUint32(double d) {
    if (std::isnan(d)) return 0;
    d = std::trunc(d);
    return d <= 0 ? 0u : d >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(d);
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
    return readRecord(cx, v, kAcceleration, NaNRule::Accept, [out](const double* n) {
        out->x = n[0];
        out->y = n[1];
        out->z = n[2];
        out->timestamp = n[3];
    });
}

bool jsval_to_BlendFunc(JSContext* cx, JS::HandleValue v, BlendFunc* out) {
    return readRecord(cx, v, kBlend, NaNRule::Accept, [out](const double* n) {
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
