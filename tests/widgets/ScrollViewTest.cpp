#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "scene/graph/Sprite.h"
#include "tests/widgets/ScrollKit.h"
#include "widgets/ObjectFactory.h"
#include "widgets/ScrollViewBar.h"

using namespace talvik2d;
using namespace talvik2d::ui;
using scrollkit::kStep;
using scrollkit::ProbeScrollView;
using Direction = ScrollView::Direction;
using Ev = ScrollView::EventType;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

int ev(Ev type) { return static_cast<int>(type); }

class ScrollViewTest : public scrollkit::ScrollTest {
protected:
    // A 100 x 100 view (not on the scene unless placed there) with the given inner size.
    ProbeScrollView* makeView(Direction direction, const Size& inner) {
        ProbeScrollView* view = hold(ProbeScrollView::create());
        view->setDirection(direction);
        view->setContentSize(Size(100, 100));
        view->setInnerContainerSize(inner);
        return view;
    }
    // The same view at (100, 100) on the running scene.
    ProbeScrollView* placeView(Direction direction, const Size& inner) {
        ProbeScrollView* view = makeView(direction, inner);
        view->setPosition(Vec2(100, 100));
        scene->addChild(view);
        frame();
        return view;
    }
    // Five finger moves of step points, one every interval ms, then the release at the last point and time.
    void flick(const Vec2& from, const Vec2& step, int intervalMs) {
        press(from);
        Vec2 at = from;
        for (int i = 0; i < 5; ++i) {
            now += intervalMs;
            at += step;
            move(at);
        }
        release(at);
    }
};

TEST_F(ScrollViewTest, InnerPositionsJumpsAndPercents) {
    struct Case {
        const char* name;
        Direction direction;
        Size inner;
        std::function<void(ScrollView*)> act;
        Vec2 expected;
    } cases[] = {
        {"top aligned at start", Direction::VERTICAL, Size(100, 300), [](ScrollView*) {}, Vec2(0, -200)},
        {"jumpToBottom", Direction::VERTICAL, Size(100, 300), [](ScrollView* v) { v->jumpToBottom(); }, Vec2(0, 0)},
        {"jumpToTop after bottom", Direction::VERTICAL, Size(100, 300),
         [](ScrollView* v) {
             v->jumpToBottom();
             v->jumpToTop();
         },
         Vec2(0, -200)},
        {"50 percent vertical", Direction::VERTICAL, Size(100, 300),
         [](ScrollView* v) { v->jumpToPercentVertical(50); }, Vec2(0, -100)},
        {"100 percent vertical is the bottom", Direction::VERTICAL, Size(100, 300),
         [](ScrollView* v) { v->jumpToPercentVertical(100); }, Vec2(0, 0)},
        {"jumpToRight", Direction::HORIZONTAL, Size(300, 100), [](ScrollView* v) { v->jumpToRight(); }, Vec2(-200, 0)},
        {"25 percent horizontal", Direction::HORIZONTAL, Size(300, 100),
         [](ScrollView* v) { v->jumpToPercentHorizontal(25); }, Vec2(-50, 0)},
        {"jumpToLeft after right", Direction::HORIZONTAL, Size(300, 100),
         [](ScrollView* v) {
             v->jumpToRight();
             v->jumpToLeft();
         },
         Vec2(0, 0)},
        {"both: top right", Direction::BOTH, Size(300, 300), [](ScrollView* v) { v->jumpToTopRight(); },
         Vec2(-200, -200)},
        {"both: bottom right", Direction::BOTH, Size(300, 300), [](ScrollView* v) { v->jumpToBottomRight(); },
         Vec2(-200, 0)},
        {"both: bottom left", Direction::BOTH, Size(300, 300), [](ScrollView* v) { v->jumpToBottomLeft(); },
         Vec2(0, 0)},
        {"both: percent (50, 25)", Direction::BOTH, Size(300, 300),
         [](ScrollView* v) { v->jumpToPercentBothDirection(Vec2(50, 25)); }, Vec2(-100, -150)},
        {"corner jump on a vertical view does nothing", Direction::VERTICAL, Size(100, 300),
         [](ScrollView* v) { v->jumpToBottomLeft(); }, Vec2(0, -200)},
        {"percent of both on a vertical view does nothing", Direction::VERTICAL, Size(100, 300),
         [](ScrollView* v) { v->jumpToPercentBothDirection(Vec2(0, 100)); }, Vec2(0, -200)},
        {"a horizontal jump on a vertical view moves nothing", Direction::VERTICAL, Size(300, 300),
         [](ScrollView* v) { v->jumpToRight(); }, Vec2(0, -200)},
        {"NaN percent ignored", Direction::VERTICAL, Size(100, 300),
         [](ScrollView* v) { v->jumpToPercentVertical(kNaN); }, Vec2(0, -200)},
        {"infinite percent ignored", Direction::HORIZONTAL, Size(300, 100),
         [](ScrollView* v) { v->jumpToPercentHorizontal(kInf); }, Vec2(0, 0)},
        {"NaN in a both-ways percent ignored", Direction::BOTH, Size(300, 300),
         [](ScrollView* v) { v->jumpToPercentBothDirection(Vec2(50, kNaN)); }, Vec2(0, -200)},
        {"smaller inner enlarged to the view", Direction::VERTICAL, Size(40, 60), [](ScrollView*) {}, Vec2(0, 0)},
    };
    for (const Case& c : cases) {
        ProbeScrollView* view = makeView(c.direction, c.inner);
        c.act(view);
        EXPECT_NEAR(view->getInnerContainerPosition().x, c.expected.x, 1e-4) << c.name;
        EXPECT_NEAR(view->getInnerContainerPosition().y, c.expected.y, 1e-4) << c.name;
        EXPECT_FALSE(std::isnan(view->getInnerContainerPosition().y)) << c.name;
    }
    ProbeScrollView* small = makeView(Direction::VERTICAL, Size(40, 60));
    EXPECT_EQ(small->getInnerContainerSize().width, 100);
    EXPECT_EQ(small->getInnerContainerSize().height, 100);
}

TEST_F(ScrollViewTest, PositionEventsFollowTheBoundaryWithBounce) {
    struct Case {
        const char* name;
        bool bounce;
        Vec2 position;
        std::vector<int> expected;
    } cases[] = {
        {"gap at the left", true, Vec2(10, -200), {ev(Ev::BOUNCED_LEFT), ev(Ev::INNER_MOVED)}},
        {"gap at the right", true, Vec2(-210, -200), {ev(Ev::BOUNCED_RIGHT), ev(Ev::INNER_MOVED)}},
        {"gap at the top", true, Vec2(0, -210), {ev(Ev::BOUNCED_TOP), ev(Ev::INNER_MOVED)}},
        {"gap at the bottom", true, Vec2(0, 5), {ev(Ev::BOUNCED_BOTTOM), ev(Ev::INNER_MOVED)}},
        {"top and left at once",
         true,
         Vec2(10, -210),
         {ev(Ev::BOUNCED_TOP), ev(Ev::BOUNCED_LEFT), ev(Ev::INNER_MOVED)}},
        {"inside", true, Vec2(-50, -50), {ev(Ev::INNER_MOVED)}},
        {"bounce off: no bounce events", false, Vec2(10, -210), {ev(Ev::INNER_MOVED)}},
        {"the same position again sends nothing", true, Vec2(0, -200), {}},
    };
    for (const Case& c : cases) {
        ProbeScrollView* view = makeView(Direction::BOTH, Size(300, 300));
        view->setBounceEnabled(c.bounce);
        events.clear();
        recordEvents(view);
        view->setInnerContainerPosition(c.position);
        EXPECT_EQ(events, c.expected) << c.name;
    }
}

TEST_F(ScrollViewTest, AutomaticScrollStepsWithoutBounce) {
    // Linear, one second: 1/60 of the 200 points a step; attenuated: quintic ease-out.
    ProbeScrollView* linear = makeView(Direction::VERTICAL, Size(100, 300));
    recordEvents(linear);
    linear->scrollToBottom(1.0f, false);
    const struct {
        int step;
        float y;
    } linearSteps[] = {{1, -200 + 200.0f / 60}, {15, -150}, {30, -100}, {45, -50}};
    int at = 0;
    for (const auto& s : linearSteps) {
        while (at < s.step) {
            linear->update(kStep);
            ++at;
        }
        EXPECT_NEAR(linear->getInnerContainerPosition().y, s.y, 1e-3) << s.step;
        EXPECT_TRUE(linear->isAutoScrolling()) << s.step;
        EXPECT_EQ(count(Ev::AUTO_SCROLL_DONE), 0) << s.step;
    }
    at += runAutoScroll(linear);
    EXPECT_NEAR(at, 60, 1);
    EXPECT_NEAR(linear->getInnerContainerPosition().y, 0, 1e-3);
    EXPECT_EQ(count(Ev::AUTO_SCROLL_DONE), 1);
    EXPECT_EQ(events.back(), ev(Ev::INNER_MOVED)) << "the last step moves after the done event";

    ProbeScrollView* eased = makeView(Direction::VERTICAL, Size(100, 300));
    eased->scrollToBottom(1.0f, true);
    for (int i = 0; i < 30; ++i) eased->update(kStep);
    // Half the time: 1 - 0.5^5 of the way.
    EXPECT_NEAR(eased->getInnerContainerPosition().y, -200 + 200 * (1 - std::pow(0.5f, 5)), 0.05);

    // Beyond the boundary with bounce off: the scroll stops at the boundary on the step it would leave it.
    events.clear();
    ProbeScrollView* clamped = makeView(Direction::VERTICAL, Size(100, 300));
    recordEvents(clamped);
    clamped->scrollToPercentVertical(150, 1.0f, false); // 100 points past the bottom
    const int steps = runAutoScroll(clamped);
    EXPECT_NEAR(steps, 41, 1) << "200 of 300 points at 5 points a step, then the clamped step";
    EXPECT_NEAR(clamped->getInnerContainerPosition().y, 0, 1e-4);
    EXPECT_EQ(count(Ev::AUTO_SCROLL_DONE), 1);

    // A scroll whose forbidden axis is dropped still ends with its done event.
    events.clear();
    ProbeScrollView* sideways = makeView(Direction::VERTICAL, Size(300, 300));
    recordEvents(sideways);
    sideways->scrollToLeft(0.5f, true);
    EXPECT_TRUE(sideways->isAutoScrolling());
    runAutoScroll(sideways);
    EXPECT_EQ(sideways->getInnerContainerPosition(), Vec2(0, -200));
    EXPECT_EQ(count(Ev::AUTO_SCROLL_DONE), 1);

    // A corner scroll on a vertical view does not even start.
    sideways->scrollToTopLeft(0.5f, true);
    EXPECT_FALSE(sideways->isAutoScrolling());
}

TEST_F(ScrollViewTest, AutomaticScrollBrakesPastTheBoundaryAndBouncesBackInOneSecond) {
    ProbeScrollView* view = makeView(Direction::VERTICAL, Size(100, 300));
    view->setBounceEnabled(true);
    recordEvents(view);
    // From -200 to 100 in one second, linear: 5 points a step, the boundary (0) after 40 steps.
    view->scrollToPercentVertical(150, 1.0f, false);
    for (int i = 0; i < 40; ++i) view->update(kStep);
    EXPECT_NEAR(view->getInnerContainerPosition().y, 0, 1e-3);
    EXPECT_FALSE(view->braking());
    view->update(kStep); // the step that carries it out: not braked yet
    EXPECT_NEAR(view->getInnerContainerPosition().y, 5, 1e-3);
    EXPECT_EQ(count(Ev::BOUNCED_BOTTOM), 1);
    EXPECT_EQ(count(Ev::AUTO_SCROLL_DONE), 0);
    // Braking from 5: time runs twenty-fold (the scroll ends at once) and it goes only 5 percent of the
    // remaining 95 points; the end starts the bounce back.
    view->update(kStep);
    EXPECT_NEAR(view->getInnerContainerPosition().y, 5 + 0.05f * 95, 1e-3);
    EXPECT_EQ(count(Ev::AUTO_SCROLL_DONE), 1);
    ASSERT_TRUE(view->isAutoScrolling()) << "bounce back";
    EXPECT_NEAR(view->totalTime(), 1.0f, 1e-6);
    EXPECT_NEAR(view->targetDelta().y, -9.75f, 1e-3);
    // One second at 60 steps a second; the eased progress rounds to its end a step or three early.
    const int back = runAutoScroll(view);
    EXPECT_GE(back, 56);
    EXPECT_LE(back, 60);
    EXPECT_NEAR(view->getInnerContainerPosition().y, 0, 1e-4);
    EXPECT_EQ(count(Ev::AUTO_SCROLL_DONE), 2);
}

TEST_F(ScrollViewTest, BadTimesAreRefusedAndZeroTimeEndsOnTheFirstStep) {
    struct Case {
        const char* name;
        float time;
        bool starts;
    } cases[] = {{"NaN", kNaN, false}, {"infinite", kInf, false}, {"zero", 0.0f, true}, {"negative", -1.0f, true}};
    for (const Case& c : cases) {
        events.clear();
        ProbeScrollView* view = makeView(Direction::VERTICAL, Size(100, 300));
        recordEvents(view);
        view->scrollToBottom(c.time, true);
        EXPECT_EQ(view->isAutoScrolling(), c.starts) << c.name;
        if (!c.starts) continue;
        EXPECT_EQ(runAutoScroll(view), 1) << c.name;
        EXPECT_EQ(view->getInnerContainerPosition().y, 0) << c.name;
        EXPECT_EQ(count(Ev::AUTO_SCROLL_DONE), 1) << c.name;
    }
    ProbeScrollView* view = makeView(Direction::VERTICAL, Size(100, 300));
    view->scrollToPercentVertical(kNaN, 1.0f, true);
    EXPECT_FALSE(view->isAutoScrolling());
}

TEST_F(ScrollViewTest, DraggingClampsOrHalvesAndReportsItsEdges) {
    struct Case {
        const char* name;
        bool bounce;
        Vec2 start;
        Vec2 drag;
        float expectedY;
        std::vector<int> expected;
    } cases[] = {
        {"inside", false, Vec2(0, -100), Vec2(0, 30), -70, {ev(Ev::INNER_MOVED), ev(Ev::SCROLLING)}},
        {"past the top stops at it",
         false,
         Vec2(0, -190),
         Vec2(0, -30),
         -200,
         {ev(Ev::INNER_MOVED), ev(Ev::SCROLLING), ev(Ev::REACHED_TOP)}},
        {"past the bottom stops at it",
         false,
         Vec2(0, -10),
         Vec2(0, 30),
         0,
         {ev(Ev::INNER_MOVED), ev(Ev::SCROLLING), ev(Ev::REACHED_BOTTOM)}},
        {"further at the top moves and sends nothing", false, Vec2(0, -200), Vec2(0, -30), -200, {}},
        {"bounce: out of the boundary follows at half speed",
         true,
         Vec2(0, 10),
         Vec2(0, 20),
         20,
         {ev(Ev::BOUNCED_BOTTOM), ev(Ev::INNER_MOVED), ev(Ev::SCROLLING), ev(Ev::REACHED_BOTTOM)}},
        {"bounce: sideways on a vertical view still reports",
         true,
         Vec2(0, -100),
         Vec2(-15, 0),
         -100,
         {ev(Ev::SCROLLING), ev(Ev::REACHED_RIGHT)}},
        {"no bounce: sideways is clamped on a view-wide container", false, Vec2(0, -100), Vec2(-15, 0), -100, {}},
    };
    for (const Case& c : cases) {
        ProbeScrollView* view = makeView(Direction::VERTICAL, Size(100, 300));
        view->setBounceEnabled(c.bounce);
        view->setInnerContainerPosition(c.start);
        events.clear();
        recordEvents(view);
        view->dragInnerContainer(c.drag);
        EXPECT_NEAR(view->getInnerContainerPosition().y, c.expectedY, 1e-4) << c.name;
        EXPECT_EQ(view->getInnerContainerPosition().x, 0) << c.name;
        EXPECT_EQ(events, c.expected) << c.name;
    }
}

TEST_F(ScrollViewTest, InertiaFromFiveDragSamplesAndNoneAfterASlowDrag) {
    ProbeScrollView* view = placeView(Direction::VERTICAL, Size(100, 1000));
    // Five moves of 10 points 20 ms apart, released at the last point and moment: 40 points over 80 ms of
    // the last five samples = 500 points a second; the glide is 0.7 of that over sqrt(sqrt(500 / 5)) s.
    // (Touches reach the view through the camera's projection: each move is 10 points give or take 0.05.)
    flick(Vec2(150, 110), Vec2(0, 10), 20);
    EXPECT_NEAR(view->getInnerContainerPosition().y, -850, 0.5);
    ASSERT_TRUE(view->isAutoScrolling());
    EXPECT_NEAR(view->targetDelta().y, 350, 2);
    EXPECT_EQ(view->targetDelta().x, 0);
    EXPECT_NEAR(view->totalTime(), std::sqrt(10.0f), 0.01);
    const float glideEnd = view->getInnerContainerPosition().y + view->targetDelta().y;
    int frames = 0;
    while (view->isAutoScrolling() && frames < 400) {
        frame();
        ++frames;
    }
    // sqrt(10) s is 190 frames; the eased progress rounds to its end within the last 4 percent.
    EXPECT_GE(frames, 180);
    EXPECT_LE(frames, 190);
    EXPECT_NEAR(view->getInnerContainerPosition().y, glideEnd, 0.01);

    // The same moves 150 ms apart (the last five samples span 0.6 s): no inertia.
    view->jumpToTop();
    flick(Vec2(150, 110), Vec2(0, 10), 150);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_NEAR(view->getInnerContainerPosition().y, -850, 0.5);

    // Released while pulled past the top with bounce on: a one-second bounce back, no inertia.
    view->setBounceEnabled(true);
    view->jumpToTop();
    flick(Vec2(150, 110), Vec2(0, -4), 20);
    ASSERT_TRUE(view->isAutoScrolling());
    EXPECT_NEAR(view->totalTime(), 1.0f, 1e-6);
    EXPECT_NEAR(view->targetDelta().y + view->getInnerContainerPosition().y, -900, 1e-3);
}

TEST_F(ScrollViewTest, APressStopsAnAutomaticScrollWithoutDone) {
    ProbeScrollView* view = placeView(Direction::VERTICAL, Size(100, 300));
    recordEvents(view);
    view->scrollToBottom(1.0f, true);
    for (int i = 0; i < 5; ++i) frame();
    const float y = view->getInnerContainerPosition().y;
    EXPECT_GT(y, -200);
    press(Vec2(150, 150));
    EXPECT_FALSE(view->isAutoScrolling());
    for (int i = 0; i < 70; ++i) frame();
    release(Vec2(150, 150));
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(view->getInnerContainerPosition().y, y);
    EXPECT_EQ(count(Ev::AUTO_SCROLL_DONE), 0);
}

TEST_F(ScrollViewTest, ChildTakeoverByDensityThreshold) {
    // At 160 dpi and scale 1 the threshold of 0.04375 inch is 7 points; at 320 dpi it is 14.
    struct Case {
        float density;
        float distance;
        bool takenOver;
    } cases[] = {{160, 6.4f, false}, {160, 7, false},  {160, 8, true}, {160, 30, true},
                 {320, 8, false},    {320, 13, false}, {320, 15, true}};
    for (const Case& c : cases) {
        ScrollView::setTakeoverDensity(c.density);
        ProbeScrollView* view = placeView(Direction::VERTICAL, Size(100, 300));
        Widget* child = Widget::create();
        child->ignoreContentAdaptWithSize(false);
        child->setContentSize(Size(80, 60));
        child->setAnchorPoint(Vec2());
        child->setPosition(Vec2(10, 220)); // the visible top of the content: (110..190, 120..180) on screen
        child->setTouchEnabled(true);
        view->addChild(child);
        calls.clear();
        record(child, "child");
        frame();
        const std::string label = std::to_string(c.density) + " dpi, " + std::to_string(c.distance) + " points";
        press(Vec2(150, 140));
        EXPECT_TRUE(child->isHighlighted()) << label;
        move(Vec2(150, 140 + c.distance));
        EXPECT_EQ(child->isHighlighted(), !c.takenOver) << label;
        const float moved = c.takenOver ? c.distance : 0;
        EXPECT_NEAR(view->getInnerContainerPosition().y, -200 + moved, 0.2) << label;
        release(Vec2(150, 140 + c.distance));
        const std::vector<std::string> fired{"child.BEGAN", "child.MOVED", "child.ENDED", "child.click"};
        const std::vector<std::string> cancelled{"child.BEGAN", "child.MOVED", "child.CANCELED"};
        EXPECT_EQ(calls, c.takenOver ? cancelled : fired) << label;
        view->removeFromParent();
    }
}

TEST_F(ScrollViewTest, ANoneViewTakesNothingFromItsChildren) {
    ProbeScrollView* view = placeView(Direction::NONE, Size(100, 300));
    Widget* child = Widget::create();
    child->ignoreContentAdaptWithSize(false);
    child->setContentSize(Size(80, 80));
    child->setAnchorPoint(Vec2());
    child->setPosition(Vec2(10, 210));
    child->setTouchEnabled(true);
    view->addChild(child);
    record(child, "child");
    frame();
    press(Vec2(150, 140));
    move(Vec2(150, 170));
    release(Vec2(150, 170));
    EXPECT_EQ(calls, (std::vector<std::string>{"child.BEGAN", "child.MOVED", "child.ENDED", "child.click"}));
    EXPECT_EQ(view->getInnerContainerPosition().y, -200);
}

TEST_F(ScrollViewTest, ScrollBarsByDirectionAndTheirDefaults) {
    struct Case {
        Direction direction;
        bool vertical, horizontal;
    } cases[] = {{Direction::VERTICAL, true, false},
                 {Direction::HORIZONTAL, false, true},
                 {Direction::BOTH, true, true},
                 {Direction::NONE, true, true}};
    for (const Case& c : cases) {
        ProbeScrollView* view = makeView(c.direction, Size(300, 300));
        EXPECT_EQ(view->getVerticalScrollBar() != nullptr, c.vertical) << static_cast<int>(c.direction);
        EXPECT_EQ(view->getHorizontalScrollBar() != nullptr, c.horizontal) << static_cast<int>(c.direction);
    }
    ProbeScrollView* view = makeView(Direction::VERTICAL, Size(100, 300));
    view->setScrollBarColor(Rgb8Color(1, 2, 3));
    EXPECT_EQ(view->getScrollBarColor(), Rgb8Color(1, 2, 3));
    view->setScrollBarEnabled(false);
    EXPECT_EQ(view->getVerticalScrollBar(), nullptr);
    EXPECT_EQ(view->getScrollBarColor(), Rgb8Color::WHITE);
    EXPECT_EQ(view->getScrollBarOpacity(), 255);
    EXPECT_EQ(view->getScrollBarWidth(), 0);
    view->setScrollBarEnabled(true);
    ASSERT_NE(view->getVerticalScrollBar(), nullptr);
    EXPECT_EQ(view->getScrollBarOpacity(), 102);
    view->setScrollBarWidth(6);
    EXPECT_NEAR(view->getScrollBarWidth(), 6, 1e-4);
}

TEST_F(ScrollViewTest, ScrollBarLengthPositionAndOverscroll) {
    ProbeScrollView* view = makeView(Direction::VERTICAL, Size(100, 400));
    ScrollViewBar* bar = view->getVerticalScrollBar();
    ASSERT_NE(bar, nullptr);
    struct Case {
        const char* name;
        float innerY;
        Vec2 out;
        float length;
        float along;
    } cases[] = {
        // 100 / 400 of the free track |100 - 40|; at the top the ratio is 1: along 1 * (100 - 15 - 40) + 20.
        {"top", -300, Vec2(), 15, 65},
        {"bottom", 0, Vec2(), 15, 20},
        {"middle", -150, Vec2(), 15, 20 + 0.5f * 45},
        // Pulled 10 past the top: 100 / (400 + 200) * 60.
        {"pulled past the top", -310, Vec2(0, 10), 10, 20 + 1.0f * (100 - 10 - 40)},
    };
    for (const Case& c : cases) {
        view->setInnerContainerPosition(Vec2(0, c.innerY));
        bar->onScrolled(c.out);
        EXPECT_NEAR(bar->getBody()->getScaleY(), c.length, 1e-4) << c.name;
        EXPECT_NEAR(bar->getUpperHalfCircle()->getPositionY(), c.length, 1e-4) << c.name;
        EXPECT_NEAR(bar->getPositionX(), 80, 1e-4) << c.name;
        EXPECT_NEAR(bar->getPositionY(), c.along, 1e-4) << c.name;
    }
    // Through the view: a drag with bounce past the top passes the amount to the bar.
    view->setBounceEnabled(true);
    view->jumpToTop();
    view->dragInnerContainer(Vec2(0, -20));
    EXPECT_NEAR(bar->getBody()->getScaleY(), 100.0f / (400 + 20 * 20) * 60, 1e-4);

    bar->setPositionFromCorner(Vec2(5, 30));
    EXPECT_EQ(bar->getPositionFromCorner(), Vec2(5, 30));
    view->jumpToBottom();
    EXPECT_NEAR(bar->getPositionX(), 95, 1e-4);
    EXPECT_NEAR(bar->getPositionY(), 30, 1e-4);

    ProbeScrollView* wide = makeView(Direction::HORIZONTAL, Size(400, 100));
    ScrollViewBar* across = wide->getHorizontalScrollBar();
    ASSERT_NE(across, nullptr);
    across->setPositionFromCorner(Vec2(30, 5));
    EXPECT_EQ(across->getPositionFromCorner(), Vec2(30, 5));
    EXPECT_EQ(across->getRotation(), 90);
    wide->jumpToRight();
    EXPECT_NEAR(across->getPositionX(), 30 + 1.0f * (100 - 100.0f / 400 * 40 - 60), 1e-4);
    EXPECT_NEAR(across->getPositionY(), 5, 1e-4);
}

TEST_F(ScrollViewTest, ScrollBarOfAnEmptyViewHasNoLength) {
    ScrollView* empty = hold(ScrollView::create());
    ScrollViewBar* bar = hold(ScrollViewBar::create(empty, Direction::VERTICAL));
    ASSERT_NE(bar, nullptr);
    bar->onScrolled(Vec2());
    EXPECT_EQ(bar->getBody()->getScaleY(), 0);
    EXPECT_FALSE(std::isnan(bar->getPositionY()));
}

TEST_F(ScrollViewTest, ScrollBarFadesOutAfterTheLastScroll) {
    ScrollViewBar* fresh = hold(ScrollViewBar::create(nullptr, Direction::VERTICAL));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getDisplayedOpacity(), 0) << "hidden until the first scroll";
    ProbeScrollView* view = makeView(Direction::VERTICAL, Size(100, 400));
    ScrollViewBar* bar = view->getVerticalScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getDisplayedOpacity(), 102) << "sizing the inner container counts as a scroll";
    bar->update(1.0f);
    EXPECT_EQ(bar->getDisplayedOpacity(), 0);
    bar->setOpacity(200);
    EXPECT_EQ(bar->getDisplayedOpacity(), 0) << "storing the opacity shows nothing";
    view->jumpToBottom();
    EXPECT_EQ(bar->getDisplayedOpacity(), 200);
    bar->update(0.05f);
    EXPECT_EQ(bar->getDisplayedOpacity(), 150); // 0.15 of 0.2 s left
    bar->update(0.1f);
    EXPECT_EQ(bar->getDisplayedOpacity(), 50);
    bar->update(0.1f);
    EXPECT_EQ(bar->getDisplayedOpacity(), 0);
    EXPECT_EQ(bar->getOpacity(), 200);
    EXPECT_EQ(bar->getBody()->getDisplayedOpacity(), 0) << "the sprites follow the bar";

    // The fade pauses while a finger is down and restarts in full when it lifts.
    view->jumpToTop();
    bar->onTouchBegan();
    bar->update(0.5f);
    EXPECT_EQ(bar->getDisplayedOpacity(), 200);
    bar->onTouchEnded();
    bar->update(0.1f);
    EXPECT_EQ(bar->getDisplayedOpacity(), 100);

    // Without auto-hide the bar shows its opacity and stays.
    bar->update(1.0f);
    bar->setAutoHideEnabled(false);
    EXPECT_EQ(bar->getDisplayedOpacity(), 200);
    bar->update(1.0f);
    EXPECT_EQ(bar->getDisplayedOpacity(), 200);
    bar->setAutoHideEnabled(true);
    EXPECT_EQ(bar->getDisplayedOpacity(), 0);
}

TEST_F(ScrollViewTest, ABarMadeForAViewOutlivesIt) {
    ScrollView* view = ScrollView::create();
    view->retain();
    view->setContentSize(Size(100, 100));
    ScrollViewBar* bar = hold(ScrollViewBar::create(view, Direction::VERTICAL));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getScrollView(), view);
    view->release();
    frame(); // the pool lets go of the view
    EXPECT_EQ(bar->getScrollView(), nullptr);
    bar->onScrolled(Vec2(0, 10)); // would read the dead view
    bar->update(kStep);
    EXPECT_EQ(bar->getDisplayedOpacity(), static_cast<int>((0.2f - kStep) / 0.2f * 102));
}

TEST_F(ScrollViewTest, CallbacksThatRemoveTheirViewAreSafe) {
    // Each callback drops the scene's reference, the only one left; the view must finish its step.
    struct Case {
        const char* name;
        Ev on;
        std::function<void(ScrollViewTest*, ScrollView*)> act;
    } cases[] = {
        {"auto scroll done", Ev::AUTO_SCROLL_DONE,
         [](ScrollViewTest* t, ScrollView* v) {
             v->scrollToBottom(0.1f, true);
             for (int i = 0; i < 10; ++i) t->frame();
         }},
        {"bounce back done", Ev::AUTO_SCROLL_DONE,
         [](ScrollViewTest* t, ScrollView* v) {
             v->setBounceEnabled(true);
             v->scrollToPercentVertical(150, 0.2f, false);
             for (int i = 0; i < 90; ++i) t->frame();
         }},
        {"scrolling during a drag", Ev::SCROLLING,
         [](ScrollViewTest* t, ScrollView*) {
             t->press(Vec2(150, 150));
             t->move(Vec2(150, 170));
             t->move(Vec2(150, 190));
             t->release(Vec2(150, 190));
         }},
        {"reached bottom at the end of a drag", Ev::REACHED_BOTTOM,
         [](ScrollViewTest* t, ScrollView* v) {
             v->jumpToPercentVertical(95);
             t->press(Vec2(150, 110));
             t->move(Vec2(150, 150));
             t->release(Vec2(150, 150));
         }},
    };
    const ssize_t sceneChildren = scene->getChildrenCount(); // its camera
    for (const Case& c : cases) {
        ScrollView* view = ScrollView::create();
        view->setContentSize(Size(100, 100));
        view->setInnerContainerSize(Size(100, 300));
        view->setPosition(Vec2(100, 100));
        scene->addChild(view);
        frame();
        int fired = 0;
        const Ev on = c.on;
        view->addEventListener([&fired, on](Ref* sender, Ev type) {
            if (type != on || fired++) return;
            static_cast<Node*>(sender)->removeFromParent();
        });
        c.act(this, view);
        EXPECT_EQ(fired, 1) << c.name;
        EXPECT_EQ(scene->getChildrenCount(), sceneChildren) << c.name;
        frame();
    }
    // The touch callback of the release drops the view before its release step runs.
    ScrollView* view = ScrollView::create();
    view->setContentSize(Size(100, 100));
    view->setInnerContainerSize(Size(100, 300));
    view->setPosition(Vec2(100, 100));
    view->setBounceEnabled(true);
    scene->addChild(view);
    frame();
    view->addTouchEventListener([](Ref* sender, Widget::TouchEventType type) {
        if (type == Widget::TouchEventType::ENDED) static_cast<Node*>(sender)->removeFromParent();
    });
    press(Vec2(150, 110));
    now += 10;
    move(Vec2(150, 100 + 99));
    release(Vec2(150, 100 + 99));
    EXPECT_EQ(scene->getChildrenCount(), sceneChildren);
    frame();
}

TEST_F(ScrollViewTest, ClonesKeepTheirSettings) {
    ProbeScrollView* model = makeView(Direction::BOTH, Size(300, 250));
    model->setBounceEnabled(true);
    model->setInertiaScrollEnabled(false);
    model->setScrollBarWidth(8);
    model->setScrollBarAutoHideTime(0.7f);
    model->jumpToPercentBothDirection(Vec2(50, 50));
    auto* copy = dynamic_cast<ScrollView*>(hold(model->clone()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDirection(), Direction::BOTH);
    EXPECT_TRUE(copy->isBounceEnabled());
    EXPECT_FALSE(copy->isInertiaScrollEnabled());
    EXPECT_EQ(copy->getInnerContainerSize().width, 300);
    EXPECT_EQ(copy->getInnerContainerSize().height, 250);
    EXPECT_NEAR(copy->getScrollBarWidth(), 8, 1e-4);
    EXPECT_NEAR(copy->getScrollBarAutoHideTime(), 0.7f, 1e-6);
    EXPECT_NE(copy->getHorizontalScrollBar(), nullptr);
    EXPECT_NE(copy->getVerticalScrollBar(), nullptr);
}

} // namespace

namespace {

TEST_F(ScrollViewTest, TheEditorFactoryMakesTheScrollingWidgets) {
    for (const char* name : {"ScrollView", "ListView", "PageView"}) {
        Ref* made = ObjectFactory::getInstance()->createObject(name);
        auto* widget = dynamic_cast<ScrollView*>(made);
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_EQ(widget->getDescription(), name);
    }
}

} // namespace
