#include "runtime/Mat4.h"

#include <cmath>
#include <cstring>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "runtime/AffineTransform.h"

namespace talvik2d {

bool Mat4::isIdentity() const { return std::memcmp(m, IDENTITY.m, sizeof(m)) == 0; }

bool Mat4::operator==(const Mat4& other) const {
#if defined(__SSE__)
    // Four lanes at a time with the same rules as the scalar compare (a NaN is unequal, zeros of either
    // sign are equal): the sync code compares a matrix per body per step.
    __m128 same = _mm_cmpeq_ps(_mm_loadu_ps(m), _mm_loadu_ps(other.m));
    same = _mm_and_ps(same, _mm_cmpeq_ps(_mm_loadu_ps(m + 4), _mm_loadu_ps(other.m + 4)));
    same = _mm_and_ps(same, _mm_cmpeq_ps(_mm_loadu_ps(m + 8), _mm_loadu_ps(other.m + 8)));
    same = _mm_and_ps(same, _mm_cmpeq_ps(_mm_loadu_ps(m + 12), _mm_loadu_ps(other.m + 12)));
    return _mm_movemask_ps(same) == 0xF;
#else
    for (int i = 0; i < 16; ++i) {
        if (m[i] != other.m[i]) return false;
    }
    return true;
#endif
}

void Mat4::createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst) {
    Vec3 upv(up);
    upv.normalize();

    Vec3 zaxis;
    Vec3::subtract(eye, target, &zaxis);
    zaxis.normalize();

    Vec3 xaxis;
    Vec3::cross(upv, zaxis, &xaxis);
    xaxis.normalize();

    Vec3 yaxis;
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();

    float* d = dst->m;
    d[0] = xaxis.x;
    d[1] = yaxis.x;
    d[2] = zaxis.x;
    d[3] = 0.0f;
    d[4] = xaxis.y;
    d[5] = yaxis.y;
    d[6] = zaxis.y;
    d[7] = 0.0f;
    d[8] = xaxis.z;
    d[9] = yaxis.z;
    d[10] = zaxis.z;
    d[11] = 0.0f;
    d[12] = -Vec3::dot(xaxis, eye);
    d[13] = -Vec3::dot(yaxis, eye);
    d[14] = -Vec3::dot(zaxis, eye);
    d[15] = 1.0f;
}

void Mat4::createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ, float upX,
                        float upY, float upZ, Mat4* dst) {
    createLookAt(Vec3(eyeX, eyeY, eyeZ), Vec3(targetX, targetY, targetZ), Vec3(upX, upY, upZ), dst);
}

void Mat4::createPerspective(float fieldOfView, float aspectRatio, float zNear, float zFar, Mat4* dst) {
    const float theta = fieldOfView * MATH_DEGREES_TO_RADIANS * 0.5f;
    // tan has a pole or a zero there; the caller's matrix is left alone.
    if (std::fabs(std::fmod(theta, MATH_HALF_PI)) < MATH_TOLERANCE) return;
    const float f = 1.0f / std::tan(theta);
    const float k = 1.0f / (zFar - zNear);

    std::memset(dst->m, 0, sizeof(dst->m));
    dst->m[0] = (1.0f / aspectRatio) * f;
    dst->m[5] = f;
    dst->m[10] = k * (-(zNear + zFar));
    dst->m[11] = -1.0f;
    dst->m[14] = zFar * -2.0f * zNear * k;
}

void Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top, float zNear, float zFar,
                                       Mat4* dst) {
    std::memset(dst->m, 0, sizeof(dst->m));
    dst->m[0] = 2.0f / (right - left);
    dst->m[5] = 2.0f / (top - bottom);
    dst->m[10] = 2.0f / (zNear - zFar);
    dst->m[12] = (left + right) / (left - right);
    dst->m[13] = (bottom + top) / (bottom - top);
    dst->m[14] = (zNear + zFar) / (zNear - zFar);
    dst->m[15] = 1.0f;
}

void Mat4::createScale(float xScale, float yScale, float zScale, Mat4* dst) {
    *dst = IDENTITY;
    dst->m[0] = xScale;
    dst->m[5] = yScale;
    dst->m[10] = zScale;
}

namespace {

// The rotation of q into the upper 3x3 of d, each column times its scale when Scaled (one product an entry,
// after the entry is rounded, so a scale of 1 changes nothing).
template <bool Scaled> inline void rotationColumns(const Quaternion& q, const Vec3& scale, float* d) {
    const float x2 = q.x + q.x;
    const float y2 = q.y + q.y;
    const float z2 = q.z + q.z;

    const float xx2 = q.x * x2;
    const float yy2 = q.y * y2;
    const float zz2 = q.z * z2;
    const float xy2 = q.x * y2;
    const float xz2 = q.x * z2;
    const float yz2 = q.y * z2;
    const float wx2 = q.w * x2;
    const float wy2 = q.w * y2;
    const float wz2 = q.w * z2;

    const auto scaled = [](float entry, float by) { return Scaled ? entry * by : entry; };
    const float sx = scale.x, sy = scale.y, sz = scale.z;
    d[0] = scaled(1.0f - yy2 - zz2, sx);
    d[1] = scaled(xy2 + wz2, sx);
    d[2] = scaled(xz2 - wy2, sx);
    d[4] = scaled(xy2 - wz2, sy);
    d[5] = scaled(1.0f - xx2 - zz2, sy);
    d[6] = scaled(yz2 + wx2, sy);
    d[8] = scaled(xz2 + wy2, sz);
    d[9] = scaled(yz2 - wx2, sz);
    d[10] = scaled(1.0f - xx2 - yy2, sz);
}

} // namespace

void Mat4::createRotation(const Quaternion& q, Mat4* dst) {
    float* d = dst->m;
    rotationColumns<false>(q, Vec3(), d);
    d[3] = 0.0f;
    d[7] = 0.0f;
    d[11] = 0.0f;
    d[12] = 0.0f;
    d[13] = 0.0f;
    d[14] = 0.0f;
    d[15] = 1.0f;
}

void Mat4::createTransform(const Vec3& translation, const Quaternion& rotation, const Vec3& scale, Mat4* dst) {
    float* d = dst->m;
    rotationColumns<true>(rotation, scale, d);
    d[3] = 0.0f;
    d[7] = 0.0f;
    d[11] = 0.0f;
    d[12] = translation.x;
    d[13] = translation.y;
    d[14] = translation.z;
    d[15] = 1.0f;
}

void Mat4::createRotation(const Vec3& axis, float angle, Mat4* dst) {
    float x = axis.x;
    float y = axis.y;
    float z = axis.z;

    float n = x * x + y * y + z * z;
    if (n != 1.0f) {
        n = std::sqrt(n);
        if (n > MATH_TOLERANCE) { // a shorter axis is used as it is
            n = 1.0f / n;
            x *= n;
            y *= n;
            z *= n;
        }
    }

    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    const float tx = t * x;
    const float ty = t * y;
    const float tz = t * z;
    const float txy = tx * y;
    const float txz = tx * z;
    const float tyz = ty * z;
    const float sx = s * x;
    const float sy = s * y;
    const float sz = s * z;

    float* d = dst->m;
    d[0] = c + tx * x;
    d[1] = txy + sz;
    d[2] = txz - sy;
    d[3] = 0.0f;
    d[4] = txy - sz;
    d[5] = c + ty * y;
    d[6] = tyz + sx;
    d[7] = 0.0f;
    d[8] = txz + sy;
    d[9] = tyz - sx;
    d[10] = c + tz * z;
    d[11] = 0.0f;
    d[12] = 0.0f;
    d[13] = 0.0f;
    d[14] = 0.0f;
    d[15] = 1.0f;
}

void Mat4::createTranslation(float xTranslation, float yTranslation, float zTranslation, Mat4* dst) {
    *dst = IDENTITY;
    dst->m[12] = xTranslation;
    dst->m[13] = yTranslation;
    dst->m[14] = zTranslation;
}

bool Mat4::decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const {
    if (translation) translation->set(m[12], m[13], m[14]);
    if (!scale && !rotation) return true;

    Vec3 xaxis(m[0], m[1], m[2]);
    Vec3 yaxis(m[4], m[5], m[6]);
    Vec3 zaxis(m[8], m[9], m[10]);
    const float sx = xaxis.length();
    const float sy = yaxis.length();
    float sz = zaxis.length();
    // A mirrored matrix is reported as a negative z scale, whichever axis was flipped.
    if (determinant() < 0.0f) sz = -sz;

    if (scale) scale->set(sx, sy, sz);
    if (!rotation) return true;

    if (sx < MATH_TINY || sy < MATH_TINY || std::fabs(sz) < MATH_TINY) return false;

    xaxis /= sx;
    yaxis /= sy;
    zaxis /= sz;

    const float trace = xaxis.x + yaxis.y + zaxis.z + 1.0f;
    if (trace > MATH_TOLERANCE) {
        const float s = 0.5f / std::sqrt(trace);
        rotation->w = 0.25f / s;
        rotation->x = (yaxis.z - zaxis.y) * s;
        rotation->y = (zaxis.x - xaxis.z) * s;
        rotation->z = (xaxis.y - yaxis.x) * s;
    } else if (xaxis.x > zaxis.z && xaxis.x > yaxis.y) {
        const float s = 0.5f / std::sqrt(1.0f + xaxis.x - yaxis.y - zaxis.z);
        rotation->w = (yaxis.z - zaxis.y) * s;
        rotation->x = 0.25f / s;
        rotation->y = (xaxis.y + yaxis.x) * s;
        rotation->z = (zaxis.x + xaxis.z) * s;
    } else if (yaxis.y > zaxis.z) {
        const float s = 0.5f / std::sqrt(1.0f + yaxis.y - xaxis.x - zaxis.z);
        rotation->w = (zaxis.x - xaxis.z) * s;
        rotation->x = (xaxis.y + yaxis.x) * s;
        rotation->y = 0.25f / s;
        rotation->z = (yaxis.z + zaxis.y) * s;
    } else {
        const float s = 0.5f / std::sqrt(1.0f + zaxis.z - xaxis.x - yaxis.y);
        rotation->w = (xaxis.y - yaxis.x) * s;
        rotation->x = (zaxis.x + xaxis.z) * s;
        rotation->y = (yaxis.z + zaxis.y) * s;
        rotation->z = 0.25f / s;
    }
    return true;
}

namespace {

// The 2x2 minors of columns 0-1 (a) and of columns 2-3 (b) over each pair of rows, shared by the
// determinant and the adjugate.
struct Minors {
    float a0, a1, a2, a3, a4, a5;
    float b0, b1, b2, b3, b4, b5;

    explicit Minors(const float* m)
        : a0(m[0] * m[5] - m[1] * m[4]), a1(m[0] * m[6] - m[2] * m[4]), a2(m[0] * m[7] - m[3] * m[4]),
          a3(m[1] * m[6] - m[2] * m[5]), a4(m[1] * m[7] - m[3] * m[5]), a5(m[2] * m[7] - m[3] * m[6]),
          b0(m[8] * m[13] - m[9] * m[12]), b1(m[8] * m[14] - m[10] * m[12]), b2(m[8] * m[15] - m[11] * m[12]),
          b3(m[9] * m[14] - m[10] * m[13]), b4(m[9] * m[15] - m[11] * m[13]), b5(m[10] * m[15] - m[11] * m[14]) {}

    float determinant() const { return a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0; }
};

} // namespace

float Mat4::determinant() const { return Minors(m).determinant(); }

bool Mat4::inverse() {
    const Minors k(m);
    const float a0 = k.a0, a1 = k.a1, a2 = k.a2, a3 = k.a3, a4 = k.a4, a5 = k.a5;
    const float b0 = k.b0, b1 = k.b1, b2 = k.b2, b3 = k.b3, b4 = k.b4, b5 = k.b5;
    const float det = k.determinant();
    if (std::fabs(det) <= MATH_TINY) return false;

    const float adjugate[16] = {
        m[5] * b5 - m[6] * b4 + m[7] * b3,     -m[1] * b5 + m[2] * b4 - m[3] * b3,
        m[13] * a5 - m[14] * a4 + m[15] * a3,  -m[9] * a5 + m[10] * a4 - m[11] * a3,

        -m[4] * b5 + m[6] * b2 - m[7] * b1,    m[0] * b5 - m[2] * b2 + m[3] * b1,
        -m[12] * a5 + m[14] * a2 - m[15] * a1, m[8] * a5 - m[10] * a2 + m[11] * a1,

        m[4] * b4 - m[5] * b2 + m[7] * b0,     -m[0] * b4 + m[1] * b2 - m[3] * b0,
        m[12] * a4 - m[13] * a2 + m[15] * a0,  -m[8] * a4 + m[9] * a2 - m[11] * a0,

        -m[4] * b3 + m[5] * b1 - m[6] * b0,    m[0] * b3 - m[1] * b1 + m[2] * b0,
        -m[12] * a3 + m[13] * a1 - m[14] * a0, m[8] * a3 - m[9] * a1 + m[10] * a0,
    };
    MatrixKernels::multiplyMatrix(adjugate, 1.0f / det, m);
    return true;
}

void Mat4::rotate(const Quaternion& q) {
    Mat4 r;
    createRotation(q, &r);
    multiply(r);
}

void Mat4::rotate(const Vec3& axis, float angle) {
    Mat4 r;
    createRotation(axis, angle, &r);
    multiply(r);
}

void Mat4::scale(float xScale, float yScale, float zScale) {
    Mat4 s;
    createScale(xScale, yScale, zScale, &s);
    multiply(s);
}

void Mat4::translate(float x, float y, float z) {
    Mat4 t;
    createTranslation(x, y, z, &t);
    multiply(t);
}

void Mat4::toAffineTransform(const Mat4& matrix, AffineTransform* dst) {
    dst->a = matrix.m[0];
    dst->b = matrix.m[1];
    dst->c = matrix.m[4];
    dst->d = matrix.m[5];
    dst->tx = matrix.m[12];
    dst->ty = matrix.m[13];
}

} // namespace talvik2d
