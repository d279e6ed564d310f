#pragma once

#include "runtime/Vec3.h"

namespace talvik2d {

class Mat4;

// A rotation as x, y, z (vector part) and w (scalar part); the identity (0, 0, 0, 1) by default.
class Quaternion {
public:
    float x;
    float y;
    float z;
    float w;

    constexpr Quaternion() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr Quaternion(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
    explicit Quaternion(const float* array) : x(array[0]), y(array[1]), z(array[2]), w(array[3]) {}
    Quaternion(const Vec3& axis, float angle) { createFromAxisAngle(axis, angle, this); }

    // The shared identity, created on first use.
    static const Quaternion& identity();

    bool isIdentity() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 1.0f; }
    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 0.0f; }

    // The rotation part of a matrix (Mat4::getRotation).
    static void createFromRotationMatrix(const Mat4& m, Quaternion* dst);
    // The axis is normalised first; angle in radians.
    static void createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst);

    void set(float xx, float yy, float zz, float ww) {
        x = xx;
        y = yy;
        z = zz;
        w = ww;
    }
    void set(const float* array) { set(array[0], array[1], array[2], array[3]); }
    void setIdentity() { set(0.0f, 0.0f, 0.0f, 1.0f); }

    void conjugate() {
        x = -x;
        y = -y;
        z = -z;
    }
    // In place; false and unchanged when the squared length is below MATH_TOLERANCE.
    bool inverse();
    Quaternion getInversed() const {
        Quaternion q(*this);
        q.inverse();
        return q;
    }

    // this = this * q (Hamilton product).
    void multiply(const Quaternion& q) { multiply(*this, q, this); }
    // dst = q1 * q2 (dst may be q1 or q2).
    static void multiply(const Quaternion& q1, const Quaternion& q2, Quaternion* dst) {
        const float rx = q1.w * q2.x + q1.x * q2.w + q1.y * q2.z - q1.z * q2.y;
        const float ry = q1.w * q2.y - q1.x * q2.z + q1.y * q2.w + q1.z * q2.x;
        const float rz = q1.w * q2.z + q1.x * q2.y - q1.y * q2.x + q1.z * q2.w;
        const float rw = q1.w * q2.w - q1.x * q2.x - q1.y * q2.y - q1.z * q2.z;
        dst->set(rx, ry, rz, rw);
    }

    // Unit length in place; kept when the squared length is exactly 1 or the length below MATH_TOLERANCE.
    void normalize();
    Quaternion getNormalized() const {
        Quaternion q(*this);
        q.normalize();
        return q;
    }

    // Component-wise q1 * (1 - t) + q2 * t, not normalised; exact endpoints at t = 0 and t = 1.
    static void lerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst);
    // Spherical interpolation along the shorter arc by a polynomial approximation without
    // trigonometry (about four decimals for unit quaternions; the result is nearly of unit length).
    static void slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst);

    Quaternion operator*(const Quaternion& q) const {
        Quaternion r;
        multiply(*this, q, &r);
        return r;
    }
    Quaternion& operator*=(const Quaternion& q) {
        multiply(q);
        return *this;
    }
    bool operator==(const Quaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternion& q) const { return !(*this == q); }
};

} // namespace talvik2d
