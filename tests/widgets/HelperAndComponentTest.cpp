#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "tests/widgets/WidgetKit.h"
#include "widgets/Helper.h"
#include "widgets/Layout.h"
#include "widgets/LayoutComponent.h"
#include "widgets/Widget.h"

using namespace talvik2d;
using namespace talvik2d::ui;

namespace {

class HelperTest : public widgetkit::WidgetTest {};

TEST_F(HelperTest, SearchesArePreOrderOverWidgetChildrenOnly) {
    Widget* root = Widget::create();
    root->setTag(1);
    Widget* first = Widget::create();
    first->setName("twin");
    first->setActionTag(5);
    Widget* second = Widget::create();
    second->setName("twin");
    Widget* deep = Widget::create();
    deep->setTag(2);
    first->addChild(deep);
    Node* plain = Node::create();
    Widget* hidden = Widget::create();
    hidden->setTag(3);
    plain->addChild(hidden);
    root->addChild(first);
    root->addChild(second);
    root->addChild(plain);

    EXPECT_EQ(Helper::seekWidgetByTag(root, 1), root);
    EXPECT_EQ(Helper::seekWidgetByTag(root, 2), deep);
    EXPECT_EQ(Helper::seekWidgetByName(root, "twin"), first);
    EXPECT_EQ(Helper::seekWidgetByName(root, "Twin"), nullptr);
    EXPECT_EQ(Helper::seekActionWidgetByActionTag(root, 5), first);
    EXPECT_EQ(Helper::seekWidgetByTag(root, 3), nullptr) << "behind a plain node";
    EXPECT_EQ(Helper::seekWidgetByTag(nullptr, 1), nullptr);
}

TEST_F(HelperTest, Utf8SubstringsCountCharacters) {
    const std::string text = "a\xC3\xA9"
                             "b"; // a, e-acute, b
    const auto all = std::string::npos;
    struct Case {
        std::string str;
        std::string::size_type start, length;
        std::string expected;
    } cases[] = {
        {text, 1, 1, "\xC3\xA9"},
        {text, 1, all,
         "\xC3\xA9"
         "b"},
        {text, 1, 5,
         "\xC3\xA9"
         "b"},
        {text, 0, 0, ""},
        {text, 3, 1, ""},
        {text, 5, all, ""},
        {"\x80"
         "abc",
         0, 2, ""},
        {"", 0, 1, ""},
        {"abc", 2, all - 1, "c"},         // start + length wraps: saturates instead
        {"ab\xE2\x82", 2, 1, "\xE2\x82"}, // a cut final character ends at the string's end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.str + " " + std::to_string(c.start) + " " + std::to_string(c.length));
        EXPECT_EQ(Helper::getSubStringOfUTF8String(c.str, c.start, c.length), c.expected);
    }
}

TEST_F(HelperTest, CapInsetsAreRestrictedPerAxis) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Rect insets;
        Size texture;
        Rect expected;
    } cases[] = {
        {Rect(10, 10, 100, 100), Size(40, 200), Rect(20, 10, 1, 100)},
        {Rect(10, 10, 100, 100), Size(0, 200), Rect(0, 10, 0, 100)},
        {Rect(1, 2, 3, 4), Size(10, 10), Rect(1, 2, 3, 4)},
        {Rect(0, 0, 20, 5), Size(10, 10), Rect(5, 0, 1, 5)},
    };
    for (const Case& c : cases) EXPECT_TRUE(Helper::restrictCapInsetRect(c.insets, c.texture).equals(c.expected));
    const Rect kept = Helper::restrictCapInsetRect(Rect(1, 1, nan, 4), Size(10, 10));
    EXPECT_EQ(kept.origin.x, 1) << "a NaN extent is not smaller than the texture";
}

TEST_F(HelperTest, ScreenRectanglesHaveTheirOriginTopLeft) {
    Widget* w = Widget::create();
    w->ignoreContentAdaptWithSize(false);
    w->setContentSize(Size(100, 50));
    w->setAnchorPoint(Vec2());
    scene->addChild(w);
    const Rect r = Helper::convertBoundingBoxToScreen(w);
    EXPECT_TRUE(r.equals(Rect(0, 270, 100, 50))) << r.origin.x << "," << r.origin.y;
    EXPECT_TRUE(Helper::convertBoundingBoxToScreen(nullptr).equals(Rect::ZERO));
}

TEST_F(HelperTest, DoLayoutRefreshesChildComponentsWhileActive) {
    Node* parent = Node::create();
    parent->setContentSize(Size(200, 100));
    Node* child = Node::create();
    parent->addChild(child);
    LayoutComponent* c = LayoutComponent::bindLayoutComponent(child);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(LayoutComponent::bindLayoutComponent(child), c) << "one per node";
    c->setPositionPercentXEnabled(true);
    c->setPositionPercentX(0.5f);
    parent->setContentSize(Size(400, 100));
    Helper::changeLayoutSystemActiveState(false);
    Helper::doLayout(parent);
    EXPECT_EQ(child->getPositionX(), 100);
    Helper::changeLayoutSystemActiveState(true);
    Helper::doLayout(parent);
    EXPECT_EQ(child->getPositionX(), 200);
    Helper::doLayout(nullptr);
}

class LayoutComponentTest : public widgetkit::WidgetTest {
protected:
    // An owner of size s and anchor a inside a parent of size p.
    LayoutComponent* owned(const Size& p, const Size& s, const Vec2& a) {
        parent = Node::create();
        parent->setContentSize(p);
        owner = Node::create();
        owner->setContentSize(s);
        owner->setAnchorPoint(a);
        parent->addChild(owner);
        return LayoutComponent::bindLayoutComponent(owner);
    }
    Node* parent = nullptr;
    Node* owner = nullptr;
};

TEST_F(LayoutComponentTest, APositionRecordsPercentsAndMargins) {
    LayoutComponent* c = owned(Size(200, 100), Size(20, 10), Vec2(0.5f, 0.5f));
    c->setPosition(Vec2(50, 30));
    EXPECT_FLOAT_EQ(c->getPositionPercentX(), 0.25f);
    EXPECT_FLOAT_EQ(c->getPositionPercentY(), 0.3f);
    EXPECT_FLOAT_EQ(c->getLeftMargin(), 40);
    EXPECT_FLOAT_EQ(c->getRightMargin(), 140);
    EXPECT_FLOAT_EQ(c->getBottomMargin(), 25);
    EXPECT_FLOAT_EQ(c->getTopMargin(), 65);
    const Rect box = owner->getBoundingBox();
    c->setAnchorPosition(Vec2(0, 0));
    EXPECT_TRUE(owner->getBoundingBox().equals(box));
}

TEST_F(LayoutComponentTest, RefreshAppliesEdgesStretchAndPercents) {
    struct Case {
        const char* name;
        Size parentBefore, parentAfter, ownerSize;
        float anchorX;
        std::function<void(LayoutComponent*)> setUp;
        float x, width;
    } cases[] = {
        {"right edge keeps the right margin", Size(200, 100), Size(300, 100), Size(40, 10), 0,
         [](LayoutComponent* c) {
             c->setHorizontalEdge(LayoutComponent::HorizontalEdge::Right);
             c->setRightMargin(10);
         },
         250, 40},
        {"centre stretch never goes negative", Size(25, 100), Size(25, 100), Size(40, 10), 0,
         [](LayoutComponent* c) {
             c->setHorizontalEdge(LayoutComponent::HorizontalEdge::Center);
             c->setStretchWidthEnabled(true);
             c->setLeftMargin(10);
             c->setRightMargin(20);
         },
         10, 0},
        {"percent only skips edges", Size(200, 100), Size(300, 100), Size(40, 10), 0,
         [](LayoutComponent* c) {
             c->setHorizontalEdge(LayoutComponent::HorizontalEdge::Right);
             c->setRightMargin(10);
             c->setPercentOnlyEnabled(true);
         },
         7, 40},
        {"percent width under no edge", Size(200, 100), Size(300, 100), Size(40, 10), 0,
         [](LayoutComponent* c) {
             c->setPercentWidthEnabled(true);
             c->setPercentWidth(0.5f);
             c->setPercentOnlyEnabled(true);
         },
         7, 150},
        {"inactive does nothing", Size(200, 100), Size(300, 100), Size(40, 10), 0,
         [](LayoutComponent* c) {
             c->setHorizontalEdge(LayoutComponent::HorizontalEdge::Right);
             c->setActiveEnabled(false);
         },
         7, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutComponent* component = owned(c.parentBefore, c.ownerSize, Vec2(c.anchorX, 0));
        owner->setPosition(Vec2(7, 0));
        c.setUp(component);
        parent->setContentSize(c.parentAfter);
        component->refreshLayout();
        EXPECT_FLOAT_EQ(owner->getPositionX(), c.x);
        EXPECT_FLOAT_EQ(owner->getContentSize().width, c.width);
    }
}

TEST_F(LayoutComponentTest, ExclusionsAndOwnerlessOperations) {
    LayoutComponent* c = LayoutComponent::create();
    c->setPercentWidthEnabled(true);
    c->setStretchWidthEnabled(true);
    EXPECT_FALSE(c->isPercentWidthEnabled());
    c->setPercentWidthEnabled(true);
    EXPECT_FALSE(c->isStretchWidthEnabled());
    c->setPositionPercentXEnabled(true);
    c->setHorizontalEdge(LayoutComponent::HorizontalEdge::Left);
    EXPECT_FALSE(c->isPositionPercentXEnabled());
    // Without an owner nothing is read or moved.
    c->setPosition(Vec2(1, 2));
    c->setSize(Size(3, 4));
    c->setSizeWidth(5);
    c->setAnchorPosition(Vec2(1, 1));
    c->refreshLayout();
    EXPECT_TRUE(c->getSize().equals(Size::ZERO));

    // A zero-width parent gives percents of 0, not a division.
    LayoutComponent* z = owned(Size(0, 100), Size(10, 10), Vec2());
    z->setPosition(Vec2(5, 50));
    EXPECT_EQ(z->getPositionPercentX(), 0);
    z->setSize(Size(10, 10));
    EXPECT_EQ(z->getPercentWidth(), 0);
}

} // namespace
