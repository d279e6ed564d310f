#include <gtest/gtest.h>

#include <cmath>

#include "scene/graph/Sprite.h"
#include "tests/widgets/WidgetKit.h"
#include "widgets/Layout.h"
#include "widgets/LayoutParameter.h"
#include "widgets/Widget.h"

using namespace talvik2d;
using namespace talvik2d::ui;

namespace {

// A widget whose renderer measures 30 x 20, counting its size changes.
class SizedWidget : public Widget {
public:
    static SizedWidget* create() {
        auto* w = new SizedWidget();
        w->init();
        w->autorelease();
        return w;
    }
    Size getVirtualRendererSize() const override { return Size(30, 20); }
    int sizeChanges = 0;
    int disabledLooks = 0;

protected:
    void onSizeChanged() override {
        ++sizeChanges;
        Widget::onSizeChanged();
    }
    void onPressStateChangedToDisabled() override { ++disabledLooks; }
    Widget* createCloneInstance() override { return SizedWidget::create(); }
};

class WidgetCoreTest : public widgetkit::WidgetTest {};

TEST_F(WidgetCoreTest, ANewWidgetHasTheDocumentedDefaults) {
    Widget* w = Widget::create();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(w->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(w->getBrightStyle(), Widget::BrightStyle::NORMAL);
    EXPECT_FALSE(w->isTouchEnabled());
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(w->isBright());
    EXPECT_TRUE(w->getContentSize().equals(Size::ZERO));
    EXPECT_EQ(w->getDescription(), "Widget");
    EXPECT_FALSE(w->isSwallowTouches());
}

TEST_F(WidgetCoreTest, ContentSizeFollowsTheRendererOrTheCustomSize) {
    SizedWidget* fixed = SizedWidget::create();
    fixed->ignoreContentAdaptWithSize(false);
    const int before = fixed->sizeChanges;
    fixed->setContentSize(Size(100, 50));
    fixed->setContentSize(Size(100, 50));
    EXPECT_EQ(fixed->sizeChanges, before + 1) << "an equal size changes nothing";

    SizedWidget* w = SizedWidget::create();
    w->setContentSize(Size(100, 50));
    EXPECT_TRUE(w->getContentSize().equals(Size(30, 20)));
    EXPECT_TRUE(w->getCustomSize().equals(Size(100, 50)));
    w->ignoreContentAdaptWithSize(false);
    EXPECT_TRUE(w->getContentSize().equals(Size(100, 50)));

    // With unify on, the flag stays and the custom size wins.
    SizedWidget* u = SizedWidget::create();
    u->setUnifySizeEnabled(true);
    u->setContentSize(Size(70, 40));
    u->ignoreContentAdaptWithSize(false);
    EXPECT_TRUE(u->isIgnoreContentAdaptWithSize());
    EXPECT_TRUE(u->getContentSize().equals(Size(70, 40)));
}

// Percent sizes under a widget parent, before and after the parent grows.
TEST_F(WidgetCoreTest, PercentSizesFollowTheParent) {
    struct Case {
        bool ignoreSize;
        Size first, second, customAfter;
    } cases[] = {
        {false, Size(100, 25), Size(200, 50), Size(200, 50)},
        {true, Size(30, 20), Size(30, 20), Size(200, 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ignoreSize);
        Layout* parent = Layout::create();
        parent->setContentSize(Size(200, 100));
        scene->addChild(parent);
        SizedWidget* child = SizedWidget::create();
        child->ignoreContentAdaptWithSize(c.ignoreSize);
        child->setSizeType(Widget::SizeType::PERCENT);
        child->setSizePercent(Vec2(0.5f, 0.25f));
        parent->addChild(child);
        EXPECT_TRUE(child->getContentSize().equals(c.first)) << child->getContentSize().width;
        parent->setContentSize(Size(400, 200));
        EXPECT_TRUE(child->getContentSize().equals(c.second)) << child->getContentSize().width;
        EXPECT_TRUE(child->getCustomSize().equals(c.customAfter));
        parent->removeFromParent();
    }
}

TEST_F(WidgetCoreTest, PercentsUnderZeroSizedParentsAreZeroNotDivisions) {
    Layout* flat = Layout::create();
    flat->setContentSize(Size(0, 40));
    scene->addChild(flat);
    SizedWidget* child = SizedWidget::create();
    child->ignoreContentAdaptWithSize(false);
    child->setContentSize(Size(10, 10));
    child->setPosition(Vec2(50, 20));
    flat->addChild(child);
    EXPECT_EQ(child->getSizePercent().x, 0.0f);
    EXPECT_EQ(child->getPositionPercent(), Vec2());

    Layout* parent = Layout::create();
    parent->setContentSize(Size(100, 40));
    scene->addChild(parent);
    Widget* positioned = Widget::create();
    parent->addChild(positioned);
    positioned->setPosition(Vec2(50, 20));
    EXPECT_EQ(positioned->getPositionPercent(), Vec2(0.5f, 0.5f));

    // Detached, there is nothing to measure against: nothing changes.
    Widget* detached = Widget::create();
    detached->setPosition(Vec2(7, 9));
    detached->updateSizeAndPosition();
    EXPECT_EQ(detached->getPosition(), Vec2(7, 9));
}

TEST_F(WidgetCoreTest, FlippingLivesInTheSignOfTheNodeScale) {
    Widget* w = Widget::create();
    w->setScaleX(2.0f);
    w->setFlippedX(true);
    EXPECT_FLOAT_EQ(w->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(w->Node::getScaleX(), -2.0f);
    w->setFlippedX(false);
    EXPECT_FLOAT_EQ(w->Node::getScaleX(), 2.0f);
    w->setFlippedY(true);
    w->setScale(3.0f);
    EXPECT_FLOAT_EQ(w->getScaleY(), 3.0f);
    EXPECT_FLOAT_EQ(w->Node::getScaleY(), -3.0f);
}

TEST_F(WidgetCoreTest, OneLayoutParameterPerTypeAndTheLastSetIsCurrent) {
    Widget* w = Widget::create();
    LinearLayoutParameter* linear = LinearLayoutParameter::create();
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    w->setLayoutParameter(nullptr);
    EXPECT_EQ(w->getLayoutParameter(), nullptr);
    w->setLayoutParameter(linear);
    w->setLayoutParameter(relative);
    EXPECT_EQ(w->getLayoutParameter(), relative);
    EXPECT_EQ(w->getLayoutParameterOfType(LayoutParameter::Type::LINEAR), linear);
    LinearLayoutParameter* another = LinearLayoutParameter::create();
    w->setLayoutParameter(another);
    EXPECT_EQ(w->getLayoutParameter(), another);
    EXPECT_EQ(linear->getReferenceCount(), 1u) << "the replaced one is released";
}

TEST_F(WidgetCoreTest, LayoutParametersCloneWhatTheirClassKnows) {
    RelativeLayoutParameter* model = RelativeLayoutParameter::create();
    model->setAlign(RelativeLayoutParameter::Align::BELOW_CENTER);
    model->setRelativeName("a");
    model->setRelativeToWidgetName("b");
    model->setMargin(Margin(1, 2, 3, 4));
    model->setPlaced(true);
    auto* clone = dynamic_cast<RelativeLayoutParameter*>(model->clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getAlign(), RelativeLayoutParameter::Align::BELOW_CENTER);
    EXPECT_EQ(clone->getRelativeName(), "a");
    EXPECT_EQ(clone->getRelativeToWidgetName(), "b");
    EXPECT_FALSE(clone->isPlaced());

    LinearLayoutParameter* linear = LinearLayoutParameter::create();
    linear->setGravity(LinearLayoutParameter::Gravity::RIGHT);
    linear->copyProperties(model);
    EXPECT_TRUE(linear->getMargin().equals(Margin(1, 2, 3, 4)));
    EXPECT_EQ(linear->getGravity(), LinearLayoutParameter::Gravity::RIGHT);
}

TEST_F(WidgetCoreTest, AClonesHasTheWidgetChildrenOnlyAndSharesTheCallbacks) {
    int clicks = 0;
    Widget* model = Widget::create();
    model->addClickEventListener([&clicks](Ref*) { ++clicks; });
    model->setTag(7);
    model->setName("model");
    model->setFlippedX(true);
    model->setScaleX(2.0f);
    model->addChild(Widget::create());
    model->addChild(Widget::create());
    model->addChild(Sprite::create());
    model->setLayoutParameter(LinearLayoutParameter::create());
    Widget* copy = model->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getChildrenCount(), 2);
    EXPECT_EQ(copy->getTag(), 7);
    EXPECT_EQ(copy->getName(), "model");
    EXPECT_TRUE(copy->isFlippedX());
    EXPECT_FLOAT_EQ(copy->getScaleX(), 2.0f);
    ASSERT_NE(copy->getLayoutParameter(), nullptr);
    EXPECT_NE(copy->getLayoutParameter(), model->getLayoutParameter());

    // A copy from nothing is refused.
    copy->copyProperties(nullptr);
    EXPECT_EQ(copy->getTag(), 7);
}

TEST_F(WidgetCoreTest, AHighlightOnAWidgetThatIsNotBrightShowsTheDisabledLook) {
    SizedWidget* w = SizedWidget::create();
    w->setBright(false);
    const int before = w->disabledLooks;
    w->setHighlighted(true);
    EXPECT_EQ(w->disabledLooks, before + 1);
    EXPECT_EQ(w->getBrightStyle(), Widget::BrightStyle::NORMAL);
}

} // namespace
