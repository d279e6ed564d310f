#pragma once

#include "runtime/MatrixKernels.h"
#include "runtime/Quaternion.h"
#include "runtime/Vec3.h"
#include "runtime/Vec4.h"

namespace talvik2d {

struct AffineTransform;

// A 4x4 matrix stored column by column: m[0..3] is the first column and the element in row r, column c
// is m[4 * c + r]. Vectors are columns multiplied on the right (v' = M * v), so an affine matrix keeps
// its translation in m[12], m[13], m[14]. The identity by default.
class Mat4 {
public:
    float m[16];

    static const Mat4 IDENTITY;

    constexpr Mat4()
        : m{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f} {}
    // Sixteen floats in storage order.
    explicit Mat4(const float* values) { set(values); }

    void set(const float* values) {
        for (int i = 0; i < 16; ++i) m[i] = values[i];
    }
    void set(const Mat4& other) { *this = other; }
    void setIdentity() { *this = IDENTITY; }
    bool isIdentity() const;

    // View matrix looking from eye at target; up need not be unit length.
    static void createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst);
    static void createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ, float upX,
                             float upY, float upZ, Mat4* dst);
    // Field of view in degrees. A half angle that is a multiple of a quarter turn (0 or 180 degrees)
    // leaves dst exactly as it was.
    static void createPerspective(float fieldOfView, float aspectRatio, float zNear, float zFar, Mat4* dst);
    static void createOrthographicOffCenter(float left, float right, float bottom, float top, float zNear, float zFar,
                                            Mat4* dst);
    static void createScale(float xScale, float yScale, float zScale, Mat4* dst);
    static void createScale(const Vec3& scale, Mat4* dst) { createScale(scale.x, scale.y, scale.z, dst); }
    // The quaternion is used as it is, not normalised.
    static void createRotation(const Quaternion& q, Mat4* dst);
    // Translation x rotation x scale, entry for entry what the product of the three matrices gives (their
    // zeros and ones add nothing), without the products.
    static void createTransform(const Vec3& translation, const Quaternion& rotation, const Vec3& scale, Mat4* dst);
    // Angle in radians about axis (normalised unless its length is 1 or below MATH_TOLERANCE).
    static void createRotation(const Vec3& axis, float angle, Mat4* dst);
    static void createTranslation(float xTranslation, float yTranslation, float zTranslation, Mat4* dst);
    static void createTranslation(const Vec3& translation, Mat4* dst) {
        createTranslation(translation.x, translation.y, translation.z, dst);
    }

    // Scale, rotation and translation of an affine matrix; each output may be null. False when a
    // rotation is asked for and an axis is too short to give one (translation and scale are written).
    bool decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const;
    bool getRotation(Quaternion* rotation) const { return decompose(nullptr, rotation, nullptr); }
    Vec3 getTranslation() const { return Vec3(m[12], m[13], m[14]); }

    float determinant() const;
    // In place; false and unchanged when |determinant| <= MATH_TINY.
    bool inverse();
    // An inverted copy; an uninvertible matrix comes back unchanged.
    Mat4 getInversed() const {
        Mat4 r(*this);
        r.inverse();
        return r;
    }
    void transpose() { MatrixKernels::transposeMatrix(m, m); }
    Mat4 getTransposed() const {
        Mat4 r(*this);
        r.transpose();
        return r;
    }

    // this = this * other.
    void multiply(const Mat4& other) { MatrixKernels::multiplyMatrix(m, other.m, m); }
    // dst = m1 * m2 (dst may be either).
    static void multiply(const Mat4& m1, const Mat4& m2, Mat4* dst) {
        MatrixKernels::multiplyMatrix(m1.m, m2.m, dst->m);
    }
    void multiply(float scalar) { MatrixKernels::multiplyMatrix(m, scalar, m); }

    // this = this * R, this * S, this * T: the transform is applied to points before this one.
    void rotate(const Quaternion& q);
    void rotate(const Vec3& axis, float angle);
    void scale(float xScale, float yScale, float zScale);
    void scale(const Vec3& s) { scale(s.x, s.y, s.z); }
    void translate(float x, float y, float z);
    void translate(const Vec3& t) { translate(t.x, t.y, t.z); }

    // dst = the first three components of M * (x, y, z, w).
    void transformVector(float x, float y, float z, float w, Vec3* dst) const {
        float out[3];
        MatrixKernels::transformVec4(m, x, y, z, w, out);
        dst->set(out);
    }
    // Direction transforms (w = 0).
    void transformVector(Vec3* v) const { transformVector(v->x, v->y, v->z, 0.0f, v); }
    void transformVector(const Vec3& v, Vec3* dst) const { transformVector(v.x, v.y, v.z, 0.0f, dst); }
    // Point transforms (w = 1).
    void transformPoint(Vec3* p) const { transformVector(p->x, p->y, p->z, 1.0f, p); }
    void transformPoint(const Vec3& p, Vec3* dst) const { transformVector(p.x, p.y, p.z, 1.0f, dst); }
    // dst = M * v.
    void transformVector(const Vec4& v, Vec4* dst) const {
        const float in[4] = {v.x, v.y, v.z, v.w};
        float out[4];
        MatrixKernels::transformVec4(m, in, out);
        dst->set(out);
    }
    void transformVector(Vec4* v) const { transformVector(*v, v); }

    // a = m0, b = m1, c = m4, d = m5, tx = m12, ty = m13.
    static void toAffineTransform(const Mat4& matrix, AffineTransform* dst);

    Mat4 operator*(const Mat4& other) const {
        Mat4 r;
        multiply(*this, other, &r);
        return r;
    }
    Mat4& operator*=(const Mat4& other) {
        multiply(other);
        return *this;
    }
    Vec4 operator*(const Vec4& v) const {
        Vec4 r;
        transformVector(v, &r);
        return r;
    }
    bool operator==(const Mat4& other) const;
    bool operator!=(const Mat4& other) const { return !(*this == other); }
};

inline constexpr Mat4 Mat4::IDENTITY{};

} // namespace talvik2d
