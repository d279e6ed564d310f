#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <GLES2/gl2.h>

#include "kit/GLRecorder.h"
#include "kit/RecordingRenderer.h"
#include "kit/SceneRenderKit.h"
#include "runtime/Mat4.h"
#include "scene/actions/ActionSpline.h"
#include "scene/extras/DrawNode.h"
#include "scene/graph/Scene.h"

using namespace talvik2d;

namespace {

const RgbaFloatColor kDrawNodeRed(1.0f, 0.0f, 0.0f, 1.0f);
const RgbaFloatColor kDrawNodeClear(0.0f, 0.0f, 0.0f, 0.0f);

struct DrawNodeCountCase {
    const char* name;
    std::function<void(DrawNode*)> draw;
    int triangles;
    int points;
    int lines;
};

PointArray* drawNodeSplinePoints(int count) {
    PointArray* points = PointArray::create(count);
    for (int i = 0; i < count; ++i) points->addControlPoint(Vec2(10.0f * i, 5.0f * (i % 2)));
    return points;
}

class DrawNodeCountTest : public ::testing::TestWithParam<DrawNodeCountCase> {};

TEST_P(DrawNodeCountTest, EachOperationAppendsItsVerticesToItsOwnBuffer) {
    DrawNode* node = DrawNode::create();
    ASSERT_NE(node, nullptr);
    GetParam().draw(node);
    EXPECT_EQ(node->getTriangleVertexCount(), GetParam().triangles);
    EXPECT_EQ(node->getPointVertexCount(), GetParam().points);
    EXPECT_EQ(node->getLineVertexCount(), GetParam().lines);
}

const Vec2 kDrawNodeTriangle[] = {Vec2(0, 0), Vec2(10, 0), Vec2(0, 10)};
const Vec2 kDrawNodeLine[] = {Vec2(0, 0), Vec2(10, 0)};
// Two edges that double back on each other: their normals cancel at both corners.
const Vec2 kDrawNodeBackAndForth[] = {Vec2(0, 0), Vec2(10, 0), Vec2(0, 0)};

INSTANTIATE_TEST_SUITE_P(
    Operations, DrawNodeCountTest,
    ::testing::Values(
        DrawNodeCountCase{"Point", [](DrawNode* n) { n->drawPoint(Vec2(1, 1), 4, kDrawNodeRed); }, 0, 1, 0},
        DrawNodeCountCase{"Points", [](DrawNode* n) { n->drawPoints(kDrawNodeTriangle, 3, kDrawNodeRed); }, 0, 3, 0},
        DrawNodeCountCase{"Line", [](DrawNode* n) { n->drawLine(Vec2(), Vec2(5, 5), kDrawNodeRed); }, 0, 0, 2},
        DrawNodeCountCase{"Rect", [](DrawNode* n) { n->drawRect(Vec2(9, 9), Vec2(1, 1), kDrawNodeRed); }, 0, 0, 8},
        DrawNodeCountCase{"Circle", [](DrawNode* n) { n->drawCircle(Vec2(), 5, 0, 16, false, kDrawNodeRed); }, 0, 0,
                          34},
        DrawNodeCountCase{"CircleToCenter", [](DrawNode* n) { n->drawCircle(Vec2(), 5, 0, 16, true, kDrawNodeRed); }, 0,
                          0, 36},
        DrawNodeCountCase{"QuadBezier",
                          [](DrawNode* n) { n->drawQuadBezier(Vec2(), Vec2(5, 9), Vec2(10, 0), 8, kDrawNodeRed); }, 0,
                          0, 16},
        DrawNodeCountCase{"QuadBezierNoSegments",
                          [](DrawNode* n) { n->drawQuadBezier(Vec2(), Vec2(5, 9), Vec2(10, 0), 0, kDrawNodeRed); }, 0,
                          0, 0},
        DrawNodeCountCase{
            "CubicBezier",
            [](DrawNode* n) { n->drawCubicBezier(Vec2(), Vec2(2, 9), Vec2(8, 9), Vec2(10, 0), 5, kDrawNodeRed); }, 0, 0,
            10},
        DrawNodeCountCase{"CatmullRom",
                          [](DrawNode* n) { n->drawCatmullRom(drawNodeSplinePoints(4), 12, kDrawNodeRed); }, 0, 0, 24},
        DrawNodeCountCase{"CardinalEmpty",
                          [](DrawNode* n) { n->drawCardinalSpline(drawNodeSplinePoints(0), 1, 12, kDrawNodeRed); }, 0,
                          0, 0},
        DrawNodeCountCase{"CardinalNull", [](DrawNode* n) { n->drawCardinalSpline(nullptr, 1, 12, kDrawNodeRed); }, 0,
                          0, 0},
        DrawNodeCountCase{"SplineNoPoints",
                          [](DrawNode* n) { n->appendSplineSegments(kDrawNodeLine, 0, true, kDrawNodeRed); }, 0, 0, 0},
        DrawNodeCountCase{"SplineClosed",
                          [](DrawNode* n) { n->appendSplineSegments(kDrawNodeTriangle, 3, true, kDrawNodeRed); }, 0, 0,
                          6},
        DrawNodeCountCase{"SplineOpen",
                          [](DrawNode* n) { n->appendSplineSegments(kDrawNodeTriangle, 3, false, kDrawNodeRed); }, 0, 0,
                          4},
        DrawNodeCountCase{"Dot", [](DrawNode* n) { n->drawDot(Vec2(), 3, kDrawNodeRed); }, 6, 0, 0},
        DrawNodeCountCase{"Segment", [](DrawNode* n) { n->drawSegment(Vec2(), Vec2(9, 0), 2, kDrawNodeRed); }, 18, 0,
                          0},
        DrawNodeCountCase{"SegmentOfNoLength",
                          [](DrawNode* n) { n->drawSegment(Vec2(3, 3), Vec2(3, 3), 2, kDrawNodeRed); }, 18, 0, 0},
        DrawNodeCountCase{"Triangle",
                          [](DrawNode* n) { n->drawTriangle(Vec2(), Vec2(1, 0), Vec2(0, 1), kDrawNodeRed); }, 3, 0, 0},
        DrawNodeCountCase{"PolygonFill",
                          [](DrawNode* n) { n->drawPolygon(kDrawNodeTriangle, 3, kDrawNodeRed, 0, kDrawNodeClear); }, 3,
                          0, 0},
        DrawNodeCountCase{"PolygonOutline",
                          [](DrawNode* n) { n->drawPolygon(kDrawNodeTriangle, 3, kDrawNodeRed, 1, kDrawNodeRed); }, 21,
                          0, 0},
        DrawNodeCountCase{"PolygonClearBorder",
                          [](DrawNode* n) { n->drawPolygon(kDrawNodeTriangle, 3, kDrawNodeRed, 4, kDrawNodeClear); }, 3,
                          0, 0},
        DrawNodeCountCase{"PolygonTwoPointsNoOutline",
                          [](DrawNode* n) { n->drawPolygon(kDrawNodeLine, 2, kDrawNodeRed, 0, kDrawNodeClear); }, 0, 0,
                          0},
        DrawNodeCountCase{"PolygonOnePointOutline",
                          [](DrawNode* n) { n->drawPolygon(kDrawNodeLine, 1, kDrawNodeRed, 2, kDrawNodeRed); }, 0, 0,
                          0},
        DrawNodeCountCase{"PolygonTwoPointsOutline",
                          [](DrawNode* n) { n->drawPolygon(kDrawNodeLine, 2, kDrawNodeRed, 2, kDrawNodeRed); }, 12, 0,
                          0},
        DrawNodeCountCase{"PolygonNegativeCount",
                          [](DrawNode* n) { n->drawPolygon(kDrawNodeLine, -4, kDrawNodeRed, 2, kDrawNodeRed); }, 0, 0,
                          0},
        DrawNodeCountCase{"SolidPolyTwoPoints", [](DrawNode* n) { n->drawSolidPoly(kDrawNodeLine, 2, kDrawNodeRed); },
                          0, 0, 0},
        DrawNodeCountCase{"SolidRect", [](DrawNode* n) { n->drawSolidRect(Vec2(), Vec2(4, 4), kDrawNodeRed); }, 6, 0,
                          0},
        DrawNodeCountCase{"SolidCircle", [](DrawNode* n) { n->drawSolidCircle(Vec2(), 4, 0, 10, kDrawNodeRed); }, 24, 0,
                          0},
        DrawNodeCountCase{"SolidCircleOneSegment",
                          [](DrawNode* n) { n->drawSolidCircle(Vec2(), 4, 0, 1, kDrawNodeRed); }, 0, 0, 0}),
    [](const ::testing::TestParamInfo<DrawNodeCountCase>& info) { return std::string(info.param.name); });

TEST(DrawNodeTest, VerticesCarryTheirColourAndEdgeOrPointSize) {
    DrawNode* node = DrawNode::create();
    node->drawPoints(kDrawNodeTriangle, 3, RgbaFloatColor(0.0f, 1.0f, 0.0f, 1.0f));
    node->drawPoint(Vec2(4, 4), 7.0f, kDrawNodeRed);
    EXPECT_FLOAT_EQ(node->getPointVertices()[0].u, 1.0f);
    EXPECT_FLOAT_EQ(node->getPointVertices()[3].u, 7.0f);
    EXPECT_EQ(node->getPointVertices()[3].colors, Rgba8Color(255, 0, 0, 255));

    node->drawRect(Vec2(9, 9), Vec2(1, 1), kDrawNodeRed);
    const float expected[8][2] = {{9, 9}, {1, 9}, {1, 9}, {1, 1}, {1, 1}, {9, 1}, {9, 1}, {9, 9}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(node->getLineVertices()[i].vertices.x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(node->getLineVertices()[i].vertices.y, expected[i][1]) << i;
    }
    node->clear();
    node->drawCubicBezier(Vec2(), Vec2(2, 9), Vec2(8, 9), Vec2(10.3f, 0.7f), 7, kDrawNodeRed);
    const ColorTexVertex2D& last = node->getLineVertices()[node->getLineVertexCount() - 1];
    EXPECT_EQ(last.vertices.x, 10.3f);
    EXPECT_EQ(last.vertices.y, 0.7f);

    node->drawDot(Vec2(5, 5), 2, kDrawNodeRed);
    EXPECT_FLOAT_EQ(node->getTriangleVertices()[0].vertices.x, 3.0f);
    EXPECT_FLOAT_EQ(node->getTriangleVertices()[0].u, -1.0f);
    EXPECT_FLOAT_EQ(node->getTriangleVertices()[5].v, -1.0f);
}

TEST(DrawNodeTest, OutlinesWhoseEdgesCancelStayFinite) {
    DrawNode* node = DrawNode::create();
    node->drawPolygon(kDrawNodeBackAndForth, 3, kDrawNodeRed, 2, kDrawNodeRed);
    ASSERT_EQ(node->getTriangleVertexCount(), 3 * (3 * 3 - 2));
    for (int i = 0; i < node->getTriangleVertexCount(); ++i) {
        EXPECT_TRUE(std::isfinite(node->getTriangleVertices()[i].vertices.x)) << i;
        EXPECT_TRUE(std::isfinite(node->getTriangleVertices()[i].vertices.y)) << i;
    }
}

TEST(DrawNodeTest, BuffersGrowByTheDoublingRuleAndClearKeepsThem) {
    DrawNode* node = DrawNode::create();
    EXPECT_EQ(node->getTriangleCapacity(), 512);
    EXPECT_EQ(node->getPointCapacity(), 64);
    EXPECT_EQ(node->getLineCapacity(), 256);
    for (int i = 0; i < 512 / 6; ++i) node->drawDot(Vec2(), 1, kDrawNodeRed);
    node->drawTriangle(Vec2(), Vec2(1, 0), Vec2(0, 1), kDrawNodeRed); // 510 + 3 > 512
    EXPECT_EQ(node->getTriangleCapacity(), 1024);

    node->clear();
    EXPECT_EQ(node->getTriangleVertexCount(), 0);
    EXPECT_EQ(node->getTriangleCapacity(), 1024);
    DrawNode* fresh = DrawNode::create();
    std::vector<Vec2> many(2000);
    fresh->drawPoints(many.data(), 2000, kDrawNodeRed);
    EXPECT_EQ(fresh->getPointCapacity(), 64 + 2000);
}

TEST(DrawNodeTest, LineWidthIsWholePixelsAndClearRestoresTheCreationWidth) {
    DrawNode* node = DrawNode::create(5);
    EXPECT_FLOAT_EQ(node->getLineWidth(), 5.0f);
    node->setLineWidth(3);
    EXPECT_FLOAT_EQ(node->getLineWidth(), 3.0f);
    node->clear();
    EXPECT_FLOAT_EQ(node->getLineWidth(), 5.0f);
    EXPECT_FLOAT_EQ(DrawNode::create()->getLineWidth(), 2.0f);
}

TEST(DrawNodeTest, OnlyNonEmptyBuffersQueueACommand) {
    testkit::RecordingRenderer renderer;
    DrawNode* node = DrawNode::create();
    node->draw(&renderer, Mat4::IDENTITY, 0);
    EXPECT_TRUE(renderer.queuedKinds().empty());
    node->drawDot(Vec2(), 2, kDrawNodeRed);
    node->draw(&renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(renderer.queuedKinds(), std::vector<std::string>{"Custom"});
    renderer.forget();
    node->drawLine(Vec2(), Vec2(1, 1), kDrawNodeRed);
    node->drawPoint(Vec2(), 1, kDrawNodeRed);
    node->draw(&renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(renderer.queuedKinds().size(), 3u);
    renderer.forget();
}

class DrawNodeRenderTest : public testkit::SceneRenderTest {
protected:
    // One node with every kind of shape, on a black scene.
    static DrawNode* everyShape() {
        DrawNode* node = DrawNode::create(1);
        const RgbaFloatColor green(0.0f, 1.0f, 0.0f, 1.0f), blue(0.2f, 0.4f, 1.0f, 1.0f);
        const RgbaFloatColor yellow(1.0f, 1.0f, 0.0f, 1.0f), white(1.0f, 1.0f, 1.0f, 1.0f);
        node->drawDot(Vec2(40, 280), 20, kDrawNodeRed);
        node->drawSegment(Vec2(90, 260), Vec2(190, 300), 10, green);
        node->drawSolidRect(Vec2(220, 250), Vec2(280, 300), blue);
        const Vec2 star[] = {Vec2(320, 250), Vec2(350, 270), Vec2(380, 250), Vec2(370, 290), Vec2(330, 290)};
        node->drawPolygon(star, 5, RgbaFloatColor(0.5f, 0.0f, 0.5f, 1.0f), 3, yellow);
        node->drawSolidCircle(Vec2(430, 275), 25, 0, 24, 1.0f, 0.6f, green);
        node->drawTriangle(Vec2(20, 180), Vec2(80, 180), Vec2(50, 230), yellow);
        node->drawLine(Vec2(100, 180), Vec2(180, 230), white);
        node->drawRect(Vec2(200, 180), Vec2(260, 230), kDrawNodeRed);
        node->drawCircle(Vec2(310, 205), 25, 0.3f, 12, true, blue);
        node->drawQuadBezier(Vec2(350, 180), Vec2(390, 260), Vec2(430, 180), 16, white);
        node->drawCubicBezier(Vec2(20, 80), Vec2(60, 160), Vec2(100, 0), Vec2(140, 80), 20, yellow);
        PointArray* spline = PointArray::create(4);
        for (const Vec2& p : {Vec2(170, 60), Vec2(210, 130), Vec2(250, 60), Vec2(290, 130)}) spline->addControlPoint(p);
        node->drawCatmullRom(spline, 30, green);
        node->drawCardinalSpline(spline, 0.0f, 30, kDrawNodeRed);
        const Vec2 dots[] = {Vec2(330, 60), Vec2(350, 80), Vec2(370, 100)};
        node->drawPoints(dots, 3, 6.0f, white);
        node->drawPoint(Vec2(420, 80), 12.0f, kDrawNodeRed);
        return node;
    }
};

TEST_F(DrawNodeRenderTest, EveryShapeMatchesTheGoldenAndAnUnchangedNodeOnlyDraws) {
    Scene* scene = Scene::create();
    scene->addChild(everyShape());
    drawFrame(scene); // the first frame builds programs and uploads the buffers
    int points = 0, lines = 0, uploads = 0;
    {
        testkit::GLRecorder recorder;
        drawFrame();
        for (const testkit::GLCall& call : recorder.callsTo("glDrawArrays")) {
            points += call.args[0] == GL_POINTS;
            lines += call.args[0] == GL_LINES;
        }
        uploads = recorder.count("glBufferData");
    }
    EXPECT_EQ(points, 1);
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(uploads, 0);
    EXPECT_TRUE(testkit::matchesGoldenImage("drawnode_shapes_480x320", readFrame(), 2, 0.002));
}

} // namespace
