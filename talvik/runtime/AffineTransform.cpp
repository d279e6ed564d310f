#include "runtime/AffineTransform.h"

#include <algorithm>

namespace talvik2d {

void AffineTransform::toMat4(const AffineTransform& t, Mat4* dst) {
    const float values[16] = {t.a, t.b, 0, 0, t.c, t.d, 0, 0, 0, 0, 1, 0, t.tx, t.ty, 0, 1};
    dst->set(values);
}

namespace {

Rect boundsOf(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3) {
    const float minX = std::min(std::min(p0.x, p1.x), std::min(p2.x, p3.x));
    const float maxX = std::max(std::max(p0.x, p1.x), std::max(p2.x, p3.x));
    const float minY = std::min(std::min(p0.y, p1.y), std::min(p2.y, p3.y));
    const float maxY = std::max(std::max(p0.y, p1.y), std::max(p2.y, p3.y));
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

template <typename Transform, typename Apply> Rect transformCorners(const Rect& rect, const Transform& t, Apply apply) {
    const float left = rect.getMinX();
    const float bottom = rect.getMinY();
    const float right = rect.getMaxX();
    const float top = rect.getMaxY();
    return boundsOf(apply(Vec2(left, bottom), t), apply(Vec2(right, bottom), t), apply(Vec2(left, top), t),
                    apply(Vec2(right, top), t));
}

} // namespace

Rect applyAffineTransformToRect(const Rect& rect, const AffineTransform& t) {
    return transformCorners(rect, t, applyAffineTransformToPoint);
}

Rect applyMatrixToRect(const Rect& rect, const Mat4& m) { return transformCorners(rect, m, applyMatrixToPoint); }

AffineTransform concatAffineTransforms(const AffineTransform& t1, const AffineTransform& t2) {
    return makeAffineTransform(t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d, t1.c * t2.a + t1.d * t2.c,
                               t1.c * t2.b + t1.d * t2.d, t1.tx * t2.a + t1.ty * t2.c + t2.tx,
                               t1.tx * t2.b + t1.ty * t2.d + t2.ty);
}

AffineTransform invertAffineTransform(const AffineTransform& t) {
    const float k = 1.0f / (t.a * t.d - t.b * t.c);
    return makeAffineTransform(t.d * k, -t.b * k, -t.c * k, t.a * k, k * (t.c * t.ty - t.d * t.tx),
                               k * (t.b * t.tx - t.a * t.ty));
}

} // namespace talvik2d
