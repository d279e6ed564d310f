#pragma once

#include <cmath>

#include "runtime/MathBase.h"

namespace talvik2d {

// A point or a direction in 2D.
class Vec2 {
public:
    float x;
    float y;

    constexpr Vec2() : x(0.0f), y(0.0f) {}
    constexpr Vec2(float xx, float yy) : x(xx), y(yy) {}
    explicit Vec2(const float* array) : x(array[0]), y(array[1]) {}

    void set(float xx, float yy) {
        x = xx;
        y = yy;
    }

    float dot(const Vec2& v) const { return x * v.x + y * v.y; }
    float lengthSquared() const { return x * x + y * y; }
    float length() const { return std::sqrt(x * x + y * y); }
    float distanceSquared(const Vec2& v) const {
        const float dx = v.x - x;
        const float dy = v.y - y;
        return dx * dx + dy * dy;
    }
    float distance(const Vec2& v) const { return std::sqrt(distanceSquared(v)); }

    // Unit length in place; a vector of squared length exactly 1, or shorter than MATH_TINY, is kept.
    void normalize() {
        const float n = x * x + y * y;
        if (n == 1.0f) return;
        const float s = std::sqrt(n);
        if (s < MATH_TINY) return;
        const float inv = 1.0f / s;
        x *= inv;
        y *= inv;
    }
    Vec2 getNormalized() const {
        Vec2 v(*this);
        v.normalize();
        return v;
    }

    // Both components closer than FLT_EPSILON.
    bool equals(const Vec2& v) const {
        return std::fabs(x - v.x) < MATH_EQUALITY_EPSILON && std::fabs(y - v.y) < MATH_EQUALITY_EPSILON;
    }

    // This point rotated about pivot by angle radians (counter-clockwise); this one is unchanged.
    Vec2 rotateByAngle(const Vec2& pivot, float angle) const;

    // Whether the infinite lines p1-p2 and p3-p4 intersect. The point is p1 + s * (p2 - p1), also
    // p3 + t * (p4 - p3); s and t are written only on success and only when not null.
    static bool isLineIntersect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, float* s = nullptr,
                                float* t = nullptr);

    Vec2 operator+(const Vec2& v) const { return Vec2(x + v.x, y + v.y); }
    Vec2 operator-(const Vec2& v) const { return Vec2(x - v.x, y - v.y); }
    Vec2 operator-() const { return Vec2(-x, -y); }
    Vec2 operator*(float s) const { return Vec2(x * s, y * s); }
    Vec2 operator/(float s) const { return Vec2(x / s, y / s); }
    Vec2& operator+=(const Vec2& v) {
        x += v.x;
        y += v.y;
        return *this;
    }
    Vec2& operator-=(const Vec2& v) {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    Vec2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    Vec2& operator/=(float s) {
        x /= s;
        y /= s;
        return *this;
    }
    // Exact comparison; equals() is the tolerant one.
    bool operator==(const Vec2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vec2& v) const { return !(*this == v); }
};

inline Vec2 operator*(float s, const Vec2& v) { return Vec2(v.x * s, v.y * s); }

} // namespace talvik2d
