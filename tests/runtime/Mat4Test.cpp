#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "runtime/AffineTransform.h"
#include "runtime/Mat4.h"
#include "runtime/MatrixKernels.h"

using namespace talvik2d;

namespace {

constexpr float kPi = 3.14159265358979f;

void expectMatNear(const Mat4& a, const Mat4& b, float tol, const char* what = "") {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tol) << what << " m" << i;
}

void expectVecNear(const Vec3& a, const Vec3& b, float tol, const char* what = "") {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

bool sameBits(const Mat4& a, const Mat4& b) { return std::memcmp(a.m, b.m, sizeof(a.m)) == 0; }

Mat4 filled(float v) {
    Mat4 m;
    for (float& f : m.m) f = v;
    return m;
}

Vec3 point(const Mat4& m, const Vec3& p) {
    Vec3 r;
    m.transformPoint(p, &r);
    return r;
}

// A general matrix: rotation, non-uniform scale, translation.
Mat4 sampleTransform() {
    Mat4 m;
    m.translate(3.0f, -2.0f, 5.0f);
    m.rotate(Quaternion(Vec3(1, 2, 3), 0.7f));
    m.scale(2.0f, 0.5f, 3.0f);
    return m;
}

// Column-order accumulation with a correctly rounded fused multiply-add per step.
Mat4 referenceProduct(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int j = 0; j < 4; ++j) {
        for (int row = 0; row < 4; ++row) {
            float acc = a.m[row] * b.m[4 * j];
            acc = std::fma(a.m[4 + row], b.m[4 * j + 1], acc);
            acc = std::fma(a.m[8 + row], b.m[4 * j + 2], acc);
            acc = std::fma(a.m[12 + row], b.m[4 * j + 3], acc);
            r.m[4 * j + row] = acc;
        }
    }
    return r;
}

// Deterministic values with inexact products.
Mat4 pseudoRandom(unsigned seed) {
    Mat4 m;
    unsigned s = seed * 2654435761u + 1u;
    for (float& f : m.m) {
        s = s * 1664525u + 1013904223u;
        f = static_cast<float>(static_cast<int>(s >> 8) % 20001 - 10000) / 997.0f;
    }
    return m;
}

} // namespace

TEST(Mat4, StorageIsColumnMajor) {
    EXPECT_TRUE(sameBits(Mat4(), Mat4::IDENTITY));
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(std::memcmp(Mat4::IDENTITY.m, identity, sizeof(identity)), 0);

    float values[16];
    for (int i = 0; i < 16; ++i) values[i] = static_cast<float>(i + 1);
    const Mat4 m(values);
    EXPECT_EQ(std::memcmp(m.m, values, sizeof(values)), 0);

    // Row r, column c lives at m[4c + r]: M * e_c is column c.
    Vec4 col;
    m.transformVector(Vec4(0, 0, 1, 0), &col);
    EXPECT_EQ(col, Vec4(9, 10, 11, 12));

    Mat4 t;
    Mat4::createTranslation(7, 8, 9, &t);
    EXPECT_EQ(t.m[12], 7);
    EXPECT_EQ(t.m[13], 8);
    EXPECT_EQ(t.m[14], 9);
    Mat4 s;
    Mat4::createScale(2, 3, 4, &s);
    EXPECT_EQ(s.m[0], 2);
    EXPECT_EQ(s.m[5], 3);
    EXPECT_EQ(s.m[10], 4);
    EXPECT_EQ(s.m[15], 1);

    Mat4 dirty = filled(5);
    dirty.setIdentity();
    EXPECT_TRUE(sameBits(dirty, Mat4::IDENTITY));
}

TEST(Mat4, TransposeSwapsRowsAndColumns) {
    float values[16];
    for (int i = 0; i < 16; ++i) values[i] = static_cast<float>(i);
    Mat4 m(values);
    m.transpose();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(m.m[4 * c + r], values[4 * r + c]);
}

TEST(Mat4, MultiplyIsOnTheRight) {
    Mat4 t, s;
    Mat4::createTranslation(10, 0, 0, &t);
    Mat4::createScale(2, 2, 2, &s);
    // (T * S) p scales first, then translates.
    expectVecNear(point(t * s, Vec3(1, 1, 1)), Vec3(12, 2, 2), 0);
    expectVecNear(point(s * t, Vec3(1, 1, 1)), Vec3(22, 2, 2), 0);

    Mat4 a = t;
    a.multiply(s);
    EXPECT_TRUE(sameBits(a, t * s));
    Mat4 dst;
    Mat4::multiply(t, s, &dst);
    EXPECT_TRUE(sameBits(dst, t * s));
    EXPECT_TRUE(sameBits(multiplyTransforms(t, s), t * s));

    // translate then rotate gives M * T * R: a point is rotated first, then translated.
    Mat4 m;
    m.translate(10, 0, 0);
    m.rotate(Quaternion(Vec3(0, 0, 1), kPi / 2));
    expectVecNear(point(m, Vec3(1, 0, 0)), Vec3(10, 1, 0), 1e-6f);
    Mat4 v;
    v.translate(Vec3(1, 2, 3));
    v.scale(Vec3(2, 2, 2));
    expectVecNear(point(v, Vec3(1, 1, 1)), Vec3(3, 4, 5), 0);
}

TEST(Mat4, ProductsMatchFusedColumnOrderBitForBit) {
    const bool hardware = MatrixKernels::usesHardwareFma();
    for (bool allowHardware : {true, false}) {
        MatrixKernels::setHardwareFmaAllowed(allowHardware);
        for (unsigned seed = 0; seed < 50; ++seed) {
            const Mat4 a = pseudoRandom(seed);
            const Mat4 b = pseudoRandom(seed + 1000);
            EXPECT_TRUE(sameBits(a * b, referenceProduct(a, b))) << "seed " << seed << " hw " << allowHardware;

            // Destination aliasing either source.
            Mat4 left = a;
            Mat4::multiply(left, b, &left);
            EXPECT_TRUE(sameBits(left, referenceProduct(a, b)));
            Mat4 right = b;
            Mat4::multiply(a, right, &right);
            EXPECT_TRUE(sameBits(right, referenceProduct(a, b)));

            // A vector is the fourth column of a product with a matrix holding it there.
            const Vec4 v(b.m[12], b.m[13], b.m[14], b.m[15]);
            Vec4 r;
            a.transformVector(v, &r);
            const Mat4 ref = referenceProduct(a, b);
            EXPECT_EQ(r, Vec4(ref.m[12], ref.m[13], ref.m[14], ref.m[15]));
            Vec3 r3;
            a.transformVector(v.x, v.y, v.z, v.w, &r3);
            EXPECT_EQ(r3, Vec3(ref.m[12], ref.m[13], ref.m[14]));
            Vec4 inPlace = v;
            a.transformVector(&inPlace);
            EXPECT_EQ(inPlace, r);
        }
    }
    EXPECT_EQ(MatrixKernels::setHardwareFmaAllowed(true), hardware);
}

// Points through a matrix in one call, strided as in vertex records: the same values as one point at a
// time, for full 3D matrices and for the 2D ones the kernel reduces, on both kernels; other bytes stay.
TEST(Mat4, TransformPointsMatchesTransformPoint) {
    struct Record {
        float position[3];
        float other;
    };
    Mat4 flat;
    flat.translate(12.5f, -3, 0.25f);
    flat.rotate(Vec3(0, 0, 1), 0.7f);
    flat.scale(Vec3(1.5f, -0.75f, 1));
    Mat4 skew = Mat4::IDENTITY;
    skew.m[4] = 0.3f;
    skew.m[12] = 100.125f;
    ASSERT_TRUE(MatrixKernels::is2DAffine(flat.m));
    ASSERT_TRUE(MatrixKernels::is2DAffine(skew.m));
    ASSERT_FALSE(MatrixKernels::is2DAffine(pseudoRandom(3).m));
    const Mat4 matrices[] = {flat, skew, pseudoRandom(3), pseudoRandom(4), Mat4::IDENTITY};
    const bool hardware = MatrixKernels::usesHardwareFma();
    for (bool allowHardware : {true, false}) {
        MatrixKernels::setHardwareFmaAllowed(allowHardware);
        for (const Mat4& m : matrices) {
            Record in[4] = {{{1, 2, 0}, 7}, {{-3.25f, 0.5f, 2}, 7}, {{1e5f, -7e-3f, -1}, 7}, {{0.1f, 0.2f, 0.3f}, 7}};
            Record out[4];
            for (Record& r : out) r.other = -9;
            MatrixKernels::transformPoints(m.m, in[0].position, sizeof(Record), out[0].position, sizeof(Record), 4);
            for (int i = 0; i < 4; ++i) {
                Vec3 expected;
                m.transformPoint(Vec3(in[i].position[0], in[i].position[1], in[i].position[2]), &expected);
                EXPECT_EQ(Vec3(out[i].position[0], out[i].position[1], out[i].position[2]), expected)
                    << "point " << i << " hw " << allowHardware;
                EXPECT_EQ(out[i].other, -9);
            }
        }
    }
    EXPECT_EQ(MatrixKernels::setHardwareFmaAllowed(true), hardware);
}

TEST(Mat4, VectorTransforms) {
    const Mat4 m = sampleTransform();
    Mat4 linear = m;
    linear.m[12] = linear.m[13] = linear.m[14] = 0;

    const Vec3 p(1, -2, 0.5f);
    Vec3 direction;
    m.transformVector(p, &direction); // w = 0: translation ignored
    expectVecNear(direction, point(linear, p), 1e-5f);
    Vec3 inPlace = p;
    m.transformVector(&inPlace);
    EXPECT_EQ(inPlace, direction);

    Vec3 moved = p;
    m.transformPoint(&moved);
    expectVecNear(moved, direction + Vec3(3, -2, 5), 1e-5f);

    const Vec4 h = m * Vec4(p.x, p.y, p.z, 2.0f);
    expectVecNear(Vec3(h.x, h.y, h.z), direction + Vec3(6, -4, 10), 1e-5f);
    EXPECT_FLOAT_EQ(h.w, 2.0f);
}

TEST(Mat4, DeterminantAndInverse) {
    struct Case {
        const char* name;
        Mat4 m;
        float det;
    };
    Mat4 scale, mirror, tiny, small, triangular;
    Mat4::createScale(2, 3, 4, &scale);
    Mat4::createScale(1, -1, 1, &mirror);
    Mat4::createScale(1e-13f, 1e-13f, 1e-13f, &tiny);                           // det 1e-39, at or below 2e-37
    Mat4::createScale(1e-12f, 1e-12f, 1e-12f, &small);                          // det 1e-36, still invertible
    const float tri[16] = {2, 0, 0, 0, 5, 3, 0, 0, -1, 7, 4, 0, 9, 8, 6, 0.5f}; // upper triangular
    triangular.set(tri);
    Mat4 perspective;
    Mat4::createPerspective(60, 1.5f, 10, 1000, &perspective);
    const Case invertible[] = {
        {"identity", Mat4(), 1},
        {"scale", scale, 24},
        {"mirror", mirror, -1},
        {"triangular", triangular, 12},
        {"tiny but above the limit", small, 1e-36f},
        {"general affine", sampleTransform(), 3},
        {"perspective", perspective, perspective.determinant()},
    };
    for (const Case& c : invertible) {
        EXPECT_NEAR(c.m.determinant(), c.det, std::fabs(c.det) * 1e-5f) << c.name;
        Mat4 inv = c.m;
        ASSERT_TRUE(inv.inverse()) << c.name;
        expectMatNear(c.m * inv, Mat4::IDENTITY, 1e-5f, c.name);
        expectMatNear(inv * c.m, Mat4::IDENTITY, 1e-5f, c.name);
        EXPECT_TRUE(sameBits(c.m.getInversed(), inv)) << c.name;
    }

    Mat4 zeroColumn = sampleTransform();
    zeroColumn.m[4] = zeroColumn.m[5] = zeroColumn.m[6] = zeroColumn.m[7] = 0;
    Mat4 equalColumns = sampleTransform();
    for (int r = 0; r < 4; ++r) equalColumns.m[8 + r] = equalColumns.m[r];
    const Case singular[] = {
        {"zero", filled(0), 0},
        {"all ones", filled(1), 0},
        {"zero column", zeroColumn, 0},
        {"two equal columns", equalColumns, 0},
        {"determinant below the limit", tiny, 1e-39f},
    };
    for (const Case& c : singular) {
        EXPECT_NEAR(c.m.determinant(), c.det, 1e-6f) << c.name;
        Mat4 m = c.m;
        EXPECT_FALSE(m.inverse()) << c.name;
        EXPECT_TRUE(sameBits(m, c.m)) << c.name;
        EXPECT_TRUE(sameBits(c.m.getInversed(), c.m)) << c.name;
    }
}

TEST(Mat4, RotationFromAxisAngle) {
    struct Case {
        Vec3 axis;
        float angle;
        Vec3 in, out;
    };
    const Case cases[] = {
        {{0, 0, 1}, kPi / 2, {1, 0, 0}, {0, 1, 0}},     {{0, 0, 3}, kPi / 2, {1, 0, 0}, {0, 1, 0}}, // normalised
        {{1, 0, 0}, kPi / 2, {0, 1, 0}, {0, 0, 1}},     {{0, 1, 0}, kPi / 2, {0, 0, 1}, {1, 0, 0}},
        {{1, 1, 1}, 2 * kPi / 3, {1, 0, 0}, {0, 1, 0}}, // cycles the axes
        {{0, 0, -1}, kPi / 2, {1, 0, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        Mat4 r;
        Mat4::createRotation(c.axis, c.angle, &r);
        expectVecNear(point(r, c.in), c.out, 1e-6f);
        // The same rotation as through a quaternion.
        Mat4 fromQuat;
        Mat4::createRotation(Quaternion(c.axis, c.angle), &fromQuat);
        expectMatNear(r, fromQuat, 1e-6f);
        Mat4 rotated;
        rotated.rotate(c.axis, c.angle);
        expectMatNear(rotated, r, 0); // equal up to the sign of zeros
    }

    // An axis not longer than the tolerance is used as it is, not normalised.
    Mat4 r;
    Mat4::createRotation(Vec3(0, 0, 5e-7f), kPi / 2, &r);
    EXPECT_NEAR(r.m[1], 5e-7f, 1e-9f);
    EXPECT_NEAR(r.m[0], 0.0f, 1e-6f);
}

TEST(Mat4, RotationFromQuaternionIsNotNormalised) {
    Mat4 r;
    Mat4::createRotation(Quaternion(2, 0, 0, 0), &r);
    EXPECT_EQ(r.m[0], 1);
    EXPECT_EQ(r.m[5], -7); // 1 - 2 * 2 * 2; a unit quaternion would give -1
    EXPECT_EQ(r.m[10], -7);
    EXPECT_EQ(r.m[15], 1);
    Mat4::createRotation(Quaternion(), &r);
    EXPECT_TRUE(sameBits(r, Mat4::IDENTITY));
}

TEST(Mat4, Decompose) {
    struct Case {
        const char* name;
        Vec3 scale;
        Quaternion rotation;
        Vec3 translation;
    };
    const Case cases[] = {
        {"identity", {1, 1, 1}, Quaternion(), {0, 0, 0}},
        {"general", {2, 0.5f, 3}, Quaternion(Vec3(1, 2, 3), 0.7f), {3, -2, 5}},
        {"half turn about x", {1, 2, 3}, Quaternion(Vec3(1, 0, 0), kPi), {1, 1, 1}},
        {"half turn about y", {1, 1, 1}, Quaternion(Vec3(0, 1, 0), kPi), {0, 0, 0}},
        {"half turn about z", {4, 4, 4}, Quaternion(Vec3(0, 0, 1), kPi), {-1, 0, 0}},
        {"half turn about a diagonal", {1, 1, 1}, Quaternion(Vec3(1, 1, 0), kPi), {0, 0, 0}},
        {"large angle", {1, 1, 1}, Quaternion(Vec3(0, 1, 1), 3.0f), {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Mat4 m;
        m.translate(c.translation);
        m.rotate(c.rotation);
        m.scale(c.scale);
        Vec3 s, t;
        Quaternion q(9, 9, 9, 9);
        ASSERT_TRUE(m.decompose(&s, &q, &t)) << c.name;
        expectVecNear(s, c.scale, 1e-5f, c.name);
        expectVecNear(t, c.translation, 0, c.name);
        // q and -q are the same rotation.
        const float sign =
            (q.x * c.rotation.x + q.y * c.rotation.y + q.z * c.rotation.z + q.w * c.rotation.w) < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(sign * q.x, c.rotation.x, 1e-4f) << c.name;
        EXPECT_NEAR(sign * q.y, c.rotation.y, 1e-4f) << c.name;
        EXPECT_NEAR(sign * q.z, c.rotation.z, 1e-4f) << c.name;
        EXPECT_NEAR(sign * q.w, c.rotation.w, 1e-4f) << c.name;

        Quaternion only;
        EXPECT_TRUE(m.getRotation(&only));
        EXPECT_EQ(only, q);
        Quaternion::createFromRotationMatrix(m, &only);
        EXPECT_EQ(only, q);
    }
}

TEST(Mat4, DecomposeMirroredAndDegenerate) {
    // Whichever axis is mirrored, the negative sign lands on z.
    for (const Vec3& mirror : {Vec3(-2, 1, 1), Vec3(1, -2, 1), Vec3(1, 1, -2)}) {
        Mat4 m;
        Mat4::createScale(mirror, &m);
        Vec3 s;
        Quaternion q;
        ASSERT_TRUE(m.decompose(&s, &q, nullptr));
        EXPECT_GT(s.x, 0);
        EXPECT_GT(s.y, 0);
        EXPECT_LT(s.z, 0);
        EXPECT_FLOAT_EQ(s.x * s.y * s.z, -2.0f);
        // Rotation times the reported scale rebuilds the matrix.
        Mat4 rebuilt;
        rebuilt.rotate(q);
        rebuilt.scale(s);
        expectMatNear(rebuilt, m, 1e-5f);
    }

    Mat4 flat = sampleTransform();
    flat.m[4] = flat.m[5] = flat.m[6] = 0; // zero y axis
    Vec3 s(9, 9, 9), t(9, 9, 9);
    Quaternion q(7, 7, 7, 7);
    EXPECT_FALSE(flat.decompose(&s, &q, &t));
    EXPECT_EQ(t, Vec3(3, -2, 5));
    EXPECT_EQ(s.y, 0);
    EXPECT_NEAR(s.x, 2, 1e-5f);
    EXPECT_EQ(q, Quaternion(7, 7, 7, 7)); // rotation unwritten
    // Without a rotation output the same matrix decomposes fine.
    EXPECT_TRUE(flat.decompose(&s, nullptr, &t));
    EXPECT_TRUE(flat.decompose(nullptr, nullptr, nullptr));
}

TEST(Mat4, Perspective) {
    const float fov = 60, aspect = 1.5f, zNear = 10, zFar = 1000;
    Mat4 p = filled(7);
    Mat4::createPerspective(fov, aspect, zNear, zFar, &p);
    const float f = 1.0f / std::tan(fov * 0.017453292f * 0.5f);
    EXPECT_FLOAT_EQ(p.m[0], f / aspect);
    EXPECT_FLOAT_EQ(p.m[5], f);
    EXPECT_FLOAT_EQ(p.m[10], -(zNear + zFar) / (zFar - zNear));
    EXPECT_EQ(p.m[11], -1);
    EXPECT_FLOAT_EQ(p.m[14], -2 * zFar * zNear / (zFar - zNear));
    EXPECT_EQ(p.m[15], 0);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13}) EXPECT_EQ(p.m[i], 0) << i; // cleared

    // The near and far planes map to -1 and +1 in normalised depth.
    struct Case {
        float eyeZ, ndcZ;
    };
    for (const Case& c : {Case{-zNear, -1}, Case{-zFar, 1}}) {
        const Vec4 clip = p * Vec4(0, 0, c.eyeZ, 1);
        EXPECT_NEAR(clip.z / clip.w, c.ndcZ, 1e-5f);
    }
    // The edge of the field of view maps to the edge of the screen.
    const float halfHeight = std::tan(fov * 0.5f * kPi / 180) * 100;
    const Vec4 top = p * Vec4(0, halfHeight, -100, 1);
    EXPECT_NEAR(top.y / top.w, 1.0f, 1e-5f);
    const Vec4 right = p * Vec4(halfHeight * aspect, 0, -100, 1);
    EXPECT_NEAR(right.x / right.w, 1.0f, 1e-5f);

    // A half angle that is a multiple of a quarter turn leaves the destination exactly as it was.
    for (float degenerate : {0.0f, 180.0f}) {
        Mat4 untouched = filled(7);
        Mat4::createPerspective(degenerate, aspect, zNear, zFar, &untouched);
        EXPECT_TRUE(sameBits(untouched, filled(7))) << degenerate;
    }
}

TEST(Mat4, OrthographicOffCenter) {
    // The director's 2D projection for a 960 x 640 window.
    Mat4 o = filled(3);
    Mat4::createOrthographicOffCenter(0, 960, 0, 640, -1024, 1024, &o);
    EXPECT_FLOAT_EQ(o.m[0], 2.0f / 960);
    EXPECT_FLOAT_EQ(o.m[5], 2.0f / 640);
    EXPECT_FLOAT_EQ(o.m[10], -1.0f / 1024);
    EXPECT_EQ(o.m[12], -1);
    EXPECT_EQ(o.m[13], -1);
    EXPECT_EQ(o.m[14], 0);
    EXPECT_EQ(o.m[15], 1);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 11}) EXPECT_EQ(o.m[i], 0) << i;

    struct Case {
        Vec3 in, ndc;
    };
    const Case cases[] = {
        {{0, 0, 0}, {-1, -1, 0}},       {{960, 640, 0}, {1, 1, 0}},
        {{480, 160, 0}, {0, -0.5f, 0}}, {{0, 0, 1024}, {-1, -1, -1}}, // z = -near is the near plane
        {{0, 0, -1024}, {-1, -1, 1}},
    };
    for (const Case& c : cases) expectVecNear(point(o, c.in), c.ndc, 1e-6f);

    Mat4 offCenter;
    Mat4::createOrthographicOffCenter(-10, 30, 5, 25, 1, 11, &offCenter);
    expectVecNear(point(offCenter, Vec3(-10, 5, -1)), Vec3(-1, -1, -1), 1e-6f);
    expectVecNear(point(offCenter, Vec3(30, 25, -11)), Vec3(1, 1, 1), 1e-6f);
}

TEST(Mat4, LookAt) {
    struct Case {
        const char* name;
        Vec3 eye, target, up;
    };
    const float w = 960, h = 640, zEye = h / 1.1566f;
    const Case cases[] = {
        {"down -z", {0, 0, 10}, {0, 0, 0}, {0, 1, 0}},
        {"director 3D", {w / 2, h / 2, zEye}, {w / 2, h / 2, 0}, {0, 1, 0}},
        {"long up vector", {w / 2, h / 2, zEye}, {w / 2, h / 2, 0}, {0, 5, 0}},
        {"oblique", {3, 4, 5}, {-1, 0, 2}, {0.2f, 1, 0.1f}},
    };
    for (const Case& c : cases) {
        Mat4 v;
        Mat4::createLookAt(c.eye, c.target, c.up, &v);
        // The eye goes to the origin and the target straight ahead on -z.
        expectVecNear(point(v, c.eye), Vec3(0, 0, 0), 1e-3f, c.name);
        expectVecNear(point(v, c.target), Vec3(0, 0, -c.eye.distance(c.target)), 1e-3f, c.name);
        // The rotation part is orthonormal.
        const Vec3 xaxis(v.m[0], v.m[4], v.m[8]), yaxis(v.m[1], v.m[5], v.m[9]), zaxis(v.m[2], v.m[6], v.m[10]);
        EXPECT_NEAR(xaxis.length(), 1, 1e-6f) << c.name;
        EXPECT_NEAR(yaxis.length(), 1, 1e-6f) << c.name;
        EXPECT_NEAR(xaxis.dot(yaxis), 0, 1e-6f) << c.name;
        EXPECT_NEAR(xaxis.dot(zaxis), 0, 1e-6f) << c.name;
        // Up stays up: the up vector has no x component in view space and a positive y.
        Vec3 up;
        v.transformVector(c.up, &up);
        EXPECT_NEAR(up.x, 0, 1e-5f) << c.name;
        EXPECT_GT(up.y, 0) << c.name;
        EXPECT_EQ(v.m[3], 0);
        EXPECT_EQ(v.m[7], 0);
        EXPECT_EQ(v.m[11], 0);
        EXPECT_EQ(v.m[15], 1);

        Mat4 nine;
        Mat4::createLookAt(c.eye.x, c.eye.y, c.eye.z, c.target.x, c.target.y, c.target.z, c.up.x, c.up.y, c.up.z,
                           &nine);
        EXPECT_TRUE(sameBits(nine, v)) << c.name;
    }
    Mat4 simple;
    Mat4::createLookAt(Vec3(0, 0, 10), Vec3(0, 0, 0), Vec3(0, 1, 0), &simple);
    Mat4 expected;
    expected.m[14] = -10;
    expectMatNear(simple, expected, 0);
}

// ---- AffineTransform ----

namespace {

void expectPointNear(const Vec2& a, const Vec2& b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

const AffineTransform kTranslate = makeAffineTransform(1, 0, 0, 1, 10, -5);
const AffineTransform kQuarterTurn = makeAffineTransform(0, 1, -1, 0, 0, 0); // counter-clockwise
const AffineTransform kShearScale = makeAffineTransform(2, 0.5f, -1, 3, 4, 7);

} // namespace

TEST(AffineTransform, ApplyToPoint) {
    expectPointNear(applyAffineTransformToPoint(Vec2(1, 2), kTranslate), Vec2(11, -3), 0);
    expectPointNear(applyAffineTransformToPoint(Vec2(1, 0), kQuarterTurn), Vec2(0, 1), 0);
    expectPointNear(applyAffineTransformToPoint(Vec2(1, 1), kShearScale), Vec2(5, 10.5f), 0);

    // Double-precision sum: in float, 1e8 + 1 would be lost before adding tx.
    const AffineTransform cancel = makeAffineTransform(1, 0, 1, 1, -1e8f, 0);
    EXPECT_EQ(applyAffineTransformToPoint(Vec2(1e8f, 1), cancel).x, 1.0f);
}

TEST(AffineTransform, ConcatAppliesTheFirstOneFirst) {
    const Vec2 p(3, -2);
    const struct {
        AffineTransform t1, t2;
    } cases[] = {
        {kTranslate, kQuarterTurn}, {kQuarterTurn, kTranslate}, {kShearScale, kTranslate}, {kTranslate, kShearScale}};
    for (const auto& c : cases) {
        const Vec2 both = applyAffineTransformToPoint(p, concatAffineTransforms(c.t1, c.t2));
        const Vec2 stepwise = applyAffineTransformToPoint(applyAffineTransformToPoint(p, c.t1), c.t2);
        expectPointNear(both, stepwise, 1e-5f);
    }
    // The order matters.
    const Vec2 a = applyAffineTransformToPoint(p, concatAffineTransforms(kTranslate, kQuarterTurn));
    const Vec2 b = applyAffineTransformToPoint(p, concatAffineTransforms(kQuarterTurn, kTranslate));
    EXPECT_FALSE(a.equals(b));
}

TEST(AffineTransform, Invert) {
    for (const AffineTransform& t : {kTranslate, kQuarterTurn, kShearScale}) {
        const AffineTransform inv = invertAffineTransform(t);
        const AffineTransform id = concatAffineTransforms(t, inv);
        EXPECT_NEAR(id.a, 1, 1e-6f);
        EXPECT_NEAR(id.b, 0, 1e-6f);
        EXPECT_NEAR(id.c, 0, 1e-6f);
        EXPECT_NEAR(id.d, 1, 1e-6f);
        EXPECT_NEAR(id.tx, 0, 1e-5f);
        EXPECT_NEAR(id.ty, 0, 1e-5f);
    }
    // No test of the determinant: a singular transform gives non-finite values.
    const AffineTransform singular = invertAffineTransform(makeAffineTransform(1, 2, 2, 4, 1, 1));
    EXPECT_FALSE(std::isfinite(singular.a));
    EXPECT_FALSE(std::isfinite(singular.tx));
}

TEST(AffineTransform, MatrixConversions) {
    Mat4 m = filled(9);
    AffineTransform::toMat4(kShearScale, &m);
    const float expected[16] = {2, 0.5f, 0, 0, -1, 3, 0, 0, 0, 0, 1, 0, 4, 7, 0, 1};
    EXPECT_EQ(std::memcmp(m.m, expected, sizeof(expected)), 0);

    AffineTransform back{};
    Mat4::toAffineTransform(sampleTransform(), &back);
    const Mat4 s = sampleTransform();
    EXPECT_EQ(back.a, s.m[0]);
    EXPECT_EQ(back.b, s.m[1]);
    EXPECT_EQ(back.c, s.m[4]);
    EXPECT_EQ(back.d, s.m[5]);
    EXPECT_EQ(back.tx, s.m[12]);
    EXPECT_EQ(back.ty, s.m[13]);

    // The matrix form moves points like the affine form.
    for (const Vec2& p : {Vec2(0, 0), Vec2(1, 1), Vec2(-3.5f, 8)}) {
        expectPointNear(applyMatrixToPoint(p, m), applyAffineTransformToPoint(p, kShearScale), 1e-5f);
    }
}

TEST(AffineTransform, BoundingRectangles) {
    struct Case {
        const char* name;
        AffineTransform t;
        Rect in, out;
    };
    const Case cases[] = {
        {"translate", kTranslate, Rect(0, 0, 2, 1), Rect(10, -5, 2, 1)},
        {"quarter turn", kQuarterTurn, Rect(0, 0, 2, 1), Rect(-1, 0, 1, 2)},
        {"45 degrees", makeAffineTransform(std::sqrt(0.5f), std::sqrt(0.5f), -std::sqrt(0.5f), std::sqrt(0.5f), 0, 0),
         Rect(0, 0, 1, 1), Rect(-std::sqrt(0.5f), 0, 2 * std::sqrt(0.5f), 2 * std::sqrt(0.5f))},
        {"mirror", makeAffineTransform(-1, 0, 0, 1, 0, 0), Rect(1, 1, 3, 2), Rect(-4, 1, 3, 2)},
    };
    for (const Case& c : cases) {
        const Rect r = applyAffineTransformToRect(c.in, c.t);
        EXPECT_NEAR(r.origin.x, c.out.origin.x, 1e-6f) << c.name;
        EXPECT_NEAR(r.origin.y, c.out.origin.y, 1e-6f) << c.name;
        EXPECT_NEAR(r.size.width, c.out.size.width, 1e-6f) << c.name;
        EXPECT_NEAR(r.size.height, c.out.size.height, 1e-6f) << c.name;

        Mat4 m;
        AffineTransform::toMat4(c.t, &m);
        const Rect viaMatrix = applyMatrixToRect(c.in, m);
        EXPECT_NEAR(viaMatrix.origin.x, c.out.origin.x, 1e-6f) << c.name;
        EXPECT_NEAR(viaMatrix.origin.y, c.out.origin.y, 1e-6f) << c.name;
        EXPECT_NEAR(viaMatrix.size.width, c.out.size.width, 1e-6f) << c.name;
        EXPECT_NEAR(viaMatrix.size.height, c.out.size.height, 1e-6f) << c.name;
    }
}
