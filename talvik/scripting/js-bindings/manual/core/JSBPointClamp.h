#pragma once

// zq.pClamp's rule, which no point method of the engine has: the bounds are ordered first, and a NaN
// component gives the high bound. The function table (auto/core/math.fns) names it.
#include "runtime/Vec2.h"

namespace talvik2d {

inline float clampPointComponent(float value, float lo, float hi) {
    const float low = lo > hi ? hi : lo;
    const float high = lo > hi ? lo : hi;
    if (low > value) return low;
    if (high > value) return value;
    return high;
}

inline Vec2 clampPoint(const Vec2& p, const Vec2& lo, const Vec2& hi) {
    return Vec2(clampPointComponent(p.x, lo.x, hi.x), clampPointComponent(p.y, lo.y, hi.y));
}

} // namespace talvik2d
