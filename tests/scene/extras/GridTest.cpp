#include <gtest/gtest.h>

#include <vector>

#include "kit/SceneRenderKit.h"
#include "renderer/Texture2D.h"
#include "scene/extras/DrawNode.h"
#include "scene/extras/Grid3D.h"
#include "scene/extras/NodeGrid.h"
#include "scene/extras/TiledGrid3D.h"
#include "scene/graph/Scene.h"

using namespace talvik2d;

namespace {

// Grids capture through a window-sized texture: they need the director and its GL context.
class GridTest : public testkit::SceneRenderTest {};

TEST_F(GridTest, AGrid3DLaysOutItsVerticesCellsAndIndices) {
    Grid3D* grid = Grid3D::create(Size(2, 1), Rect(0, 0, 100, 50));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getStep(), Vec2(50, 50));
    EXPECT_EQ(grid->getVertices().size(), 6u * 3);
    const std::vector<unsigned short> cell(grid->getIndices().begin() + 6, grid->getIndices().begin() + 12);
    EXPECT_EQ(cell, (std::vector<unsigned short>{2, 4, 3, 4, 5, 3}));
    EXPECT_EQ(grid->getOriginalVertex(Vec2(2, 1)), Vec3(100, 50, 0));

    grid->setVertex(Vec2(1, 1), Vec3(7, 8, 9));
    EXPECT_EQ(grid->getVertex(Vec2(1, 1)), Vec3(7, 8, 9));
    EXPECT_EQ(grid->getOriginalVertex(Vec2(1, 1)), Vec3(50, 50, 0));
    const std::vector<float> before = grid->getVertices();
    for (const Vec2& outside : {Vec2(3, 0), Vec2(0, 2), Vec2(-1, 0), Vec2(100, 100)}) {
        grid->setVertex(outside, Vec3(1, 1, 1));
        EXPECT_EQ(grid->getVertex(outside), Vec3()) << outside.x << "," << outside.y;
    }
    EXPECT_EQ(grid->getVertices(), before);

    grid->reuse(); // nothing to reuse
    EXPECT_EQ(grid->getOriginalVertex(Vec2(1, 1)), Vec3(50, 50, 0));
    grid->setReuseGrid(2);
    grid->reuse();
    EXPECT_EQ(grid->getReuseGrid(), 1);
    EXPECT_EQ(grid->getOriginalVertex(Vec2(1, 1)), Vec3(7, 8, 9));
}

TEST_F(GridTest, ATiledGridKeepsFourCornersATileAndChecksItsBounds) {
    TiledGrid3D* grid = TiledGrid3D::create(Size(2, 3), Rect(0, 0, 100, 90));
    ASSERT_NE(grid, nullptr);
    const std::vector<unsigned short> tile(grid->getIndices().begin() + 30, grid->getIndices().begin() + 36);
    EXPECT_EQ(tile, (std::vector<unsigned short>{20, 21, 22, 21, 22, 23}));
    EXPECT_EQ(grid->getVertices()[60], 50.0f); // tile (1, 2) starts at float 60: its bottom left (50, 60)
    EXPECT_EQ(grid->getVertices()[61], 60.0f);
    const Quad3 rest = grid->getOriginalTile(Vec2(1, 2));
    EXPECT_EQ(rest.tr, Vec3(100, 90, 0));

    Quad3 moved = rest;
    moved.bl.z = 5;
    grid->setTile(Vec2(1, 2), moved);
    EXPECT_EQ(grid->getTile(Vec2(1, 2)).bl.z, 5.0f);
    const std::vector<float> before = grid->getVertices();
    for (const Vec2& outside : {Vec2(2, 0), Vec2(0, 3), Vec2(-1, 1)}) {
        grid->setTile(outside, moved);
        EXPECT_EQ(grid->getTile(outside).tr, Vec3()) << outside.x << "," << outside.y;
    }
    EXPECT_EQ(grid->getVertices(), before);
    EXPECT_EQ(TiledGrid3D::create(Size(129, 128)), nullptr);
}

TEST_F(GridTest, GridsBeyondSixteenBitIndicesOrWithoutCellsAreRefused) {
    EXPECT_EQ(Grid3D::create(Size(300, 300)), nullptr);
    EXPECT_EQ(Grid3D::create(Size(0, 4)), nullptr);
    EXPECT_NE(Grid3D::create(Size(255, 255)), nullptr);
    Grid3D* grid = Grid3D::create(Size(4, 4));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getTexture()->getPixelsWide(), 512);
    EXPECT_EQ(grid->getTexture()->getPixelsHigh(), 512);
}

// The capture texture is the window raised to powers of two; the mesh covers only the window's part.
TEST_F(GridTest, AGridMadeForTheWindowCoversTheWindowNotItsWholeTexture) {
    useDesign(testkit::kDesign960x640);
    TiledGrid3D* grid = TiledGrid3D::create(Size(1, 3));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getTexture()->getPixelsWide(), 1024);
    EXPECT_EQ(grid->getTexture()->getPixelsHigh(), 1024);
    EXPECT_TRUE(grid->getGridRect().equals(Rect(0, 0, 960, 640)));
    EXPECT_EQ(grid->getStep(), Vec2(960, 640.0f / 3));
    EXPECT_EQ(grid->getOriginalTile(Vec2(0, 2)).tr, Vec3(960, 640, 0));
    // A rectangle given keeps its own.
    EXPECT_TRUE(Grid3D::create(Size(2, 2), Rect(10, 20, 100, 50))->getGridRect().equals(Rect(10, 20, 100, 50)));
}

TEST_F(GridTest, AnInactiveOrRestingGridShowsTheSceneAsIs) {
    auto content = [] {
        DrawNode* node = DrawNode::create();
        node->drawSolidRect(Vec2(60, 40), Vec2(300, 200), RgbaFloatColor(0.0f, 0.5f, 1.0f, 1.0f));
        node->drawDot(Vec2(360, 220), 60, RgbaFloatColor(1.0f, 0.8f, 0.0f, 1.0f));
        return node;
    };
    Scene* plain = Scene::create();
    plain->addChild(content());
    drawFrame(plain);
    const testkit::RgbaImage expected = readFrame();

    enum class Kind { Inactive, Resting, RestingTiles };
    for (Kind kind : {Kind::Inactive, Kind::Resting, Kind::RestingTiles}) {
        Scene* scene = Scene::create();
        NodeGrid* nodeGrid = NodeGrid::create();
        nodeGrid->addChild(content());
        GridBase* grid = kind == Kind::RestingTiles ? static_cast<GridBase*>(TiledGrid3D::create(Size(8, 6)))
                                                    : Grid3D::create(Size(8, 6));
        ASSERT_NE(grid, nullptr);
        grid->setActive(kind != Kind::Inactive);
        nodeGrid->setGrid(grid);
        scene->addChild(nodeGrid);
        drawFrame(scene);
        // The direct path draws through the default perspective camera, whose picture of the z = 0 plane is
        // off the pixel grid by a fraction of a pixel; the capture is pixel exact, so shape edges may differ.
        const testkit::ImageDiff diff = testkit::diffImages(expected, readFrame(), 2);
        EXPECT_LT(diff.pixelsOver, expected.width * expected.height / 100) << static_cast<int>(kind);
        if (kind == Kind::Inactive) {
            EXPECT_EQ(diff.pixelsOver, 0);
        }
    }
}

} // namespace
