#include <gtest/gtest.h>

#include "ViewTestSupport.h"

using talvik2d::AppLifecycle;
using talvik2d::ZQDirectorCaller;

namespace {

// Records the platform notifications next to the application's hooks, in one log.
class RecordingObserver : public AppLifecycle::Observer {
public:
    explicit RecordingObserver(std::vector<std::string>* log) : _log(log) {}
    void applicationWillResignActive() override { _log->push_back("observer resign"); }
    void applicationDidBecomeActive() override { _log->push_back("observer active"); }
    void applicationDidEnterBackground() override { _log->push_back("observer background"); }
    void applicationWillEnterForeground() override { _log->push_back("observer foreground"); }

private:
    std::vector<std::string>* _log;
};

class LifecycleTest : public testkit::PlatformTest {
protected:
    void SetUp() override {
        testkit::PlatformTest::SetUp();
        ASSERT_NE(installView(talvik2d::Rect(0, 0, 16, 16)), nullptr);
        node = testkit::ClearNode::create();
        talvik2d::Scene* scene = talvik2d::Scene::create();
        scene->addChild(node);
        director->runWithScene(scene);
        caller = ZQDirectorCaller::sharedDirectorCaller();
        observer = std::make_unique<RecordingObserver>(&app->calls);
        AppLifecycle::addObserver(observer.get());
    }
    void TearDown() override {
        AppLifecycle::removeObserver(observer.get());
        testkit::PlatformTest::TearDown();
    }
    ZQDirectorCaller* caller = nullptr;
    testkit::ClearNode* node = nullptr;
    std::unique_ptr<RecordingObserver> observer;
};

TEST_F(LifecycleTest, BackgroundResignsActiveFirstAndForegroundBecomesActiveLast) {
    AppLifecycle::enterBackground();
    EXPECT_EQ(AppLifecycle::getState(), AppLifecycle::State::BACKGROUND);
    EXPECT_EQ(app->calls, (std::vector<std::string>{"observer resign", "background", "observer background"}));
    // By the time the application hears of the background, the director is paused and frames stopped.
    EXPECT_TRUE(app->pausedInBackground);
    EXPECT_FALSE(app->callerActiveInBackground);
    EXPECT_EQ(caller->getInterval(), 15); // the paused director's 0.25 s

    app->calls.clear();
    AppLifecycle::enterForeground();
    EXPECT_EQ(AppLifecycle::getState(), AppLifecycle::State::ACTIVE);
    EXPECT_EQ(app->calls, (std::vector<std::string>{"foreground", "observer foreground", "observer active"}));
    EXPECT_TRUE(app->pausedInForeground); // resumed only when active again
    EXPECT_FALSE(director->isPaused());
    EXPECT_TRUE(caller->isAppActive());
    EXPECT_EQ(caller->getInterval(), 1);
}

TEST_F(LifecycleTest, NoFramesWhileInTheBackground) {
    caller->refresh();
    ASSERT_EQ(node->draws, 1);
    AppLifecycle::enterBackground();
    for (int i = 0; i < 30; ++i) caller->refresh();
    EXPECT_EQ(node->draws, 1);
    AppLifecycle::enterForeground();
    caller->refresh();
    EXPECT_EQ(node->draws, 2);
}

TEST_F(LifecycleTest, RepeatedTransitionsAreIgnored) {
    AppLifecycle::enterForeground(); // already active
    EXPECT_TRUE(app->calls.empty());
    AppLifecycle::enterBackground();
    AppLifecycle::enterBackground();
    AppLifecycle::didEnterBackground();
    EXPECT_EQ(app->calls.size(), 3u);
}

TEST_F(LifecycleTest, ADriverMadeWhileInactiveStartsInactive) {
    AppLifecycle::willResignActive();
    ZQDirectorCaller::destroy();
    EXPECT_FALSE(ZQDirectorCaller::sharedDirectorCaller()->isAppActive());
    AppLifecycle::didBecomeActive();
    EXPECT_TRUE(ZQDirectorCaller::sharedDirectorCaller()->isAppActive());
}

} // namespace
