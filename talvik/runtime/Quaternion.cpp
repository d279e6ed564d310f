#include "runtime/Quaternion.h"

#include <cmath>

#include "runtime/Mat4.h"

namespace talvik2d {

const Quaternion& Quaternion::identity() {
    static const Quaternion value(0.0f, 0.0f, 0.0f, 1.0f);
    return value;
}

void Quaternion::createFromRotationMatrix(const Mat4& m, Quaternion* dst) { m.getRotation(dst); }

void Quaternion::createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst) {
    const float halfAngle = angle * 0.5f;
    const float s = std::sin(halfAngle);
    Vec3 n(axis);
    n.normalize();
    dst->set(n.x * s, n.y * s, n.z * s, std::cos(halfAngle));
}

bool Quaternion::inverse() {
    const float n = x * x + y * y + z * z + w * w;
    if (n == 1.0f) {
        conjugate();
        return true;
    }
    if (n < MATH_TOLERANCE) return false;
    const float inv = 1.0f / n;
    set(-x * inv, -y * inv, -z * inv, w * inv);
    return true;
}

void Quaternion::normalize() {
    const float n = x * x + y * y + z * z + w * w;
    if (n == 1.0f) return;
    const float s = std::sqrt(n);
    if (s < MATH_TOLERANCE) return;
    const float inv = 1.0f / s;
    set(x * inv, y * inv, z * inv, w * inv);
}

void Quaternion::lerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst) {
    if (t == 0.0f) {
        *dst = q1;
        return;
    }
    if (t == 1.0f) {
        *dst = q2;
        return;
    }
    const float t1 = 1.0f - t;
    dst->set(q1.x * t1 + q2.x * t, q1.y * t1 + q2.y * t, q1.z * t1 + q2.z * t, q1.w * t1 + q2.w * t);
}

namespace {

// The series of the interpolation weights in S (A^2 or B^2) and the angle term e.
inline float slerpSeries(float s, float e) {
    const float inner = -0.0015873016f + (s - 16.0f) * e * 4.409171e-5f;
    const float third = 0.033333335f + e * (s - 9.0f) * inner;
    const float second = -0.33333334f + e * (s - 4.0f) * third;
    return 1.0f + e * (s - 1.0f) * second;
}

} // namespace

void Quaternion::slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst) {
    if (t == 0.0f || q1 == q2) {
        *dst = q1;
        return;
    }
    if (t == 1.0f) {
        *dst = q2;
        return;
    }

    const float cosTheta = (q1.x * q2.x + q1.w * q2.w) + q1.y * q2.y + q1.z * q2.z;
    const float sign = cosTheta >= 0.0f ? 1.0f : -1.0f; // shorter arc
    const float c = cosTheta * sign + 1.0f;

    const float u = t - 0.5f;
    const float a = std::fabs(u);
    const float p = a - u;
    const float q = u + a;
    const float bb = 2.0f * a;
    const float aa = 1.0f - bb;

    float r = 1.09f - c * (c * -0.0903321f + 0.476537f);
    r = r * (1.5f - r * (c * r)); // one Newton step
    const float e = 1.0f - c * r;

    const float seriesA = slerpSeries(aa * aa, e);
    const float seriesB = slerpSeries(bb * bb, e);
    const float base = aa * (r * seriesA);
    const float w1 = sign * (p * seriesB + base);
    const float w2 = q * seriesB + base;

    const float rx = w1 * q1.x + w2 * q2.x;
    const float ry = w1 * q1.y + w2 * q2.y;
    const float rz = w1 * q1.z + w2 * q2.z;
    const float rw = w1 * q1.w + w2 * q2.w;
    const float n = rx * rx + ry * ry + rz * rz + rw * rw;
    const float k = 1.5f - 0.5f * n; // one Newton step toward unit length
    dst->set(rx * k, ry * k, rz * k, rw * k);
}

} // namespace talvik2d
