#pragma once

#include <cmath>

#include "runtime/MathBase.h"

namespace talvik2d {

// A width and a height; (0, 0) by default.
class Size {
public:
    float width;
    float height;

    static const Size ZERO;

    constexpr Size() : width(0.0f), height(0.0f) {}
    constexpr Size(float w, float h) : width(w), height(h) {}

    void setSize(float w, float h) {
        width = w;
        height = h;
    }

    Size operator+(const Size& s) const { return Size(width + s.width, height + s.height); }
    Size operator-(const Size& s) const { return Size(width - s.width, height - s.height); }
    Size operator*(float a) const { return Size(width * a, height * a); }
    // A divisor of 0 gives infinities or NaN, like any float division.
    Size operator/(float a) const { return Size(width / a, height / a); }

    // Both fields closer than FLT_EPSILON.
    bool equals(const Size& s) const {
        return std::fabs(width - s.width) < MATH_EQUALITY_EPSILON &&
               std::fabs(height - s.height) < MATH_EQUALITY_EPSILON;
    }
};

inline constexpr Size Size::ZERO{};

} // namespace talvik2d
