// Polygon meshes: PolygonInfo's copies and area, the triangulator's coverage, and meshes traced from
// images by AutoPolygon.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/DirectorKit.h"
#include "scene/SpriteTestSupport.h"
#include "scene/graph/AutoPolygon.h"
#include "scene/graph/PolygonInfo.h"
#include "scene/graph/PolygonTriangulator.h"

using namespace talvik2d;

namespace {

double ringArea(const std::vector<Vec2>& ring) {
    double area = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const Vec2& a = ring[i];
        const Vec2& b = ring[(i + 1) % ring.size()];
        area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return std::fabs(area / 2);
}

bool insideRing(const std::vector<Vec2>& ring, const Vec2& p) {
    bool inside = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const Vec2& a = ring[i];
        const Vec2& b = ring[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

TEST(PolygonInfo, CopiesAreDeepAndOwnedAreaIsSigned) {
    VertexQuad quad{};
    quad.tl.vertices = Vec3(0, 10, 0);
    quad.bl.vertices = Vec3(0, 0, 0);
    quad.tr.vertices = Vec3(10, 10, 0);
    quad.br.vertices = Vec3(10, 0, 0);
    auto* borrowed = new PolygonInfo();
    borrowed->setQuad(&quad);
    borrowed->filename = "a.png";
    EXPECT_FALSE(borrowed->isVertsOwner);
    EXPECT_EQ(borrowed->getVertCount(), 4u);
    EXPECT_EQ(borrowed->getTrianglesCount(), 2u);
    EXPECT_FLOAT_EQ(borrowed->getArea(), 100.0f);

    PolygonInfo copy(*borrowed);
    delete borrowed; // the quad's owner stays; the copy must not point at it anyway
    quad.tl.vertices = Vec3(99, 99, 0);
    EXPECT_TRUE(copy.isVertsOwner);
    EXPECT_EQ(copy.filename, "a.png");
    EXPECT_FLOAT_EQ(copy.getArea(), 100.0f);

    PolygonInfo assigned;
    assigned = copy;
    assigned = assigned; // onto itself: nothing freed
    EXPECT_FLOAT_EQ(assigned.getArea(), 100.0f);
    EXPECT_FLOAT_EQ(PolygonInfo().getArea(), 0.0f);
    // The name too: each copy's own, kept onto itself, renamed and cleared alone.
    EXPECT_EQ(assigned.filename.str(), "a.png");
    copy.filename = std::string("b.png\0tail", 10);
    EXPECT_EQ(assigned.filename.str(), "a.png");
    EXPECT_EQ(copy.filename.str(), std::string("b.png\0tail", 10));
    assigned.filename = std::string();
    EXPECT_TRUE(assigned.filename.empty());
    EXPECT_EQ(assigned.filename.str(), "");
    EXPECT_TRUE(PolygonInfo().filename.empty());
}

TEST(PolygonTriangulator, CoversOutlinesWithHolesExactly) {
    using Ring = std::vector<Vec2>;
    const struct {
        const char* what;
        Ring outline;
        std::vector<Ring> holes;
    } cases[] = {
        {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {}},
        {"clockwise L", {{0, 0}, {0, 10}, {4, 10}, {4, 4}, {10, 4}, {10, 0}}, {}},
        {"comb", {{0, 0}, {9, 0}, {9, 6}, {8, 6}, {8, 2}, {6, 2}, {6, 6}, {5, 6}, {5, 2}, {3, 2}, {3, 6}, {0, 6}}, {}},
        {"collinear corners", {{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {0, 10}}, {}},
        {"square with a hole", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{{3, 3}, {7, 3}, {7, 7}, {3, 7}}}},
        {"two holes side by side",
         {{0, 0}, {20, 0}, {20, 10}, {0, 10}},
         {{{2, 2}, {6, 2}, {6, 8}, {2, 8}}, {{12, 2}, {12, 8}, {18, 8}, {18, 2}}}},
        {"hole in a concave outline",
         {{0, 0}, {12, 0}, {12, 12}, {8, 12}, {8, 6}, {4, 6}, {4, 12}, {0, 12}},
         {{{1, 1}, {11, 1}, {11, 4}, {1, 4}}}},
    };
    for (const auto& c : cases) {
        std::vector<Vec2> points = c.outline;
        double expectedArea = ringArea(c.outline);
        for (const Ring& hole : c.holes) {
            points.insert(points.end(), hole.begin(), hole.end());
            expectedArea -= ringArea(hole);
        }
        const auto triangles = PolygonTriangulator::triangulate(c.outline, c.holes);
        double area = 0;
        for (const auto& t : triangles) {
            const Vec2 &a = points[t[0]], &b = points[t[1]], &cc = points[t[2]];
            const double signedArea = ((b.x - a.x) * (cc.y - a.y) - (b.y - a.y) * (cc.x - a.x)) / 2.0;
            EXPECT_GT(signedArea, 0) << c.what;
            area += signedArea;
            // Each triangle lies in the outline and outside every hole.
            const Vec2 centre((a.x + b.x + cc.x) / 3, (a.y + b.y + cc.y) / 3);
            EXPECT_TRUE(insideRing(c.outline, centre)) << c.what;
            for (const Ring& hole : c.holes) EXPECT_FALSE(insideRing(hole, centre)) << c.what;
        }
        // Positive triangles inside the shape whose areas add up to the shape's cover it without overlap.
        EXPECT_NEAR(area, expectedArea, 1e-6) << c.what;
    }
    EXPECT_TRUE(PolygonTriangulator::triangulate({{0, 0}, {1, 1}}).empty());
}

class AutoPolygonTest : public testkit::DirectorTest {};

testkit::RgbaImage squareImage() {
    std::vector<std::string> rows(8, "........");
    for (int y = 2; y <= 5; ++y) rows[y] = "..####..";
    return spritetest::imageFromRows(rows, [](char c) {
        return c == '#' ? std::vector<uint8_t>{255, 0, 0, 255} : std::vector<uint8_t>{0, 0, 0, 0};
    });
}

TEST_F(AutoPolygonTest, TracesWidensAndTriangulatesASquare) {
    const std::string path = spritetest::writeImage("square8.png", squareImage());
    AutoPolygon generator(path);
    const Rect r(0, 0, 8, 8);
    Vec2 start;
    ASSERT_TRUE(generator.findStartPixel(r, 0.05f, &start));
    EXPECT_EQ(start, Vec2(2, 3));
    const std::vector<Vec2> outline = generator.traceOutline(r, start, 0.05f);
    EXPECT_EQ(outline, (std::vector<Vec2>{{2, 2}, {6, 2}, {6, 6}, {2, 6}, {2, 5}}));

    PolygonInfo info;
    const std::string logged = spritetest::captureLog([&] { info = generator.buildPolygon(); });
    EXPECT_NE(logged.find("AUTOPOLYGON: cannot reduce points for " + path + " e: 2.000000"), std::string::npos);
    EXPECT_EQ(info.filename, path);
    EXPECT_TRUE(spritetest::sameRect(r, info.rect));
    // Widened by 2 on every side and clipped to the image: the whole 8 by 8 square.
    EXPECT_NEAR(info.getArea(), 64.0f, 1e-3);
    for (unsigned i = 0; i < info.getVertCount(); ++i) {
        const TexturedVertex& v = info.triangles.verts[i];
        EXPECT_GE(v.vertices.x, 0);
        EXPECT_LE(v.vertices.x, 8);
        EXPECT_FLOAT_EQ(v.texCoords.u, v.vertices.x / 8);
        EXPECT_FLOAT_EQ(v.texCoords.v, (8 - v.vertices.y) / 8);
        EXPECT_EQ(v.colors, Rgba8Color(255, 255, 255, 255));
    }
}

TEST_F(AutoPolygonTest, ConcaveShapeKeepsItsNotch) {
    // A 20 by 20 U: the notch (x 7..12, y 0..13) is transparent and wider than the widening.
    std::vector<std::string> rows(20, std::string(20, '#'));
    for (int y = 0; y < 14; ++y) rows[y].replace(7, 6, "......");
    const std::string path = spritetest::writeImage(
        "u20.png", spritetest::imageFromRows(rows, [](char c) {
            return c == '#' ? std::vector<uint8_t>{0, 0, 255, 255} : std::vector<uint8_t>{0, 0, 0, 0};
        }));
    PolygonInfo info;
    spritetest::captureLog([&] { info = AutoPolygon::generatePolygon(path, Rect::ZERO, 1.0f); });
    ASSERT_GT(info.getTrianglesCount(), 0u);
    EXPECT_GT(info.getArea(), 0);
    // Widening by 1 narrows the 6-wide notch to 4 and leaves 13 of its 14 rows open.
    EXPECT_NEAR(info.getArea(), 400.0f - 4 * 13, 1e-3);
}

TEST_F(AutoPolygonTest, NothingToTraceGivesAnEmptyPolygonAndALogLine) {
    const std::string empty =
        spritetest::writeImage("clear4.png", spritetest::imageFromRows({"....", "....", "....", "...."}, [](char) {
                                   return std::vector<uint8_t>{0, 0, 0, 0};
                               }));
    const struct {
        const char* what;
        std::string path;
        const char* message;
    } cases[] = {
        {"no solid pixel", empty, "no solid pixel"},
        {"missing file", spritetest::outputPath("no-such-image.png"), "AutoPolygon: cannot load"},
    };
    for (const auto& c : cases) {
        PolygonInfo info;
        const std::string logged = spritetest::captureLog([&] { info = AutoPolygon::generatePolygon(c.path); });
        EXPECT_EQ(info.getVertCount(), 0u) << c.what;
        EXPECT_EQ(info.triangles.verts, nullptr) << c.what;
        EXPECT_NE(logged.find(c.message), std::string::npos) << c.what << ": " << logged;
    }
}

TEST_F(AutoPolygonTest, RectInPointsIsDoubledAtScaleTwo) {
    const std::string path = spritetest::writeImage("square8b.png", squareImage());
    AutoPolygon generator(path);
    director->setContentScaleFactor(2.0f);
    EXPECT_TRUE(spritetest::sameRect(Rect(2, 2, 6, 6), generator.pixelRect(Rect(1, 1, 3, 3))));
    EXPECT_TRUE(spritetest::sameRect(Rect(0, 0, 8, 8), generator.pixelRect(Rect::ZERO)));
    director->setContentScaleFactor(1.0f);
}

TEST(AutoPolygonMath, DouglasPeuckerAndDistance) {
    EXPECT_FLOAT_EQ(AutoPolygon::distanceToLine({3, 5}, {0, 0}, {0, 10}), 3);
    EXPECT_FLOAT_EQ(AutoPolygon::distanceToLine({3, 5}, {0, 1}, {10, 1}), 4);
    EXPECT_NEAR(AutoPolygon::distanceToLine({0, 2}, {0, 0}, {2, 2}), std::sqrt(2.0f), 1e-5);
    const std::vector<Vec2> line{{0, 0}, {1, 0.1f}, {2, 0}, {3, 5}, {4, 0}};
    EXPECT_EQ(AutoPolygon::douglasPeucker(line, 1.0f), (std::vector<Vec2>{{0, 0}, {2, 0}, {3, 5}, {4, 0}}));
    EXPECT_EQ(AutoPolygon::douglasPeucker(line, 10.0f), (std::vector<Vec2>{{0, 0}, {4, 0}}));
}

} // namespace
