#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/graph/Sprite.h"
#include "tests/widgets/WidgetKit.h"
#include "widgets/Layout.h"
#include "widgets/LayoutBoxes.h"
#include "widgets/LayoutParameter.h"
#include "widgets/ObjectFactory.h"
#include "widgets/Scale9Sprite.h"
#include "widgets/Widget.h"

using namespace talvik2d;
using namespace talvik2d::ui;

namespace {

class LayoutTest : public widgetkit::WidgetTest {
protected:
    Widget* box(const Size& size, const Vec2& anchor = Vec2(0.5f, 0.5f)) {
        Widget* w = Widget::create();
        w->ignoreContentAdaptWithSize(false);
        w->setContentSize(size);
        w->setAnchorPoint(anchor);
        return w;
    }
    Layout* layout(Layout::Type type, const Size& size) {
        Layout* l = Layout::create();
        l->setLayoutType(type);
        l->setContentSize(size);
        scene->addChild(l);
        return l;
    }
    static LinearLayoutParameter* linear(Widget* w) {
        return dynamic_cast<LinearLayoutParameter*>(w->getLayoutParameter());
    }
    static RelativeLayoutParameter* relative(Widget* w) {
        return dynamic_cast<RelativeLayoutParameter*>(w->getLayoutParameter());
    }
};

TEST_F(LayoutTest, ANewLayoutAndBoxesHaveTheDocumentedDefaults) {
    Layout* l = Layout::create();
    EXPECT_EQ(l->getAnchorPoint(), Vec2());
    EXPECT_TRUE(l->getContentSize().equals(Size::ZERO));
    EXPECT_FALSE(l->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(l->getLayoutType(), Layout::Type::ABSOLUTE);
    EXPECT_EQ(l->getBackGroundColorType(), Layout::BackGroundColorType::NONE);
    EXPECT_FALSE(l->isClippingEnabled());
    EXPECT_EQ(l->getClippingType(), Layout::ClippingType::STENCIL);
    EXPECT_TRUE(l->isPassFocusToChild());
    EXPECT_EQ(l->getDescription(), "Layout");
    HBox* h = HBox::create();
    EXPECT_EQ(h->getLayoutType(), Layout::Type::HORIZONTAL);
    EXPECT_EQ(h->getDescription(), "Layout");
    EXPECT_EQ(VBox::create(Size(10, 20))->getContentSize().height, 20);
    EXPECT_EQ(RelativeBox::create()->getLayoutType(), Layout::Type::RELATIVE);
}

TEST_F(LayoutTest, ChildrenGetTheParameterTheirLayoutNeeds) {
    Layout* vertical = layout(Layout::Type::VERTICAL, Size(100, 100));
    Widget* a = box(Size(10, 10));
    vertical->addChild(a);
    EXPECT_NE(linear(a), nullptr);
    Layout* absolute = layout(Layout::Type::ABSOLUTE, Size(100, 100));
    Widget* b = box(Size(10, 10));
    absolute->addChild(b);
    EXPECT_EQ(b->getLayoutParameter(), nullptr);
    vertical->setLayoutType(Layout::Type::RELATIVE);
    EXPECT_NE(relative(a), nullptr);
    EXPECT_NE(a->getLayoutParameterOfType(LayoutParameter::Type::LINEAR), nullptr);
}

// Positions from the managers: (anchor, size, margin, gravity) -> position, per case.
TEST_F(LayoutTest, LinearManagersPlaceByGravityAndMargins) {
    struct Case {
        const char* name;
        Layout::Type type;
        Vec2 anchor;
        Margin margin;
        LinearLayoutParameter::Gravity gravity;
        std::vector<Vec2> expected;
    } cases[] = {
        {"horizontal plain",
         Layout::Type::HORIZONTAL,
         Vec2(0.5f, 0.5f),
         Margin(),
         LinearLayoutParameter::Gravity::NONE,
         {Vec2(10, 95), Vec2(30, 95), Vec2(50, 95)}},
        {"horizontal margins",
         Layout::Type::HORIZONTAL,
         Vec2(0.5f, 0.5f),
         Margin(5, 0, 3, 0),
         LinearLayoutParameter::Gravity::NONE,
         {Vec2(15, 95), Vec2(43, 95), Vec2(71, 95)}},
        {"horizontal bottom still takes the top margin",
         Layout::Type::HORIZONTAL,
         Vec2(0.5f, 0.5f),
         Margin(0, 6, 0, 9),
         LinearLayoutParameter::Gravity::BOTTOM,
         {Vec2(10, -1), Vec2(30, -1), Vec2(50, -1)}},
        {"horizontal centre",
         Layout::Type::HORIZONTAL,
         Vec2(0, 0),
         Margin(),
         LinearLayoutParameter::Gravity::CENTER_VERTICAL,
         {Vec2(0, 45), Vec2(20, 45), Vec2(40, 45)}},
        {"vertical plain",
         Layout::Type::VERTICAL,
         Vec2(0, 0),
         Margin(),
         LinearLayoutParameter::Gravity::NONE,
         {Vec2(0, 90), Vec2(0, 80), Vec2(0, 70)}},
        {"vertical right ignores the right margin",
         Layout::Type::VERTICAL,
         Vec2(0, 0),
         Margin(2, 0, 7, 0),
         LinearLayoutParameter::Gravity::RIGHT,
         {Vec2(82, 90), Vec2(82, 80), Vec2(82, 70)}},
        {"vertical centre",
         Layout::Type::VERTICAL,
         Vec2(0.5f, 0.5f),
         Margin(),
         LinearLayoutParameter::Gravity::CENTER_HORIZONTAL,
         {Vec2(50, 95), Vec2(50, 85), Vec2(50, 75)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout* l = layout(c.type, Size(100, 100));
        std::vector<Widget*> children;
        for (int i = 0; i < 3; ++i) {
            Widget* w = box(Size(20, 10), c.anchor);
            l->addChild(w);
            linear(w)->setMargin(c.margin);
            linear(w)->setGravity(c.gravity);
            children.push_back(w);
        }
        l->forceDoLayout();
        for (size_t i = 0; i < children.size(); ++i)
            EXPECT_EQ(children[i]->getPosition(), c.expected[i])
                << i << ": " << children[i]->getPosition().x << "," << children[i]->getPosition().y;
        l->removeFromParent();
    }
}

TEST_F(LayoutTest, TheVerticalBottomMarginPushesTheNextAndPercentsStayAsTheyWere) {
    Layout* l = layout(Layout::Type::VERTICAL, Size(100, 100));
    Widget* a = box(Size(20, 10), Vec2());
    Widget* b = box(Size(20, 10), Vec2());
    l->addChild(a);
    l->addChild(b);
    linear(a)->setMargin(Margin(0, 0, 0, 4));
    const Vec2 before = b->getPositionPercent();
    l->forceDoLayout();
    EXPECT_EQ(b->getPosition(), Vec2(0, 76));
    EXPECT_EQ(b->getPositionPercent(), before);

    Layout* h = layout(Layout::Type::HORIZONTAL, Size(100, 100));
    Widget* c = box(Size(20, 10), Vec2());
    h->addChild(c);
    h->forceDoLayout();
    EXPECT_EQ(c->getPositionPercent(), Vec2(0, 0.9f));
}

TEST_F(LayoutTest, RelativeManagerPlacesAgainstParentAndSiblings) {
    using Align = RelativeLayoutParameter::Align;
    Layout* l = layout(Layout::Type::RELATIVE, Size(200, 100));
    auto add = [&](const std::string& name, Align align, const std::string& to, const Margin& margin) {
        Widget* w = box(Size(20, 10));
        w->setPosition(Vec2(-7, -7));
        l->addChild(w);
        relative(w)->setAlign(align);
        relative(w)->setRelativeName(name);
        relative(w)->setRelativeToWidgetName(to);
        relative(w)->setMargin(margin);
        return w;
    };
    // "below" comes first but waits for "centre", which comes later in child order.
    Widget* below = add("below", Align::BELOW_CENTER, "centre", Margin(1, 2, 3, 4));
    Widget* centre = add("centre", Align::PARENT_CENTER, "", Margin(9, 9, 9, 9));
    Widget* corner = add("corner", Align::PARENT_TOP_RIGHT, "", Margin(1, 2, 3, 4));
    Widget* nobody = add("nobody", Align::LEFT_OF_TOP, "missing", Margin(1, 2, 3, 4));
    Widget* loopA = add("a", Align::ABOVE_LEFT, "b", Margin());
    Widget* loopB = add("b", Align::ABOVE_LEFT, "a", Margin());
    Widget* self = add("self", Align::RIGHT_OF_CENTER, "self", Margin());
    l->forceDoLayout();
    EXPECT_EQ(centre->getPosition(), Vec2(100, 50)) << "the centre takes no margin";
    EXPECT_EQ(below->getPosition(), Vec2(100, 38));
    EXPECT_EQ(corner->getPosition(), Vec2(187, 93));
    EXPECT_EQ(nobody->getPosition(), Vec2(-3, -2)) << "no such sibling: (0, 0) and the margin";
    EXPECT_EQ(loopA->getPosition(), Vec2(-7, -7));
    EXPECT_EQ(loopB->getPosition(), Vec2(-7, -7));
    EXPECT_EQ(self->getPosition(), Vec2(-7, -7));
}

TEST_F(LayoutTest, ATypeOutsideTheKnownOnesHasNoManager) {
    Layout* l = layout(static_cast<Layout::Type>(9), Size(100, 100));
    Widget* w = box(Size(10, 10));
    w->setPosition(Vec2(3, 4));
    l->addChild(w);
    l->forceDoLayout();
    EXPECT_EQ(w->getPosition(), Vec2(3, 4));
    EXPECT_EQ(l->createLayoutManager(), nullptr);
}

TEST_F(LayoutTest, ChangesBetweenFramesCostOneLayoutPass) {
    Layout* l = layout(Layout::Type::VERTICAL, Size(100, 100));
    frame();
    const int before = l->getLayoutPassCount();
    Widget* a = box(Size(10, 10));
    l->addChild(a);
    l->addChild(box(Size(10, 10)));
    l->removeChild(a);
    frame();
    EXPECT_EQ(l->getLayoutPassCount(), before + 1);
    frame();
    EXPECT_EQ(l->getLayoutPassCount(), before + 1) << "a clean layout does not lay out again";
}

TEST_F(LayoutTest, BackgroundLayersComeAndGoWithTheTypeAndKeepTheirColours) {
    Layout* l = layout(Layout::Type::ABSOLUTE, Size(50, 40));
    l->setBackGroundColor(Rgb8Color(10, 20, 30));
    l->setBackGroundColor(Rgb8Color(1, 2, 3), Rgb8Color(4, 5, 6));
    l->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    l->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    l->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    ASSERT_EQ(l->getProtectedChildren().size(), 1);
    Node* layer = l->getProtectedChildren().at(0);
    EXPECT_EQ(layer->getColor(), Rgb8Color(10, 20, 30));
    EXPECT_EQ(layer->getLocalZOrder(), -2);
    EXPECT_TRUE(layer->getContentSize().equals(Size(50, 40)));
    EXPECT_EQ(l->getBackGroundStartColor(), Rgb8Color(1, 2, 3));
}

TEST_F(LayoutTest, NineSliceBackgroundWithoutAnImageMakesAnEmptyRenderer) {
    Layout* l = layout(Layout::Type::ABSOLUTE, Size(120, 80));
    l->setBackGroundImageScale9Enabled(true);
    ASSERT_NE(l->getBackGroundImageRenderer(), nullptr);
    EXPECT_EQ(l->getBackGroundImageRenderer()->getSprite(), nullptr);
    l->setBackGroundImage(widgetkit::fixture("nine_cells.png"));
    EXPECT_NE(l->getBackGroundImageRenderer()->getSprite(), nullptr);
    EXPECT_TRUE(l->getBackGroundImageTextureSize().equals(Size(90, 60)));
    EXPECT_EQ(l->getRenderFile().file, widgetkit::fixture("nine_cells.png"));
    l->setBackGroundImage(""); // ignored
    EXPECT_EQ(l->getRenderFile().file, widgetkit::fixture("nine_cells.png"));
    l->removeBackGroundImage();
    EXPECT_EQ(l->getBackGroundImageRenderer(), nullptr);
}

TEST_F(LayoutTest, NestedScissorRectanglesAreCutToTheOuterOne) {
    Layout* outer = layout(Layout::Type::ABSOLUTE, Size(100, 100));
    outer->setPosition(Vec2(50, 50));
    outer->setClippingEnabled(true);
    outer->setClippingType(Layout::ClippingType::SCISSOR);
    Layout* inner = Layout::create();
    inner->setContentSize(Size(80, 80));
    inner->setPosition(Vec2(60, -30));
    inner->setClippingEnabled(true);
    inner->setClippingType(Layout::ClippingType::SCISSOR);
    outer->addChild(inner);
    Layout* away = Layout::create();
    away->setContentSize(Size(20, 20));
    away->setPosition(Vec2(300, 300));
    away->setClippingEnabled(true);
    away->setClippingType(Layout::ClippingType::SCISSOR);
    outer->addChild(away);
    frame();
    const Rect cut = inner->getClippingRect();
    EXPECT_TRUE(cut.equals(Rect(110, 50, 40, 50)))
        << cut.origin.x << "," << cut.origin.y << " " << cut.size.width << "x" << cut.size.height;
    const Rect none = away->getClippingRect();
    EXPECT_EQ(none.size.width, 0);
    // Moved out from under the clipping parent, the rectangle is found afresh.
    inner->retain();
    inner->removeFromParent();
    scene->addChild(inner);
    inner->release();
    frame();
    EXPECT_TRUE(inner->getClippingRect().equals(Rect(60, -30, 80, 80)));
}

TEST_F(LayoutTest, TheObjectFactoryCreatesEveryRegisteredClass) {
    ObjectFactory* factory = ObjectFactory::getInstance();
    const char* names[] = {"Layout", "Button",    "CheckBox",   "RadioButton", "ImageView",  "LoadingBar", "Slider",
                           "Text",   "TextAtlas", "TextBMFont", "RichText",    "TabControl", "TabHeader"};
    const char* descriptions[] = {"Layout",     "Button",     "CheckBox", "RadioButton", "ImageView",
                                  "LoadingBar", "Slider",     "Label",    "TextAtlas",   "TextBMFont",
                                  "RichText",   "TabControl", "TabHeader"};
    static_assert(sizeof(names) == sizeof(descriptions), "one description a name");
    for (size_t i = 0; i < sizeof(names) / sizeof(names[0]); ++i) {
        auto* widget = dynamic_cast<Widget*>(factory->createObject(names[i]));
        ASSERT_NE(widget, nullptr) << names[i];
        EXPECT_EQ(widget->getDescription(), descriptions[i]);
    }
    EXPECT_EQ(factory->createObject("Nobody"), nullptr);
}

} // namespace
