#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/AutoreleasePool.h"
#include "runtime/EventAcceleration.h"
#include "runtime/EventCustom.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventFocus.h"
#include "runtime/EventKeyboard.h"
#include "runtime/EventListenerAcceleration.h"
#include "runtime/EventListenerCustom.h"
#include "runtime/EventListenerFocus.h"
#include "runtime/EventListenerKeyboard.h"
#include "runtime/EventListenerMouse.h"
#include "runtime/EventListenerTouchAllAtOnce.h"
#include "runtime/EventListenerTouchOneByOne.h"
#include "runtime/EventMouse.h"
#include "runtime/EventTouch.h"
#include "runtime/Touch.h"

using namespace talvik2d;

namespace {

class EventListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        pool = std::make_unique<AutoreleasePool>("event listener test");
        dispatcher = new EventDispatcher();
        dispatcher->setEnabled(true);
    }
    void TearDown() override {
        dispatcher->release();
        pool.reset();
    }

    std::unique_ptr<AutoreleasePool> pool;
    EventDispatcher* dispatcher = nullptr;
};

TEST_F(EventListenerTest, KindsCarryTheirTypeAndListenerId) {
    struct Case {
        EventListener* listener;
        EventListener::Type type;
        std::string id;
    };
    const std::vector<Case> cases = {
        {EventListenerTouchOneByOne::create(), EventListener::Type::TOUCH_ONE_BY_ONE, "__zq_touch_one_by_one"},
        {EventListenerTouchAllAtOnce::create(), EventListener::Type::TOUCH_ALL_AT_ONCE, "__zq_touch_all_at_once"},
        {EventListenerKeyboard::create(), EventListener::Type::KEYBOARD, "__zq_keyboard"},
        {EventListenerMouse::create(), EventListener::Type::MOUSE, "__zq_mouse"},
        {EventListenerAcceleration::create([](Acceleration*, Event*) {}), EventListener::Type::ACCELERATION,
         "__zq_acceleration"},
        {EventListenerFocus::create(), EventListener::Type::FOCUS, "__zq_focus_event"},
        {EventListenerCustom::create("my_event", [](EventCustom*) {}), EventListener::Type::CUSTOM, "my_event"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_NE(c.listener, nullptr);
        EXPECT_EQ(c.listener->getType(), c.type);
        EXPECT_EQ(c.listener->getListenerID(), c.id);
        // Fresh: not registered, paused until the dispatcher takes it, enabled, no node, priority 0.
        EXPECT_FALSE(c.listener->isRegistered());
        EXPECT_TRUE(c.listener->isPaused());
        EXPECT_TRUE(c.listener->isEnabled());
        EXPECT_EQ(c.listener->getAssociatedNode(), nullptr);
        EXPECT_EQ(c.listener->getFixedPriority(), 0);
    }
    EXPECT_EQ(EventListener::GAME_CONTROLLER_LISTENER_ID, "__zq_controller");
}

TEST_F(EventListenerTest, AvailabilityDependsOnTheCallbacksEachKindNeeds) {
    struct Case {
        const char* name;
        std::function<EventListener*()> make;
        bool available;
    };
    const std::vector<Case> cases = {
        {"one-by-one without began",
         [] {
             auto* l = EventListenerTouchOneByOne::create();
             l->onTouchMoved = [](Touch*, Event*) {};
             l->onTouchEnded = [](Touch*, Event*) {};
             return l;
         },
         false},
        {"one-by-one with began",
         [] {
             auto* l = EventListenerTouchOneByOne::create();
             l->onTouchBegan = [](Touch*, Event*) { return true; };
             return l;
         },
         true},
        {"all-at-once with nothing", [] { return EventListenerTouchAllAtOnce::create(); }, false},
        {"all-at-once with only ended",
         [] {
             auto* l = EventListenerTouchAllAtOnce::create();
             l->onTouchesEnded = [](const std::vector<Touch*>&, Event*) {};
             return l;
         },
         true},
        {"keyboard with nothing", [] { return EventListenerKeyboard::create(); }, false},
        {"keyboard with only released",
         [] {
             auto* l = EventListenerKeyboard::create();
             l->onKeyReleased = [](int32_t, Event*) {};
             return l;
         },
         true},
        {"mouse with nothing", [] { return EventListenerMouse::create(); }, true},
        {"acceleration", [] { return EventListenerAcceleration::create([](Acceleration*, Event*) {}); }, true},
        {"focus with nothing", [] { return EventListenerFocus::create(); }, false},
        {"focus with callback",
         [] {
             auto* l = EventListenerFocus::create();
             l->onFocusChanged = [](ui::Widget*, ui::Widget*) {};
             return l;
         },
         true},
        {"custom with empty callback", [] { return EventListenerCustom::create("e", nullptr); }, false},
        {"custom with callback", [] { return EventListenerCustom::create("e", [](EventCustom*) {}); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventListener* listener = c.make();
        EXPECT_EQ(listener->checkAvailable(), c.available);
        // The dispatcher registers exactly the available ones.
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
        EXPECT_EQ(listener->isRegistered(), c.available);
    }
}

TEST_F(EventListenerTest, KeyboardListenerRoutesPressesAndReleases) {
    std::vector<std::string> heard;
    auto* releasesOnly = EventListenerKeyboard::create();
    releasesOnly->onKeyReleased = [&](int32_t code, Event* e) {
        heard.push_back("released " + std::to_string(code));
        EXPECT_EQ(static_cast<EventKeyboard*>(e)->getKeyCode(), code);
    };
    dispatcher->addEventListenerWithFixedPriority(releasesOnly, 1);

    EventKeyboard press(65, true), release(66, false);
    dispatcher->dispatchEvent(&press);
    dispatcher->dispatchEvent(&release);
    EXPECT_EQ(heard, (std::vector<std::string>{"released 66"}));

    releasesOnly->onKeyPressed = [&](int32_t code, Event*) { heard.push_back("pressed " + std::to_string(code)); };
    dispatcher->dispatchEvent(&press);
    EXPECT_EQ(heard.back(), "pressed 65");
}

TEST_F(EventListenerTest, MouseListenerCallsTheCallbackOfTheEventTypeOnly) {
    std::vector<std::string> heard;
    auto* listener = EventListenerMouse::create();
    listener->onMouseDown = [&](EventMouse*) { heard.push_back("down"); };
    listener->onMouseUp = [&](EventMouse*) { heard.push_back("up"); };
    listener->onMouseMove = [&](EventMouse*) { heard.push_back("move"); };
    listener->onMouseScroll = [&](EventMouse* e) { heard.push_back("scroll " + std::to_string(e->getScrollY())); };
    dispatcher->addEventListenerWithFixedPriority(listener, 1);

    for (int type : {0, 1, 2, 3, 4, 5, -1}) {
        EventMouse event(static_cast<EventMouse::MouseEventType>(type));
        event.setScrollData(0.0f, 2.0f);
        dispatcher->dispatchEvent(&event);
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"down", "up", "move", "scroll 2.000000"}));
}

TEST_F(EventListenerTest, AccelerationListenerGetsTheEventsOwnCopy) {
    Acceleration sample;
    sample.x = 0.25;
    sample.y = -1.5;
    sample.z = 9.75;
    sample.timestamp = 1234.5;
    const Acceleration* received = nullptr;
    Acceleration copy;
    dispatcher->addEventListenerWithFixedPriority(EventListenerAcceleration::create([&](Acceleration* a, Event*) {
                                                      received = a;
                                                      copy = *a;
                                                  }),
                                                  1);
    EventAcceleration event(sample);
    sample.x = 100.0; // the event took its copy at construction
    dispatcher->dispatchEvent(&event);
    ASSERT_EQ(received, &event.getAcceleration());
    EXPECT_EQ(copy.x, 0.25);
    EXPECT_EQ(copy.y, -1.5);
    EXPECT_EQ(copy.z, 9.75);
    EXPECT_EQ(copy.timestamp, 1234.5);
}

TEST_F(EventListenerTest, FocusListenerGetsBothWidgetsInOrder) {
    auto* losing = reinterpret_cast<ui::Widget*>(0x10);
    auto* getting = reinterpret_cast<ui::Widget*>(0x20);
    std::vector<ui::Widget*> heard;
    auto* listener = EventListenerFocus::create();
    listener->onFocusChanged = [&](ui::Widget* a, ui::Widget* b) { heard = {a, b}; };
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    EventFocus event(losing, getting);
    dispatcher->dispatchEvent(&event);
    EXPECT_EQ(heard, (std::vector<ui::Widget*>{losing, getting}));

    // Emptied after registration: nothing to call, and nothing breaks.
    listener->onFocusChanged = nullptr;
    heard.clear();
    dispatcher->dispatchEvent(&event);
    EXPECT_TRUE(heard.empty());
}

TEST_F(EventListenerTest, CloneOfARegisteredDisabledListenerStartsFresh) {
    auto* original = EventListenerKeyboard::create();
    int pressed = 0;
    original->onKeyPressed = [&](int32_t, Event*) { ++pressed; };
    dispatcher->addEventListenerWithFixedPriority(original, 7);
    original->setEnabled(false);

    EventListenerKeyboard* clone = original->clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, original);
    EXPECT_TRUE(clone->isEnabled());
    EXPECT_TRUE(clone->isPaused());
    EXPECT_FALSE(clone->isRegistered());
    EXPECT_EQ(clone->getFixedPriority(), 0);
    EXPECT_EQ(clone->getAssociatedNode(), nullptr);
    EXPECT_EQ(clone->getReferenceCount(), 1u); // autoreleased, like any created listener

    // The clone calls the same callbacks.
    dispatcher->addEventListenerWithFixedPriority(clone, 1);
    EventKeyboard press(1, true);
    dispatcher->dispatchEvent(&press);
    EXPECT_EQ(pressed, 1);
}

TEST_F(EventListenerTest, CloneOfOneByOneKeepsClaimedTouchesAndSwallowFlag) {
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [](Touch*, Event*) { return true; };
    listener->setSwallowTouches(true);
    dispatcher->addEventListenerWithFixedPriority(listener, 1);

    Touch a, b;
    a.setTouchInfo(0, 1, 1);
    b.setTouchInfo(1, 2, 2);
    EventTouch event;
    event.setEventCode(EventTouch::EventCode::BEGAN);
    event.setTouches({&a, &b});
    dispatcher->dispatchEvent(&event);
    ASSERT_EQ(listener->getClaimedTouches().size(), 2u);

    EventListenerTouchOneByOne* clone = listener->clone();
    EXPECT_EQ(clone->getClaimedTouches(), listener->getClaimedTouches());
    EXPECT_TRUE(clone->isSwallowTouches());
    EXPECT_TRUE(clone->checkAvailable());
    EXPECT_FALSE(clone->isRegistered());
}

TEST_F(EventListenerTest, CloneOfEachKindKeepsItsCallbacks) {
    std::vector<std::string> heard;
    auto* all = EventListenerTouchAllAtOnce::create();
    all->onTouchesCancelled = [&](const std::vector<Touch*>&, Event*) { heard.push_back("cancelled"); };
    auto* mouse = EventListenerMouse::create();
    mouse->onMouseUp = [&](EventMouse*) { heard.push_back("up"); };
    auto* acc = EventListenerAcceleration::create([&](Acceleration*, Event*) { heard.push_back("acc"); });
    auto* focus = EventListenerFocus::create();
    focus->onFocusChanged = [&](ui::Widget*, ui::Widget*) { heard.push_back("focus"); };
    auto* custom = EventListenerCustom::create("named", [&](EventCustom*) { heard.push_back("named"); });

    for (EventListener* l : std::vector<EventListener*>{all, mouse, acc, focus, custom})
        dispatcher->addEventListenerWithFixedPriority(l->clone(), 1);
    EXPECT_EQ(custom->clone()->getListenerID(), "named");

    Touch t;
    t.setTouchInfo(0, 0, 0);
    EventTouch cancel;
    cancel.setEventCode(EventTouch::EventCode::CANCELLED);
    cancel.setTouches({&t});
    dispatcher->dispatchEvent(&cancel);
    EventMouse up(EventMouse::MouseEventType::MOUSE_UP);
    dispatcher->dispatchEvent(&up);
    EventAcceleration sample(Acceleration{});
    dispatcher->dispatchEvent(&sample);
    EventFocus change(nullptr, nullptr);
    dispatcher->dispatchEvent(&change);
    dispatcher->dispatchCustomEvent("named");
    EXPECT_EQ(heard, (std::vector<std::string>{"cancelled", "up", "acc", "focus", "named"}));
}

// The assets manager's listener reuses the custom listener's behaviour by deriving from it.
class CountingCustomListener : public EventListenerCustom {
public:
    explicit CountingCustomListener(int* destroyed) : _destroyed(destroyed) {}
    ~CountingCustomListener() override { ++*_destroyed; }

private:
    int* _destroyed;
};

TEST_F(EventListenerTest, DerivedCustomListenerIsHeardAndReleasedByTheDispatcher) {
    int destroyed = 0, heard = 0;
    auto* listener = new CountingCustomListener(&destroyed);
    ASSERT_TRUE(listener->init("derived", [&](EventCustom*) { ++heard; }));
    dispatcher->addEventListenerWithFixedPriority(listener, 2);
    listener->release(); // the dispatcher's reference is now the only one
    dispatcher->dispatchCustomEvent("derived");
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(destroyed, 0);
    dispatcher->removeEventListener(listener);
    EXPECT_EQ(destroyed, 1);
}

} // namespace
