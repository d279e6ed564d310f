#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ViewTestSupport.h"
#include "device/GLView.h"
#include "kit/DirectorKit.h"

using talvik2d::GLView;
using Code = talvik2d::EventTouch::EventCode;

namespace {

// Platform identifiers are pointers in the wild; these are deliberately far from slot numbers.
intptr_t platformId(int i) { return 0x7f0000 + 16 * i; }

class TouchTableTest : public testkit::DirectorTest {
protected:
    void SetUp() override {
        testkit::DirectorTest::SetUp();
        recorder = std::make_unique<testkit::TouchRecorder>();
    }
    void TearDown() override {
        endAll();
        EXPECT_EQ(GLView::getActiveTouchCount(), 0);
        recorder.reset();
        testkit::DirectorTest::TearDown();
    }

    enum class Phase { BEGIN, MOVE, END };
    void begin(const std::vector<int>& which, float x = 0, float y = 0) { call(Phase::BEGIN, which, x, y); }
    void move(const std::vector<int>& which, float x = 0, float y = 0) { call(Phase::MOVE, which, x, y); }
    void end(const std::vector<int>& which, float x = 0, float y = 0) { call(Phase::END, which, x, y); }
    void endAll() {
        std::vector<int> all;
        for (int i = 0; i < 64; ++i) all.push_back(i);
        end(all);
    }
    void call(Phase phase, const std::vector<int>& which, float x, float y) {
        std::vector<intptr_t> ids;
        for (int i : which) ids.push_back(platformId(i));
        std::vector<float> xs(which.size(), x), ys(which.size(), y);
        const int n = static_cast<int>(ids.size());
        switch (phase) {
        case Phase::BEGIN:
            view->handleTouchesBegin(n, ids.data(), xs.data(), ys.data());
            break;
        case Phase::MOVE:
            view->handleTouchesMove(n, ids.data(), xs.data(), ys.data());
            break;
        case Phase::END:
            view->handleTouchesEnd(n, ids.data(), xs.data(), ys.data());
            break;
        }
    }
    std::vector<int> idsOf(size_t event) const {
        std::vector<int> ids;
        for (const testkit::SeenTouch& t : recorder->events.at(event)) ids.push_back(t.id);
        return ids;
    }

    std::unique_ptr<testkit::TouchRecorder> recorder;
};

TEST_F(TouchTableTest, SlotsAreTheLowestFreeAndAreReusedAfterAnEnd) {
    begin({0, 1, 2});
    ASSERT_EQ(recorder->events.size(), 1u);
    EXPECT_EQ(idsOf(0), (std::vector<int>{0, 1, 2})); // slots, not platform identifiers
    EXPECT_EQ(recorder->events[0][0].code, Code::BEGAN);

    end({1});
    ASSERT_EQ(recorder->events.size(), 2u);
    EXPECT_EQ(idsOf(1), (std::vector<int>{1}));
    EXPECT_EQ(GLView::getActiveTouchCount(), 2);

    begin({7});
    EXPECT_EQ(idsOf(2), (std::vector<int>{1}));
}

TEST_F(TouchTableTest, RepeatedBeginOfATouchThatIsDownIsIgnored) {
    begin({0});
    begin({0});
    EXPECT_EQ(recorder->events.size(), 1u);
    begin({0, 3});
    ASSERT_EQ(recorder->events.size(), 2u);
    EXPECT_EQ(idsOf(1), (std::vector<int>{1}));
}

TEST_F(TouchTableTest, TouchesBeyondTheSlotsAreIgnoredFromBeginToEnd) {
    // 20 at once: 15 get slots, the other 5 are dropped without touching memory past the table.
    std::vector<int> twenty;
    for (int i = 0; i < 20; ++i) twenty.push_back(i);
    begin(twenty);
    ASSERT_EQ(recorder->events.size(), 1u);
    ASSERT_EQ(recorder->events[0].size(), 15u);
    EXPECT_EQ(recorder->events[0].back().id, 14);
    EXPECT_EQ(GLView::getActiveTouchCount(), 15);

    // A 16th alone, then moves and ends of the untracked ones: no event at all.
    begin({30});
    move({15, 16, 30});
    end({17, 30});
    EXPECT_EQ(recorder->events.size(), 1u);

    // Moves and ends of the tracked ones still work, and free their slots.
    move(twenty);
    ASSERT_EQ(recorder->events.size(), 2u);
    EXPECT_EQ(recorder->events[1].size(), 15u);
    end(twenty);
    ASSERT_EQ(recorder->events.size(), 3u);
    EXPECT_EQ(recorder->events[2].size(), 15u);
    EXPECT_EQ(GLView::getActiveTouchCount(), 0);

    // Everything is free again: the former 16th now gets slot 0.
    begin({30});
    EXPECT_EQ(idsOf(3), (std::vector<int>{0}));
}

TEST_F(TouchTableTest, UnknownIdentifiersAreSkippedInMovesAndEnds) {
    begin({0});
    move({5, 6});
    EXPECT_EQ(recorder->events.size(), 1u);
    end({0, 9});
    ASSERT_EQ(recorder->events.size(), 2u);
    EXPECT_EQ(recorder->events[1].size(), 1u);
    EXPECT_EQ(recorder->events[1][0].code, Code::ENDED);
}

TEST_F(TouchTableTest, CancelEndsTheTouchWithItsOwnCode) {
    begin({0, 1});
    const intptr_t ids[] = {platformId(1)};
    const float xs[] = {3}, ys[] = {4};
    view->handleTouchesCancel(1, ids, xs, ys);
    ASSERT_EQ(recorder->events.size(), 2u);
    EXPECT_EQ(recorder->events[1][0].code, Code::CANCELLED);
    EXPECT_EQ(recorder->events[1][0].id, 1);
    EXPECT_EQ(GLView::getActiveTouchCount(), 1);
}

TEST_F(TouchTableTest, LocationsArePixelsConvertedToDesignUnits) {
    // 1136 x 640 pixels showing a 960 x 640 design without borders: scale 1.1833, viewport y -58.67.
    view->setFrameSize(1136, 640);
    view->setDesignResolutionSize(960, 640, talvik2d::ResolutionPolicy::NO_BORDER);
    const float s = 1136.0f / 960;
    const float vy = (640 - 640 * s) / 2;

    begin({0}, 100, 200);
    ASSERT_EQ(recorder->events.size(), 1u);
    EXPECT_NEAR(recorder->events[0][0].x, 100 / s, 1e-3f);
    EXPECT_NEAR(recorder->events[0][0].y, (200 - vy) / s, 1e-3f);

    const intptr_t ids[] = {platformId(0)};
    const float xs[] = {300}, ys[] = {400}, forces[] = {0.5f}, maxForces[] = {6.0f};
    view->handleTouchesMove(1, ids, xs, ys, forces, maxForces);
    ASSERT_EQ(recorder->events.size(), 2u);
    EXPECT_NEAR(recorder->events[1][0].x, 300 / s, 1e-3f);
    EXPECT_FLOAT_EQ(recorder->events[1][0].force, 0.5f);
    EXPECT_FLOAT_EQ(recorder->events[1][0].maxForce, 6.0f);

    move({0}, 10, 10); // no force arrays
    EXPECT_FLOAT_EQ(recorder->events[2][0].force, 0.0f);
    EXPECT_FLOAT_EQ(recorder->events[2][0].maxForce, 0.0f);

    end({0}, 50, 60);
    EXPECT_NEAR(recorder->events[3][0].y, (60 - vy) / s, 1e-3f);
    EXPECT_FLOAT_EQ(recorder->events[3][0].force, 0.0f);
}

TEST_F(TouchTableTest, EndedTouchesAreReleasedUnlessAListenerKeepsThem) {
    begin({0});
    talvik2d::Touch* kept = nullptr;
    auto* keeper = talvik2d::EventListenerTouchAllAtOnce::create();
    keeper->onTouchesEnded = [&kept](const std::vector<talvik2d::Touch*>& touches, talvik2d::Event*) {
        kept = touches.front();
        kept->retain();
    };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(keeper, 2);
    end({0}, 7, 8);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->getReferenceCount(), 1u); // the table's reference went with the end
    EXPECT_FLOAT_EQ(kept->getLocationInView().x, 7);
    kept->release();
    director->getEventDispatcher()->removeEventListener(keeper);
}

} // namespace
