// Oriented boxes: corner order, edge and face directions, and the separating-axis test as one table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "mesh3d/OBB.h"
#include "runtime/Mat4.h"

using namespace talvik2d;

namespace obbtest {

// A box from its centre, its (unit) axes and half sizes, with the scaled extents filled in.
OBB box(const Vec3& centre, const Vec3& half, const Vec3& x = Vec3(1, 0, 0), const Vec3& y = Vec3(0, 1, 0),
        const Vec3& z = Vec3(0, 0, 1)) {
    OBB b;
    b._center = centre;
    b._xAxis = x;
    b._yAxis = y;
    b._zAxis = z;
    b._extents = half;
    b._extentX = x * half.x;
    b._extentY = y * half.y;
    b._extentZ = z * half.z;
    return b;
}

// The same box turned about z.
OBB turned(const Vec3& centre, const Vec3& half, float degrees) {
    const float r = degrees * static_cast<float>(M_PI) / 180.0f;
    return box(centre, half, Vec3(std::cos(r), std::sin(r), 0), Vec3(-std::sin(r), std::cos(r), 0));
}

TEST(OrientedBoxTest, CornersAndDirections) {
    const OBB b = box(Vec3(1, 2, 3), Vec3(1, 2, 3));
    Vec3 corners[8];
    b.getCorners(corners);
    const Vec3 expected[8] = {Vec3(0, 4, 6), Vec3(0, 0, 6), Vec3(2, 0, 6), Vec3(2, 4, 6),
                              Vec3(2, 4, 0), Vec3(2, 0, 0), Vec3(0, 0, 0), Vec3(0, 4, 0)};
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(corners[i].x, expected[i].x) << "corner " << i;
        EXPECT_FLOAT_EQ(corners[i].y, expected[i].y) << "corner " << i;
        EXPECT_FLOAT_EQ(corners[i].z, expected[i].z) << "corner " << i;
    }
    struct Direction {
        Vec3 value;
        Vec3 expected;
    };
    const Direction directions[] = {
        {b.edgeDirection(0), Vec3(1, 0, 0)}, {b.edgeDirection(1), Vec3(0, 1, 0)}, {b.edgeDirection(2), Vec3(0, 0, 1)},
        {b.faceDirection(0), Vec3(0, 0, 1)}, {b.faceDirection(1), Vec3(1, 0, 0)}, {b.faceDirection(2), Vec3(0, -1, 0)},
        {b.edgeDirection(3), Vec3(0, 0, 0)}, {b.faceDirection(3), Vec3(0, 0, 0)}, {b.faceDirection(-1), Vec3(0, 0, 0)},
    };
    for (const Direction& d : directions) {
        EXPECT_NEAR(d.value.x, d.expected.x, 1e-6f);
        EXPECT_NEAR(d.value.y, d.expected.y, 1e-6f);
        EXPECT_NEAR(d.value.z, d.expected.z, 1e-6f);
    }
    float lo = 0, hi = 0;
    OBB::projectInterval(b, Vec3(0, 0, 2), &lo, &hi);
    EXPECT_FLOAT_EQ(lo, 0);
    EXPECT_FLOAT_EQ(hi, 24) << "dot times the axis length, not divided by it";
}

struct PairCase {
    const char* name;
    OBB a;
    OBB b;
    bool intersects;
};

TEST(OrientedBoxTest, SeparatingAxesTable) {
    const Vec3 half(0.5f, 0.5f, 0.5f);
    const PairCase cases[] = {
        {"unit cubes sharing a face", box(Vec3(0, 0, 0), half), box(Vec3(1, 0, 0), half), true},
        {"unit cubes just apart", box(Vec3(0, 0, 0), half), box(Vec3(1.0001f, 0, 0), half), false},
        {"a copy turned 45 degrees", box(Vec3(0, 0, 0), half), turned(Vec3(0, 0, 0), half, 45), true},
        {"parallel boxes apart along a diagonal", box(Vec3(0, 0, 0), half), box(Vec3(1.1f, 1.1f, 0), half), false},
        {"a turned box reaching past the corner", box(Vec3(0, 0, 0), half), turned(Vec3(1.15f, 0, 0), half, 45), true},
        {"a turned box short of the face", box(Vec3(0, 0, 0), half), turned(Vec3(1.25f, 0, 0), half, 45), false},
        {"the zero box inside another", OBB(), box(Vec3(0.2f, 0, 0), half), true},
        {"the zero box on the boundary", OBB(), box(Vec3(0.5f, 0, 0), half), true},
        {"the zero box outside", OBB(), box(Vec3(0.6f, 0, 0), half), false},
        {"long thin boxes crossing above each other", box(Vec3(0, 0, 0), Vec3(3, 0.1f, 0.1f)),
         box(Vec3(0, 0, 0.25f), Vec3(0.1f, 3, 0.1f)), false},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a.intersects(c.b), c.intersects);
        EXPECT_EQ(c.b.intersects(c.a), c.intersects) << "both ways";
    }
}

} // namespace obbtest
