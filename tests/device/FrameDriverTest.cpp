#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <chrono>

#include "ViewTestSupport.h"
#include "device/linux/EGLOffscreenContext.h"
#include "kit/GLTestContext.h"

using talvik2d::GLViewImpl;
using talvik2d::Rect;
using talvik2d::ZQDirectorCaller;

namespace {

class FrameDriverTest : public testkit::PlatformTest {
protected:
    void SetUp() override {
        testkit::PlatformTest::SetUp();
        view = installView(Rect(0, 0, 48, 32));
        ASSERT_NE(view, nullptr);
        node = testkit::ClearNode::create();
        talvik2d::Scene* scene = talvik2d::Scene::create();
        scene->addChild(node);
        director->runWithScene(scene);
        caller = ZQDirectorCaller::sharedDirectorCaller();
    }
    // The GL viewport of the context that is current: each surface's context starts with its own size.
    static int currentViewportWidth() {
        GLint vp[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, vp);
        return vp[2];
    }

    GLViewImpl* view = nullptr;
    testkit::ClearNode* node = nullptr;
    ZQDirectorCaller* caller = nullptr;
};

TEST_F(FrameDriverTest, SteppedFramesDrawIntoTheViewsOwnContext) {
    // Another context is current when the driver ticks: the frames must still land in the view.
    talvik2d::EGLOffscreenContext* other = testkit::sharedGLContext();
    ASSERT_NE(other, nullptr);
    const int frames = 7;
    for (int i = 0; i < frames; ++i) {
        other->makeCurrent();
        caller->stepFrame(1.0f / 60);
    }
    EXPECT_EQ(node->draws, frames);
    EXPECT_EQ(director->getTotalFrames(), static_cast<unsigned>(frames));
    EXPECT_NEAR(node->elapsed, (frames - 1) / 60.0f, 1e-5f); // the first frame has delta 0

    const std::vector<uint8_t> pixels = view->getZQEAGLView()->readPixels();
    ASSERT_EQ(pixels.size(), 48u * 32 * 4);
    for (size_t at : {size_t(0), pixels.size() / 2, pixels.size() - 4}) {
        EXPECT_EQ(pixels[at], frames * 10) << at; // the last frame's red
        EXPECT_NEAR(pixels[at + 1], 128, 1);
        EXPECT_EQ(pixels[at + 2], 255);
        EXPECT_EQ(pixels[at + 3], 255);
    }
}

TEST_F(FrameDriverTest, FrameIntervalIsSecondsTimesSixtyTruncated) {
    const struct {
        double seconds;
        int interval;
    } cases[] = {{0.25, 15}, {0.016, 0}, {1.0 / 30, 2}, {static_cast<double>(1.0f / 60), 1}, {1.0, 60}};
    for (const auto& c : cases) {
        caller->setAnimationInterval(c.seconds);
        EXPECT_EQ(caller->getInterval(), c.interval) << c.seconds;
        EXPECT_TRUE(caller->hasDisplayLink());
    }
}

TEST_F(FrameDriverTest, SettingTheIntervalStartsADisplayLinkEvenWhenNoneRan) {
    caller->stopMainLoop();
    ASSERT_FALSE(caller->hasDisplayLink());
    caller->refresh();
    EXPECT_EQ(node->draws, 0);
    caller->setAnimationInterval(1.0 / 60);
    EXPECT_TRUE(caller->hasDisplayLink());
    caller->refresh();
    EXPECT_EQ(node->draws, 1);
}

TEST_F(FrameDriverTest, RefreshesFireOnEveryIntervalthOneWithOneLink) {
    caller->setAnimationInterval(3.0 / 60 + 1e-9);
    ASSERT_EQ(caller->getInterval(), 3);
    caller->startMainLoop();
    caller->startMainLoop(); // replaces, never adds
    for (int i = 0; i < 8; ++i) caller->refresh();
    EXPECT_EQ(node->draws, 2);

    caller->setAnimationInterval(0.001); // below one refresh: every refresh
    ASSERT_EQ(caller->getInterval(), 0);
    for (int i = 0; i < 4; ++i) caller->refresh();
    EXPECT_EQ(node->draws, 6);
}

TEST_F(FrameDriverTest, DirectorHandsItsIntervalToTheDriverOnPauseAndResume) {
    director->setAnimationInterval(1.0f / 30);
    EXPECT_EQ(caller->getInterval(), 2);
    director->pause();
    EXPECT_EQ(caller->getInterval(), 15);
    director->resume();
    EXPECT_EQ(caller->getInterval(), 2);
}

TEST_F(FrameDriverTest, InactiveApplicationRunsNoFrameAndTouchesNoContext) {
    talvik2d::EGLOffscreenContext* other = testkit::sharedGLContext(256, 256);
    ASSERT_NE(other, nullptr);
    caller->appDidBecomeInactive();
    other->makeCurrent();
    glViewport(0, 0, 256, 256); // the shared context keeps what earlier tests of the program set
    ASSERT_EQ(currentViewportWidth(), 256);
    caller->doCaller();
    caller->stepFrame(0.1f);
    caller->refresh();
    EXPECT_EQ(currentViewportWidth(), 256); // the view's context (48 wide) was not made current
    EXPECT_EQ(node->draws, 0);
    EXPECT_EQ(director->getTotalFrames(), 0u);

    caller->appDidBecomeActive();
    caller->doCaller();
    EXPECT_EQ(currentViewportWidth(), 48);
    EXPECT_EQ(node->draws, 1);
}

TEST_F(FrameDriverTest, RealTimeLoopKeepsTheInterval) {
    caller->setAnimationInterval(2.0 / 60 + 1e-9);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ZQDirectorCaller::run(5), 5);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(node->draws, 5);
    EXPECT_GE(seconds, 9.0 / 60); // the fifth frame comes on the tenth refresh
}

// A host that runs frames itself (the player's window) waits a whole animation interval between frame starts,
// the director's own interval, not a count of display refreshes (1/45 s is no whole number of them).
TEST_F(FrameDriverTest, AHostsFramesWaitTheAnimationIntervalBetweenThem) {
    struct Case {
        double seconds;
    } cases[] = {{1.0 / 45}, {1.0 / 30}};
    for (const Case& c : cases) {
        director->setAnimationInterval(static_cast<float>(c.seconds));
        EXPECT_DOUBLE_EQ(caller->getAnimationSeconds(), static_cast<double>(static_cast<float>(c.seconds)));
        caller->waitForNextFrame(); // the frame before: starts the count
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < 6; ++frame) caller->waitForNextFrame();
        const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Less one interval: the clock is read a little after the first wait returned.
        EXPECT_GE(waited, 5 * static_cast<float>(c.seconds)) << c.seconds;
    }
}

TEST_F(FrameDriverTest, PurgingTheDirectorEndsTheViewAndTheDriver) {
    director->end();
    EXPECT_EQ(ZQDirectorCaller::run(), 1); // the purging tick
    EXPECT_EQ(ZQDirectorCaller::existingDirectorCaller(), nullptr);
    // The next director starts without a view.
    EXPECT_EQ(talvik2d::Director::getInstance()->getOpenGLView(), nullptr);
}

TEST_F(FrameDriverTest, StoppedAnimationDrawsNothingButTheLinkKeepsFiring) {
    director->stopAnimation();
    for (int i = 0; i < 3; ++i) caller->refresh();
    EXPECT_EQ(node->draws, 0);
    director->startAnimation();
    caller->refresh();
    EXPECT_EQ(node->draws, 1);
}

using ApplicationRunTest = testkit::PlatformTest;

TEST_F(ApplicationRunTest, StartsTheLoopOnlyAfterASuccessfulLaunch) {
    ZQDirectorCaller::destroy();
    app->launchResult = false;
    EXPECT_EQ(app->run(), 0);
    EXPECT_EQ(app->calls, (std::vector<std::string>{"launch"}));
    EXPECT_TRUE(ZQDirectorCaller::existingDirectorCaller() == nullptr ||
                !ZQDirectorCaller::existingDirectorCaller()->hasDisplayLink());

    app->launchResult = true;
    EXPECT_EQ(app->run(), 0);
    ASSERT_NE(ZQDirectorCaller::existingDirectorCaller(), nullptr);
    EXPECT_TRUE(ZQDirectorCaller::existingDirectorCaller()->hasDisplayLink());
}

TEST_F(ApplicationRunTest, AnimationIntervalReachesTheDriver) {
    app->setAnimationInterval(0.25f);
    EXPECT_EQ(ZQDirectorCaller::sharedDirectorCaller()->getInterval(), 15);
    EXPECT_EQ(talvik2d::Application::getInstance(), app);
}

} // namespace
