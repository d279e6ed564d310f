#include "scripting/js-bindings/manual/core/JSBMathFunctions.h"

#include <cmath>

#include <js/Array.h>
#include <js/Conversions.h>

#include "renderer/GLStateCache.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"

namespace talvik2d {

namespace {

const char* kJSBMathFunctionsSource = "scripting/js-bindings/manual/talvik2d_specifics";

constexpr unsigned kJSBMathFunctionsRP = JSPROP_READONLY | JSPROP_PERMANENT;

template <typename T> using Converter = bool (*)(JSContext*, JS::HandleValue, T*);

enum class Count { Exactly, AtLeast };

// The factor of pMult: any number, NaN included, used as a 32-bit float.
bool jsval_to_float(JSContext* cx, JS::HandleValue v, float* out) {
    double d;
    if (!JS::ToNumber(cx, v, &d)) return false;
    *out = static_cast<float>(d);
    return true;
}

JS::Value floatValue(float value) { return JS::CanonicalizedDoubleValue(static_cast<double>(value)); }

bool checkCount(JSContext* cx, unsigned argc, unsigned expected, Count rule, const char* name) {
    if (argc == expected || (rule == Count::AtLeast && argc > expected)) return true;
    JSB_REPORT_ERROR_AND_RETURN(cx, kJSBMathFunctionsSource, name, "wrong number of arguments: %d, was expecting %d",
                                static_cast<int>(argc), static_cast<int>(expected));
}

// Every conversion runs (unless an earlier one left an exception pending); any failure fails the call.
template <typename T> void convert(JSContext* cx, Converter<T> converter, JS::HandleValue v, T* out, bool* ok) {
    if (JS_IsExceptionPending(cx) || !converter(cx, v, out)) *ok = false;
}

template <typename Result>
bool finish(JSContext* cx, const JS::CallArgs& args, bool ok, const char* name, Result result) {
    if (!ok) JSB_REPORT_ERROR_AND_RETURN(cx, kJSBMathFunctionsSource, name, "%s", "Error processing arguments");
    JS::Value value = result();
    // Only a failed allocation of the result leaves an exception here.
    if (JS_IsExceptionPending(cx)) return false;
    args.rval().set(value);
    return true;
}

template <typename A, typename Compute>
bool call1(JSContext* cx, unsigned argc, JS::Value* vp, const char* name, Converter<A> convA, Compute compute) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!checkCount(cx, argc, 1, Count::Exactly, name)) return false;
    A a{};
    bool ok = true;
    convert(cx, convA, args[0], &a, &ok);
    return finish(cx, args, ok, name, [&] { return compute(cx, a); });
}

template <typename A, typename B, typename Compute>
bool call2(JSContext* cx, unsigned argc, JS::Value* vp, const char* name, Count rule, Converter<A> convA,
           Converter<B> convB, Compute compute) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!checkCount(cx, argc, 2, rule, name)) return false;
    A a{};
    B b{};
    bool ok = true;
    convert(cx, convA, args[0], &a, &ok);
    convert(cx, convB, args[1], &b, &ok);
    return finish(cx, args, ok, name, [&] { return compute(cx, a, b); });
}

template <typename Compute>
bool call3Points(JSContext* cx, unsigned argc, JS::Value* vp, const char* name, Compute compute) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!checkCount(cx, argc, 3, Count::Exactly, name)) return false;
    Vec2 p[3];
    bool ok = true;
    for (unsigned i = 0; i < 3; ++i) convert(cx, &jsval_to_point, args[i], &p[i], &ok);
    return finish(cx, args, ok, name, [&] { return compute(cx, p[0], p[1], p[2]); });
}

template <typename Compute> bool point1(JSContext* cx, unsigned argc, JS::Value* vp, const char* name, Compute c) {
    return call1<Vec2>(cx, argc, vp, name, &jsval_to_point, c);
}

template <typename Compute> bool point2(JSContext* cx, unsigned argc, JS::Value* vp, const char* name, Compute c) {
    return call2<Vec2, Vec2>(cx, argc, vp, name, Count::Exactly, &jsval_to_point, &jsval_to_point, c);
}

// Orders the bounds, then clamps; a NaN component gives the high bound.
float clampComponent(float value, float lo, float hi) {
    float low = lo;
    float high = hi;
    if (lo > hi) {
        low = hi;
        high = lo;
    }
    if (low > value) return low;
    if (high > value) return value;
    return high;
}

float distanceSquared(const Vec2& a, const Vec2& b) {
    const Vec2 d(a.x - b.x, a.y - b.y);
    return d.x * d.x + d.y * d.y;
}

} // namespace

// By hand (the point functions): plain functions of zq with lengths of their own; tables hold class members.
bool js_talvik2dx_zqpAdd(JSContext* cx, unsigned argc, JS::Value* vp) {
    return point2(cx, argc, vp, "js_talvik2dx_zqpAdd", [](JSContext* c, const Vec2& a, const Vec2& b) {
        return point_to_jsval(c, Vec2(a.x + b.x, a.y + b.y));
    });
}

bool js_talvik2dx_zqpSub(JSContext* cx, unsigned argc, JS::Value* vp) {
    return point2(cx, argc, vp, "js_talvik2dx_zqpSub", [](JSContext* c, const Vec2& a, const Vec2& b) {
        return point_to_jsval(c, Vec2(a.x - b.x, a.y - b.y));
    });
}

bool js_talvik2dx_zqpNeg(JSContext* cx, unsigned argc, JS::Value* vp) {
    return point1(cx, argc, vp, "js_talvik2dx_zqpNeg",
                  [](JSContext* c, const Vec2& a) { return point_to_jsval(c, Vec2(-a.x, -a.y)); });
}

bool js_talvik2dx_zqpMult(JSContext* cx, unsigned argc, JS::Value* vp) {
    return call2<Vec2, float>(
        cx, argc, vp, "js_talvik2dx_zqpMult", Count::Exactly, &jsval_to_point, &jsval_to_float,
        [](JSContext* c, const Vec2& a, float s) { return point_to_jsval(c, Vec2(a.x * s, a.y * s)); });
}

bool js_talvik2dx_zqpMidpoint(JSContext* cx, unsigned argc, JS::Value* vp) {
    return point2(cx, argc, vp, "js_talvik2dx_zqpMidpoint", [](JSContext* c, const Vec2& a, const Vec2& b) {
        return point_to_jsval(c, Vec2((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f));
    });
}

bool js_talvik2dx_zqpDot(JSContext* cx, unsigned argc, JS::Value* vp) {
    return point2(cx, argc, vp, "js_talvik2dx_zqpDot",
                  [](JSContext*, const Vec2& a, const Vec2& b) { return floatValue(a.x * b.x + a.y * b.y); });
}

bool js_talvik2dx_zqpCross(JSContext* cx, unsigned argc, JS::Value* vp) {
    return point2(cx, argc, vp, "js_talvik2dx_zqpCross",
                  [](JSContext*, const Vec2& a, const Vec2& b) { return floatValue(a.x * b.y - a.y * b.x); });
}

bool js_talvik2dx_zqpPerp(JSContext* cx, unsigned argc, JS::Value* vp) {
    return point1(cx, argc, vp, "js_talvik2dx_zqpPerp",
                  [](JSContext* c, const Vec2& a) { return point_to_jsval(c, Vec2(-a.y, a.x)); });
}

bool js_talvik2dx_zqpRPerp(JSContext* cx, unsigned argc, JS::Value* vp) {
    return point1(cx, argc, vp, "js_talvik2dx_zqpRPerp",
                  [](JSContext* c, const Vec2& a) { return point_to_jsval(c, Vec2(a.y, -a.x)); });
}

bool js_talvik2dx_zqpProject(JSContext* cx, unsigned argc, JS::Value* vp) {
    return point2(cx, argc, vp, "js_talvik2dx_zqpProject", [](JSContext* c, const Vec2& a, const Vec2& b) {
        const float t = (a.x * b.x + a.y * b.y) / (b.x * b.x + b.y * b.y);
        return point_to_jsval(c, Vec2(b.x * t, b.y * t));
    });
}

bool js_talvik2dx_zqpRotate(JSContext* cx, unsigned argc, JS::Value* vp) {
    return point2(cx, argc, vp, "js_talvik2dx_zqpRotate", [](JSContext* c, const Vec2& a, const Vec2& b) {
        return point_to_jsval(c, Vec2(a.x * b.x - a.y * b.y, a.x * b.y + a.y * b.x));
    });
}

bool js_talvik2dx_zqpNormalize(JSContext* cx, unsigned argc, JS::Value* vp) {
    return call1<Vec2>(cx, argc, vp, "js_talvik2dx_zqpNormalize", &jsval_to_Vec2,
                       [](JSContext* c, const Vec2& a) { return point_to_jsval(c, a.getNormalized()); });
}

bool js_talvik2dx_zqpClamp(JSContext* cx, unsigned argc, JS::Value* vp) {
    return call3Points(
        cx, argc, vp, "js_talvik2dx_zqpClamp", [](JSContext* c, const Vec2& p, const Vec2& lo, const Vec2& hi) {
            return point_to_jsval(c, Vec2(clampComponent(p.x, lo.x, hi.x), clampComponent(p.y, lo.y, hi.y)));
        });
}

bool js_talvik2dx_zqpLengthSQ(JSContext* cx, unsigned argc, JS::Value* vp) {
    return point1(cx, argc, vp, "js_talvik2dx_zqpLengthSQ",
                  [](JSContext*, const Vec2& a) { return floatValue(a.x * a.x + a.y * a.y); });
}

// By hand: a plain function of zq, which no class table holds.
bool js_talvik2dx_zqGLEnableVertexAttribs(JSContext* cx, unsigned argc, JS::Value* vp) {
    return call1<uint32_t>(cx, argc, vp, "js_talvik2dx_zqGLEnableVertexAttribs", &jsval_to_uint32,
                           [](JSContext*, uint32_t flags) {
                               GL::enableVertexAttribs(flags);
                               return JS::UndefinedValue();
                           });
}

// By hand (as the point functions above): plain functions of zq, which no class table holds.
bool js_talvik2dx_zqpLength(JSContext* cx, unsigned argc, JS::Value* vp) {
    return point1(cx, argc, vp, "js_talvik2dx_zqpLength",
                  [](JSContext*, const Vec2& a) { return floatValue(std::sqrt(a.x * a.x + a.y * a.y)); });
}

bool js_talvik2dx_zqpDistanceSQ(JSContext* cx, unsigned argc, JS::Value* vp) {
    return point2(cx, argc, vp, "js_talvik2dx_zqpDistanceSQ",
                  [](JSContext*, const Vec2& a, const Vec2& b) { return floatValue(distanceSquared(a, b)); });
}

bool js_talvik2dx_zqpDistance(JSContext* cx, unsigned argc, JS::Value* vp) {
    return point2(cx, argc, vp, "js_talvik2dx_zqpDistance", [](JSContext*, const Vec2& a, const Vec2& b) {
        return floatValue(std::sqrt(distanceSquared(a, b)));
    });
}

// By hand (the zq.math functions): plain functions of an object, the box ones also globals; no table holds them.
bool js_talvik2dx_zqobbGetCorners(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* name = "js_talvik2dx_zqobbGetCorners";
    if (!checkCount(cx, argc, 1, Count::Exactly, name)) return false;
    OBB box;
    bool ok = true;
    convert(cx, &jsval_to_OBB, args[0], &box, &ok);
    if (!ok) return finish(cx, args, ok, name, [] { return JS::UndefinedValue(); });
    Vec3 corners[8];
    box.getCorners(corners);
    JS::RootedObject array(cx, JS::NewArrayObject(cx, 8));
    if (!array) return false;
    JS::RootedValue corner(cx);
    for (uint32_t i = 0; i < 8; ++i) {
        corner = Vec3_to_jsval(cx, corners[i]);
        if (!JS_SetElement(cx, array, i, corner))
            return finish(cx, args, false, name, [] { return JS::UndefinedValue(); });
    }
    args.rval().setObject(*array);
    return true;
}

bool js_talvik2dx_zqobbIntersects(JSContext* cx, unsigned argc, JS::Value* vp) {
    return call2<OBB, OBB>(cx, argc, vp, "js_talvik2dx_zqobbIntersects", Count::Exactly, &jsval_to_OBB, &jsval_to_OBB,
                           [](JSContext*, const OBB& a, const OBB& b) { return JS::BooleanValue(a.intersects(b)); });
}

bool js_talvik2dx_zqrayIntersectsObb(JSContext* cx, unsigned argc, JS::Value* vp) {
    return call2<Ray, OBB>(
        cx, argc, vp, "js_talvik2dx_zqrayIntersectsObb", Count::Exactly, &jsval_to_Ray, &jsval_to_OBB,
        [](JSContext*, const Ray& ray, const OBB& box) { return JS::BooleanValue(ray.intersectsOBB(box)); });
}

bool js_talvik2dx_zqmat4CreateTranslation(JSContext* cx, unsigned argc, JS::Value* vp) {
    return call1<Vec3>(cx, argc, vp, "js_talvik2dx_zqmat4CreateTranslation", &jsval_to_Vec3,
                       [](JSContext* c, const Vec3& v) {
                           Mat4 m;
                           Mat4::createTranslation(v, &m);
                           return Mat4_to_jsval(c, m);
                       });
}

bool js_talvik2dx_zqmat4CreateRotation(JSContext* cx, unsigned argc, JS::Value* vp) {
    return call1<Quaternion>(cx, argc, vp, "js_talvik2dx_zqmat4CreateRotation", &jsval_to_Quaternion,
                             [](JSContext* c, const Quaternion& q) {
                                 Mat4 m;
                                 Mat4::createRotation(q, &m);
                                 return Mat4_to_jsval(c, m);
                             });
}

bool js_talvik2dx_zqmat4Multiply(JSContext* cx, unsigned argc, JS::Value* vp) {
    return call2<Mat4, Mat4>(cx, argc, vp, "js_talvik2dx_zqmat4Multiply", Count::Exactly, &jsval_to_Mat4,
                             &jsval_to_Mat4, [](JSContext* c, const Mat4& m1, const Mat4& m2) {
                                 Mat4 r(m1);
                                 r.multiply(m2);
                                 return Mat4_to_jsval(c, r);
                             });
}

bool js_talvik2dx_zqmat4MultiplyVec3(JSContext* cx, unsigned argc, JS::Value* vp) {
    return call2<Mat4, Vec3>(cx, argc, vp, "js_talvik2dx_zqmat4MultiplyVec3", Count::Exactly, &jsval_to_Mat4,
                             &jsval_to_Vec3, [](JSContext* c, const Mat4& m, const Vec3& v) {
                                 Vec3 r;
                                 m.transformVector(v, &r);
                                 return Vec3_to_jsval(c, r);
                             });
}

bool js_talvik2dx_zqmat4GetInversed(JSContext* cx, unsigned argc, JS::Value* vp) {
    return call1<Mat4>(cx, argc, vp, "js_talvik2dx_zqmat4GetInversed", &jsval_to_Mat4,
                       [](JSContext* c, const Mat4& m) { return Mat4_to_jsval(c, m.getInversed()); });
}

bool js_talvik2dx_zqmat4TransformVector(JSContext* cx, unsigned argc, JS::Value* vp) {
    return call2<Mat4, Vec4>(cx, argc, vp, "js_talvik2dx_zqmat4TransformVector", Count::AtLeast, &jsval_to_Mat4,
                             &jsval_to_Vec4, [](JSContext* c, const Mat4& m, const Vec4& v) {
                                 Vec4 r;
                                 m.transformVector(v, &r);
                                 return Vec4_to_jsval(c, r);
                             });
}

bool js_talvik2dx_zqmat4TransformPoint(JSContext* cx, unsigned argc, JS::Value* vp) {
    return call2<Mat4, Vec3>(cx, argc, vp, "js_talvik2dx_zqmat4TransformPoint", Count::AtLeast, &jsval_to_Mat4,
                             &jsval_to_Vec3, [](JSContext* c, const Mat4& m, const Vec3& v) {
                                 Vec3 r;
                                 m.transformPoint(v, &r);
                                 return Vec3_to_jsval(c, r);
                             });
}

bool js_talvik2dx_zqquatMultiply(JSContext* cx, unsigned argc, JS::Value* vp) {
    return call2<Quaternion, Quaternion>(cx, argc, vp, "js_talvik2dx_zqquatMultiply", Count::Exactly,
                                         &jsval_to_Quaternion, &jsval_to_Quaternion,
                                         [](JSContext* c, const Quaternion& q1, const Quaternion& q2) {
                                             Quaternion r(q1);
                                             r.multiply(q2);
                                             return Quaternion_to_jsval(c, r);
                                         });
}

void jsb_register_point_functions(JSContext* cx, JS::HandleObject zq) {
    static const JSFunctionSpec functions[] = {
        JS_FN("glEnableVertexAttribs", js_talvik2dx_zqGLEnableVertexAttribs, 1, kJSBMathFunctionsRP),
        JS_FN("pAdd", js_talvik2dx_zqpAdd, 1, kJSBMathFunctionsRP),
        JS_FN("pDistanceSQ", js_talvik2dx_zqpDistanceSQ, 1, kJSBMathFunctionsRP),
        JS_FN("pDistance", js_talvik2dx_zqpDistance, 1, kJSBMathFunctionsRP),
        JS_FN("pSub", js_talvik2dx_zqpSub, 0, kJSBMathFunctionsRP),
        JS_FN("pNeg", js_talvik2dx_zqpNeg, 0, kJSBMathFunctionsRP),
        JS_FN("pMult", js_talvik2dx_zqpMult, 0, kJSBMathFunctionsRP),
        JS_FN("pMidpoint", js_talvik2dx_zqpMidpoint, 0, kJSBMathFunctionsRP),
        JS_FN("pDot", js_talvik2dx_zqpDot, 0, kJSBMathFunctionsRP),
        JS_FN("pCross", js_talvik2dx_zqpCross, 0, kJSBMathFunctionsRP),
        JS_FN("pPerp", js_talvik2dx_zqpPerp, 0, kJSBMathFunctionsRP),
        JS_FN("pRPerp", js_talvik2dx_zqpRPerp, 0, kJSBMathFunctionsRP),
        JS_FN("pProject", js_talvik2dx_zqpProject, 0, kJSBMathFunctionsRP),
        JS_FN("pRotate", js_talvik2dx_zqpRotate, 0, kJSBMathFunctionsRP),
        JS_FN("pNormalize", js_talvik2dx_zqpNormalize, 0, kJSBMathFunctionsRP),
        JS_FN("pClamp", js_talvik2dx_zqpClamp, 2, kJSBMathFunctionsRP),
        JS_FN("pLengthSQ", js_talvik2dx_zqpLengthSQ, 1, kJSBMathFunctionsRP),
        JS_FN("pLength", js_talvik2dx_zqpLength, 1, kJSBMathFunctionsRP),
        JS_FS_END,
    };
    JS_DefineFunctions(cx, zq, functions);
}

void jsb_register_math_functions(JSContext* cx, JS::HandleObject math) {
    static const JSFunctionSpec functions[] = {
        JS_FN("obbGetCorners", js_talvik2dx_zqobbGetCorners, 1, kJSBMathFunctionsRP),
        JS_FN("obbIntersectsObb", js_talvik2dx_zqobbIntersects, 1, kJSBMathFunctionsRP),
        JS_FN("rayIntersectsObb", js_talvik2dx_zqrayIntersectsObb, 1, kJSBMathFunctionsRP),
        JS_FN("mat4CreateTranslation", js_talvik2dx_zqmat4CreateTranslation, 1, kJSBMathFunctionsRP),
        JS_FN("mat4CreateRotation", js_talvik2dx_zqmat4CreateRotation, 1, kJSBMathFunctionsRP),
        JS_FN("mat4Multiply", js_talvik2dx_zqmat4Multiply, 2, kJSBMathFunctionsRP),
        JS_FN("mat4MultiplyVec3", js_talvik2dx_zqmat4MultiplyVec3, 2, kJSBMathFunctionsRP),
        JS_FN("mat4GetInversed", js_talvik2dx_zqmat4GetInversed, 1, kJSBMathFunctionsRP),
        JS_FN("mat4TransformVector", js_talvik2dx_zqmat4TransformVector, 3, kJSBMathFunctionsRP),
        JS_FN("mat4TransformPoint", js_talvik2dx_zqmat4TransformPoint, 3, kJSBMathFunctionsRP),
        JS_FN("quatMultiply", js_talvik2dx_zqquatMultiply, 2, kJSBMathFunctionsRP),
        JS_FS_END,
    };
    JS_DefineFunctions(cx, math, functions);
}

void jsb_register_obb_globals(JSContext* cx, JS::HandleObject global, JS::HandleObject math) {
    // Scripts call the box functions as globals too: the same function objects as zq.math's.
    for (const char* name : {"obbGetCorners", "obbIntersectsObb", "rayIntersectsObb"}) {
        JS::RootedValue function(cx);
        if (!JS_GetProperty(cx, math, name, &function) || !function.isObject()) continue;
        JS_DefineProperty(cx, global, name, function, kJSBMathFunctionsRP);
    }
}

} // namespace talvik2d
