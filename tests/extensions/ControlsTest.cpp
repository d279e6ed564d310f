#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "ControlSceneTest.h"
#include "extensions/controls/Control.h"
#include "extensions/controls/ControlPotentiometer.h"
#include "extensions/controls/ControlSlider.h"
#include "extensions/controls/ControlStepper.h"
#include "extensions/controls/ControlSwitch.h"
#include "extensions/controls/ControlUtils.h"
#include "kit/SceneRenderKit.h"
#include "kit/VirtualTime.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventTouch.h"
#include "runtime/Touch.h"
#include "scene/extras/ProgressTimer.h"
#include "scene/graph/Scene.h"
#include "scene/graph/Sprite.h"
#include "scene/text/Label.h"

using talvik2d::Rect;
using talvik2d::Vec2;
using talvik2d::extension::Control;
using talvik2d::extension::ControlPotentiometer;
using talvik2d::extension::ControlSlider;
using talvik2d::extension::ControlStepper;
using talvik2d::extension::ControlSwitch;
using talvik2d::extension::ControlUtils;
using Code = talvik2d::EventTouch::EventCode;
using EventType = Control::EventType;

namespace {

// Writes down every action it receives as "name:event".
class Recorder : public talvik2d::Ref {
public:
    void first(talvik2d::Ref*, int event) { log.push_back("first:" + std::to_string(event)); }
    void second(talvik2d::Ref*, int event) { log.push_back("second:" + std::to_string(event)); }
    void value(talvik2d::Ref* sender, int) {
        if (auto* slider = dynamic_cast<ControlSlider*>(sender)) values.push_back(slider->getValue());
        if (auto* on = dynamic_cast<ControlSwitch*>(sender)) values.push_back(on->isOn() ? 1.f : 0.f);
        if (auto* knob = dynamic_cast<ControlPotentiometer*>(sender)) values.push_back(knob->getValue());
        if (auto* stepper = dynamic_cast<ControlStepper*>(sender))
            values.push_back(static_cast<float>(stepper->getValue()));
    }
    std::vector<std::string> log;
    std::vector<float> values;
};

Control::Handler handler(void (Recorder::*member)(talvik2d::Ref*, int)) {
    return static_cast<Control::Handler>(member);
}

using exttest::picture;

class ControlsTest : public exttest::ControlSceneTest<Recorder> {
protected:
    ControlSwitch* makeSwitch() {
        auto* mask = talvik2d::Sprite::create(picture("mask", 80, 32, 60, 60, 60, 14));
        auto* on = talvik2d::Sprite::create(picture("on", 64, 32, 0, 200, 0));
        auto* off = talvik2d::Sprite::create(picture("off", 64, 32, 200, 0, 0));
        auto* thumb = talvik2d::Sprite::create(picture("thumb", 32, 32, 255, 255, 255, 15));
        return ControlSwitch::create(mask, on, off, thumb);
    }
    ControlSlider* makeSlider() {
        return ControlSlider::create(talvik2d::Sprite::create(picture("bar", 200, 10, 80, 80, 80)),
                                     talvik2d::Sprite::create(picture("progress", 200, 10, 0, 120, 255)),
                                     talvik2d::Sprite::create(picture("knob", 20, 20, 255, 200, 0)));
    }
};

TEST_F(ControlsTest, TargetsAreCalledPerBitInOrder) {
    Control* control = Control::create();
    control->addTargetWithActionForControlEvents(heard, handler(&Recorder::first),
                                                 EventType::TOUCH_DOWN | EventType::TOUCH_UP_INSIDE);
    control->addTargetWithActionForControlEvents(heard, handler(&Recorder::second), EventType::TOUCH_DOWN);
    control->addTargetWithActionForControlEvents(heard, handler(&Recorder::second), EventType::TOUCH_DOWN);
    control->sendActionsForControlEvents(33);
    EXPECT_EQ(heard->log, (std::vector<std::string>{"first:1", "second:1", "second:1", "first:32"}));
    heard->log.clear();
    control->sendActionsForControlEvents(512);
    control->sendActionsForControlEvents(0);
    EXPECT_TRUE(heard->log.empty());
    // One removal takes both copies; a null action takes every record of the target for those bits.
    control->removeTargetWithActionForControlEvents(heard, handler(&Recorder::second), EventType::TOUCH_DOWN);
    control->sendActionsForControlEvents(1);
    EXPECT_EQ(heard->log, (std::vector<std::string>{"first:1"}));
    control->removeTargetWithActionForControlEvents(heard, nullptr, EventType::TOUCH_DOWN);
    heard->log.clear();
    control->sendActionsForControlEvents(33);
    EXPECT_EQ(heard->log, (std::vector<std::string>{"first:32"}));
    control->removeTargetWithActionForControlEvents(nullptr, nullptr, EventType::TOUCH_UP_INSIDE);
    heard->log.clear();
    control->sendActionsForControlEvents(33);
    EXPECT_TRUE(heard->log.empty());
    // Flags and state.
    control->setEnabled(false);
    EXPECT_EQ(control->getState(), Control::State::DISABLED);
    control->setHighlighted(true);
    control->setSelected(true);
    EXPECT_EQ(control->getState(), Control::State::DISABLED);
    control->setEnabled(true);
    EXPECT_EQ(control->getState(), Control::State::NORMAL);
    // A hidden grandparent hides the control.
    auto* parent = talvik2d::Node::create();
    auto* grand = talvik2d::Node::create();
    grand->addChild(parent);
    parent->addChild(control);
    EXPECT_TRUE(control->hasVisibleParents());
    grand->setVisible(false);
    EXPECT_FALSE(control->hasVisibleParents());
}

TEST(ControlUtilsTest, ColoursAndRectangles) {
    struct Row {
        double r, g, b;
        double h, s, v;
    } rows[] = {
        {0, 0, 0, -1, 0, 0}, {1, 0, 0, 0, 1, 1}, {0, 0, 1, 240, 1, 1}, {0, 1, 0, 120, 1, 1}, {1, 0, 1, 300, 1, 1}};
    for (const Row& row : rows) {
        const auto hsv = ControlUtils::hsvFromRgb({row.r, row.g, row.b, 1});
        EXPECT_DOUBLE_EQ(hsv.h, row.h);
        EXPECT_DOUBLE_EQ(hsv.s, row.s);
        EXPECT_DOUBLE_EQ(hsv.v, row.v);
        if (row.h >= 0) {
            const auto back = ControlUtils::rgbFromHsv(hsv);
            EXPECT_NEAR(back.r, row.r, 1e-9);
            EXPECT_NEAR(back.g, row.g, 1e-9);
            EXPECT_NEAR(back.b, row.b, 1e-9);
        }
    }
    EXPECT_TRUE(std::isnan(ControlUtils::hsvFromRgb({0.5, 0.5, 0.5, 1}).h));
    const auto red = ControlUtils::rgbFromHsv({360, 1, 1});
    EXPECT_EQ(red.r, 1);
    EXPECT_EQ(red.g, 0);
    const auto none = ControlUtils::rgbFromHsv({-1, 0, 0.5});
    EXPECT_EQ(none.r + none.g + none.b, 0);
    EXPECT_EQ(none.a, 1);
    const Rect u = ControlUtils::rectUnion(Rect(0, 0, 10, 10), Rect(20, 20, 5, 5));
    EXPECT_EQ(u.size.width, 25);
    EXPECT_EQ(u.size.height, 25);
}

TEST_F(ControlsTest, SliderValuesRangesAndTouches) {
    ControlSlider* slider = makeSlider();
    ASSERT_NE(slider, nullptr);
    slider->addTargetWithActionForControlEvents(heard, handler(&Recorder::value), EventType::VALUE_CHANGED);
    EXPECT_EQ(slider->getValue(), 0);
    EXPECT_EQ(slider->getMaximumValue(), 1);
    slider->setValue(-3);
    slider->setValue(7);
    EXPECT_EQ(heard->values, (std::vector<float>{0, 1}));
    EXPECT_FLOAT_EQ(slider->getThumbSprite()->getPositionX(), 200);
    EXPECT_FLOAT_EQ(slider->getProgressSprite()->getTextureRect().size.width, 200);
    // The slider: 200 x 20 content with its centre at (240, 100), the track from x 140 to 340 in the scene.
    slider->setPosition(Vec2(240, 100));
    scene->addChild(slider);
    heard->values.clear();
    slider->setMinimumAllowedValue(0.2f);
    slider->setMaximumAllowedValue(0.8f);
    send(Code::BEGAN, Vec2(150, 100)); // near the left end: raised to the allowed minimum
    EXPECT_TRUE(slider->isSelected());
    EXPECT_FALSE(slider->getThumbSprite()->isVisible());
    send(Code::MOVED, Vec2(400, 130)); // past the right end: clamped to the track, then to the allowed range
    send(Code::MOVED, Vec2(240, 130)); // the middle
    send(Code::ENDED, Vec2(240, 130));
    ASSERT_EQ(heard->values.size(), 4u);
    EXPECT_FLOAT_EQ(heard->values[0], 0.2f);
    EXPECT_FLOAT_EQ(heard->values[1], 0.8f);
    EXPECT_NEAR(heard->values[2], 0.5f, 1e-3);
    EXPECT_NEAR(heard->values[3], 0.5f, 1e-3);
    EXPECT_FALSE(slider->isSelected());
    EXPECT_TRUE(slider->getThumbSprite()->isVisible());
    // Half a thumb beyond the bar still hits; a disabled or hidden slider refuses.
    heard->values.clear();
    send(Code::BEGAN, Vec2(132, 100));
    send(Code::ENDED, Vec2(132, 100));
    EXPECT_EQ(heard->values.size(), 2u);
    slider->setEnabled(false);
    EXPECT_EQ(slider->getThumbSprite()->getOpacity(), 128);
    heard->values.clear();
    send(Code::BEGAN, Vec2(250, 100));
    EXPECT_TRUE(heard->values.empty());
    send(Code::CANCELLED, Vec2(250, 100));
    // The range setters keep the maximum above the minimum.
    slider->setMinimumValue(5);
    EXPECT_EQ(slider->getMaximumValue(), 6);
    EXPECT_EQ(slider->getValue(), 5);
    EXPECT_FLOAT_EQ(slider->getMaximumAllowedValue(), 0.8f);
    slider->setMaximumValue(0);
    EXPECT_EQ(slider->getMinimumValue(), -1);
}

TEST_F(ControlsTest, SwitchTogglesOnTapAndSettlesWhereReleased) {
    ControlSwitch* control = makeSwitch();
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->isOn());
    control->addTargetWithActionForControlEvents(heard, handler(&Recorder::value), EventType::VALUE_CHANGED);
    control->setPosition(Vec2(240, 160)); // 80 x 32: x 200 to 280
    scene->addChild(control);
    auto* strip = control->getSwitchSprite();
    const float off = strip->getOffPosition();
    EXPECT_FLOAT_EQ(off, 16 - 64);
    control->setOn(false);
    EXPECT_EQ(strip->getSliderXPosition(), off);
    control->setOn(false);
    EXPECT_EQ(heard->values, (std::vector<float>{0, 0}));
    // A tap toggles, animated: the value at once, the strip 0.2 s later.
    heard->values.clear();
    send(Code::BEGAN, Vec2(240, 160));
    send(Code::ENDED, Vec2(240, 160));
    EXPECT_TRUE(control->isOn());
    EXPECT_FALSE(control->hasMoved());
    EXPECT_EQ(strip->getSliderXPosition(), off);
    testkit::advanceVirtualSeconds(0.3f);
    EXPECT_EQ(strip->getSliderXPosition(), 0);
    // A drag follows the finger within the two ends; the release side decides.
    send(Code::BEGAN, Vec2(250, 160));
    send(Code::MOVED, Vec2(230, 160));
    EXPECT_NEAR(strip->getSliderXPosition(), -20, 0.1);
    send(Code::MOVED, Vec2(100, 160));
    EXPECT_FLOAT_EQ(strip->getSliderXPosition(), off);
    send(Code::ENDED, Vec2(239, 160));
    EXPECT_FALSE(control->isOn());
    EXPECT_TRUE(control->hasMoved());
    send(Code::BEGAN, Vec2(210, 160));
    send(Code::MOVED, Vec2(260, 160));
    send(Code::CANCELLED, Vec2(250, 160)); // cancelled settles like ended
    EXPECT_TRUE(control->isOn());
    EXPECT_EQ(heard->values, (std::vector<float>{1, 0, 1}));
    // Disabled: half opacity, no touches, state unchanged.
    control->setEnabled(false);
    EXPECT_EQ(strip->getOpacity(), 128);
    EXPECT_EQ(control->getState(), Control::State::NORMAL);
    send(Code::BEGAN, Vec2(240, 160));
    send(Code::ENDED, Vec2(240, 160));
    EXPECT_TRUE(control->isOn());
}

TEST_F(ControlsTest, StepperStepsOnReleaseAndRepeatsWhileHeld) {
    auto* stepper = ControlStepper::create(talvik2d::Sprite::create(picture("minus", 50, 40, 200, 200, 200)),
                                           talvik2d::Sprite::create(picture("plus", 50, 40, 200, 200, 200)));
    ASSERT_NE(stepper, nullptr);
    stepper->addTargetWithActionForControlEvents(heard, handler(&Recorder::value), EventType::VALUE_CHANGED);
    stepper->setPosition(Vec2(240, 160)); // 100 x 40: minus from x 190 to 240, plus from 240 to 290
    scene->addChild(stepper);
    EXPECT_EQ(stepper->getValue(), 0);
    EXPECT_EQ(stepper->getMinusLabel()->getColor().r, 147);
    EXPECT_EQ(stepper->getPlusLabel()->getColor().r, 55);
    // A tap on plus: one step, one event, when the finger lifts.
    send(Code::BEGAN, Vec2(270, 160));
    EXPECT_TRUE(heard->values.empty());
    EXPECT_EQ(stepper->getPlusSprite()->getColor().r, 166);
    send(Code::ENDED, Vec2(270, 160));
    EXPECT_EQ(heard->values, (std::vector<float>{1}));
    EXPECT_EQ(stepper->getMinusLabel()->getColor().r, 55);
    // Held for 2.5 s: steps at 0.45, 0.90, 1.35, 1.80, 2.25 and 2.40 s, and one more on release.
    stepper->setValue(0);
    heard->values.clear();
    send(Code::BEGAN, Vec2(270, 160));
    testkit::advanceVirtualSeconds(2.5f);
    send(Code::ENDED, Vec2(270, 160));
    EXPECT_EQ(stepper->getValue(), 7);
    EXPECT_EQ(heard->values.size(), 7u);
    // Sliding off stops the repeats and untints; a cancelled press ends the same way.
    send(Code::BEGAN, Vec2(200, 160));
    EXPECT_EQ(stepper->getTouchedPart(), ControlStepper::Part::MINUS);
    send(Code::MOVED, Vec2(200, 260));
    EXPECT_EQ(stepper->getTouchedPart(), ControlStepper::Part::NONE);
    testkit::advanceVirtualSeconds(1);
    EXPECT_EQ(stepper->getValue(), 7);
    send(Code::CANCELLED, Vec2(200, 260));
    // At the maximum a tap still sends; with wrapping the value jumps to the other end.
    stepper->setValue(100);
    heard->values.clear();
    send(Code::BEGAN, Vec2(270, 160));
    EXPECT_EQ(stepper->getPlusSprite()->getColor().r, 255);
    send(Code::ENDED, Vec2(270, 160));
    EXPECT_EQ(heard->values, (std::vector<float>{100}));
    stepper->setWraps(true);
    EXPECT_EQ(stepper->getPlusLabel()->getColor().r, 55);
    stepper->setValue(101);
    EXPECT_EQ(stepper->getValue(), 0);
    stepper->setValue(-7);
    EXPECT_EQ(stepper->getValue(), 100);
    stepper->setWraps(false);
    stepper->setMinimumValue(10);
    stepper->setValue(3);
    EXPECT_EQ(stepper->getValue(), 10);
}

TEST_F(ControlsTest, PotentiometerTurnsWithTheFinger) {
    auto* knob = ControlPotentiometer::create(picture("track", 100, 100, 90, 90, 90, 50).c_str(),
                                              picture("fill", 100, 100, 0, 160, 255, 50).c_str(),
                                              picture("dot", 20, 20, 255, 255, 255, 10).c_str());
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->getValue(), 0);
    knob->addTargetWithActionForControlEvents(heard, handler(&Recorder::value), EventType::VALUE_CHANGED);
    knob->setPosition(Vec2(240, 160)); // the centre, in the scene
    scene->addChild(knob);
    knob->setValue(0.25f);
    EXPECT_FLOAT_EQ(knob->getProgressTimer()->getPercentage(), 25);
    EXPECT_FLOAT_EQ(knob->getThumbSprite()->getRotation(), 90);
    // A quarter turn clockwise, 12 to 3 o'clock, in small steps.
    auto turn = [&](float fromDegrees, float toDegrees) {
        const float step = fromDegrees < toDegrees ? 5.f : -5.f;
        for (float a = fromDegrees; step > 0 ? a <= toDegrees : a >= toDegrees; a += step) {
            const float r = static_cast<float>(a * M_PI / 180);
            send(Code::MOVED, Vec2(240 + 40 * std::sin(r), 160 + 40 * std::cos(r)));
        }
    };
    send(Code::BEGAN, Vec2(240, 200));
    EXPECT_TRUE(knob->isSelected());
    turn(0, 90);
    EXPECT_NEAR(knob->getValue(), 0.5f, 1e-3);
    // Across 6 o'clock, where the bearing jumps: smooth, a quarter more.
    turn(90, 180);
    turn(-180, -90);
    EXPECT_NEAR(knob->getValue(), 1.0f, 1e-3);
    turn(-90, 0); // past the maximum: stays there
    EXPECT_EQ(knob->getValue(), 1.0f);
    turn(0, -90); // back: lower at once
    EXPECT_NEAR(knob->getValue(), 0.75f, 1e-3);
    send(Code::ENDED, Vec2(200, 160));
    EXPECT_FALSE(knob->isSelected());
    // Touches on the rim of radius 50 are refused, just inside accepted.
    heard->values.clear();
    send(Code::BEGAN, Vec2(291, 160));
    send(Code::MOVED, Vec2(240, 211));
    EXPECT_TRUE(heard->values.empty());
    send(Code::BEGAN, Vec2(289, 160));
    send(Code::MOVED, Vec2(240, 209));
    EXPECT_EQ(heard->values.size(), 1u);
    send(Code::ENDED, Vec2(240, 209));
    knob->setMaximumValue(0);
    EXPECT_EQ(knob->getMinimumValue(), -1);
    EXPECT_EQ(knob->getValue(), 0);
    knob->setEnabled(false);
    EXPECT_EQ(knob->getThumbSprite()->getOpacity(), 128);
    heard->values.clear();
    send(Code::BEGAN, Vec2(240, 180));
    send(Code::MOVED, Vec2(260, 160));
    EXPECT_TRUE(heard->values.empty());
}

// The strip shows only through the mask's window: on (green) on the left half, the thumb at the seam.
TEST_F(ControlsTest, SwitchDrawsThroughItsMask) {
    ControlSwitch* on = makeSwitch();
    on->setPosition(Vec2(120, 160));
    scene->addChild(on);
    ControlSwitch* off = makeSwitch();
    off->setOn(false);
    off->setPosition(Vec2(360, 160));
    scene->addChild(off);
    drawFrame(scene);
    const testkit::RgbaImage frame = readFrame();
    ASSERT_EQ(frame.width, 480);
    auto at = [&](int x, int yFromBottom) {
        const size_t i = (static_cast<size_t>(frame.height - 1 - yFromBottom) * frame.width + x) * 4;
        return std::vector<int>{frame.pixels[i], frame.pixels[i + 1], frame.pixels[i + 2]};
    };
    EXPECT_EQ(at(95, 160), (std::vector<int>{0, 200, 0}));      // on: green left of the thumb
    EXPECT_EQ(at(145, 160), (std::vector<int>{255, 255, 255})); // its thumb on the right
    EXPECT_EQ(at(375, 160), (std::vector<int>{200, 0, 0}));     // off: red right of the thumb
    EXPECT_EQ(at(335, 160), (std::vector<int>{255, 255, 255})); // its thumb on the left
    EXPECT_EQ(at(81, 144), (std::vector<int>{0, 0, 0}));        // the mask's cut corner shows nothing
    EXPECT_EQ(at(240, 160), (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(testkit::matchesGoldenImage("extensions/switch-mask", frame, 2, 0.001));
}

} // namespace
