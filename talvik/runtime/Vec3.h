#pragma once

#include <cmath>

#include "runtime/MathBase.h"
#include "runtime/MatrixKernels.h"

namespace talvik2d {

// A point or a direction in 3D; (0, 0, 0) by default.
class Vec3 {
public:
    float x;
    float y;
    float z;

    constexpr Vec3() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}
    explicit Vec3(const float* array) : x(array[0]), y(array[1]), z(array[2]) {}

    // From a packed 0xRRGGBB colour, each channel divided by 255.
    static Vec3 fromColor(unsigned int color) {
        return Vec3(static_cast<float>((color >> 16) & 0xFF) / 255.0f, static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                    static_cast<float>(color & 0xFF) / 255.0f);
    }

    void set(float xx, float yy, float zz) {
        x = xx;
        y = yy;
        z = zz;
    }
    void set(const float* array) {
        x = array[0];
        y = array[1];
        z = array[2];
    }

    float dot(const Vec3& v) const { return x * v.x + y * v.y + z * v.z; }
    static float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

    // dst = a x b (dst may be a or b).
    static void cross(const Vec3& a, const Vec3& b, Vec3* dst) {
        const float av[3] = {a.x, a.y, a.z};
        const float bv[3] = {b.x, b.y, b.z};
        float out[3];
        MatrixKernels::crossVec3(av, bv, out);
        dst->set(out);
    }
    // this = this x v.
    void cross(const Vec3& v) { cross(*this, v, this); }

    static void add(const Vec3& a, const Vec3& b, Vec3* dst) { dst->set(a.x + b.x, a.y + b.y, a.z + b.z); }
    static void subtract(const Vec3& a, const Vec3& b, Vec3* dst) { dst->set(a.x - b.x, a.y - b.y, a.z - b.z); }

    float lengthSquared() const { return x * x + y * y + z * z; }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    float distanceSquared(const Vec3& v) const {
        const float dx = v.x - x;
        const float dy = v.y - y;
        const float dz = v.z - z;
        return dx * dx + dy * dy + dz * dz;
    }
    float distance(const Vec3& v) const { return std::sqrt(distanceSquared(v)); }

    // Unit length in place; a vector of squared length exactly 1, or shorter than MATH_TINY, is kept.
    void normalize() {
        const float n = x * x + y * y + z * z;
        if (n == 1.0f) return;
        const float s = std::sqrt(n);
        if (s < MATH_TINY) return;
        const float inv = 1.0f / s;
        x *= inv;
        y *= inv;
        z *= inv;
    }
    Vec3 getNormalized() const {
        Vec3 v(*this);
        v.normalize();
        return v;
    }

    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f; }

    Vec3 operator+(const Vec3& v) const { return Vec3(x + v.x, y + v.y, z + v.z); }
    Vec3 operator-(const Vec3& v) const { return Vec3(x - v.x, y - v.y, z - v.z); }
    Vec3 operator-() const { return Vec3(-x, -y, -z); }
    Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
    Vec3 operator/(float s) const { return Vec3(x / s, y / s, z / s); }
    Vec3& operator+=(const Vec3& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Vec3& operator-=(const Vec3& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    Vec3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Vec3& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    bool operator==(const Vec3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vec3& v) const { return !(*this == v); }
};

inline Vec3 operator*(float s, const Vec3& v) { return Vec3(v.x * s, v.y * s, v.z * s); }

} // namespace talvik2d
