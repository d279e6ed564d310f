#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ExtensionTestSupport.h"
#include "device/Device.h"
#include "extensions/scroll-views/ScrollView.h"
#include "kit/SceneRenderKit.h"
#include "kit/VirtualTime.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventTouch.h"
#include "runtime/Touch.h"
#include "scene/graph/LayerColor.h"
#include "scene/graph/Scene.h"

using talvik2d::Size;
using talvik2d::Vec2;
using talvik2d::extension::ScrollDirection;
using talvik2d::extension::ScrollView;
using Code = talvik2d::EventTouch::EventCode;

namespace {

class CountingDelegate : public talvik2d::extension::ScrollViewDelegate {
public:
    void scrollViewDidScroll(ScrollView*) override { ++scrolls; }
    void scrollViewDidZoom(ScrollView*) override { ++zooms; }
    int scrolls = 0;
    int zooms = 0;
};

// A 100 x 100 scroll view at (0, 0) over a 100 x 400 container, on a running 480 x 320 scene; 160 dpi, so
// the move threshold is 7 points.
class ScrollViewTest : public testkit::SceneRenderTest {
protected:
    void SetUp() override {
        SceneRenderTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        talvik2d::Device::setDPI(160);
        scene = talvik2d::Scene::create();
        drawFrame(scene);
        view = ScrollView::create(Size(100, 100));
        view->setDirection(ScrollDirection::Vertical);
        view->setContentSize(Size(100, 400));
        view->setContentOffset(Vec2(0, -300));
        view->setDelegate(&delegate);
        scene->addChild(view);
        for (int i = 0; i < 4; ++i) fingers[i].setTouchInfo(i, 0, 0);
    }
    void TearDown() override {
        talvik2d::Device::setDPI(0);
        SceneRenderTest::TearDown();
    }
    void send(Code code, int finger, Vec2 gl) { exttest::sendTouch(code, &fingers[finger], gl, design.frameHeight()); }
    float offsetY() { return view->getContentOffset().y; }

    talvik2d::Scene* scene = nullptr;
    ScrollView* view = nullptr;
    CountingDelegate delegate;
    talvik2d::Touch fingers[4];
};

TEST_F(ScrollViewTest, DragFollowsPastTheThresholdWithResistanceOutside) {
    send(Code::BEGAN, 0, Vec2(50, 50));
    EXPECT_TRUE(view->isDragging());
    send(Code::MOVED, 0, Vec2(50, 55)); // 5 points: under the threshold
    EXPECT_EQ(offsetY(), -300);
    EXPECT_FALSE(view->isTouchMoved());
    send(Code::MOVED, 0, Vec2(50, 60)); // past it: moves by nothing
    EXPECT_EQ(offsetY(), -300);
    EXPECT_TRUE(view->isTouchMoved());
    send(Code::MOVED, 0, Vec2(50, 40)); // down by 20: past the top limit
    EXPECT_NEAR(offsetY(), -320, 0.1);
    send(Code::MOVED, 0, Vec2(50, 20)); // outside the limits: 0.35 of the move
    EXPECT_NEAR(offsetY(), -327, 0.1);
    send(Code::ENDED, 0, Vec2(50, 20));
    EXPECT_FALSE(view->isDragging());
    // Released outside: it slides back inside in 0.15 s.
    testkit::advanceVirtualSeconds(1);
    EXPECT_FLOAT_EQ(offsetY(), -300);
    EXPECT_GT(delegate.scrolls, 5);
}

TEST_F(ScrollViewTest, BounceOffClampsAndShortContentRestsAtTheTop) {
    view->setBounceable(false);
    view->setContentOffset(Vec2(0, 50));
    EXPECT_EQ(offsetY(), 0);
    view->setContentOffset(Vec2(0, -1000));
    EXPECT_EQ(offsetY(), -300);
    // Content shorter than the view: after a drag it settles with its top at the top of the view.
    view->setBounceable(true);
    view->setContentSize(Size(100, 60));
    send(Code::BEGAN, 0, Vec2(50, 50));
    send(Code::MOVED, 0, Vec2(50, 60));
    send(Code::MOVED, 0, Vec2(50, 70));
    send(Code::ENDED, 0, Vec2(50, 70));
    testkit::advanceVirtualSeconds(2);
    EXPECT_FLOAT_EQ(offsetY(), 40);
}

TEST_F(ScrollViewTest, TouchesItClaimsAndDrops) {
    // Outside the view rectangle: not claimed.
    send(Code::BEGAN, 0, Vec2(150, 50));
    EXPECT_EQ(view->trackedTouchCount(), 0u);
    // Up to three touches are tracked; a fourth is refused; the third neither drags nor zooms.
    for (int i = 0; i < 4; ++i) send(Code::BEGAN, i, Vec2(20.f + 10 * i, 50));
    EXPECT_EQ(view->trackedTouchCount(), 3u);
    EXPECT_FALSE(view->isDragging());
    for (int i = 0; i < 4; ++i) send(Code::ENDED, i, Vec2(20.f + 10 * i, 50));
    EXPECT_EQ(view->trackedTouchCount(), 0u);
    // A pinch with the default limits keeps the scale at 1 but still tells the delegate.
    send(Code::BEGAN, 0, Vec2(30, 50));
    send(Code::BEGAN, 1, Vec2(70, 50));
    send(Code::MOVED, 1, Vec2(90, 50));
    EXPECT_EQ(view->getZoomScale(), 1.0f);
    EXPECT_EQ(delegate.zooms, 1);
    view->setMaxScale(2);
    send(Code::MOVED, 1, Vec2(110, 50));
    EXPECT_EQ(view->getZoomScale(), 2.0f);
    EXPECT_EQ(delegate.zooms, 2);
    view->setZoomScale(2.0f); // the current scale: nothing, no notice
    EXPECT_EQ(delegate.zooms, 2);
    send(Code::CANCELLED, 0, Vec2(30, 50));
    send(Code::CANCELLED, 1, Vec2(110, 50));
    // A touch that ends while the view is hidden is dropped all the same.
    send(Code::BEGAN, 0, Vec2(50, 50));
    EXPECT_EQ(view->trackedTouchCount(), 1u);
    view->setVisible(false);
    send(Code::ENDED, 0, Vec2(50, 50));
    EXPECT_EQ(view->trackedTouchCount(), 0u);
    view->setVisible(true);
    // A second touch after the first started moving is not claimed.
    send(Code::BEGAN, 0, Vec2(50, 50));
    send(Code::MOVED, 0, Vec2(50, 60));
    send(Code::BEGAN, 1, Vec2(60, 50));
    EXPECT_EQ(view->trackedTouchCount(), 1u);
    send(Code::CANCELLED, 0, Vec2(50, 60));
}

TEST_F(ScrollViewTest, TheContainerOutlivesRemoveAllChildren) {
    talvik2d::Node* container = view->getContainer();
    view->removeAllChildren();
    EXPECT_EQ(container->getParent(), nullptr);
    // Still usable: the view keeps its container alive.
    view->setContentOffset(Vec2(0, -10));
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -10));
    view->setContainer(talvik2d::LayerColor::create(talvik2d::Rgba8Color{0, 0, 255, 255}, 100, 400));
    EXPECT_EQ(view->getContainer()->getParent(), view);
    // Animated scrolls: a second one stops the first (one more notice).
    const int before = delegate.scrolls;
    view->setContentOffsetInDuration(Vec2(0, -100), 0.5f);
    view->setContentOffsetInDuration(Vec2(0, -200), 0.15f);
    EXPECT_EQ(delegate.scrolls, before + 1);
    testkit::advanceVirtualSeconds(0.5f);
    EXPECT_FLOAT_EQ(offsetY(), -200);
}

TEST_F(ScrollViewTest, AnAnimatedZoomTweensOnScreenAndJumpsOffScreen) {
    view->setMinScale(0.5f);
    view->setMaxScale(3);
    view->setZoomScaleInDuration(2, 0.5f);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 1);
    testkit::advanceVirtualSeconds(0.6f);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 2);
    // Outside the scene nothing would run the tween, and no action may hold the view.
    ScrollView* alone = ScrollView::create(Size(50, 50));
    const unsigned int references = alone->getReferenceCount();
    alone->setMinScale(0.5f);
    alone->setMaxScale(3);
    alone->setZoomScale(0.5f, true);
    EXPECT_FLOAT_EQ(alone->getZoomScale(), 0.5f);
    EXPECT_EQ(alone->getNumberOfRunningActions(), 0);
    EXPECT_EQ(alone->getReferenceCount(), references);
}

// A scroll view clipped inside another: only the overlap of both windows is drawn.
TEST_F(ScrollViewTest, NestedClippingDrawsTheOverlapOnly) {
    scene->removeChild(view);
    ScrollView* outer = ScrollView::create(Size(200, 150));
    outer->setPosition(Vec2(40, 40));
    outer->setTouchEnabled(false);
    ScrollView* inner = ScrollView::create(Size(200, 150));
    inner->setPosition(Vec2(100, 80)); // in the outer container: world (140, 120) to (340, 270)
    inner->setTouchEnabled(false);
    inner->addChild(talvik2d::LayerColor::create(talvik2d::Rgba8Color{255, 0, 0, 255}, 480, 320));
    outer->addChild(inner);
    // A far-away clipped sibling: its window misses the outer one, which stays in force.
    ScrollView* apart = ScrollView::create(Size(50, 50));
    apart->setPosition(Vec2(300, 200));
    apart->setTouchEnabled(false);
    apart->addChild(talvik2d::LayerColor::create(talvik2d::Rgba8Color{0, 255, 0, 255}, 480, 320));
    outer->addChild(apart);
    scene->addChild(outer);
    // After the clipped tree, a full-screen blue layer at half alpha: drawn unclipped.
    scene->addChild(talvik2d::LayerColor::create(talvik2d::Rgba8Color{0, 0, 255, 128}, 480, 320), 5);
    drawFrame(scene);
    const testkit::RgbaImage frame = readFrame();
    ASSERT_EQ(frame.width, 480);
    auto near = [&](int x, int yFromBottom, int r, int g, int b) {
        const size_t at = (static_cast<size_t>(frame.height - 1 - yFromBottom) * frame.width + x) * 4;
        const int got[3] = {frame.pixels[at], frame.pixels[at + 1], frame.pixels[at + 2]};
        const int want[3] = {r, g, b};
        for (int c = 0; c < 3; ++c)
            if (std::abs(got[c] - want[c]) > 2)
                return ::testing::AssertionFailure()
                       << "(" << x << ", " << yFromBottom << ") is " << got[0] << " " << got[1] << " " << got[2];
        return ::testing::AssertionSuccess();
    };
    // Inside both windows: red under the blue; inside the inner one only, in the sibling's window (which
    // misses the outer one) or outside everything: just the blue.
    EXPECT_TRUE(near(200, 150, 127, 0, 128));
    EXPECT_TRUE(near(141, 121, 127, 0, 128));
    EXPECT_TRUE(near(300, 240, 0, 0, 128));
    EXPECT_TRUE(near(245, 150, 0, 0, 128));
    EXPECT_TRUE(near(20, 20, 0, 0, 128));
    EXPECT_TRUE(near(360, 260, 0, 0, 128));
    EXPECT_TRUE(testkit::matchesGoldenImage("extensions/nested-scroll-clip", frame, 2, 0.001));
}

} // namespace
