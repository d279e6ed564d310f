#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "kit/SceneRenderKit.h"
#include "scene/actions/ActionGrid3D.h"
#include "scene/actions/ActionTiledGrid.h"
#include "scene/extras/DrawNode.h"
#include "scene/extras/Grid3D.h"
#include "scene/extras/NodeGrid.h"
#include "scene/extras/TiledGrid3D.h"
#include "scene/graph/Scene.h"

using namespace talvik2d;

namespace {

const testkit::DesignSize kGridEffectDesign{"D64x64", 64, 64, 1.0f};

// An 8 x 8 checkerboard whose dark cells are tinted by quadrant, so turns and flips show.
DrawNode* gridEffectContent() {
    DrawNode* node = DrawNode::create();
    const RgbaFloatColor quadrant[4] = {RgbaFloatColor(0.9f, 0.1f, 0.1f, 1.0f), RgbaFloatColor(0.1f, 0.8f, 0.1f, 1.0f),
                                        RgbaFloatColor(0.1f, 0.2f, 0.9f, 1.0f), RgbaFloatColor(0.9f, 0.8f, 0.1f, 1.0f)};
    for (int cx = 0; cx < 8; ++cx)
        for (int cy = 0; cy < 8; ++cy) {
            const RgbaFloatColor light(0.85f, 0.85f, 0.85f, 1.0f);
            const RgbaFloatColor& colour = (cx + cy) % 2 == 0 ? quadrant[(cx / 4) + 2 * (cy / 4)] : light;
            node->drawSolidRect(Vec2(cx * 8.0f, cy * 8.0f), Vec2(cx * 8.0f + 8, cy * 8.0f + 8), colour);
        }
    return node;
}

class GridEffectTest : public testkit::SceneRenderTest {
protected:
    GridEffectTest() { design = kGridEffectDesign; }

    // A grid node over the content (or over rect when given), the action started and updated to t.
    NodeGrid* gridWith(GridAction* action, float t, const Rect& rect = Rect::ZERO) {
        NodeGrid* node = rect.equals(Rect::ZERO) ? NodeGrid::create() : NodeGrid::create(rect);
        node->addChild(gridEffectContent());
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

struct GridEffectCase {
    const char* name;
    std::function<GridAction*()> make;
    float time;
};

// Every effect at a fixed time; the shaking ones draw after srand(11), the shuffled ones reseed at start.
TEST_F(GridEffectTest, EachEffectAtAFixedTimeMatchesItsGolden) {
    const GridEffectCase cases[] = {
        {"flipx3d_t03", [] { return FlipX3D::create(1.0f); }, 0.3f},
        {"flipy3d_t03", [] { return FlipY3D::create(1.0f); }, 0.3f},
        {"lens3d", [] { return Lens3D::create(1.0f, Size(16, 16), Vec2(32, 32), 24); }, 0.5f},
        {"ripple3d_t03", [] { return Ripple3D::create(1.0f, Size(16, 16), Vec2(32, 32), 40, 2, 14); }, 0.3f},
        {"liquid_t03", [] { return Liquid::create(1.0f, Size(8, 8), 2, 4); }, 0.3f},
        {"waves_t03", [] { return Waves::create(1.0f, Size(8, 8), 2, 4, true, true); }, 0.3f},
        {"twirl_t03", [] { return Twirl::create(1.0f, Size(8, 8), Vec2(32, 32), 1, 2); }, 0.3f},
        {"fadeoutbl_t05", [] { return FadeOutBLTiles::create(1.0f, Size(8, 8)); }, 0.5f},
        {"fadeoutup_t05", [] { return FadeOutUpTiles::create(1.0f, Size(8, 8)); }, 0.5f},
        {"fadeoutdown_t05", [] { return FadeOutDownTiles::create(1.0f, Size(8, 8)); }, 0.5f},
        {"turnofftiles_seed7_t05", [] { return TurnOffTiles::create(1.0f, Size(8, 8), 7); }, 0.5f},
        {"shuffletiles_seed3_t05", [] { return ShuffleTiles::create(1.0f, Size(4, 4), 3); }, 0.5f},
        {"shakytiles3d_seed11", [] { return ShakyTiles3D::create(1.0f, Size(8, 8), 3, false); }, 0.5f},
        {"shatteredtiles3d_seed11", [] { return ShatteredTiles3D::create(1.0f, Size(8, 8), 3, false); }, 0.5f},
        {"wavestiles3d_t03", [] { return WavesTiles3D::create(1.0f, Size(8, 8), 2, 6); }, 0.3f},
        {"jumptiles3d_t015", [] { return JumpTiles3D::create(1.0f, Size(8, 8), 2, 6); }, 0.15f},
        {"splitcols_t03", [] { return SplitCols::create(1.0f, 3); }, 0.3f},
    };
    for (const GridEffectCase& c : cases) {
        std::srand(11);
        EXPECT_TRUE(testkit::matchesGoldenImage(std::string("grid_") + c.name + "_64x64",
                                                render(gridWith(c.make(), c.time)), 2, 0.005))
            << c.name;
    }
}

// Over a 100 x 100 rectangle: a grid of 4 x 4 has cells of 25.
const Rect kGridEffectRect(0, 0, 100, 100);

Grid3D* vertexGridOf(NodeGrid* node) { return dynamic_cast<Grid3D*>(node->getGrid()); }
TiledGrid3D* tiledGridOf(NodeGrid* node) { return dynamic_cast<TiledGrid3D*>(node->getGrid()); }

TEST_F(GridEffectTest, VertexEffectsMoveWhatTheirFormulasSay) {
    // Halfway through a flip the first column is pulled in and lifted, the second pulled in and lowered.
    FlipX3D* flip = FlipX3D::create(1.0f);
    Grid3D* grid = vertexGridOf(gridWith(flip, 0.5f, kGridEffectRect));
    ASSERT_NE(grid, nullptr);
    const float dX = 100 - 100 * cosf(kGridPi * 0.5f / 2);
    EXPECT_FLOAT_EQ(grid->getVertex(Vec2(0, 1)).x, dX);
    EXPECT_FLOAT_EQ(grid->getVertex(Vec2(0, 1)).z, 25.0f);
    EXPECT_FLOAT_EQ(grid->getVertex(Vec2(1, 0)).x, 100 - dX);
    EXPECT_FLOAT_EQ(grid->getVertex(Vec2(1, 0)).z, -25.0f);
    EXPECT_FALSE(FlipX3D::create(1.0f)->initWithSize(Size(2, 1), 1.0f));
    EXPECT_TRUE(flip->clone()->getGridSize().equals(Size(1, 1)));
    // At the end of a vertical flip the rows have swapped.
    grid = vertexGridOf(gridWith(FlipY3D::create(1.0f), 1.0f, kGridEffectRect));
    EXPECT_NEAR(grid->getVertex(Vec2(0, 0)).y, 100.0f, 1e-3);
    EXPECT_NEAR(grid->getVertex(Vec2(1, 1)).y, 0.0f, 1e-3);

    // Liquid moves only inner vertices: a grid one column wide stays still.
    grid = vertexGridOf(gridWith(Liquid::create(1.0f, Size(1, 4), 2, 10), 0.3f, kGridEffectRect));
    for (int i = 0; i <= 1; ++i)
        for (int j = 0; j <= 4; ++j)
            EXPECT_EQ(grid->getVertex(Vec2(i, j)), grid->getOriginalVertex(Vec2(i, j))) << i << "," << j;
    grid = vertexGridOf(gridWith(Liquid::create(1.0f, Size(4, 4), 1, 10), 0.1f, kGridEffectRect));
    EXPECT_EQ(grid->getVertex(Vec2(0, 2)), Vec3(0, 50, 0));
    EXPECT_FLOAT_EQ(grid->getVertex(Vec2(1, 2)).x, 25 + sinf(25 * 0.01f + 2 * (kGridPi * 0.1f)) * 10);

    // Waves with both flags: the y shift follows the x just shifted.
    grid = vertexGridOf(gridWith(Waves::create(1.0f, Size(4, 4), 1, 10, true, true), 0.25f, kGridEffectRect));
    const float a = 2 * (kGridPi * 0.25f * 1);
    const float x = 25 + 10 * sinf(25 * 0.01f + a);
    EXPECT_FLOAT_EQ(grid->getVertex(Vec2(1, 1)).x, x);
    EXPECT_FLOAT_EQ(grid->getVertex(Vec2(1, 1)).y, 25 + 10 * sinf(x * 0.01f + a));

    // A ripple lifts its centre by the full rate and leaves what lies at or beyond the radius.
    grid = vertexGridOf(gridWith(Ripple3D::create(1.0f, Size(4, 4), Vec2(50, 50), 50, 1, 8), 0.25f, kGridEffectRect));
    EXPECT_FLOAT_EQ(grid->getVertex(Vec2(2, 2)).z, 8 * sinf(50 * 0.1f + 2 * (kGridPi * 0.25f * 1)));
    EXPECT_EQ(grid->getVertex(Vec2(0, 2)), Vec3(0, 50, 0));
    EXPECT_EQ(grid->getVertex(Vec2(0, 0)), Vec3(0, 0, 0));

    // Copies start from the creation values.
    Waves3D* waves = Waves3D::create(1.0f, Size(4, 4), 2, 5);
    waves->setAmplitudeRate(0.5f);
    EXPECT_FLOAT_EQ(waves->clone()->getAmplitudeRate(), 1.0f);
    Lens3D* lens = Lens3D::create(1.0f, Size(4, 4), Vec2(50, 50), 40);
    lens->setLensEffect(2.0f);
    EXPECT_FLOAT_EQ(lens->clone()->getLensEffect(), 0.7f);
}

TEST_F(GridEffectTest, ALensRecomputesOnlyWhenItsPositionMoves) {
    Lens3D* lens = Lens3D::create(1.0f, Size(4, 4), Vec2(50, 50), 40);
    NodeGrid* node = gridWith(lens, 0.5f, kGridEffectRect);
    Grid3D* grid = vertexGridOf(node);
    ASSERT_NE(grid, nullptr);
    // (2, 1) lies 25 from the lens centre: lifted by 0.7 x 40 x (15 / 40)^0.7.
    EXPECT_NEAR(grid->getVertex(Vec2(2, 1)).z, 0.7f * 40 * std::pow(15.0f / 40, 0.7f), 1e-4);
    EXPECT_EQ(grid->getVertex(Vec2(2, 2)).z, 0.0f); // at the centre nothing to lift along
    const Vec3 marker(1, 2, 3);
    grid->setVertex(Vec2(2, 1), marker);
    lens->setPosition(Vec2(50, 50 + 1e-9f));
    lens->setLensEffect(1.5f);
    lens->update(0.6f);
    EXPECT_EQ(grid->getVertex(Vec2(2, 1)), marker);
    lens->setPosition(Vec2(50, 45));
    lens->setConcave(true);
    lens->update(0.7f);
    const float r = Vec2(0, 20).length();
    EXPECT_NEAR(grid->getVertex(Vec2(2, 1)).z, -1.5f * 40 * std::pow((40 - r) / 40, 1.5f), 1e-4);
}

TEST_F(GridEffectTest, TileFadesTestEachTileAgainstTheirSweep) {
    struct Case {
        const char* name;
        FadeOutTRTiles* action;
        Size tile;
        float time;
        float expected;
    };
    const Size grid(8, 6);
    const Case cases[] = {
        {"tr at the start", FadeOutTRTiles::create(1, grid), Size(3, 3), 0.0f, 1.0f},
        {"tr at the end, first tile", FadeOutTRTiles::create(1, grid), Size(0, 0), 1.0f, 0.0f},
        {"tr at the end, last tile", FadeOutTRTiles::create(1, grid), Size(7, 5), 1.0f, std::pow(12.0f / 14, 6.0f)},
        {"bl never takes the first tile", FadeOutBLTiles::create(1, grid), Size(0, 0), 1.0f, 1.0f},
        {"bl at the end", FadeOutBLTiles::create(1, grid), Size(2, 1), 1.0f, 0.0f},
        {"up at the start", FadeOutUpTiles::create(1, grid), Size(4, 5), 0.0f, 1.0f},
        {"up halfway", FadeOutUpTiles::create(1, grid), Size(4, 2), 0.5f, std::pow(2.0f / 3, 6.0f)},
        {"down, row 0 counts as 0.1", FadeOutDownTiles::create(1, grid), Size(4, 0), 0.99f, std::pow(0.6f, 6.0f)},
        {"down halfway", FadeOutDownTiles::create(1, grid), Size(4, 4), 0.5f, std::pow(3.0f / 4, 6.0f)},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.action->testFunc(c.tile, c.time), c.expected, 1e-3) << c.name;

    // At the end of the sweep the first tile is off and the last one shrunk about its centre.
    NodeGrid* node = gridWith(FadeOutTRTiles::create(1, Size(4, 4)), 1.0f, kGridEffectRect);
    TiledGrid3D* tiles = tiledGridOf(node);
    ASSERT_NE(tiles, nullptr);
    EXPECT_EQ(tiles->getTile(Vec2(0, 0)).tr, Vec3());
    const float k = (1 - std::pow(6.0f / 8, 6.0f)) * 12.5f;
    EXPECT_NEAR(tiles->getTile(Vec2(3, 3)).bl.x, 75 + k, 1e-3);
    EXPECT_NEAR(tiles->getTile(Vec2(3, 3)).tr.y, 100 - k, 1e-3);
    // Up and down flatten a tile in y only.
    tiles = tiledGridOf(gridWith(FadeOutUpTiles::create(1, Size(4, 4)), 0.75f, kGridEffectRect));
    const Quad3 flat = tiles->getTile(Vec2(1, 2));
    const float hy = (1 - std::pow(2.0f / 3, 6.0f)) * 12.5f;
    EXPECT_NEAR(flat.bl.y, 50 + hy, 1e-3);
    EXPECT_NEAR(flat.tl.y, 75 - hy, 1e-3);
    EXPECT_EQ(flat.bl.x, 25.0f);
}

// The shuffled order, the tiles off in it and the shifts all follow from the seed.
TEST_F(GridEffectTest, ShuffledTilesFollowTheirSeed) {
    auto orderOf = [&](unsigned int seed) {
        ShuffleTiles* shuffle = ShuffleTiles::create(1, Size(8, 8), seed);
        gridWith(shuffle, 0.0f, kGridEffectRect);
        return shuffle->getTilesOrder();
    };
    const std::vector<unsigned int> seeded = orderOf(5);
    ASSERT_EQ(seeded.size(), 64u);
    std::srand(1234);
    EXPECT_EQ(orderOf(5), seeded);
    EXPECT_NE(orderOf(6), seeded);
    std::srand(77);
    const std::vector<unsigned int> running = orderOf(static_cast<unsigned int>(-1));
    std::srand(77);
    EXPECT_EQ(orderOf(static_cast<unsigned int>(-1)), running);
    EXPECT_NE(orderOf(static_cast<unsigned int>(-1)), running); // the sequence went on

    // Turning off: none at the start, the first half of the order halfway, all at the end; the two-
    // argument form always shuffles from seed 0.
    TurnOffTiles* off = TurnOffTiles::create(1, Size(4, 4));
    TiledGrid3D* tiles = tiledGridOf(gridWith(off, 0.0f, kGridEffectRect));
    ASSERT_NE(tiles, nullptr);
    const std::vector<float> rest = TiledGrid3D::create(Size(4, 4), kGridEffectRect)->getVertices();
    EXPECT_EQ(tiles->getVertices(), rest);
    std::srand(99);
    TurnOffTiles* again = TurnOffTiles::create(1, Size(4, 4));
    gridWith(again, 0.0f, kGridEffectRect);
    EXPECT_EQ(again->getTilesOrder(), off->getTilesOrder());
    off->update(0.5f);
    for (unsigned int n = 0; n < 16; ++n) {
        const unsigned int v = off->getTilesOrder()[n];
        const Vec2 pos(static_cast<float>(v / 4), static_cast<float>(v % 4));
        const bool isOff = tiles->getTile(pos).tr == Vec3();
        EXPECT_EQ(isOff, n < 8) << n;
    }
    off->update(1.0f);
    EXPECT_EQ(tiles->getVertices(), std::vector<float>(rest.size(), 0.0f));

    // Each tile slides by whole cells towards the place the order gives it.
    ShuffleTiles* shuffle = ShuffleTiles::create(1, Size(4, 4), 3);
    tiles = tiledGridOf(gridWith(shuffle, 1.0f, kGridEffectRect));
    for (unsigned int idx = 0; idx < 16; ++idx) {
        const Vec2 pos(static_cast<float>(idx / 4), static_cast<float>(idx % 4));
        const unsigned int to = shuffle->getTilesOrder()[idx];
        EXPECT_EQ(tiles->getTile(pos).bl, Vec3((to / 4) * 25.0f, (to % 4) * 25.0f, 0)) << idx;
    }
}

// Sizes no tiled grid holds give no order at all (a row under one would divide by zero; a huge one would
// ask for billions of entries); times and positions from scripts stay inside the order.
TEST_F(GridEffectTest, TileOrdersStayWithinWhatAGridCanHold) {
    for (const Size& size : {Size(1e6f, 1e6f), Size(0.5f, 3), Size(-2, 3), Size(200, 100)}) {
        ShuffleTiles* shuffle = ShuffleTiles::create(1, size, 4);
        TurnOffTiles* off = TurnOffTiles::create(1, size, 4);
        for (GridAction* action : std::vector<GridAction*>{shuffle, off}) gridWith(action, 0.5f, kGridEffectRect);
        EXPECT_TRUE(shuffle->getTilesOrder().empty()) << size.width;
        EXPECT_TRUE(off->getTilesOrder().empty()) << size.width;
        EXPECT_TRUE(shuffle->getDelta(Size(0, 0)).equals(Size(0, 0)));
    }
    TurnOffTiles* off = TurnOffTiles::create(1, Size(4, 4), 1);
    TiledGrid3D* tiles = tiledGridOf(gridWith(off, 0.0f, kGridEffectRect));
    ASSERT_NE(tiles, nullptr);
    for (float t : {-1.0f, 1e30f, NAN}) off->update(t);
    EXPECT_EQ(tiles->getVertices(), TiledGrid3D::create(Size(4, 4), kGridEffectRect)->getVertices()); // NaN: all on
    off->update(1e30f);
    EXPECT_EQ(tiles->getVertices(), std::vector<float>(16 * 12, 0.0f));
    // Effects of sizes no grid holds find nothing to move (and do not walk billions of positions).
    for (GridAction* huge :
         std::vector<GridAction*>{Waves3D::create(1, Size(3e9f, 2), 1, 1), Liquid::create(1, Size(1e6f, 1e6f), 1, 1),
                                  ShakyTiles3D::create(1, Size(1e6f, 1e6f), 2, true),
                                  FadeOutTRTiles::create(1, Size(3e9f, 3e9f)), SplitRows::create(1, 4000000000u)}) {
        NodeGrid* node = gridWith(huge, 0.5f, kGridEffectRect);
        EXPECT_EQ(node->getGrid(), nullptr);
    }
    ShuffleTiles* shuffle = ShuffleTiles::create(1, Size(4, 4), 1);
    gridWith(shuffle, 1e30f, kGridEffectRect);
    for (const Size& pos : {Size(-1, 0), Size(NAN, 1), Size(1e30f, 0), Size(3, 3.5f)})
        EXPECT_LE(std::abs(shuffle->getDelta(pos).width), 3.0f) << pos.width;
}

TEST_F(GridEffectTest, AShuffleDeltaPointsFromATileToItsPlace) {
    // A shuffle whose order is set by hand.
    class ReversedShuffle : public ShuffleTiles {
    public:
        ReversedShuffle() {
            _gridSize = Size(2, 2);
            _tilesCount = 4;
            _tilesOrder = {3, 2, 1, 0};
        }
    };
    auto* shuffle = new ReversedShuffle();
    EXPECT_TRUE(shuffle->getDelta(Size(0, 0)).equals(Size(1, 1)));
    EXPECT_TRUE(shuffle->getDelta(Size(1, 1)).equals(Size(-1, -1)));
    EXPECT_TRUE(shuffle->getDelta(Size(0, 1)).equals(Size(1, -1)));
    EXPECT_TRUE(shuffle->getDelta(Size(5, 5)).equals(Size(0, 0))); // past the order: no shift
    unsigned int order[4] = {0, 1, 2, 3};
    std::srand(3);
    shuffle->shuffle(order, 4);
    shuffle->release();
    std::vector<unsigned int> sorted(order, order + 4);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<unsigned int>{0, 1, 2, 3}));
}

TEST_F(GridEffectTest, ShakesAndShattersStayInRangeAndShattersMoveOnce) {
    ShakyTiles3D* shaky = ShakyTiles3D::create(1, Size(4, 4), 4, true);
    std::srand(21);
    TiledGrid3D* tiles = tiledGridOf(gridWith(shaky, 0.5f, kGridEffectRect));
    ASSERT_NE(tiles, nullptr);
    const std::vector<float> first = tiles->getVertices();
    std::srand(21);
    shaky->update(0.6f);
    EXPECT_EQ(tiles->getVertices(), first);
    const Quad3 moved = tiles->getTile(Vec2(1, 2)), rest = tiles->getOriginalTile(Vec2(1, 2));
    for (float delta : {moved.bl.x - rest.bl.x, moved.tr.y - rest.tr.y, moved.br.z - rest.br.z}) {
        EXPECT_GE(delta, -4.0f);
        EXPECT_LE(delta, 3.0f);
    }

    ShatteredTiles3D* shatter = ShatteredTiles3D::create(1, Size(4, 4), 4, false);
    tiles = tiledGridOf(gridWith(shatter, 0.2f, kGridEffectRect));
    const std::vector<float> shattered = tiles->getVertices();
    EXPECT_NE(shattered, TiledGrid3D::create(Size(4, 4), kGridEffectRect)->getVertices());
    shatter->update(0.8f);
    EXPECT_EQ(tiles->getVertices(), shattered);

    // A range of 0 or less has no offsets (the remainder would divide by zero).
    for (int range : {0, -2}) {
        for (GridAction* action : std::vector<GridAction*>{ShakyTiles3D::create(1, Size(4, 4), range, true),
                                                           ShatteredTiles3D::create(1, Size(4, 4), range, true)}) {
            TiledGrid3D* still = tiledGridOf(gridWith(action, 0.5f, kGridEffectRect));
            ASSERT_NE(still, nullptr);
            EXPECT_EQ(still->getTile(Vec2(2, 1)).tr, still->getOriginalTile(Vec2(2, 1)).tr) << range;
        }
    }
}

TEST_F(GridEffectTest, JumpsSplitsAndTileWavesMoveWholeTiles) {
    // A quarter of one jump: even tiles up by the amplitude, odd ones down.
    JumpTiles3D* jump = JumpTiles3D::create(1, Size(4, 4), 1, 6);
    TiledGrid3D* tiles = tiledGridOf(gridWith(jump, 0.25f, kGridEffectRect));
    ASSERT_NE(tiles, nullptr);
    EXPECT_NEAR(tiles->getTile(Vec2(1, 1)).tl.z, 6.0f, 1e-4);
    EXPECT_NEAR(tiles->getTile(Vec2(1, 2)).tl.z, -6.0f, 1e-4);
    // The accessors reach what the update uses.
    jump->setAmplitude(8);
    jump->setAmplitudeRate(0.5f);
    jump->update(0.25f);
    EXPECT_NEAR(tiles->getTile(Vec2(1, 1)).br.z, 4.0f, 1e-4);

    // The jumped tiles become the rest of the next effect; a tile wave replaces their z.
    NodeGrid* node = gridWith(JumpTiles3D::create(1, Size(4, 4), 1, 6), 0.25f, kGridEffectRect);
    node->getGrid()->setReuseGrid(1);
    WavesTiles3D* waves = WavesTiles3D::create(1, Size(4, 4), 1, 5);
    waves->startWithTarget(node);
    waves->update(0.25f);
    tiles = tiledGridOf(node);
    EXPECT_FLOAT_EQ(tiles->getOriginalTile(Vec2(1, 2)).br.z, -6.0f);
    const float z = 5 * sinf(2 * (kGridPi * 0.25f) + (50 + 25) * 0.01f);
    EXPECT_FLOAT_EQ(tiles->getTile(Vec2(1, 2)).br.z, z);
    EXPECT_FLOAT_EQ(tiles->getTile(Vec2(1, 2)).tl.z, z);

    // Columns slide by the window height in pixels (64 here): even ones down, odd ones up.
    tiles = tiledGridOf(gridWith(SplitCols::create(1, 3), 0.5f, kGridEffectRect));
    ASSERT_NE(tiles, nullptr);
    EXPECT_TRUE(tiles->getGridSize().equals(Size(3, 1)));
    EXPECT_FLOAT_EQ(tiles->getTile(Vec2(0, 0)).tl.y - tiles->getOriginalTile(Vec2(0, 0)).tl.y, -32.0f);
    EXPECT_FLOAT_EQ(tiles->getTile(Vec2(1, 0)).bl.y - tiles->getOriginalTile(Vec2(1, 0)).bl.y, 32.0f);
    EXPECT_FLOAT_EQ(tiles->getTile(Vec2(2, 0)).br.y - tiles->getOriginalTile(Vec2(2, 0)).br.y, -32.0f);
    EXPECT_EQ(tiles->getTile(Vec2(1, 0)).bl.x, tiles->getOriginalTile(Vec2(1, 0)).bl.x);
}

// A plain node is no grid target: every effect starts and updates on it without a grid.
TEST_F(GridEffectTest, EffectsOnANodeWithoutAGridDoNothing) {
    const std::vector<GridAction*> actions = {
        FlipX3D::create(1),
        FlipY3D::create(1),
        Lens3D::create(1, Size(4, 4), Vec2(1, 1), 5),
        Ripple3D::create(1, Size(4, 4), Vec2(1, 1), 5, 1, 1),
        Liquid::create(1, Size(4, 4), 1, 1),
        Waves::create(1, Size(4, 4), 1, 1, true, true),
        Twirl::create(1, Size(4, 4), Vec2(1, 1), 1, 1),
        FadeOutBLTiles::create(1, Size(4, 4)),
        FadeOutUpTiles::create(1, Size(4, 4)),
        FadeOutDownTiles::create(1, Size(4, 4)),
        TurnOffTiles::create(1, Size(4, 4), 2),
        ShakyTiles3D::create(1, Size(4, 4), 2, true),
        ShatteredTiles3D::create(1, Size(4, 4), 2, true),
        ShuffleTiles::create(1, Size(4, 4), 2),
        WavesTiles3D::create(1, Size(4, 4), 1, 1),
        JumpTiles3D::create(1, Size(4, 4), 1, 1),
        SplitCols::create(1, 3),
    };
    Node* plain = Node::create();
    for (GridAction* action : actions) {
        action->startWithTarget(plain);
        action->update(0.5f);
        ASSERT_NE(action->clone(), nullptr);
        EXPECT_NE(action->reverse(), nullptr);
    }
    EXPECT_EQ(plain->getChildrenCount(), 0);
}

} // namespace
