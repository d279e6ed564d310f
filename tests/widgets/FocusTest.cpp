#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventListenerFocus.h"
#include "tests/widgets/WidgetKit.h"
#include "widgets/Layout.h"
#include "widgets/LayoutParameter.h"
#include "widgets/ScrollView.h"

using namespace talvik2d;
using namespace talvik2d::ui;
using Calls = std::vector<std::string>;
using Dir = Widget::FocusDirection;

namespace {

class FocusTest : public widgetkit::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        focusListener = EventListenerFocus::create();
        focusListener->onFocusChanged = [this](Widget* lost, Widget* got) {
            calls.push_back("event " + nameOf(lost) + "->" + nameOf(got));
        };
        director->getEventDispatcher()->addEventListenerWithFixedPriority(focusListener, 1);
    }
    void TearDown() override {
        if (focusListener) director->getEventDispatcher()->removeEventListener(focusListener);
        Widget::enableDpadNavigation(false);
        WidgetTest::TearDown();
    }
    static std::string nameOf(Widget* w) { return w ? w->getName() : "null"; }

    Layout* layout(const std::string& name, Layout::Type type, const Size& size) {
        Layout* l = Layout::create();
        l->setName(name);
        l->setLayoutType(type);
        l->setContentSize(size);
        return l;
    }
    Widget* item(const std::string& name, const Size& size, Layout* parent) {
        Widget* w = Widget::create();
        w->setName(name);
        w->ignoreContentAdaptWithSize(false);
        w->setContentSize(size);
        parent->addChild(w);
        return w;
    }
    // Three 50 x 50 items a, b, c in a horizontal row on the scene.
    Layout* row(Widget** a, Widget** b, Widget** c) {
        Layout* l = layout("row", Layout::Type::HORIZONTAL, Size(300, 50));
        *a = item("a", Size(50, 50), l);
        *b = item("b", Size(50, 50), l);
        *c = item("c", Size(50, 50), l);
        scene->addChild(l);
        frame();
        return l;
    }
    // Moves the focus from the focused widget, as the d-pad does.
    Widget* step(Dir direction) {
        Widget* from = Widget::getCurrentFocusedWidget();
        return from->findNextFocusedWidget(direction, from);
    }

    EventListenerFocus* focusListener = nullptr;
};

TEST_F(FocusTest, ARowWalksRightAndLoopsOnlyWhenAskedTo) {
    Widget *a, *b, *c;
    Layout* l = row(&a, &b, &c);
    a->requestFocus();
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), a);
    EXPECT_EQ(step(Dir::RIGHT), b);
    EXPECT_TRUE(b->isFocused());
    EXPECT_FALSE(a->isFocused());
    EXPECT_EQ(step(Dir::RIGHT), c);
    EXPECT_EQ(step(Dir::RIGHT), c) << "the outermost row keeps its last item";
    EXPECT_EQ(step(Dir::UP), c) << "a crossing direction with nowhere to go stays";
    l->setLoopFocus(true);
    EXPECT_EQ(step(Dir::RIGHT), a);
    EXPECT_EQ(step(Dir::LEFT), c);
    EXPECT_TRUE(c->isFocused());
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), c);
}

TEST_F(FocusTest, FocusEventsNameBothWidgetsAndSkipDisabledOnes) {
    Widget *a, *b, *c;
    row(&a, &b, &c);
    for (Widget* w : {a, b, c}) {
        w->onFocusChanged = [this, w, own = w->onFocusChanged](Widget* lost, Widget* got) {
            calls.push_back(w->getName() + " hears " + nameOf(lost) + "->" + nameOf(got));
            own(lost, got);
        };
    }
    a->requestFocus();
    calls.clear();
    b->setFocusEnabled(false);
    EXPECT_EQ(step(Dir::RIGHT), c);
    EXPECT_EQ(calls, (Calls{"c hears a->c", "a hears a->c", "event a->c"})) << "b is passed over silently";

    calls.clear();
    c->requestFocus();
    a->dispatchFocusEvent(a, c);
    EXPECT_TRUE(calls.empty()) << "a is not focused, so c stands in for it and nothing changes";

    c->dispatchFocusEvent(b, a);
    EXPECT_EQ(calls, (Calls{"a hears c->a", "c hears c->a", "event c->a"})) << "the focused widget loses it";
    EXPECT_TRUE(a->isFocused());
    EXPECT_FALSE(c->isFocused());

    calls.clear();
    a->setFocused(false);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), a) << "clearing the flag keeps the focused widget";
}

TEST_F(FocusTest, UpInARowInsideAColumnGoesToTheColumnsPreviousChild) {
    Layout* column = layout("column", Layout::Type::VERTICAL, Size(300, 100));
    Widget* top = item("top", Size(50, 50), column);
    Layout* inner = layout("inner", Layout::Type::HORIZONTAL, Size(300, 50));
    column->addChild(inner);
    item("h1", Size(50, 50), inner);
    Widget* h2 = item("h2", Size(50, 50), inner);
    scene->addChild(column);
    frame();
    h2->requestFocus();
    EXPECT_EQ(step(Dir::UP), top);
    EXPECT_TRUE(top->isFocused());
    EXPECT_FALSE(h2->isFocused());
}

TEST_F(FocusTest, EnteringALayoutFocusesTheChildNearestThePreviousWidget) {
    // A column of v1 over v2 on the left of a row, r on the right at v2's height.
    Layout* outer = layout("outer", Layout::Type::HORIZONTAL, Size(300, 100));
    Layout* column = layout("column", Layout::Type::VERTICAL, Size(100, 100));
    outer->addChild(column);
    Widget* v1 = item("v1", Size(100, 50), column);
    Widget* v2 = item("v2", Size(100, 50), column);
    Widget* r = item("r", Size(50, 50), outer);
    auto* bottom = LinearLayoutParameter::create();
    bottom->setGravity(LinearLayoutParameter::Gravity::BOTTOM);
    r->setLayoutParameter(bottom);
    scene->addChild(outer);
    frame();
    ASSERT_FLOAT_EQ(r->getPositionY(), 25);
    ASSERT_FLOAT_EQ(v2->getPositionY(), 25);

    r->requestFocus();
    EXPECT_EQ(step(Dir::LEFT), v2) << "v2 is nearer than the first child";
    EXPECT_FALSE(column->isFocused());

    // A column that keeps its children out hands the choice to its parent, whose nearest child is r itself.
    column->setPassFocusToChild(false);
    r->requestFocus();
    calls.clear();
    EXPECT_EQ(step(Dir::LEFT), r);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(v1->isFocused());
}

TEST_F(FocusTest, NestedDistancesAreComparedAsWholeNumbers) {
    // x holds two small layouts p and q with one item each; b sits right of x with its centre at (105, 95).
    Layout* root = layout("root", Layout::Type::HORIZONTAL, Size(200, 100));
    Layout* x = layout("x", Layout::Type::ABSOLUTE, Size(100, 100));
    root->addChild(x);
    Widget* b = item("b", Size(10, 10), root);
    Layout* p = layout("p", Layout::Type::ABSOLUTE, Size(1, 1));
    Layout* q = layout("q", Layout::Type::ABSOLUTE, Size(1, 1));
    x->addChild(p);
    x->addChild(q);
    Widget* pItem = item("pItem", Size(2, 2), p);
    Widget* qItem = item("qItem", Size(2, 2), q);
    pItem->setPosition(Vec2(105 - 10.9f, 95)); // 10.9 from b
    qItem->setPosition(Vec2(105, 95 - 10.2f)); // 10.2 from b
    scene->addChild(root);
    frame();
    ASSERT_NEAR(b->convertToWorldSpace(Vec2(5, 5)).x, 105, 1e-4);
    ASSERT_NEAR(b->convertToWorldSpace(Vec2(5, 5)).y, 95, 1e-4);

    b->requestFocus();
    EXPECT_EQ(step(Dir::LEFT), pItem) << "both score 10; the first in child order wins";
    EXPECT_TRUE(pItem->isFocused());
    EXPECT_FALSE(qItem->isFocused());
}

TEST_F(FocusTest, TheDpadMovesTheFocusOncePerKeyRelease) {
    Widget *a, *b, *c;
    row(&a, &b, &c);
    keyRelease(160);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), nullptr) << "navigation is off";

    a->requestFocus();
    Widget::enableDpadNavigation(true);
    keyPress(160);
    EXPECT_TRUE(a->isFocused()) << "pressing does nothing";
    keyRelease(160);
    EXPECT_TRUE(b->isFocused());
    keyRelease(65);
    keyRelease(162);
    EXPECT_TRUE(b->isFocused()) << "other keys and a crossing direction with nowhere to go change nothing";
    keyRelease(159);
    EXPECT_TRUE(a->isFocused());

    // The tracked widget dies: the controller goes with it and later keys are ignored.
    a->removeFromParent();
    frame();
    keyRelease(160);
    EXPECT_FALSE(b->isFocused());
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), nullptr);
}

TEST_F(FocusTest, OverrideAndTheTap) {
    Widget *a, *b, *c;
    row(&a, &b, &c);
    a->requestFocus();
    a->nextFocusOverride = [c](Dir direction) { return direction == Dir::DOWN ? c : nullptr; };
    EXPECT_EQ(step(Dir::DOWN), c);
    EXPECT_TRUE(c->isFocused());
    a->requestFocus();
    EXPECT_EQ(step(Dir::RIGHT), b) << "no override for this direction";

    b->setTouchEnabled(true);
    calls.clear();
    tap(Vec2(75, 25));
    EXPECT_TRUE(calls.empty()) << "tapping the focused widget sends no focus event";
    tap(Vec2(125, 25));
    EXPECT_TRUE(b->isFocused()) << "c is not touch-enabled";
}

TEST_F(FocusTest, FocusCallbacksMayRemoveEitherWidget) {
    Widget *a, *b, *c;
    row(&a, &b, &c);
    a->requestFocus();
    Widget::enableDpadNavigation(true);
    // b, getting the focus, removes a, which loses it and still hears of it afterwards.
    Widget* doomed = a;
    b->onFocusChanged = [own = b->onFocusChanged, &doomed](Widget* lost, Widget* got) {
        own(lost, got);
        if (doomed) doomed->removeFromParent();
        doomed = nullptr;
    };
    int aHeard = 0;
    a->onFocusChanged = [own = a->onFocusChanged, &aHeard](Widget* lost, Widget* got) {
        ++aHeard;
        own(lost, got);
    };
    keyRelease(160);
    EXPECT_EQ(aHeard, 1);
    EXPECT_TRUE(b->isFocused());
    EXPECT_EQ(calls.back(), "event a->b");

    // c removes itself as it gets the focus: the navigator goes with the focused widget mid-search.
    c->onFocusChanged = [own = c->onFocusChanged, c](Widget* lost, Widget* got) {
        own(lost, got);
        c->removeFromParent();
    };
    keyRelease(160);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), nullptr);
    keyRelease(159);
    EXPECT_FALSE(b->isFocused()) << "no navigator is left to move it";
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), nullptr);
}

// The search asks layouts again as it walks: a scroll view asked from itself (its own layout type
// absolute) asked itself back without end, and so did a focused layout inside a scroll view and the view.
// Each search ends, with a widget of the tree.
TEST_F(FocusTest, ASearchThatWouldAskItselfBackEndsWhereItStarted) {
    ScrollView* view = ScrollView::create();
    view->setName("view");
    view->setContentSize(Size(100, 100));
    scene->addChild(view);
    Layout* inner = layout("inner", Layout::Type::HORIZONTAL, Size(50, 50));
    Widget* x = item("x", Size(20, 20), inner);
    view->addChild(inner);
    frame();
    for (Dir direction : {Dir::LEFT, Dir::RIGHT, Dir::UP, Dir::DOWN}) {
        EXPECT_EQ(view->findNextFocusedWidget(direction, view), view);
        inner->setFocused(true);
        Widget* next = view->findNextFocusedWidget(direction, inner);
        EXPECT_TRUE(next == inner || next == view || next == x) << nameOf(next);
        inner->setFocused(false);
    }
}

} // namespace
