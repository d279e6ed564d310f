#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "kit/SceneRenderKit.h"
#include "scene/actions/ActionGrid3D.h"
#include "scene/actions/ActionTiledGrid.h"
#include "scene/extras/DrawNode.h"
#include "scene/extras/Grid3D.h"
#include "scene/extras/NodeGrid.h"
#include "scene/graph/Scene.h"

using namespace talvik2d;

namespace {

DrawNode* gridActionContent() {
    DrawNode* node = DrawNode::create();
    node->drawSolidRect(Vec2(40, 40), Vec2(440, 280), RgbaFloatColor(0.1f, 0.3f, 0.8f, 1.0f));
    for (int i = 0; i < 8; ++i)
        node->drawSolidRect(Vec2(60 + 48 * i, 60), Vec2(84 + 48 * i, 260), RgbaFloatColor(1.0f, 0.9f, 0.2f, 1.0f));
    return node;
}

class GridActionTest : public testkit::SceneRenderTest {
protected:
    testkit::RgbaImage plainFrame() {
        Scene* scene = Scene::create();
        scene->addChild(gridActionContent());
        drawFrame(scene);
        return readFrame();
    }
    // A grid node over the content, with the action started and updated to t.
    NodeGrid* gridWith(GridAction* action, float t) {
        NodeGrid* node = NodeGrid::create();
        node->addChild(gridActionContent());
        action->startWithTarget(node);
        action->update(t);
        return node;
    }
    testkit::RgbaImage render(Node* node) {
        Scene* scene = Scene::create();
        scene->addChild(node);
        drawFrame(scene);
        return readFrame();
    }
};

TEST_F(GridActionTest, StopGridShowsTheSceneAsWithoutAGrid) {
    const testkit::RgbaImage plain = plainFrame();
    NodeGrid* node = gridWith(Waves3D::create(1.0f, Size(10, 8), 2, 30), 0.3f);
    ASSERT_NE(node->getGrid(), nullptr);
    EXPECT_TRUE(node->getGrid()->isActive());
    StopGrid::create()->startWithTarget(node);
    EXPECT_FALSE(node->getGrid()->isActive());
    EXPECT_TRUE(testkit::imagesMatch(plain, render(node), 0, "stop_grid"));
}

// At the start the page lies flat, lifted to z = 0.5 above the page beneath; the blit tests depth.
TEST_F(GridActionTest, PageTurnAtTheStartLeavesThePageFlat) {
    NodeGrid* node = gridWith(PageTurn3D::create(1.0f, Size(12, 8)), 0.0f);
    auto* grid = dynamic_cast<Grid3D*>(node->getGrid());
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->getNeedDepthTestForBlit());
    for (int i = 0; i <= 12; ++i)
        for (int j = 0; j <= 8; ++j) {
            const Vec3 v = grid->getVertex(Vec2(i, j)), rest = grid->getOriginalVertex(Vec2(i, j));
            EXPECT_NEAR(v.x, rest.x, 1e-2) << i << "," << j;
            EXPECT_NEAR(v.y, rest.y, 1e-2) << i << "," << j;
            EXPECT_FLOAT_EQ(v.z, 0.5f) << i << "," << j;
        }
    PageTurn3D* turn = PageTurn3D::create(1.0f, Size(12, 8));
    turn->startWithTarget(node);
    turn->update(0.6f);
    auto* turned = dynamic_cast<Grid3D*>(node->getGrid()); // a new grid replaced the first one
    ASSERT_NE(turned, nullptr);
    const Vec3 edge = turned->getVertex(Vec2(12, 4)), edgeRest = turned->getOriginalVertex(Vec2(12, 4));
    EXPECT_GT(std::abs(edge.x - edgeRest.x) + std::abs(edge.y - edgeRest.y), 1.0f); // the page turns
}

TEST_F(GridActionTest, Waves3DAtAFixedTimeMatchesTheGolden) {
    EXPECT_TRUE(testkit::matchesGoldenImage(
        "grid_waves3d_t03_480x320", render(gridWith(Waves3D::create(1.0f, Size(15, 10), 2, 40), 0.3f)), 2, 0.002));
}

TEST_F(GridActionTest, FadeOutTRAndSplitRowsMatchTheirGoldens) {
    EXPECT_TRUE(testkit::matchesGoldenImage(
        "grid_fadeouttr_t06_480x320", render(gridWith(FadeOutTRTiles::create(1.0f, Size(12, 8)), 0.6f)), 2, 0.002));
    EXPECT_TRUE(testkit::matchesGoldenImage("grid_splitrows_t02_480x320",
                                            render(gridWith(SplitRows::create(1.0f, 3), 0.2f)), 2, 0.002));
}

TEST_F(GridActionTest, ShakesRepeatWithTheSeedAndANonPositiveRangeDoesNotMove) {
    NodeGrid* node = NodeGrid::create();
    Shaky3D* shaky = Shaky3D::create(1.0f, Size(4, 3), 5, true);
    shaky->startWithTarget(node);
    auto* grid = dynamic_cast<Grid3D*>(node->getGrid());
    ASSERT_NE(grid, nullptr);
    std::srand(7);
    shaky->update(0.5f);
    const std::vector<float> first = grid->getVertices();
    std::srand(7);
    shaky->update(0.5f);
    EXPECT_EQ(grid->getVertices(), first);
    const Vec3 moved = grid->getVertex(Vec2(1, 1)) - grid->getOriginalVertex(Vec2(1, 1));
    EXPECT_GE(moved.x, -5.0f);
    EXPECT_LT(moved.x, 5.0f);

    for (int range : {0, -3}) {
        NodeGrid* still = NodeGrid::create();
        Shaky3D* none = Shaky3D::create(1.0f, Size(4, 3), range, true);
        none->startWithTarget(still);
        none->update(0.5f);
        auto* stillGrid = dynamic_cast<Grid3D*>(still->getGrid());
        ASSERT_NE(stillGrid, nullptr);
        EXPECT_EQ(stillGrid->getVertex(Vec2(2, 2)), stillGrid->getOriginalVertex(Vec2(2, 2))) << range;
    }

    // A plain node is no grid target: nothing is installed or moved.
    Node* plain = Node::create();
    Shaky3D* onPlain = Shaky3D::create(1.0f, Size(4, 3), 5, false);
    onPlain->startWithTarget(plain);
    onPlain->update(0.5f);
    EXPECT_EQ(onPlain->getVertex(Vec2(1, 1)), Vec3());
}

// A reused grid hands its deformed mesh to the next action as that action's rest; an action of another
// size then works on the grid it finds, within that grid's bounds.
TEST_F(GridActionTest, AReusedGridKeepsItsVerticesForTheNextAction) {
    NodeGrid* node = gridWith(Waves3D::create(1.0f, Size(10, 8), 2, 30), 0.3f);
    auto* grid = dynamic_cast<Grid3D*>(node->getGrid());
    ASSERT_NE(grid, nullptr);
    const std::vector<float> waved = grid->getVertices();
    ReuseGrid::create(2)->startWithTarget(node);
    EXPECT_EQ(grid->getReuseGrid(), 2);

    Waves3D* next = Waves3D::create(1.0f, Size(10, 8), 1, 5);
    next->startWithTarget(node);
    EXPECT_EQ(node->getGrid(), grid);
    EXPECT_EQ(grid->getReuseGrid(), 1);
    const Vec3 restNow = grid->getOriginalVertex(Vec2(3, 4));
    EXPECT_EQ(restNow, Vec3(waved[(3 * 9 + 4) * 3], waved[(3 * 9 + 4) * 3 + 1], waved[(3 * 9 + 4) * 3 + 2]));
    next->update(0.5f);
    EXPECT_FLOAT_EQ(grid->getVertex(Vec2(3, 4)).z,
                    restNow.z + 5 * sinf(2 * (kGridPi * 0.5f) + (restNow.y + restNow.x) * 0.01f));

    // Larger and smaller grids than the one kept, and a tile effect on a vertex grid: the grid stays,
    // only its own vertices are written (the sanitizer run sees any write past them).
    const std::vector<float> before = grid->getVertices();
    std::vector<GridAction*> others = {Ripple3D::create(1.0f, Size(30, 30), Vec2(240, 160), 400, 2, 20),
                                       Twirl::create(1.0f, Size(2, 2), Vec2(240, 160), 1, 3),
                                       ShakyTiles3D::create(1.0f, Size(10, 8), 4, true)};
    std::vector<float> afterTwirl;
    for (GridAction* other : others) {
        other->startWithTarget(node);
        other->update(0.4f);
        if (other == others[1]) afterTwirl = grid->getVertices();
        EXPECT_EQ(node->getGrid(), grid);
        EXPECT_EQ(grid->getVertices().size(), before.size());
        EXPECT_TRUE(grid->getGridSize().equals(Size(10, 8)));
    }
    EXPECT_NE(grid->getVertex(Vec2(10, 8)), Vec3(before[(10 * 9 + 8) * 3], before[(10 * 9 + 8) * 3 + 1],
                                                 before[(10 * 9 + 8) * 3 + 2])); // the ripple reached the corner
    EXPECT_EQ(grid->getVertices(), afterTwirl);
    // Only the tile effect, of the kept size, took the last reuse; on a vertex grid it moved nothing.
    EXPECT_EQ(grid->getReuseGrid(), 0);
    StopGrid::create()->startWithTarget(node);
    EXPECT_FALSE(grid->isActive());
    ReuseGrid::create(3)->startWithTarget(node); // an inactive grid is not marked
    EXPECT_EQ(grid->getReuseGrid(), 0);
}

} // namespace
