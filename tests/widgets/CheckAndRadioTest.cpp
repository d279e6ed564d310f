#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/graph/Sprite.h"
#include "tests/widgets/WidgetKit.h"
#include "widgets/CheckBox.h"
#include "widgets/RadioButton.h"

using namespace talvik2d;
using namespace talvik2d::ui;
using widgetkit::fixture;
using Calls = std::vector<std::string>;

namespace {

class CheckAndRadioTest : public widgetkit::WidgetTest {
protected:
    CheckBox* placedBox(const Vec2& at) {
        CheckBox* box = CheckBox::create(fixture("check_back.png"), fixture("check_cross.png"));
        box->setPosition(at);
        scene->addChild(box);
        record(box, "box");
        box->addEventListener([this](Ref*, CheckBox::EventType type) {
            calls.push_back(type == CheckBox::EventType::SELECTED ? "box.SELECTED" : "box.UNSELECTED");
        });
        box->addZQSEventListener([this](Ref*, int code) { calls.push_back("box.editor." + std::to_string(code)); });
        return box;
    }
    // Radio buttons 40 x 40 in a row at x = 40, 100, 160 (y = 100), named a, b, c.
    RadioButton* radio(const std::string& name, float x) {
        RadioButton* button = RadioButton::create(fixture("check_back.png"), fixture("check_cross.png"));
        button->setName(name);
        button->setPosition(Vec2(x, 100));
        scene->addChild(button);
        record(button, name);
        button->addEventListener([this, name](RadioButton*, RadioButton::EventType type) {
            calls.push_back(name + (type == RadioButton::EventType::SELECTED ? ".SELECTED" : ".UNSELECTED"));
        });
        button->addZQSEventListener(
            [this, name](Ref*, int code) { calls.push_back(name + ".editor." + std::to_string(code)); });
        return button;
    }
    RadioButtonGroup* group(std::vector<RadioButton*> buttons) {
        RadioButtonGroup* g = RadioButtonGroup::create();
        scene->addChild(g);
        for (RadioButton* b : buttons) g->addRadioButton(b);
        g->addEventListener([this](RadioButton* selected, int index, RadioButtonGroup::EventType) {
            calls.push_back("group(" + (selected ? selected->getName() : std::string("null")) + "," +
                            std::to_string(index) + ")");
        });
        g->addZQSEventListener([this](Ref*, int code) { calls.push_back("group.editor." + std::to_string(code)); });
        return g;
    }
};

TEST_F(CheckAndRadioTest, ACheckBoxFlipsWhenATouchEndsEvenOutsideIt) {
    CheckBox* box = placedBox(Vec2(240, 160));
    EXPECT_FALSE(box->isSelected());
    EXPECT_TRUE(box->getContentSize().equals(Size(40, 40)));
    EXPECT_FALSE(box->getRendererFrontCross()->isVisible());

    press(Vec2(240, 160));
    EXPECT_FLOAT_EQ(box->getRendererBackground()->getScaleX(), 1.1f) << "the pressed look zooms the background";
    release(Vec2(240, 160));
    EXPECT_EQ(calls, (Calls{"box.BEGAN", "box.ENDED", "box.click", "box.SELECTED", "box.editor.0"}));
    EXPECT_TRUE(box->isSelected());
    EXPECT_TRUE(box->getRendererFrontCross()->isVisible());
    EXPECT_FLOAT_EQ(box->getRendererBackground()->getScaleX(), 1.0f);

    calls.clear();
    press(Vec2(240, 160));
    move(Vec2(400, 300));
    release(Vec2(400, 300));
    EXPECT_EQ(calls, (Calls{"box.BEGAN", "box.MOVED", "box.CANCELED", "box.UNSELECTED", "box.editor.1"}));
    EXPECT_FALSE(box->isSelected());

    calls.clear();
    box->setSelected(true);
    EXPECT_TRUE(calls.empty()) << "setting the state by code reports nothing";
}

TEST_F(CheckAndRadioTest, ACheckBoxCloneKeepsStateAndCallbacks) {
    CheckBox* box = placedBox(Vec2(240, 160));
    box->setSelected(true);
    box->setZoomScale(0.25f);
    auto* copy = dynamic_cast<CheckBox*>(box->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isSelected());
    EXPECT_FLOAT_EQ(copy->getZoomScale(), 0.25f);
    EXPECT_TRUE(copy->getContentSize().equals(Size(40, 40)));
    box->removeFromParent();
    copy->setPosition(Vec2(240, 160));
    scene->addChild(copy);
    tap(Vec2(240, 160));
    EXPECT_EQ(calls, (Calls{"box.BEGAN", "box.ENDED", "box.click", "box.UNSELECTED", "box.editor.1"}));
}

TEST_F(CheckAndRadioTest, TappingAnotherRadioButtonReportsInOrder) {
    RadioButton* a = radio("a", 40);
    RadioButton* b = radio("b", 100);
    RadioButton* c = radio("c", 160);
    RadioButtonGroup* g = group({a, b, c});
    EXPECT_TRUE(calls.empty()) << "the first button added is selected silently";
    EXPECT_TRUE(a->isSelected());
    EXPECT_EQ(g->getSelectedButtonIndex(), 0);
    EXPECT_EQ(b->getGroup(), g);

    tap(Vec2(100, 100));
    EXPECT_EQ(calls, (Calls{"b.BEGAN", "b.ENDED", "b.click", "b.SELECTED", "b.editor.0", "a.UNSELECTED", "a.editor.1",
                            "group(b,1)", "group.editor.0"}));
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(b->isSelected());
    EXPECT_EQ(g->getSelectedButtonIndex(), 1);

    calls.clear();
    tap(Vec2(100, 100));
    EXPECT_EQ(calls, (Calls{"b.BEGAN", "b.ENDED", "b.click"})) << "a selected button stays selected";
}

TEST_F(CheckAndRadioTest, GroupSelectionCalls) {
    RadioButton* a = radio("a", 40);
    RadioButton* b = radio("b", 100);
    RadioButton* c = radio("c", 160);
    RadioButtonGroup* g = group({a, b, c});

    g->setSelectedButton(2);
    EXPECT_EQ(calls, (Calls{"a.UNSELECTED", "a.editor.1", "group(c,2)", "group.editor.0"}));
    calls.clear();
    g->setSelectedButton(c);
    EXPECT_EQ(calls, (Calls{"group(c,2)", "group.editor.0"})) << "selecting the selected one reports again";

    calls.clear();
    for (int index : {-1, 3, 1000}) {
        g->setSelectedButton(index);
        g->setSelectedButtonWithoutEvent(index);
    }
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(g->getSelectedButtonIndex(), 2);

    g->setSelectedButtonWithoutEvent(0);
    EXPECT_EQ(calls, (Calls{"c.UNSELECTED", "c.editor.1"})) << "the old selection still hears it";
    EXPECT_EQ(g->getSelectedButtonIndex(), 0);

    calls.clear();
    g->setSelectedButton(nullptr);
    EXPECT_EQ(calls, (Calls{"group(a,0)", "group.editor.0"})) << "no selection is refused while it is not allowed";
    EXPECT_EQ(g->getSelectedButtonIndex(), 0);
    calls.clear();
    g->setAllowedNoSelection(true);
    g->setSelectedButton(nullptr);
    EXPECT_EQ(calls, (Calls{"a.UNSELECTED", "a.editor.1", "group(null,-1)", "group.editor.0"}));
    EXPECT_EQ(g->getSelectedButtonIndex(), -1);

    calls.clear();
    g->setAllowedNoSelection(false);
    EXPECT_EQ(calls, (Calls{"group(a,0)", "group.editor.0"})) << "disallowing it selects the first";
    EXPECT_TRUE(a->isSelected());
}

TEST_F(CheckAndRadioTest, RemovingButtonsMovesTheSelectionToTheFirst) {
    RadioButton* a = radio("a", 40);
    RadioButton* b = radio("b", 100);
    RadioButtonGroup* g = group({a, b});
    g->removeRadioButton(a);
    EXPECT_EQ(calls, (Calls{"a.UNSELECTED", "a.editor.1"}));
    EXPECT_EQ(a->getGroup(), nullptr);
    EXPECT_EQ(g->getNumberOfRadioButtons(), 1);
    EXPECT_TRUE(b->isSelected()) << "the new first is selected silently";
    EXPECT_EQ(g->getSelectedButtonIndex(), 0);

    g->removeRadioButton(a);
    g->removeRadioButton(nullptr);
    EXPECT_EQ(g->getNumberOfRadioButtons(), 1);
    g->removeAllRadioButtons();
    EXPECT_EQ(g->getNumberOfRadioButtons(), 0);
    EXPECT_EQ(g->getSelectedButtonIndex(), -1);
    EXPECT_EQ(b->getGroup(), nullptr);
    EXPECT_EQ(g->getRadioButtonByIndex(0), nullptr);
}

TEST_F(CheckAndRadioTest, GroupAndButtonsOutliveEachOther) {
    RadioButton* a = radio("a", 40);
    RadioButton* b = radio("b", 100);
    RadioButtonGroup* g = group({a, b});

    // A clone names the same group; tapped, it reports there, then dies first.
    auto* twin = dynamic_cast<RadioButton*>(b->clone());
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->getGroup(), g);
    twin->setName("twin");
    twin->setPosition(Vec2(300, 100));
    scene->addChild(twin);
    calls.clear();
    tap(Vec2(300, 100));
    EXPECT_TRUE(twin->isSelected());
    EXPECT_EQ(g->getSelectedButtonIndex(), -1) << "the twin is not listed in the group";
    twin->removeFromParent();
    frame();
    g->setSelectedButton(1);
    EXPECT_EQ(g->getSelectedButtonIndex(), 1);

    // The group dies before its buttons; they forget it and still work alone.
    g->removeFromParent();
    frame();
    EXPECT_EQ(a->getGroup(), nullptr);
    EXPECT_EQ(b->getGroup(), nullptr);
    calls.clear();
    tap(Vec2(40, 100));
    EXPECT_TRUE(a->isSelected());
    EXPECT_TRUE(b->isSelected()) << "without a group nothing deselects the other";
}

TEST_F(CheckAndRadioTest, CallbacksMayRemoveTheirOwnControl) {
    // Each control's own callback takes it off the scene, dropping its last reference mid-dispatch.
    CheckBox* box = CheckBox::create(fixture("check_back.png"), fixture("check_cross.png"));
    box->setPosition(Vec2(240, 160));
    scene->addChild(box);
    frame();
    box->addEventListener([this](Ref* sender, CheckBox::EventType) {
        static_cast<Node*>(sender)->removeFromParent();
        calls.push_back("removed");
    });
    tap(Vec2(240, 160));
    EXPECT_EQ(calls, Calls{"removed"});

    RadioButton* a = radio("a", 40);
    RadioButton* b = radio("b", 100);
    RadioButtonGroup* g = group({a, b});
    b->addEventListener([](RadioButton* self, RadioButton::EventType) { self->removeFromParent(); });
    g->addEventListener([this, g](RadioButton*, int index, RadioButtonGroup::EventType) {
        calls.push_back("group " + std::to_string(index));
        g->removeFromParent();
    });
    frame();
    calls.clear();
    tap(Vec2(100, 100));
    EXPECT_EQ(calls, (Calls{"b.BEGAN", "b.ENDED", "b.click", "b.editor.0", "a.UNSELECTED", "a.editor.1", "group 1",
                            "group.editor.0"}));
    frame();
    EXPECT_EQ(a->getGroup(), nullptr);
}

} // namespace
