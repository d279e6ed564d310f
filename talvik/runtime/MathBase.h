#pragma once

#include <cfloat>

namespace talvik2d {

// Tolerances of the math types. Each belongs to particular operations; they are not interchangeable.

// Approximate equality of Vec2, Size and Rect.
constexpr float MATH_EQUALITY_EPSILON = FLT_EPSILON;
// At or below this a length, determinant or scale counts as zero (normalising vectors, inverting and
// decomposing matrices).
constexpr float MATH_TINY = 2e-37f;
// Quaternion normalising and inverting, rotation axes, and the perspective and decomposition tests.
constexpr float MATH_TOLERANCE = 1e-6f;

constexpr float MATH_DEGREES_TO_RADIANS = 0.017453292f;
constexpr float MATH_RADIANS_TO_DEGREES = 57.29578f;
constexpr float MATH_HALF_PI = 1.5707964f;

inline float degreesToRadians(float degrees) { return degrees * MATH_DEGREES_TO_RADIANS; }
inline float radiansToDegrees(float radians) { return radians * MATH_RADIANS_TO_DEGREES; }

} // namespace talvik2d
