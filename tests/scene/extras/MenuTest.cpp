#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "kit/DirectorKit.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventListenerTouchOneByOne.h"
#include "runtime/EventTouch.h"
#include "runtime/Touch.h"
#include "scene/extras/Menu.h"
#include "scene/extras/MenuItem.h"

using namespace talvik2d;
using testkit::CallLog;

namespace {

// An item that records what the menu asks of it.
class TracingMenuItem : public MenuItem {
public:
    static TracingMenuItem* make(CallLog* log, const std::string& name, const Vec2& position,
                                 const Size& size = Size(100, 50)) {
        auto* item = new TracingMenuItem();
        item->_log = log;
        item->setName(name);
        item->initWithCallback([log, name](Ref*) { log->push_back(name + ".callback"); });
        item->setContentSize(size);
        item->setPosition(position);
        item->autorelease();
        return item;
    }
    void selected() override {
        _log->push_back(getName() + ".selected");
        MenuItem::selected();
    }
    void unselected() override {
        _log->push_back(getName() + ".unselected");
        MenuItem::unselected();
    }
    void activate() override {
        _log->push_back(getName() + ".activate");
        MenuItem::activate();
    }

private:
    CallLog* _log = nullptr;
};

class MenuTest : public testkit::DirectorTest {
protected:
    // A running scene with a menu of A at (-100, 0) and B at (100, 0) from the window centre.
    void SetUp() override {
        DirectorTest::SetUp();
        scene = Scene::create();
        a = TracingMenuItem::make(&log, "A", Vec2(-100, 0));
        b = TracingMenuItem::make(&log, "B", Vec2(100, 0));
        menu = Menu::create(a, b, nullptr);
        scene->addChild(menu);
        auto* below = EventListenerTouchOneByOne::create();
        below->onTouchBegan = [this](Touch*, Event*) {
            log.push_back("below.began");
            return false;
        };
        director->getEventDispatcher()->addEventListenerWithFixedPriority(below, 1);
        director->runWithScene(scene);
        director->mainLoop(1.0f / 60.0f);
    }
    // A touch at a point of the GL window (origin bottom left).
    void send(EventTouch::EventCode code, float x, float y, int id = 0) {
        Touch& t = id == 0 ? finger : secondFinger;
        t.setTouchInfo(id, x, 640 - y);
        EventTouch event;
        event.setEventCode(code);
        event.setTouches({&t});
        director->getEventDispatcher()->dispatchEvent(&event);
    }
    void press(float x, float y, int id = 0) { send(EventTouch::EventCode::BEGAN, x, y, id); }
    void move(float x, float y) { send(EventTouch::EventCode::MOVED, x, y); }
    void release(float x, float y) { send(EventTouch::EventCode::ENDED, x, y); }
    void cancel(float x, float y) { send(EventTouch::EventCode::CANCELLED, x, y); }

    Scene* scene = nullptr;
    Menu* menu = nullptr;
    TracingMenuItem* a = nullptr;
    TracingMenuItem* b = nullptr;
    Touch finger;
    Touch secondFinger;
};

// Window centre (480, 320): A covers x 330..430, B 530..630, both y 295..345.
TEST_F(MenuTest, PressOnAMoveOntoBReleaseActivatesOnlyB) {
    press(380, 320);
    EXPECT_EQ(menu->getTouchState(), Menu::TouchState::TRACKING_TOUCH);
    move(580, 320);
    release(580, 320);
    EXPECT_EQ(log, (CallLog{"A.selected", "A.unselected", "B.selected", "B.unselected", "B.activate", "B.callback"}));
    EXPECT_EQ(menu->getTouchState(), Menu::TouchState::WAITING);
    EXPECT_EQ(menu->getSelectedItem(), b); // left in place
}

TEST_F(MenuTest, MovingOffEveryItemUnselectsAndReleasingThereActivatesNothing) {
    press(380, 320);
    move(480, 500);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    EXPECT_EQ(menu->getTouchState(), Menu::TouchState::TRACKING_TOUCH);
    release(480, 500);
    EXPECT_EQ(log, (CallLog{"A.selected", "A.unselected"}));
    EXPECT_EQ(menu->getTouchState(), Menu::TouchState::WAITING);
}

TEST_F(MenuTest, CancellingATrackedTouchUnselectsWithoutActivating) {
    press(580, 320);
    cancel(580, 320);
    EXPECT_EQ(log, (CallLog{"B.selected", "B.unselected"}));
    EXPECT_EQ(menu->getTouchState(), Menu::TouchState::WAITING);
}

TEST_F(MenuTest, TouchesOutsideItemsOrOnDisabledOrHiddenOnesPassThrough) {
    press(480, 500); // between and above the items
    move(380, 320);  // never offered: the menu did not claim it
    release(380, 320);
    EXPECT_EQ(log, (CallLog{"below.began"}));

    log.clear();
    a->setEnabled(false);
    press(380, 320);
    a->setEnabled(true);
    b->setVisible(false);
    press(580, 320);
    b->setVisible(true);
    EXPECT_EQ(log, (CallLog{"below.began", "below.began"}));

    log.clear();
    Node* parent = Node::create();
    scene->addChild(parent);
    menu->retain();
    menu->removeFromParentAndCleanup(false);
    parent->addChild(menu);
    menu->release();
    parent->setVisible(false);
    press(380, 320);
    EXPECT_EQ(log, (CallLog{"below.began"}));

    log.clear();
    parent->setVisible(true);
    menu->setEnabled(false);
    press(380, 320);
    EXPECT_EQ(log, (CallLog{"below.began"}));
}

TEST_F(MenuTest, ASecondTouchWhileOneIsTrackedIsRefused) {
    press(380, 320);
    press(580, 320, 1);
    EXPECT_EQ(log, (CallLog{"A.selected", "below.began"}));
}

TEST_F(MenuTest, TheLaterOfTwoOverlappingItemsWinsAndRemovingTheSelectedOneClearsIt) {
    TracingMenuItem* over = TracingMenuItem::make(&log, "C", Vec2(-90, 0));
    menu->addChild(over);
    press(400, 320); // inside A and C
    EXPECT_EQ(menu->getSelectedItem(), over);
    menu->removeChild(over, true);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    move(390, 320);
    EXPECT_EQ(menu->getSelectedItem(), a);
    release(390, 320);
    EXPECT_EQ(log, (CallLog{"C.selected", "A.selected", "A.unselected", "A.activate", "A.callback"}));
}

TEST_F(MenuTest, RemovingEveryChildDuringATouchLeavesNoSelectedItemBehind) {
    press(380, 320);
    menu->removeAllChildren();
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    release(380, 320);
    EXPECT_EQ(log, (CallLog{"A.selected"}));
    EXPECT_EQ(menu->getTouchState(), Menu::TouchState::WAITING);
}

TEST_F(MenuTest, AnEmptyMenuCoversTheWindowAtItsCentreAndClaimsNothing) {
    Menu* empty = Menu::create();
    EXPECT_TRUE(empty->getContentSize().equals(Size(960, 640)));
    EXPECT_EQ(empty->getPosition(), Vec2(480, 320));
    EXPECT_TRUE(empty->isIgnoreAnchorPointForPosition());
    EXPECT_TRUE(empty->isEnabled());
    scene->addChild(empty, 5);
    director->mainLoop(1.0f / 60.0f);
    press(100, 100);
    EXPECT_EQ(log, (CallLog{"below.began"}));
    empty->setTag(7);
    EXPECT_EQ(empty->getDescription(), "<Menu | Tag = 7>");
    EXPECT_EQ(a->getLocalZOrder(), 0);
    EXPECT_EQ(b->getLocalZOrder(), 1);
}

TEST_F(MenuTest, ExitingWhileTrackingUnselectsTheItem) {
    press(380, 320);
    menu->onExit();
    EXPECT_EQ(menu->getTouchState(), Menu::TouchState::WAITING);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    EXPECT_EQ(log, (CallLog{"A.selected", "A.unselected"}));
    menu->onEnter();
}

// Layouts: the positions each child gets (the window is 960 x 640).
struct MenuLayoutCase {
    const char* name;
    std::vector<Size> sizes;
    std::vector<float> scales;
    std::function<void(Menu*)> align;
    std::vector<Vec2> expected;
};

TEST_F(MenuTest, LayoutsPlaceTheirChildren) {
    const Vec2 kept(1234, 5678); // a child the layout leaves alone keeps this
    const std::vector<MenuLayoutCase> cases = {
        {"vertical",
         {{100, 40}, {100, 40}, {100, 40}},
         {1, 1, 1},
         [](Menu* m) { m->alignItemsVertically(); },
         {{0, 45}, {0, 0}, {0, -45}}},
        {"vertical scaled",
         {{10, 40}, {10, 40}},
         {2, 1},
         [](Menu* m) { m->alignItemsVerticallyWithPadding(0); },
         {{0, 20}, {0, -40}}},
        {"horizontal",
         {{100, 10}, {100, 10}},
         {2, 1},
         [](Menu* m) { m->alignItemsHorizontallyWithPadding(0); },
         {{-50, 0}, {100, 0}}},
        {"horizontal padded",
         {{100, 10}, {100, 10}, {100, 10}},
         {1, 1, 1},
         [](Menu* m) { m->alignItemsHorizontally(); },
         {{-105, 0}, {0, 0}, {105, 0}}},
        {"columns [2]",
         {{50, 40}, {50, 40}},
         {1, 1},
         [](Menu* m) { m->alignItemsInColumnsWithArray({Value(2)}); },
         {{-160, 0}, {160, 0}}},
        {"columns [2, 1]",
         {{50, 40}, {50, 40}, {50, 60}},
         {1, 1, 1},
         [](Menu* m) {
             m->alignItemsInColumnsWithArray({Value(2), Value(1)});
         },
         {{-160, 32}, {160, 32}, {0, -23}}},
        {"rows [2, 1]",
         {{50, 40}, {50, 40}, {50, 40}},
         {1, 1, 1},
         [](Menu* m) {
             m->alignItemsInRowsWithArray({Value(2), Value(1)});
         },
         {{-30, -235}, {-30, -285}, {25, -280}}},
        // A list too short ends the layout; counts below 1 count as 1.
        {"columns, short list",
         {{50, 40}, {50, 40}, {50, 40}},
         {1, 1, 1},
         [](Menu* m) { m->alignItemsInColumnsWithArray({Value(1)}); },
         {{0, 0}, kept, kept}},
        {"columns, zero and negative",
         {{50, 40}, {50, 40}},
         {1, 1},
         [](Menu* m) {
             m->alignItemsInColumnsWithArray({Value(0), Value(-3)});
         },
         {{0, 22}, {0, -23}}},
        {"columns, empty list", {{50, 40}}, {1}, [](Menu* m) { m->alignItemsInColumnsWithArray({}); }, {kept}},
        // Rows whose heights sum past an int's range: the sum is a height like any other.
        {"columns, rows past an int",
         {{50, 3e9f}, {50, 3e9f}},
         {1, 1},
         [](Menu* m) {
             m->alignItemsInColumnsWithArray({Value(1), Value(1)});
         },
         {{0, 1.5e9f}, {0, -1.5e9f}}},
        {"rows, short list",
         {{50, 40}, {50, 40}, {50, 40}},
         {1, 1, 1},
         [](Menu* m) { m->alignItemsInRowsWithArray({Value(1)}); },
         {{0, -280}, kept, kept}},
        {"rows, short last column",
         {{50, 40}, {50, 40}},
         {1, 1},
         [](Menu* m) {
             m->alignItemsInRowsWithArray({Value(1), Value(3)});
         },
         {{0, -280}, kept}},
        {"rows, zero count",
         {{50, 40}, {50, 40}},
         {1, 1},
         [](Menu* m) {
             m->alignItemsInRowsWithArray({Value(0), Value(0)});
         },
         {{-30, -280}, {25, -280}}},
    };
    for (const MenuLayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        Menu* layout = Menu::create();
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            MenuItem* item = MenuItem::create();
            item->setContentSize(c.sizes[i]);
            item->setScale(c.scales[i]);
            item->setPosition(kept);
            layout->addChild(item);
        }
        c.align(layout);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_NEAR(layout->getChildren().at(static_cast<ssize_t>(i))->getPositionX(), c.expected[i].x, 1e-3f) << i;
            EXPECT_NEAR(layout->getChildren().at(static_cast<ssize_t>(i))->getPositionY(), c.expected[i].y, 1e-3f) << i;
        }
    }
}

// Counts and extents at the ends of their types: a row count saturated at the int's end is one row of every item,
// and rows and columns of the largest extents each step past the one before by their whole extent.
TEST_F(MenuTest, LayoutsAtTheEndsOfTheirCountsAndExtents) {
    const auto menuOf = [](Size size) {
        Menu* layout = Menu::create();
        for (int i = 0; i < 2; ++i) {
            MenuItem* item = MenuItem::create();
            item->setContentSize(size);
            layout->addChild(item);
        }
        return layout;
    };
    const auto at = [](Menu* m, ssize_t i) { return m->getChildren().at(i)->getPosition(); };
    Menu* counted = menuOf(Size(50, 40));
    counted->alignItemsInColumnsWithArray({Value(INT_MAX)});
    const float halfWidth = Director::getInstance()->getWinSize().width / 2;
    for (ssize_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(std::isfinite(at(counted, i).x)) << i;
        EXPECT_GE(at(counted, i).x, -halfWidth) << i;
        EXPECT_LE(at(counted, i).x, halfWidth) << i;
        EXPECT_EQ(at(counted, i).y, at(counted, 0).y) << i;
    }
    EXPECT_GE(at(counted, 1).x, at(counted, 0).x);

    Menu* tall = menuOf(Size(50, 5e9f));
    tall->alignItemsInColumnsWithArray({Value(1), Value(1)});
    EXPECT_LT(at(tall, 1).y, at(tall, 0).y - 4e9f);
    Menu* wide = menuOf(Size(5e9f, 40));
    wide->alignItemsInRowsWithArray({Value(1), Value(1)});
    EXPECT_GT(at(wide, 1).x, at(wide, 0).x + 4e9f);
}

} // namespace
