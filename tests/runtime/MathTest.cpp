#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "runtime/Mat4.h"
#include "runtime/Quaternion.h"
#include "runtime/Vec2.h"
#include "runtime/Vec3.h"
#include "runtime/Vec4.h"

using namespace talvik2d;

namespace {

constexpr float kMathPi = 3.14159265358979f;

// Same bits, so that "left unchanged" really means unchanged.
void expectSameBits(float actual, float expected) {
    EXPECT_EQ(std::memcmp(&actual, &expected, sizeof(float)), 0) << actual << " vs " << expected;
}

void expectQuatNear(const Quaternion& q, const Quaternion& e, float tol) {
    EXPECT_NEAR(q.x, e.x, tol);
    EXPECT_NEAR(q.y, e.y, tol);
    EXPECT_NEAR(q.z, e.z, tol);
    EXPECT_NEAR(q.w, e.w, tol);
}

Quaternion axisAngle(float ax, float ay, float az, float angle) {
    Quaternion q;
    Quaternion::createFromAxisAngle(Vec3(ax, ay, az), angle, &q);
    return q;
}

Quaternion negated(const Quaternion& q) { return Quaternion(-q.x, -q.y, -q.z, -q.w); }

} // namespace

// ---- Vec2 ----

TEST(Vec2, NormalizeScalesToUnitLengthButKeepsZeroAndUnitVectors) {
    struct Case {
        Vec2 in;
        Vec2 expected;
    };
    const Case cases[] = {
        {{3.0f, 4.0f}, {0.6f, 0.8f}},
        {{-5.0f, 0.0f}, {-1.0f, 0.0f}},
        {{1e-19f, 0.0f}, {1.0f, 0.0f}}, // tiny, but its squared length is still representable
        {{0.0f, 0.0f}, {0.0f, 0.0f}},
        {{1e-30f, -1e-30f}, {1e-30f, -1e-30f}}, // squared length underflows to 0: left as it is
        {{0.0f, -1.0f}, {0.0f, -1.0f}},
    };
    for (const Case& c : cases) {
        Vec2 v = c.in;
        v.normalize();
        EXPECT_NEAR(v.x, c.expected.x, 1e-6f) << c.in.x << "," << c.in.y;
        EXPECT_NEAR(v.y, c.expected.y, 1e-6f) << c.in.x << "," << c.in.y;
        const Vec2 copy = c.in.getNormalized();
        expectSameBits(copy.x, v.x);
        expectSameBits(copy.y, v.y);
    }
    Vec2 tiny(1e-30f, -1e-30f);
    tiny.normalize();
    expectSameBits(tiny.x, 1e-30f);
    expectSameBits(tiny.y, -1e-30f);
}

TEST(Vec2, EqualsUsesStrictFloatEpsilon) {
    struct Case {
        Vec2 a, b;
        bool equal;
    };
    const Case cases[] = {
        {{1.0f, 1.0f}, {1.0f, 1.0f}, true},          {{0.0f, 0.0f}, {FLT_EPSILON * 0.99f, -FLT_EPSILON * 0.99f}, true},
        {{0.0f, 0.0f}, {FLT_EPSILON, 0.0f}, false}, // a difference of exactly epsilon is not equal
        {{0.0f, 0.0f}, {0.0f, -FLT_EPSILON}, false}, {{1.0f, 2.0f}, {1.0f + FLT_EPSILON, 2.0f}, false},
        {{100.0f, 0.0f}, {100.0001f, 0.0f}, false}, // absolute, not relative
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.equals(c.b), c.equal) << c.b.x << "," << c.b.y;
        EXPECT_EQ(c.b.equals(c.a), c.equal);
    }
}

TEST(Vec2, DistanceLengthAndRotation) {
    EXPECT_FLOAT_EQ(Vec2(1.0f, 2.0f).distance(Vec2(4.0f, 6.0f)), 5.0f);
    EXPECT_FLOAT_EQ(Vec2(-3.0f, 4.0f).length(), 5.0f);

    struct Case {
        Vec2 point, pivot;
        float angle;
        Vec2 expected;
    };
    const Case cases[] = {
        {{2.0f, 1.0f}, {1.0f, 1.0f}, kMathPi / 2, {1.0f, 2.0f}}, // counter-clockwise
        {{2.0f, 1.0f}, {1.0f, 1.0f}, kMathPi, {0.0f, 1.0f}},
        {{2.0f, 1.0f}, {1.0f, 1.0f}, -kMathPi / 2, {1.0f, 0.0f}},
        {{5.0f, -3.0f}, {5.0f, -3.0f}, 1.0f, {5.0f, -3.0f}}, // the pivot itself stays put
        {{3.0f, 0.0f}, {0.0f, 0.0f}, 0.0f, {3.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        const Vec2 before = c.point;
        const Vec2 r = c.point.rotateByAngle(c.pivot, c.angle);
        EXPECT_NEAR(r.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(r.y, c.expected.y, 1e-5f);
        EXPECT_EQ(c.point, before);
    }
}

TEST(Vec2, IsLineIntersectOfInfiniteLines) {
    struct Case {
        const char* name;
        Vec2 p1, p2, p3, p4;
        bool hit;
        float s, t;
    };
    const Case cases[] = {
        {"crossing diagonals", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true, 0.5f, 0.5f},
        {"s and t differ", {0, 0}, {4, 0}, {1, -3}, {1, 1}, true, 0.25f, 0.75f},
        {"beyond the segments", {0, 0}, {1, 0}, {3, 1}, {3, 2}, true, 3.0f, -1.0f},
        {"parallel", {0, 0}, {1, 1}, {0, 1}, {1, 2}, false, 0, 0},
        {"same line", {0, 0}, {1, 0}, {2, 0}, {3, 0}, false, 0, 0},
        {"first line is a point", {1, 1}, {1, 1}, {0, 0}, {2, 3}, false, 0, 0},
        {"second line is a point", {0, 0}, {2, 3}, {4, 4}, {4, 4}, false, 0, 0},
    };
    for (const Case& c : cases) {
        float s = -123.0f;
        float t = -456.0f;
        EXPECT_EQ(Vec2::isLineIntersect(c.p1, c.p2, c.p3, c.p4, &s, &t), c.hit) << c.name;
        if (c.hit) {
            EXPECT_FLOAT_EQ(s, c.s) << c.name;
            EXPECT_FLOAT_EQ(t, c.t) << c.name;
            // Both parameters name the same point.
            const Vec2 a = c.p1 + (c.p2 - c.p1) * s;
            const Vec2 b = c.p3 + (c.p4 - c.p3) * t;
            EXPECT_NEAR(a.x, b.x, 1e-5f) << c.name;
            EXPECT_NEAR(a.y, b.y, 1e-5f) << c.name;
        } else {
            EXPECT_EQ(s, -123.0f) << c.name; // outputs untouched on failure
            EXPECT_EQ(t, -456.0f) << c.name;
        }
        // The outputs are optional.
        EXPECT_EQ(Vec2::isLineIntersect(c.p1, c.p2, c.p3, c.p4), c.hit) << c.name;
    }
}

// ---- Vec3 and Vec4 ----

TEST(Vec3, CrossAndDot) {
    struct Case {
        Vec3 a, b, cross;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{2, 3, 4}, {5, 6, 7}, {-3, 6, -3}},
        {{1, 2, 3}, {2, 4, 6}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Vec3 r;
        Vec3::cross(c.a, c.b, &r);
        EXPECT_EQ(r, c.cross);
        EXPECT_FLOAT_EQ(Vec3::dot(r, c.a), 0.0f);
        EXPECT_FLOAT_EQ(Vec3::dot(r, c.b), 0.0f);
        Vec3 aliased = c.a; // the destination may be an operand
        Vec3::cross(aliased, c.b, &aliased);
        EXPECT_EQ(aliased, c.cross);
    }
    EXPECT_FLOAT_EQ(Vec3(1, 2, 3).dot(Vec3(4, -5, 6)), 12.0f);
    EXPECT_FLOAT_EQ(Vec3(1, 2, 3).distance(Vec3(3, 5, 9)), 7.0f);
}

TEST(Vec3, CrossHasNoFusedRounding) {
    // Values whose products are inexact: a fused evaluation would differ in the last bits.
    const Vec3 a(0.1f, 1.0f / 3.0f, 7.77f);
    const Vec3 b(3.3f, -0.7f, 1e-3f);
    Vec3 r;
    Vec3::cross(a, b, &r);
    volatile float ayb = a.y * b.z, azy = a.z * b.y, azx = a.z * b.x, axz = a.x * b.z, axy = a.x * b.y, ayx = a.y * b.x;
    expectSameBits(r.x, ayb - azy);
    expectSameBits(r.y, azx - axz);
    expectSameBits(r.z, axy - ayx);
}

TEST(Vec3, NormalizeFollowsTheVectorRule) {
    Vec3 v(0.0f, 3.0f, 4.0f);
    v.normalize();
    EXPECT_FLOAT_EQ(v.y, 0.6f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
    Vec3 zero;
    zero.normalize();
    EXPECT_EQ(zero, Vec3(0, 0, 0));
    Vec3 underflow(1e-30f, 0.0f, 0.0f);
    underflow.normalize();
    expectSameBits(underflow.x, 1e-30f);
    Vec3 d;
    Vec3::subtract(Vec3(5, 7, 9), Vec3(1, 2, 3), &d);
    EXPECT_EQ(d, Vec3(4, 5, 6));
}

TEST(VectorColor, FromPackedColor) {
    const Vec3 c3 = Vec3::fromColor(0xFF8000u);
    EXPECT_EQ(c3, Vec3(1.0f, 128.0f / 255.0f, 0.0f));
    EXPECT_EQ(Vec3::fromColor(0xFF123456u), Vec3(0x12 / 255.0f, 0x34 / 255.0f, 0x56 / 255.0f)); // high byte ignored
    const Vec4 c4 = Vec4::fromColor(0x11223344u);
    EXPECT_EQ(c4, Vec4(0x11 / 255.0f, 0x22 / 255.0f, 0x33 / 255.0f, 0x44 / 255.0f));
    EXPECT_EQ(Vec4::fromColor(0xFFFFFFFFu), Vec4(1, 1, 1, 1));
}

TEST(Vec4, ClampRaisesToMinThenLowersToMax) {
    struct Case {
        Vec4 v, min, max, expected;
    };
    const Case cases[] = {
        {{-1, 5, 0.5f, 2}, {0, 0, 0, 0}, {1, 1, 1, 1}, {0, 1, 0.5f, 1}},
        {{0, 1, -3, 3}, {0, 1, -3, 3}, {0, 1, -3, 3}, {0, 1, -3, 3}},
        // A minimum above the maximum ends at the maximum, whichever side the value was on.
        {{-10, 0, 10, 1.5f}, {2, 2, 2, 2}, {1, 1, 1, 1}, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        Vec4 v = c.v;
        v.clamp(c.min, c.max);
        EXPECT_EQ(v, c.expected);
    }
}

TEST(Vec4, InPlaceArithmetic) {
    Vec4 v(1, 2, 3, 4);
    v.add(Vec4(1, 1, 1, 1));
    EXPECT_EQ(v, Vec4(2, 3, 4, 5));
    v.subtract(Vec4(2, 2, 2, 2));
    EXPECT_EQ(v, Vec4(0, 1, 2, 3));
    v.scale(-2);
    EXPECT_EQ(v, Vec4(0, -2, -4, -6));
    v.set(9, 8, 7, 6);
    EXPECT_EQ(v, Vec4(9, 8, 7, 6));
}

// ---- Quaternion ----

TEST(Quaternion, DefaultsAndIdentity) {
    EXPECT_EQ(Quaternion(), Quaternion(0, 0, 0, 1));
    EXPECT_EQ(Quaternion::identity(), Quaternion(0, 0, 0, 1));
    EXPECT_EQ(&Quaternion::identity(), &Quaternion::identity());
    EXPECT_TRUE(Quaternion(0, 0, 0, 0).isZero());
    EXPECT_FALSE(Quaternion().isZero());
    const float arr[4] = {1, 2, 3, 4};
    EXPECT_EQ(Quaternion(arr), Quaternion(1, 2, 3, 4));
}

TEST(Quaternion, HamiltonProduct) {
    struct Case {
        Quaternion a, b, product;
    };
    const Quaternion i(1, 0, 0, 0), j(0, 1, 0, 0), k(0, 0, 1, 0), one(0, 0, 0, 1);
    const Case cases[] = {
        {i, j, k},
        {j, i, Quaternion(0, 0, -1, 0)},
        {j, k, i},
        {k, i, j},
        {i, i, Quaternion(0, 0, 0, -1)},
        {one, Quaternion(1, 2, 3, 4), Quaternion(1, 2, 3, 4)},
        {Quaternion(1, 2, 3, 4), Quaternion(5, 6, 7, 8), Quaternion(24, 48, 48, -6)},
    };
    for (const Case& c : cases) {
        Quaternion r;
        Quaternion::multiply(c.a, c.b, &r);
        EXPECT_EQ(r, c.product);
        Quaternion inPlace = c.a;
        inPlace.multiply(c.b);
        EXPECT_EQ(inPlace, c.product);
        EXPECT_EQ(c.a * c.b, c.product);
    }
    // Rotations about one axis add up.
    const Quaternion sum = axisAngle(0, 0, 1, 0.3f) * axisAngle(0, 0, 1, 0.5f);
    expectQuatNear(sum, axisAngle(0, 0, 1, 0.8f), 1e-6f);
}

TEST(Quaternion, FromAxisAngleNormalisesTheAxis) {
    const float h = std::sqrt(0.5f);
    expectQuatNear(axisAngle(0, 0, 5, kMathPi / 2), Quaternion(0, 0, h, h), 1e-6f);
    expectQuatNear(axisAngle(3, 0, 0, kMathPi), Quaternion(1, 0, 0, 0), 1e-6f);
    expectQuatNear(Quaternion(Vec3(0, -2, 0), kMathPi / 3), Quaternion(0, -0.5f, 0, std::cos(kMathPi / 6)), 1e-6f);
    // A zero axis stays zero: only the scalar part is set.
    expectQuatNear(axisAngle(0, 0, 0, 1.0f), Quaternion(0, 0, 0, std::cos(0.5f)), 1e-7f);
}

TEST(Quaternion, Inverse) {
    // Unit: the plain conjugate, exactly.
    Quaternion unit(0.5f, -0.5f, 0.5f, 0.5f);
    EXPECT_TRUE(unit.inverse());
    EXPECT_EQ(unit, Quaternion(-0.5f, 0.5f, -0.5f, 0.5f));
    Quaternion k(0, 0, 1, 0);
    EXPECT_TRUE(k.inverse());
    EXPECT_EQ(k, Quaternion(0, 0, -1, 0));

    // General: q * q^-1 is the identity.
    const Quaternion q(1, 2, 3, 4);
    Quaternion inv = q;
    EXPECT_TRUE(inv.inverse());
    expectQuatNear(inv, Quaternion(-1 / 30.0f, -2 / 30.0f, -3 / 30.0f, 4 / 30.0f), 1e-7f);
    expectQuatNear(q * inv, Quaternion::identity(), 1e-6f);

    // Not invertible: false, unchanged.
    for (const Quaternion& bad : {Quaternion(0, 0, 0, 0), Quaternion(1e-4f, 0, 0, 5e-4f)}) {
        Quaternion copy = bad;
        EXPECT_FALSE(copy.inverse());
        EXPECT_EQ(copy, bad);
    }
}

TEST(Quaternion, Normalize) {
    struct Case {
        Quaternion in, expected;
    };
    const Case cases[] = {
        {{0, 0, 0, 2}, {0, 0, 0, 1}},
        {{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {{0, 3, 0, -4}, {0, 0.6f, 0, -0.8f}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
        {{1e-7f, 0, 0, 5e-7f}, {1e-7f, 0, 0, 5e-7f}}, // length below the quaternion tolerance
    };
    for (const Case& c : cases) {
        Quaternion q = c.in;
        q.normalize();
        expectQuatNear(q, c.expected, 1e-7f);
    }
    Quaternion tiny(1e-7f, 0, 0, 5e-7f);
    tiny.normalize();
    EXPECT_EQ(tiny, Quaternion(1e-7f, 0, 0, 5e-7f));
}

TEST(Quaternion, LerpIsComponentWiseAndNotNormalised) {
    const Quaternion a(0, 0, 0, 1), b(0, 0, 1, 0);
    Quaternion r;
    Quaternion::lerp(a, b, 0.5f, &r);
    EXPECT_EQ(r, Quaternion(0, 0, 0.5f, 0.5f));
    Quaternion::lerp(a, b, 0.25f, &r);
    EXPECT_EQ(r, Quaternion(0, 0, 0.25f, 0.75f));
    const Quaternion c(0.1f, 0.2f, 0.3f, 0.4f), d(-0.7f, 0.5f, 1e-3f, 3.0f);
    Quaternion::lerp(c, d, 0.0f, &r);
    EXPECT_EQ(r, c);
    Quaternion::lerp(c, d, 1.0f, &r);
    EXPECT_EQ(r, d);
}

namespace {

// Exact spherical interpolation along the shorter arc, in double.
Quaternion referenceSlerp(Quaternion q1, const Quaternion& q2, double t) {
    double cosTheta = double(q1.x) * q2.x + double(q1.y) * q2.y + double(q1.z) * q2.z + double(q1.w) * q2.w;
    double sign = 1.0;
    if (cosTheta < 0) {
        sign = -1.0;
        cosTheta = -cosTheta;
    }
    double w1, w2;
    if (cosTheta > 1.0 - 1e-12) {
        w1 = 1.0 - t;
        w2 = t;
    } else {
        const double theta = std::acos(cosTheta);
        w1 = std::sin((1.0 - t) * theta) / std::sin(theta);
        w2 = std::sin(t * theta) / std::sin(theta);
    }
    w1 *= sign;
    return Quaternion(float(w1 * q1.x + w2 * q2.x), float(w1 * q1.y + w2 * q2.y), float(w1 * q1.z + w2 * q2.z),
                      float(w1 * q1.w + w2 * q2.w));
}

} // namespace

TEST(Quaternion, SlerpAgreesWithExactInterpolationToFourPlaces) {
    const Quaternion pairs[][2] = {
        {axisAngle(0, 0, 1, 0.0f), axisAngle(0, 0, 1, kMathPi / 2)},
        {axisAngle(1, 0, 0, 0.3f), axisAngle(0, 1, 0, 2.0f)},
        {axisAngle(1, 1, 0, -1.0f), axisAngle(0, 1, 1, 2.9f)},
        {axisAngle(0, 0, 1, 0.1f), axisAngle(0, 0, 1, 0.1001f)},       // nearly equal
        {axisAngle(0, 1, 0, 0.0f), axisAngle(0, 1, 0, 3.1f)},          // nearly opposite rotations
        {axisAngle(1, 0, 0, 0.2f), negated(axisAngle(1, 0, 0, 1.2f))}, // negative dot
        {axisAngle(0, 0, 1, 1.0f), axisAngle(0, 0, 1, 5.5f)},          // negative dot by angle
    };
    for (const auto& pair : pairs) {
        for (float t : {0.05f, 0.25f, 0.5f, 0.6f, 0.75f, 0.99f}) {
            Quaternion r;
            Quaternion::slerp(pair[0], pair[1], t, &r);
            expectQuatNear(r, referenceSlerp(pair[0], pair[1], t), 2e-4f);
            const float len = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
            EXPECT_NEAR(len, 1.0f, 1e-3f);
        }
    }
}

TEST(Quaternion, SlerpEndpointsAndOppositeQuaternions) {
    const Quaternion q1 = axisAngle(1, 2, 3, 0.4f);
    const Quaternion q2 = axisAngle(0, 0, 1, 4.0f); // negative dot with q1
    ASSERT_LT(q1.x * q2.x + q1.y * q2.y + q1.z * q2.z + q1.w * q2.w, 0.0f);
    Quaternion r;
    Quaternion::slerp(q1, q2, 0.0f, &r);
    EXPECT_EQ(r, q1); // not -q1, although the shorter arc starts there
    Quaternion::slerp(q1, q2, 1.0f, &r);
    EXPECT_EQ(r, q2);
    Quaternion::slerp(q1, q1, 0.5f, &r);
    EXPECT_EQ(r, q1);

    // q2 = -q1: the same rotation, so every inner t stays at -q1.
    const Quaternion neg = negated(q1);
    for (float t : {0.01f, 0.3f, 0.5f, 0.9f}) {
        Quaternion::slerp(q1, neg, t, &r);
        expectQuatNear(r, neg, 1e-3f);
    }
}
