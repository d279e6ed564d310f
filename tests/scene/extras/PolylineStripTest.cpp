#include <gtest/gtest.h>

#include "scene/extras/PolylineStrip.h"

using namespace talvik2d;

namespace {

TEST(PolylineStripTest, IntersectLinesFindsTheCrossingAndRefusesDegenerateOrParallelLines) {
    float t = -1.0f;
    EXPECT_TRUE(intersectLines(0, 0, 2, 0, 1, -1, 1, 1, &t));
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_FALSE(intersectLines(0, 0, 2, 0, 0, 1, 2, 1, &t));
    EXPECT_FALSE(intersectLines(1, 1, 1, 1, 0, 0, 2, 2, &t));
    EXPECT_FALSE(intersectLines(0, 0, 2, 0, 3, 3, 3, 3, &t));
}

TEST(PolylineStripTest, RibbonEdgesLieAStrokeApartAcrossThePolyline) {
    Vec2 vertices[6];
    const Vec2 one[] = {Vec2(5, 5)};
    polylineToTriangleStrip(one, 4, vertices, 0, 1);
    EXPECT_EQ(vertices[0], Vec2());

    // A straight line: every direction is perpendicular to it, the edges two units either side.
    const Vec2 straight[] = {Vec2(0, 0), Vec2(10, 0), Vec2(20, 0)};
    polylineToTriangleStrip(straight, 4, vertices, 0, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(vertices[2 * i].x, straight[i].x, 1e-5) << i;
        EXPECT_NEAR(std::abs(vertices[2 * i].y - vertices[2 * i + 1].y), 4.0f, 1e-5) << i;
        // The strip is untwisted: the first edge stays on one side.
        EXPECT_NEAR(vertices[2 * i].y, vertices[0].y, 1e-5) << i;
    }
}

} // namespace
