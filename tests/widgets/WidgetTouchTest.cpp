#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/widgets/WidgetKit.h"
#include "widgets/Layout.h"
#include "widgets/Widget.h"

using namespace talvik2d;
using namespace talvik2d::ui;
using Calls = std::vector<std::string>;

namespace {

// A layout that records what its children report through it.
class InterceptingLayout : public Layout {
public:
    static InterceptingLayout* create(Calls* calls) {
        auto* l = new InterceptingLayout();
        l->init();
        l->autorelease();
        l->_calls = calls;
        return l;
    }
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override {
        static const char* const names[] = {"BEGAN", "MOVED", "ENDED", "CANCELED"};
        _calls->push_back("parent.intercept." + std::string(names[static_cast<int>(event)]) + "." + sender->getName());
        Layout::interceptTouchEvent(event, sender, touch);
    }

private:
    Calls* _calls = nullptr;
};

class WidgetTouchTest : public widgetkit::WidgetTest {
protected:
    // A 100 x 50 touch widget at (100..200, 100..150) inside a 480 x 320 layout on the scene.
    void SetUp() override {
        WidgetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        root = InterceptingLayout::create(&calls);
        root->setContentSize(Size(480, 320));
        scene->addChild(root);
        button = makeTouchWidget("w", Vec2(100, 100));
        root->addChild(button);
        frame();
    }
    Widget* makeTouchWidget(const std::string& name, const Vec2& origin) {
        Widget* w = Widget::create();
        w->setName(name);
        w->setAnchorPoint(Vec2());
        w->ignoreContentAdaptWithSize(false);
        w->setContentSize(Size(100, 50));
        w->setPosition(origin);
        w->setTouchEnabled(true);
        w->setFocusEnabled(false);
        record(w, name);
        return w;
    }

    InterceptingLayout* root = nullptr;
    Widget* button = nullptr;
};

TEST_F(WidgetTouchTest, CallbackOrdersOfTapsLeavesReturnsAndCancels) {
    struct Case {
        const char* name;
        std::function<void(WidgetTouchTest*)> gesture;
        Calls expected;
    } cases[] = {
        {"tap", [](WidgetTouchTest* t) { t->tap(Vec2(150, 120)); }, {"w.BEGAN", "w.ENDED", "w.click"}},
        {"leave",
         [](WidgetTouchTest* t) {
             t->press(Vec2(150, 120));
             t->move(Vec2(300, 120));
             t->release(Vec2(300, 120));
         },
         {"w.BEGAN", "w.MOVED", "w.CANCELED"}},
        {"leave and return",
         [](WidgetTouchTest* t) {
             t->press(Vec2(150, 120));
             t->move(Vec2(300, 120));
             t->move(Vec2(160, 130));
             t->release(Vec2(160, 130));
         },
         {"w.BEGAN", "w.MOVED", "w.MOVED", "w.ENDED", "w.click"}},
        {"system cancel",
         [](WidgetTouchTest* t) {
             t->press(Vec2(150, 120));
             t->cancel(Vec2(150, 120));
         },
         {"w.BEGAN", "w.CANCELED"}},
        {"miss", [](WidgetTouchTest* t) { t->tap(Vec2(50, 50)); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        c.gesture(this);
        Calls own;
        for (const std::string& call : calls)
            if (call.rfind("w.", 0) == 0) own.push_back(call);
        EXPECT_EQ(own, c.expected);
        EXPECT_FALSE(button->isHighlighted());
    }
}

TEST_F(WidgetTouchTest, PhasesClimbToTheParentWidgetButNotTheCancel) {
    press(Vec2(150, 120));
    move(Vec2(150, 121));
    cancel(Vec2(150, 121));
    const Calls expected = {"parent.intercept.BEGAN.w", "w.BEGAN", "parent.intercept.MOVED.w", "w.MOVED", "w.CANCELED"};
    EXPECT_EQ(calls, expected);

    calls.clear();
    button->setPropagateTouchEvents(false);
    tap(Vec2(150, 120));
    EXPECT_EQ(calls, (Calls{"w.BEGAN", "w.ENDED", "w.click"}));
}

TEST_F(WidgetTouchTest, APlainNodeBetweenEndsThePropagation) {
    Node* plain = Node::create();
    root->addChild(plain);
    Widget* inner = makeTouchWidget("inner", Vec2(300, 200));
    plain->addChild(inner);
    frame();
    tap(Vec2(350, 220));
    EXPECT_EQ(calls, (Calls{"inner.BEGAN", "inner.ENDED", "inner.click"}));
}

// Disabled widgets and invisible nodes anywhere above (also behind plain nodes) keep the touch unclaimed.
TEST_F(WidgetTouchTest, DisabledOrInvisibleWidgetsAndAncestorsDoNotClaim) {
    struct Case {
        const char* name;
        std::function<void(Widget* outer, Node* plain, Widget* inner)> setUp;
    } cases[] = {
        {"disabled", [](Widget*, Node*, Widget* inner) { inner->setEnabled(false); }},
        {"invisible", [](Widget*, Node*, Widget* inner) { inner->setVisible(false); }},
        {"invisible plain ancestor", [](Widget*, Node* plain, Widget*) { plain->setVisible(false); }},
        {"disabled ancestor behind a plain node", [](Widget* outer, Node*, Widget*) { outer->setEnabled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout* outer = Layout::create();
        outer->setContentSize(Size(480, 320));
        Node* plain = Node::create();
        Widget* inner = makeTouchWidget("inner", Vec2(300, 200));
        outer->addChild(plain);
        plain->addChild(inner);
        scene->addChild(outer);
        c.setUp(outer, plain, inner);
        calls.clear();
        tap(Vec2(350, 220));
        EXPECT_TRUE(calls.empty()) << calls.size();
        outer->removeFromParent();
    }
}

TEST_F(WidgetTouchTest, EveryEnclosingClippingLayoutMustContainThePoint) {
    Layout* outer = Layout::create();
    outer->setContentSize(Size(200, 200));
    outer->setPosition(Vec2(250, 50));
    outer->setClippingEnabled(true);
    Layout* inner = Layout::create();
    inner->setContentSize(Size(100, 100));
    inner->setPosition(Vec2(150, 0)); // half outside the outer one: 400..500 on screen
    inner->setClippingEnabled(true);
    inner->setClippingType(Layout::ClippingType::SCISSOR);
    Widget* w = makeTouchWidget("clipped", Vec2(0, 0));
    w->setContentSize(Size(100, 100));
    outer->addChild(inner);
    inner->addChild(w);
    scene->addChild(outer);
    frame();
    tap(Vec2(470, 80)); // inside the widget and the inner layout, outside the outer one
    EXPECT_TRUE(calls.empty());
    tap(Vec2(420, 80));
    EXPECT_EQ(calls, (Calls{"clipped.BEGAN", "clipped.ENDED", "clipped.click"}));
}

TEST_F(WidgetTouchTest, SwallowingIsTheListenersAndOnlyExistsWithIt) {
    Widget* w = Widget::create();
    w->setSwallowTouches(false);
    w->setTouchEnabled(true);
    EXPECT_TRUE(w->isSwallowTouches());
    w->setSwallowTouches(false);
    EXPECT_FALSE(w->isSwallowTouches());
    w->setTouchEnabled(false);
    EXPECT_FALSE(w->isSwallowTouches());
}

TEST_F(WidgetTouchTest, AFocusEnabledWidgetTakesTheFocusBeforeTheEndedCallback) {
    button->setFocusEnabled(true);
    bool focusedAtEnd = false;
    button->addTouchEventListener([&](Ref*, Widget::TouchEventType type) {
        if (type == Widget::TouchEventType::ENDED) focusedAtEnd = button->isFocused();
    });
    tap(Vec2(150, 120));
    EXPECT_TRUE(focusedAtEnd);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), button);
}

// A callback that removes its widget and drops the last reference: the widget lives until the step ends.
TEST_F(WidgetTouchTest, ACallbackThatRemovesAndReleasesItsWidgetIsSafe) {
    struct Case {
        Widget::TouchEventType phase;
        Calls expected;
    } cases[] = {
        {Widget::TouchEventType::BEGAN, {"parent.intercept.BEGAN.doomed"}},
        {Widget::TouchEventType::ENDED, {"parent.intercept.BEGAN.doomed", "parent.intercept.ENDED.doomed", "clicked"}}};
    for (const Case& c : cases) {
        const Widget::TouchEventType phase = c.phase;
        Widget* w = makeTouchWidget("doomed", Vec2(300, 200));
        w->retain();
        root->addChild(w);
        frame();
        w->addTouchEventListener([w, phase](Ref*, Widget::TouchEventType type) {
            if (type != phase) return;
            w->removeFromParent();
            w->release();
        });
        w->addClickEventListener([this](Ref*) { calls.push_back("clicked"); });
        calls.clear();
        tap(Vec2(350, 220));
        frame();
        EXPECT_EQ(calls, c.expected);
        EXPECT_EQ(root->getChildByName("doomed"), nullptr);
    }
}

} // namespace
