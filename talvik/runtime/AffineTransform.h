#pragma once

#include "runtime/Mat4.h"
#include "runtime/Rect.h"
#include "runtime/Vec2.h"

namespace talvik2d {

// The 2x3 transform of node transforms: (x, y) maps to (a*x + c*y + tx, b*x + d*y + ty).
struct AffineTransform {
    float a;
    float b;
    float c;
    float d;
    float tx;
    float ty;

    static const AffineTransform IDENTITY;

    // m0 = a, m1 = b, m4 = c, m5 = d, m12 = tx, m13 = ty, m10 = m15 = 1, all others 0.
    static void toMat4(const AffineTransform& t, Mat4* dst);
};

inline constexpr AffineTransform AffineTransform::IDENTITY{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

inline AffineTransform makeAffineTransform(float a, float b, float c, float d, float tx, float ty) {
    return AffineTransform{a, b, c, d, tx, ty};
}

// Evaluated in double precision and rounded to float once per coordinate.
inline Vec2 applyAffineTransformToPoint(const Vec2& point, const AffineTransform& t) {
    const double x = static_cast<double>(t.a) * point.x + static_cast<double>(t.c) * point.y + t.tx;
    const double y = static_cast<double>(t.b) * point.x + static_cast<double>(t.d) * point.y + t.ty;
    return Vec2(static_cast<float>(x), static_cast<float>(y));
}

// The x and y of M * (x, y, 0, 1).
inline Vec2 applyMatrixToPoint(const Vec2& point, const Mat4& m) {
    Vec3 out;
    m.transformVector(point.x, point.y, 0.0f, 1.0f, &out);
    return Vec2(out.x, out.y);
}

// Bounding rectangles of the four transformed corners.
Rect applyAffineTransformToRect(const Rect& rect, const AffineTransform& t);
Rect applyMatrixToRect(const Rect& rect, const Mat4& m);

// t1 followed by t2.
AffineTransform concatAffineTransforms(const AffineTransform& t1, const AffineTransform& t2);
// Scaled by 1 / (a*d - b*c) without a test: a singular transform yields non-finite values.
AffineTransform invertAffineTransform(const AffineTransform& t);

// m1 * m2 as a new matrix.
inline Mat4 multiplyTransforms(const Mat4& m1, const Mat4& m2) {
    Mat4 r;
    Mat4::multiply(m1, m2, &r);
    return r;
}

} // namespace talvik2d
