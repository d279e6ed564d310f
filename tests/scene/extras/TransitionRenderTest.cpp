#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "kit/SceneRenderKit.h"
#include "scene/extras/GridBase.h"
#include "scene/extras/NodeGrid.h"
#include "scene/extras/ProgressTimer.h"
#include "scene/extras/RenderTexture.h"
#include "scene/extras/TransitionFade.h"
#include "scene/extras/TransitionFadeTiles.h"
#include "scene/extras/TransitionFlip.h"
#include "scene/extras/TransitionMoveZoom.h"
#include "scene/extras/TransitionPageTurn.h"
#include "scene/extras/TransitionProgress.h"
#include "scene/extras/TransitionSplit.h"
#include "scene/graph/LayerColor.h"
#include "scene/graph/Scene.h"
#include "scene/graph/Sprite.h"

using namespace talvik2d;

namespace {

// A window-sized backdrop with a marker square at the bottom left, so a turn or a move shows.
Node* transitionBackdrop(const Rgba8Color& back, const Rgba8Color& marker) {
    Node* content = Node::create();
    content->addChild(LayerColor::create(back, 480, 320));
    LayerColor* square = LayerColor::create(marker, 80, 60);
    square->setPosition(40, 30);
    content->addChild(square);
    return content;
}

Node* outContent() { return transitionBackdrop(Rgba8Color(200, 30, 30, 255), Rgba8Color(255, 255, 255, 255)); }
Node* inContent() { return transitionBackdrop(Rgba8Color(30, 60, 200, 255), Rgba8Color(255, 220, 0, 255)); }

Scene* sceneOf(Node* content) {
    Scene* scene = Scene::create();
    scene->addChild(content);
    return scene;
}

class TransitionRenderTest : public testkit::SceneRenderTest {
protected:
    // Runs the out scene, installs the transition and steps 0.25 s frames: one to enter, one for the
    // actions' first tick (time 0), then ticks more, and reads the frame.
    testkit::RgbaImage frameAt(TransitionScene* transition, int ticks) {
        director->replaceScene(transition);
        director->mainLoop(0.25f);
        director->mainLoop(0.25f);
        for (int i = 0; i < ticks; ++i) director->mainLoop(0.25f);
        return readFrame();
    }
    testkit::RgbaImage referenceFrame(Scene* scene) {
        drawFrame(scene);
        return readFrame();
    }
};

TEST_F(TransitionRenderTest, AFadeBlendsItsColourOverTheOutSceneAndCoversEverythingAtTheMiddle) {
    // The reference: the out scene under the colour layer at the opacity a quarter through.
    Scene* reference = sceneOf(outContent());
    LayerColor* veil = LayerColor::create(Rgba8Color(0, 160, 0, 255));
    veil->setOpacity(127);
    reference->addChild(veil);
    const testkit::RgbaImage expectedQuarter = referenceFrame(reference);
    const testkit::RgbaImage expectedMiddle = referenceFrame(sceneOf(LayerColor::create(Rgba8Color(0, 160, 0, 255))));

    drawFrame(sceneOf(outContent()));
    TransitionFade* fade = TransitionFade::create(1.0f, sceneOf(inContent()), Rgb8Color(0, 160, 0));
    EXPECT_TRUE(testkit::imagesMatch(expectedQuarter, frameAt(fade, 1), 2, "fade_quarter"));
    director->mainLoop(0.25f);
    EXPECT_TRUE(testkit::imagesMatch(expectedMiddle, readFrame(), 1, "fade_middle"));
}

TEST_F(TransitionRenderTest, AMoveInAtTheMiddleDrawsTheInSceneWhereTheEaseHasTakenIt) {
    const float x = -480.0f * (1.0f - std::sqrt(0.5f));
    Scene* reference = Scene::create();
    reference->addChild(outContent());
    Node* movedIn = inContent();
    movedIn->setPosition(x, 0);
    reference->addChild(movedIn);
    const testkit::RgbaImage expected = referenceFrame(reference);

    drawFrame(sceneOf(outContent()));
    EXPECT_TRUE(testkit::imagesMatch(expected, frameAt(TransitionMoveInL::create(1.0f, sceneOf(inContent())), 2), 2,
                                     "move_in_middle"));
}

// A quarter through a flip the out scene is turned 45 degrees about the vertical axis.
TEST_F(TransitionRenderTest, AFlipAQuarterThroughMatchesTheGolden) {
    drawFrame(sceneOf(outContent()));
    const testkit::RgbaImage frame = frameAt(TransitionFlipX::create(2.0f, sceneOf(inContent())), 2);
    EXPECT_TRUE(testkit::matchesGoldenImage("transition_flip_x_quarter_480x320", frame, 2, 0.002));
}

// Pixel (x, y) of an image, from the top left.
Rgba8Color transitionPixel(const testkit::RgbaImage& image, int x, int y) {
    const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
    return Rgba8Color(p[0], p[1], p[2], p[3]);
}

TEST_F(TransitionRenderTest, ACrossFadeStartsAsTheOutSceneAndFadesItsSnapshotOverTheInOne) {
    const testkit::RgbaImage outFrame = referenceFrame(sceneOf(outContent()));
    Scene* in = sceneOf(inContent());
    TransitionCrossFade* fade = TransitionCrossFade::create(1.0f, in);
    EXPECT_TRUE(testkit::imagesMatch(outFrame, frameAt(fade, 0), 2, "cross_fade_start"));

    Node* layer = fade->getChildByTag(TransitionCrossFade::kSnapshotLayerTag);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->getChildrenCount(), 2);
    auto* inSnapshot = static_cast<RenderTexture*>(layer->getChildren().at(0));
    auto* outSnapshot = static_cast<RenderTexture*>(layer->getChildren().at(1));
    EXPECT_EQ(inSnapshot->getSprite()->getBlendFunc(), (BlendFunc{1, 1}));
    EXPECT_EQ(outSnapshot->getSprite()->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);

    director->mainLoop(0.25f);
    director->mainLoop(0.25f);
    // The middle: the backdrop is part out red, part in blue (the in snapshot adds under the fading out one).
    const Rgba8Color middle = transitionPixel(readFrame(), 300, 100);
    EXPECT_GT(middle.r, 60);
    EXPECT_LT(middle.r, 200);
    EXPECT_GT(middle.b, 60);
    EXPECT_LT(middle.b, 230);
    EXPECT_NEAR(outSnapshot->getSprite()->getOpacity(), 127, 1);
    director->mainLoop(0.25f);
    director->mainLoop(0.25f);
    EXPECT_EQ(outSnapshot->getSprite()->getOpacity(), 0);
}

// Half through a counter-clockwise radial wipe, half of the out scene's snapshot is left over the in scene.
TEST_F(TransitionRenderTest, ARadialWipeHalfThroughMatchesTheGolden) {
    Node* outWithMarker = outContent();
    LayerColor* rightMarker = LayerColor::create(Rgba8Color(255, 255, 255, 255), 60, 40);
    rightMarker->setPosition(380, 20); // bottom right: the snapshot is upright where it is left
    outWithMarker->addChild(rightMarker);
    drawFrame(sceneOf(outWithMarker));
    Scene* in = sceneOf(inContent());
    TransitionProgress* wipe = TransitionProgressRadialCCW::create(1.0f, in);
    const testkit::RgbaImage frame = frameAt(wipe, 2);
    auto* timer = static_cast<ProgressTimer*>(wipe->getChildByTag(TransitionProgress::kProgressTimerTag));
    ASSERT_NE(timer, nullptr);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 50.0f);
    EXPECT_TRUE(in->isVisible());
    EXPECT_TRUE(testkit::matchesGoldenImage("transition_radial_ccw_half_480x320", frame, 2, 0.002));
}

// In-out grows the in scene's snapshot from the centre over the live out scene, which stays visible.
TEST_F(TransitionRenderTest, AnInOutWipeGrowsTheInSnapshotFromTheCentre) {
    Scene* out = sceneOf(outContent());
    drawFrame(out);
    TransitionProgress* wipe = TransitionProgressInOut::create(1.0f, sceneOf(inContent()));
    const testkit::RgbaImage frame = frameAt(wipe, 2);
    EXPECT_TRUE(out->isVisible());
    const Rgba8Color centre = transitionPixel(frame, 240, 160);
    const Rgba8Color corner = transitionPixel(frame, 5, 5);
    EXPECT_EQ(centre, Rgba8Color(30, 60, 200, 255));
    EXPECT_EQ(corner, Rgba8Color(200, 30, 30, 255));
}

// A quarter through a page turn the out scene's page has curled most of the way off the still in scene.
TEST_F(TransitionRenderTest, APageTurnAQuarterThroughMatchesTheGoldenAndItsProxiesLetGoAfterIt) {
    drawFrame(sceneOf(outContent()));
    Scene* in = sceneOf(inContent());
    TransitionPageTurn* turn = TransitionPageTurn::create(1.0f, in, false);
    turn->retain();
    const testkit::RgbaImage frame = frameAt(turn, 1);
    EXPECT_EQ(turn->getInSceneProxy()->getTarget(), in);
    EXPECT_TRUE(turn->getInSceneProxy()->isVisible());
    ASSERT_NE(turn->getOutSceneProxy()->getGrid(), nullptr);
    EXPECT_TRUE(turn->getOutSceneProxy()->getGrid()->getGridSize().equals(Size(16, 12)));
    EXPECT_FALSE(turn->isInSceneOnTop());
    EXPECT_TRUE(testkit::matchesGoldenImage("transition_page_turn_quarter_480x320", frame, 2, 0.002));

    for (int i = 0; i < 6 && director->getRunningScene() != in; ++i) director->mainLoop(0.25f);
    EXPECT_EQ(director->getRunningScene(), in);
    EXPECT_EQ(turn->getInSceneProxy()->getTarget(), nullptr);
    EXPECT_EQ(turn->getOutSceneProxy()->getTarget(), nullptr);
    EXPECT_FALSE(turn->getOutSceneProxy()->getGrid()->isActive()); // stopped by the sequence's end
    turn->release();
}

// Backwards, the in scene's proxy is hidden until its sequence starts and its page turns back in on top.
TEST_F(TransitionRenderTest, ABackwardPageTurnShowsTheInSceneProxyFromItsFirstStep) {
    drawFrame(sceneOf(outContent()));
    Scene* in = sceneOf(inContent());
    TransitionPageTurn* turn = TransitionPageTurn::create(1.0f, in, true);
    EXPECT_TRUE(turn->isInSceneOnTop());
    director->replaceScene(turn);
    director->mainLoop(0.25f);
    EXPECT_FALSE(turn->getInSceneProxy()->isVisible());
    director->mainLoop(0.25f); // the first tick: Show
    EXPECT_TRUE(turn->getInSceneProxy()->isVisible());
    ASSERT_NE(turn->getInSceneProxy()->getGrid(), nullptr);
    EXPECT_EQ(turn->getOutSceneProxy()->getGrid(), nullptr);
    for (int i = 0; i < 8 && director->getRunningScene() != in; ++i) director->mainLoop(0.25f);
    EXPECT_EQ(director->getRunningScene(), in);
}

// Tiles of the out scene shrink away from the bottom left; the in scene shows where they went.
TEST_F(TransitionRenderTest, ATileFadeTakesTheOutSceneAwayFromTheBottomLeftThroughAGridProxy) {
    EXPECT_TRUE(TransitionFadeTR::tileGridSize().equals(Size(18, 12))); // 480 x 320
    drawFrame(sceneOf(outContent()));
    Scene* in = sceneOf(inContent());
    TransitionFadeTR* fade = TransitionFadeTR::create(1.0f, in);
    fade->retain();
    EXPECT_FALSE(fade->isInSceneOnTop());
    const testkit::RgbaImage frame = frameAt(fade, 2);
    EXPECT_EQ(fade->getOutSceneProxy()->getTarget(), fade->getOutScene());
    EXPECT_EQ(transitionPixel(frame, 5, 315), Rgba8Color(30, 60, 200, 255));  // bottom left: in scene
    EXPECT_EQ(transitionPixel(frame, 470, 10), Rgba8Color(200, 30, 30, 255)); // top right: out scene
    for (int i = 0; i < 6 && director->getRunningScene() != in; ++i) director->mainLoop(0.25f);
    EXPECT_EQ(director->getRunningScene(), in);
    EXPECT_EQ(fade->getOutSceneProxy()->getTarget(), nullptr);
    EXPECT_FALSE(fade->getOutSceneProxy()->getGrid()->isActive());
    fade->release();
}

// A split three eighths through: the out scene's columns have slid apart over the black behind them.
TEST_F(TransitionRenderTest, ASplitAndATileFadeMatchTheirGoldensPartWayThrough) {
    drawFrame(sceneOf(outContent()));
    EXPECT_TRUE(testkit::matchesGoldenImage("transition_split_cols_3_8_480x320",
                                            frameAt(TransitionSplitCols::create(2.0f, sceneOf(inContent())), 3), 2,
                                            0.002));
    drawFrame(sceneOf(outContent()));
    EXPECT_TRUE(testkit::matchesGoldenImage(
        "transition_fade_up_half_480x320", frameAt(TransitionFadeUp::create(1.0f, sceneOf(inContent())), 2), 2, 0.002));
}

// Each tile and split transition draws through its grid proxy, ends in the in scene, and leaves the
// proxy without a scene and without an active grid.
TEST_F(TransitionRenderTest, TileAndSplitTransitionsEndInTheInSceneWithTheirGridStopped) {
    struct Case {
        const char* name;
        std::function<TransitionScene*(Scene*)> make;
        std::function<NodeGrid*(TransitionScene*)> proxy;
        Size gridSize;
    };
    auto outProxy = [](TransitionScene* t) { return static_cast<TransitionTileGridScene*>(t)->getOutSceneProxy(); };
    auto splitProxy = [](TransitionScene* t) { return static_cast<TransitionSplitCols*>(t)->getGridProxy(); };
    const Case cases[] = {
        {"turn off tiles", [](Scene* in) { return TransitionTurnOffTiles::create(1.0f, in); }, outProxy, Size(18, 12)},
        {"fade bl", [](Scene* in) { return TransitionFadeBL::create(1.0f, in); }, outProxy, Size(18, 12)},
        {"fade up", [](Scene* in) { return TransitionFadeUp::create(1.0f, in); }, outProxy, Size(18, 12)},
        {"fade down", [](Scene* in) { return TransitionFadeDown::create(1.0f, in); }, outProxy, Size(18, 12)},
        {"split cols", [](Scene* in) { return TransitionSplitCols::create(1.0f, in); }, splitProxy, Size(3, 1)},
        {"split rows", [](Scene* in) { return TransitionSplitRows::create(1.0f, in); }, splitProxy, Size(1, 3)},
    };
    for (const Case& c : cases) {
        drawFrame(sceneOf(outContent()));
        Scene* in = sceneOf(inContent());
        TransitionScene* transition = c.make(in);
        transition->retain();
        NodeGrid* proxy = c.proxy(transition);
        frameAt(transition, 1);
        EXPECT_EQ(proxy->getTarget(), transition->getOutScene()) << c.name;
        ASSERT_NE(proxy->getGrid(), nullptr) << c.name;
        EXPECT_TRUE(proxy->getGrid()->isActive()) << c.name;
        const bool split = dynamic_cast<TransitionSplitCols*>(transition) != nullptr;
        EXPECT_EQ(transition->isInSceneOnTop(), split) << c.name; // the tile ones draw the out scene over
        EXPECT_TRUE(proxy->getGrid()->getGridSize().equals(c.gridSize)) << c.name;
        director->mainLoop(0.25f);
        director->mainLoop(0.25f); // 0.75 s: a split has turned to the in scene
        if (split) {
            EXPECT_EQ(proxy->getTarget(), in) << c.name;
        }
        for (int i = 0; i < 6 && director->getRunningScene() != in; ++i) director->mainLoop(0.25f);
        EXPECT_EQ(director->getRunningScene(), in) << c.name;
        EXPECT_EQ(proxy->getTarget(), nullptr) << c.name;
        EXPECT_FALSE(proxy->getGrid()->isActive()) << c.name;
        transition->release();
    }
}

} // namespace
