#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/DirectorKit.h"
#include "runtime/EventAcceleration.h"
#include "runtime/EventCustom.h"
#include "runtime/EventFocus.h"
#include "runtime/EventKeyboard.h"
#include "runtime/EventMouse.h"
#include "runtime/EventTouch.h"
#include "runtime/Touch.h"

using namespace talvik2d;

namespace {

void expectPoint(const Vec2& actual, float x, float y) {
    EXPECT_FLOAT_EQ(actual.x, x);
    EXPECT_FLOAT_EQ(actual.y, y);
}

TEST(TouchTest, NewTouchIsZeroed) {
    Touch touch;
    EXPECT_EQ(touch.getID(), 0);
    expectPoint(touch.getLocationInView(), 0, 0);
    expectPoint(touch.getPreviousLocationInView(), 0, 0);
    expectPoint(touch.getStartLocationInView(), 0, 0);
    EXPECT_EQ(touch.getCurrentForce(), 0.0f);
    EXPECT_EQ(touch.getMaxForce(), 0.0f);
}

TEST(TouchTest, FirstUpdateCapturesTheStartAndLaterOnesShiftThePreviousPoint) {
    Touch touch;
    touch.setTouchInfo(3, 10.0f, 20.0f, 0.5f, 1.0f);
    EXPECT_EQ(touch.getID(), 3);
    // A fresh gesture has not moved: all three points coincide.
    expectPoint(touch.getLocationInView(), 10, 20);
    expectPoint(touch.getPreviousLocationInView(), 10, 20);
    expectPoint(touch.getStartLocationInView(), 10, 20);
    EXPECT_EQ(touch.getCurrentForce(), 0.5f);
    EXPECT_EQ(touch.getMaxForce(), 1.0f);

    touch.setTouchInfo(3, 15.0f, 18.0f);
    expectPoint(touch.getLocationInView(), 15, 18);
    expectPoint(touch.getPreviousLocationInView(), 10, 20);
    expectPoint(touch.getStartLocationInView(), 10, 20);
    // The three-argument form clears the forces set earlier.
    EXPECT_EQ(touch.getCurrentForce(), 0.0f);
    EXPECT_EQ(touch.getMaxForce(), 0.0f);

    touch.setTouchInfo(4, 30.0f, 40.0f, 2.0f, 3.0f);
    EXPECT_EQ(touch.getID(), 4);
    expectPoint(touch.getPreviousLocationInView(), 15, 18);
    expectPoint(touch.getStartLocationInView(), 10, 20);
}

// GL locations go through the director: with a 2D projection over a 960 x 640 design, window y runs
// down from the top and GL y up from the bottom.
class TouchLocationTest : public testkit::DirectorTest {
protected:
    void SetUp() override {
        testkit::DirectorTest::SetUp();
        director->setProjection(Director::Projection::_2D);
    }
};

TEST_F(TouchLocationTest, TouchLocationsAndDeltaAreInGLCoordinates) {
    Touch touch;
    touch.setTouchInfo(0, 10.0f, 20.0f);
    expectPoint(touch.getLocation(), 10, 620);
    expectPoint(touch.getDelta(), 0, 0);

    touch.setTouchInfo(0, 15.0f, 50.0f);
    expectPoint(touch.getLocation(), 15, 590);
    expectPoint(touch.getPreviousLocation(), 10, 620);
    expectPoint(touch.getStartLocation(), 10, 620);
    expectPoint(touch.getDelta(), 5, -30);
}

TEST_F(TouchLocationTest, FirstMouseDeltaIsMeasuredFromTheWindowOrigin) {
    EventMouse event(EventMouse::MouseEventType::MOUSE_MOVE);
    event.setCursorPosition(12.0f, 34.0f);
    expectPoint(event.getLocation(), 12, 606);
    expectPoint(event.getPreviousLocation(), 0, 640);
    expectPoint(event.getStartLocation(), 12, 606);
    expectPoint(event.getDelta(), 12, -34);
}

TEST(EventMouseTest, NewMouseEventHasNoButtonAndNoScroll) {
    EventMouse event(EventMouse::MouseEventType::MOUSE_MOVE);
    EXPECT_EQ(event.getType(), Event::Type::MOUSE);
    EXPECT_EQ(event.getMouseEventType(), EventMouse::MouseEventType::MOUSE_MOVE);
    EXPECT_EQ(event.getMouseButton(), -1);
    EXPECT_EQ(event.getScrollX(), 0.0f);
    EXPECT_EQ(event.getScrollY(), 0.0f);
    EXPECT_EQ(event.getCursorX(), 0.0f);
    EXPECT_EQ(event.getCursorY(), 0.0f);
    event.setMouseButton(2);
    event.setScrollData(1.5f, -2.5f);
    EXPECT_EQ(event.getMouseButton(), 2);
    EXPECT_EQ(event.getScrollX(), 1.5f);
    EXPECT_EQ(event.getScrollY(), -2.5f);
}

TEST(EventMouseTest, FirstCursorPositionLeavesThePreviousPointAtTheOrigin) {
    EventMouse event(EventMouse::MouseEventType::MOUSE_DOWN);
    event.setCursorPosition(12.0f, 34.0f);
    EXPECT_EQ(event.getCursorX(), 12.0f);
    EXPECT_EQ(event.getCursorY(), 34.0f);
    expectPoint(event.getLocationInView(), 12, 34);
    expectPoint(event.getStartLocationInView(), 12, 34);
    // Unlike a touch, the first position is not copied into the previous point.
    expectPoint(event.getPreviousLocationInView(), 0, 0);

    event.setCursorPosition(20.0f, 30.0f);
    expectPoint(event.getLocationInView(), 20, 30);
    expectPoint(event.getPreviousLocationInView(), 12, 34);
    expectPoint(event.getStartLocationInView(), 12, 34);
}

TEST(EventTouchTest, TouchListIsCopiedWholeBeyondTheReservation) {
    EventTouch event;
    EXPECT_EQ(event.getType(), Event::Type::TOUCH);
    EXPECT_TRUE(event.getTouches().empty());
    EXPECT_EQ(EventTouch::MAX_TOUCHES, 15);

    std::vector<Touch> pool(20);
    std::vector<Touch*> list;
    for (auto& t : pool) list.push_back(&t);
    event.setTouches(list);
    list.pop_back(); // the event holds its own copy of the list
    ASSERT_EQ(event.getTouches().size(), 20u);
    EXPECT_EQ(event.getTouches().back(), &pool.back());

    event.setEventCode(EventTouch::EventCode::CANCELLED);
    EXPECT_EQ(event.getEventCode(), EventTouch::EventCode::CANCELLED);
}

TEST(EventTest, KindsReportTheirTypeNumbers) {
    EventKeyboard key(9, false);
    EventAcceleration acc(Acceleration{});
    EventFocus focus(nullptr, nullptr);
    EventCustom custom("x");
    EXPECT_EQ(static_cast<int>(key.getType()), 1);
    EXPECT_EQ(static_cast<int>(acc.getType()), 2);
    EXPECT_EQ(static_cast<int>(focus.getType()), 4);
    EXPECT_EQ(static_cast<int>(custom.getType()), 6);
    EXPECT_EQ(key.getKeyCode(), 9);
    EXPECT_FALSE(key.isPressed());
    EXPECT_EQ(custom.getCurrentTarget(), nullptr);
    EXPECT_FALSE(custom.isStopped());
    custom.stopPropagation();
    EXPECT_TRUE(custom.isStopped());
}

TEST(EventTest, CustomEventKeepsItsOwnCopyOfTheName) {
    std::string name = "level_done";
    EventCustom event(name);
    name[0] = 'X';
    name += "!";
    EXPECT_EQ(event.getEventName(), "level_done");
    EXPECT_EQ(event.getUserData(), nullptr);
    int data = 0;
    event.setUserData(&data);
    EXPECT_EQ(event.getUserData(), &data);
}

} // namespace
