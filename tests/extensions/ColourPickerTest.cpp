#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ControlSceneTest.h"
#include "device/FileUtils.h"
#include "extensions/controls/ControlColourPicker.h"
#include "extensions/controls/ControlHuePicker.h"
#include "extensions/controls/ControlSaturationBrightnessPicker.h"
#include "kit/SceneRenderKit.h"
#include "support/ExactSizeCompare.h"
#include "scene/graph/Scene.h"
#include "scene/graph/Sprite.h"
#include "scene/graph/SpriteFrameCache.h"

namespace colour_picker_test {

using talvik2d::Node;
using talvik2d::Rgb8Color;
using talvik2d::Vec2;
using talvik2d::extension::Control;
using talvik2d::extension::ControlColourPicker;
using talvik2d::extension::ControlHuePicker;
using talvik2d::extension::ControlSaturationBrightnessPicker;
using Code = talvik2d::EventTouch::EventCode;
using EventType = Control::EventType;

// Writes "name" for every value change it is sent, in order.
class ChangeLog : public talvik2d::Ref {
public:
    void outer(talvik2d::Ref*, int) { log.push_back("picker"); }
    void inner(talvik2d::Ref*, int) { log.push_back("ring"); }
    std::vector<std::string> log;
};

std::vector<int> rgb(Rgb8Color c) { return {c.r, c.g, c.b}; }

// The pickers laid out as the composite lays them: the ring's and the disc's centre at (-10, 0) of the
// picker's space, which sits at (240, 160) of the scene. A touch's place reaches the picker within a tenth
// of a point, so the bounds are tested a quarter point inside and outside.
class ColourPickerTest : public exttest::ControlSceneTest<ChangeLog> {
protected:
    void SetUp() override {
        ControlSceneTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_FALSE(exttest::colourPickerSheetDir().empty());
        talvik2d::FileUtils::getInstance()->addSearchPath(exttest::colourPickerSheetDir(), true);
    }
    // A touch at a point of the picker's space.
    void at(Code code, Vec2 local) { send(code, origin + local); }
    void tap(Vec2 local) {
        at(Code::BEGAN, local);
        at(Code::ENDED, local);
    }
    // A bare picker with its sprites on a node of its own, both at (240, 160).
    template <class Picker> Picker* bare(Vec2 start) {
        talvik2d::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(ControlColourPicker::kSheetPlist);
        Node* target = Node::create();
        target->setPosition(origin);
        scene->addChild(target);
        Picker* picker = Picker::create(target, start);
        picker->setPosition(origin);
        scene->addChild(picker);
        return picker;
    }
    ControlColourPicker* composite() {
        ControlColourPicker* picker = ControlColourPicker::create();
        picker->setPosition(Vec2(240, 160));
        scene->addChild(picker);
        return picker;
    }

    Vec2 origin{240, 160};
};

TEST_F(ColourPickerTest, TheRingGivesTheHueOfTheTouchesAngle) {
    auto* ring = bare<ControlHuePicker>(Vec2(-90, -80));
    ASSERT_NE(ring->getBackground(), nullptr);
    ring->addTargetWithActionForControlEvents(heard, static_cast<Control::Handler>(&ChangeLog::inner),
                                              EventType::VALUE_CHANGED);
    struct Row {
        float x, y;
        bool taken;
        float hue;
    } rows[] = {
        {48.75f, 0, false, 0}, // distance 59 from (-10, 0) is the ring's inner bound
        {49.25f, 0, true, 180},       {69.75f, 0, true, 180}, {70.25f, 0, false, 0}, // and 80 its outer one
        {50, 0, true, 180},                                                          // 60: right of the centre
        {-10, 70, true, 270},                                                        // above
        {-10, -70, true, 90},                                                        // below
        {-80, 0.5f, true, 359.5907f}, // just above the direction left of the centre: a hue just below 360
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.x) + "," + std::to_string(row.y));
        ring->setHue(0);
        heard->log.clear();
        tap(Vec2(row.x, row.y));
        EXPECT_EQ(heard->log.size(), row.taken ? 1u : 0u);
        EXPECT_NEAR(ring->getHue(), row.hue, 0.1);
    }
    // Just below the left direction: a hue just above 0.
    tap(Vec2(-80, -1));
    EXPECT_GT(ring->getHue(), 0);
    EXPECT_LT(ring->getHue(), 1);
    // A claimed touch that moves off the ring heard nothing and stays claimed.
    at(Code::BEGAN, Vec2(-10, 70));
    at(Code::MOVED, Vec2(0, 0));
    EXPECT_NEAR(ring->getHue(), 270, 0.1);
    at(Code::MOVED, Vec2(-10, -70));
    EXPECT_NEAR(ring->getHue(), 90, 0.1);
    at(Code::ENDED, Vec2(-10, -70));
    // The handle runs 15 inside the ring's outer edge; nothing wraps.
    struct Place {
        float hue, x, y;
    } places[] = {{0, -75, 0}, {90, -10, -65}, {180, 55, 0}, {270, -10, 65}};
    for (const Place& place : places) {
        ring->setHue(place.hue);
        EXPECT_NEAR(ring->getSlider()->getPositionX(), place.x, 1e-3) << place.hue;
        EXPECT_NEAR(ring->getSlider()->getPositionY(), place.y, 1e-3) << place.hue;
        EXPECT_FLOAT_EQ(ring->getHuePercentage(), place.hue / 360);
    }
    ring->setHue(400);
    EXPECT_FLOAT_EQ(ring->getHue(), 400);
    const Vec2 at400 = ring->getSlider()->getPosition();
    ring->setHue(40);
    EXPECT_NEAR(at400.x, ring->getSlider()->getPositionX(), 1e-3);
    // Disabled: a dim handle, no touches.
    ring->setEnabled(false);
    EXPECT_EQ(ring->getSlider()->getOpacity(), 128);
    heard->log.clear();
    tap(Vec2(50, 0));
    EXPECT_TRUE(heard->log.empty());
}

TEST_F(ColourPickerTest, TheDiscGivesSaturationAndBrightnessInsideItsSquare) {
    auto* disc = bare<ControlSaturationBrightnessPicker>(Vec2(-70, -60));
    ASSERT_NE(disc->getBackground(), nullptr);
    EXPECT_EQ(disc->getBoxSize(), 60);
    disc->addTargetWithActionForControlEvents(heard, static_cast<Control::Handler>(&ChangeLog::inner),
                                              EventType::VALUE_CHANGED);
    // The pick square: x -35 to 25, y -25 to 35; the disc: radius 60 around (-10, 0).
    struct Row {
        float x, y;
        bool taken;
        float saturation, brightness;
    } rows[] = {
        {-35, -25, true, 1, 0},                 // the square's lower-left corner
        {49.75f, 0, true, 1 / 60.f, 25 / 60.f}, // at the disc's edge; right of the square: 1 / box size
        {40, 0, true, 1 / 60.f, 25 / 60.f},     // inside the disc, right of the square
        {0, 45, true, 25 / 60.f, 1},            // above the square
        {50.25f, 0, false, 25 / 60.f, 1},       // just outside the disc: refused, nothing heard
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.x) + "," + std::to_string(row.y));
        heard->log.clear();
        tap(Vec2(row.x, row.y));
        EXPECT_EQ(heard->log.size(), row.taken ? 1u : 0u);
        EXPECT_NEAR(disc->getSaturation(), row.saturation, 2e-3);
        EXPECT_NEAR(disc->getBrightness(), row.brightness, 2e-3);
        if (row.taken) {
            EXPECT_NEAR(disc->getSlider()->getPositionX(), row.x, 0.1);
            EXPECT_NEAR(disc->getSlider()->getPositionY(), row.y, 0.1);
        }
    }
    // Placed for a colour outside the disc, the handle is pulled onto the edge.
    disc->placeSliderForHsv({0, 1, 10});
    const Vec2 handle = disc->getSlider()->getPosition();
    EXPECT_NEAR(handle.distance(Vec2(-10, 0)), 60, 1e-3);
    EXPECT_FLOAT_EQ(disc->getBrightness(), 1);
    disc->tintBackgroundForHue({120, 0, 0});
    EXPECT_EQ(rgb(disc->getBackground()->getColor()), (std::vector<int>{0, 255, 0}));
    disc->setEnabled(false);
    EXPECT_EQ(disc->getSlider()->getOpacity(), 128);
    heard->log.clear();
    tap(Vec2(0, 0));
    EXPECT_TRUE(heard->log.empty());
}

TEST_F(ColourPickerTest, TheCompositeStartsBlackAndFollowsItsColour) {
    ControlColourPicker* picker = composite();
    ASSERT_NE(picker->getHuePicker(), nullptr);
    ASSERT_NE(picker->getcolourPicker(), nullptr);
    EXPECT_EQ(picker->getContentSize(), talvik2d::Size(196, 176));
    EXPECT_EQ(picker->getHsv().h, 0);
    EXPECT_EQ(picker->getHsv().s, 0);
    EXPECT_EQ(picker->getHsv().v, 0);
    EXPECT_EQ(rgb(picker->getColor()), (std::vector<int>{255, 255, 255})); // untouched
    EXPECT_NEAR(picker->getHuePicker()->getSlider()->getPositionX(), -75, 1e-3);
    EXPECT_EQ(rgb(picker->getcolourPicker()->getBackground()->getColor()), (std::vector<int>{255, 0, 0}));
    // Placed for saturation 0, the square's clamp reads one point left of its edge.
    EXPECT_EQ(picker->getcolourPicker()->getSlider()->getPosition(), Vec2(25, -25));
    EXPECT_NEAR(picker->getcolourPicker()->getSaturation(), 1 / 60.f, 1e-6);
    EXPECT_EQ(picker->getcolourPicker()->getBrightness(), 0);
    picker->addTargetWithActionForControlEvents(heard, static_cast<Control::Handler>(&ChangeLog::outer),
                                                EventType::VALUE_CHANGED);
    // A colour set from outside sends nothing and moves both handles.
    picker->setColor(Rgb8Color{255, 0, 0});
    EXPECT_TRUE(heard->log.empty());
    EXPECT_EQ(picker->getHsv().s, 1);
    EXPECT_EQ(picker->getcolourPicker()->getSlider()->getPosition(), Vec2(-35, 35));
    EXPECT_EQ(picker->getcolourPicker()->getSaturation(), 1);
    EXPECT_EQ(picker->getcolourPicker()->getBrightness(), 1);
    // A ring touch: the composite's own targets first, within the ring's dispatch, then the ring's later ones.
    picker->getHuePicker()->addTargetWithActionForControlEvents(heard, static_cast<Control::Handler>(&ChangeLog::inner),
                                                                EventType::VALUE_CHANGED);
    tap(Vec2(-10, -70));
    EXPECT_EQ(heard->log, (std::vector<std::string>{"picker", "ring"}));
    EXPECT_NEAR(picker->getHsv().h, 90, 0.1);
    EXPECT_EQ(rgb(picker->getColor()), (std::vector<int>{127, 255, 0}));
    EXPECT_EQ(rgb(picker->getcolourPicker()->getBackground()->getColor()), (std::vector<int>{127, 255, 0}));
    // A disc touch at the bottom of the square: brightness 0, black.
    heard->log.clear();
    tap(Vec2(-35, -25));
    EXPECT_EQ(heard->log, (std::vector<std::string>{"picker"}));
    EXPECT_EQ(rgb(picker->getColor()), (std::vector<int>{0, 0, 0}));
    // Disabling the composite disables both pickers.
    picker->setEnabled(false);
    EXPECT_FALSE(picker->getHuePicker()->isEnabled());
    EXPECT_EQ(picker->getcolourPicker()->getSlider()->getOpacity(), 128);
    heard->log.clear();
    tap(Vec2(-10, 70));
    EXPECT_TRUE(heard->log.empty());
}

TEST_F(ColourPickerTest, HandlersTakeOnlyTheirPickersAndADeadPickerLeavesItsTargets) {
    ControlColourPicker* picker = composite();
    picker->addTargetWithActionForControlEvents(heard, static_cast<Control::Handler>(&ChangeLog::outer),
                                                EventType::VALUE_CHANGED);
    // A sender of another kind is ignored.
    picker->hueSliderValueChanged(Node::create(), 256);
    picker->colourSliderValueChanged(picker->getHuePicker(), 256);
    picker->hueSliderValueChanged(nullptr, 256);
    EXPECT_TRUE(heard->log.empty());
    EXPECT_EQ(picker->getHsv().v, 0);
    // Another hue picker is not shown; the old one still reaches the composite.
    ControlHuePicker* old = picker->getHuePicker();
    picker->setHuePicker(ControlHuePicker::create(nullptr, Vec2()));
    EXPECT_EQ(picker->getHuePicker()->getParent(), nullptr);
    tap(Vec2(-10, 70));
    EXPECT_EQ(heard->log, (std::vector<std::string>{"picker"}));
    // The inner pickers outlive the composite: their heard no longer reach it.
    auto* owned = new ControlColourPicker();
    ASSERT_TRUE(owned->init());
    ControlHuePicker* ring = owned->getHuePicker();
    ControlSaturationBrightnessPicker* disc = owned->getcolourPicker();
    ring->retain();
    disc->retain();
    owned->release();
    ring->setHue(30);
    ring->sendActionsForControlEvents(EventType::VALUE_CHANGED);
    disc->sendActionsForControlEvents(EventType::VALUE_CHANGED);
    EXPECT_TRUE(ring->dispatchListForControlEvent(256).empty());
    EXPECT_TRUE(disc->dispatchListForControlEvent(256).empty());
    ring->release();
    disc->release();
    (void)old;
}

// The picker for a sky blue: the ring, the disc tinted with the hue and both handles.
TEST_F(ColourPickerTest, ThePickerDrawsItsRingAndTintedDisc) {
    ControlColourPicker* picker = composite();
    picker->setColor(Rgb8Color{0, 128, 255});
    drawFrame(scene);
    const testkit::RgbaImage frame = readFrame();
    ASSERT_EQ(frame.width, 480);
    auto near = [&](int x, int yFromBottom, std::vector<int> want) {
        const size_t i = (static_cast<size_t>(frame.height - 1 - yFromBottom) * frame.width + x) * 4;
        for (int c = 0; c < 3; ++c)
            if (std::abs(frame.pixels[i + c] - want[c]) > 4) return false;
        return true;
    };
    EXPECT_TRUE(near(300, 160, {0, 255, 255})); // the ring right of its centre: hue 180
    EXPECT_TRUE(near(230, 230, {127, 0, 255})); // above: hue 270
    EXPECT_TRUE(near(190, 200, {0, 127, 255})); // the disc left of and above its square: the pure tint
    EXPECT_TRUE(near(230, 110, {0, 0, 0}));     // its bottom: no brightness
    EXPECT_TRUE(near(150, 245, {50, 50, 56}));  // the panel
    EXPECT_TRUE(near(20, 20, {0, 0, 0}));       // outside it
    EXPECT_TRUE(testkit::matchesGoldenImage("extensions/colour-picker", frame, 2, 0.002));
}

} // namespace colour_picker_test
