#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlSceneTest.h"
#include "extensions/controls/ControlButton.h"
#include "kit/SceneRenderKit.h"
#include "support/ExactSizeCompare.h"
#include "kit/VirtualTime.h"
#include "scene/graph/Scene.h"
#include "scene/text/Label.h"
#include "widgets/Scale9Sprite.h"

namespace button_test {

using talvik2d::Node;
using talvik2d::Rgb8Color;
using talvik2d::Size;
using talvik2d::Vec2;
using talvik2d::extension::Control;
using talvik2d::extension::ControlButton;
using talvik2d::ui::Scale9Sprite;
using Code = talvik2d::EventTouch::EventCode;
using EventType = Control::EventType;
using State = Control::State;

// Names the control events it receives, in order.
class EventLog : public talvik2d::Ref {
public:
    void record(talvik2d::Ref*, int event) {
        static const char* names[] = {"down",  "drag-inside", "drag-outside", "drag-enter", "drag-exit",
                                      "up-in", "up-out",      "cancel",       "value"};
        for (int bit = 0; bit < 9; ++bit)
            if (event == (1 << bit)) events.push_back(names[bit]);
    }
    std::vector<std::string> events;
};

// A node of a fixed size standing in for a title: its box is exact, whatever fonts the machine has.
Node* box(float w, float h) {
    Node* node = Node::create();
    node->setContentSize(Size(w, h));
    return node;
}

bool sameColour(Rgb8Color a, Rgb8Color b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

class ControlButtonTest : public exttest::ControlSceneTest<EventLog> {
protected:
    // A 100 x 40 button centred at (240, 160): x 190 to 290, y 140 to 180.
    ControlButton* placedButton() {
        auto* button = ControlButton::create(box(84, 36), Scale9Sprite::create(), true);
        button->setPosition(Vec2(240, 160));
        scene->addChild(button);
        button->addTargetWithActionForControlEvents(heard, static_cast<Control::Handler>(&EventLog::record),
                                                    static_cast<EventType>((1 << Control::kEventBits) - 1));
        return button;
    }
};

TEST_F(ControlButtonTest, ADefaultButtonHoldsAnEmptySystemLabelAndAdjustsToIt) {
    ControlButton* button = ControlButton::create();
    ASSERT_NE(button, nullptr);
    auto* label = dynamic_cast<talvik2d::Label*>(button->getTitleLabel());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getSystemFontName(), "Helvetica");
    EXPECT_EQ(label->getSystemFontSize(), 12);
    EXPECT_EQ(label->getString(), "");
    EXPECT_NE(button->getBackgroundSprite(), nullptr);
    EXPECT_TRUE(button->doesAdjustBackgroundImage());
    EXPECT_TRUE(button->getZoomOnTouchDown());
    EXPECT_FLOAT_EQ(button->getScaleRatio(), 1.1f);
    EXPECT_EQ(button->getHorizontalOrigin(), 8);
    EXPECT_EQ(button->getVerticalMargin(), 2);
    EXPECT_EQ(button->getState(), State::NORMAL);
    EXPECT_EQ(button->getTitleLabel()->getParent(), button);
    EXPECT_TRUE(button->getTitleLabel()->isVisible());
    // The background form keeps the background's own size: no adjusting.
    EXPECT_FALSE(ControlButton::create(Scale9Sprite::create())->doesAdjustBackgroundImage());
    auto* titled = ControlButton::create("Play", "Arial", 20);
    EXPECT_EQ(titled->getCurrentTitle(), "Play");
    EXPECT_EQ(titled->getTitleForState(State::HIGHLIGHTED), "Play");
}

TEST_F(ControlButtonTest, PerStateEntriesFallBackToTheNormalState) {
    ControlButton* button = ControlButton::create(box(10, 10), Scale9Sprite::create());
    EXPECT_EQ(button->getTitleForState(State::HIGHLIGHTED), "");
    EXPECT_TRUE(sameColour(button->getTitleColorForState(State::DISABLED), Rgb8Color{255, 255, 255}));
    button->setTitleForState("Normal", State::NORMAL);
    button->setTitleColorForState(Rgb8Color{10, 20, 30}, State::NORMAL);
    button->setTitleForState("Off", State::DISABLED);
    struct Row {
        State state;
        const char* title;
        Rgb8Color colour;
    } rows[] = {{State::NORMAL, "Normal", {10, 20, 30}},
                {State::HIGHLIGHTED, "Normal", {10, 20, 30}},
                {State::DISABLED, "Off", {10, 20, 30}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.state));
        EXPECT_EQ(button->getTitleForState(row.state), row.title);
        EXPECT_TRUE(sameColour(button->getTitleColorForState(row.state), row.colour));
    }
    // An empty title removes the entry; a state without label or sprite shows the normal state's.
    button->setTitleForState("", State::DISABLED);
    EXPECT_EQ(button->getTitleForState(State::DISABLED), "Normal");
    EXPECT_EQ(button->getTitleLabelForState(State::DISABLED), button->getTitleLabelForState(State::NORMAL));
    EXPECT_EQ(button->getBackgroundSpriteForState(State::DISABLED), button->getBackgroundSpriteForState(State::NORMAL));
    // Font operations on a node that is not a Label answer with nothing and change nothing.
    EXPECT_EQ(button->getTitleTTFForState(State::NORMAL), "");
    EXPECT_EQ(button->getTitleTTFSizeForState(State::NORMAL), 0);
    EXPECT_EQ(button->getTitleBMFontForState(State::NORMAL), "");
    button->setTitleTTFSizeForState(30, State::NORMAL);
    // Through the fallback a size for the highlighted state changes the normal label; a new TTF starts at 12.
    button->setTitleLabelForState(talvik2d::Label::createWithSystemFont("Go", "Arial", 16), State::NORMAL);
    button->setTitleTTFSizeForState(20, State::HIGHLIGHTED);
    EXPECT_EQ(button->getTitleTTFSizeForState(State::NORMAL), 20);
    button->setTitleTTFForState("Courier", State::NORMAL);
    EXPECT_EQ(button->getTitleTTFForState(State::HIGHLIGHTED), "Courier");
    EXPECT_EQ(button->getTitleTTFSizeForState(State::NORMAL), 12);
    EXPECT_EQ(static_cast<talvik2d::Label*>(button->getTitleLabelForState(State::NORMAL))->getString(), "Normal");
    // A bitmap font that does not load leaves the label in place.
    Node* before = button->getTitleLabelForState(State::NORMAL);
    button->setTitleBMFontForState("missing.fnt", State::NORMAL);
    EXPECT_EQ(button->getTitleLabelForState(State::NORMAL), before);
}

TEST_F(ControlButtonTest, TheBackgroundFollowsTheTitleAndTheMargins) {
    ControlButton* button = ControlButton::create(box(100, 20), Scale9Sprite::create(), true);
    EXPECT_EQ(button->getBackgroundSprite()->getContentSize(), Size(116, 24));
    EXPECT_EQ(button->getContentSize(), Size(116, 24));
    button->setMargins(3, 5);
    EXPECT_EQ(button->getContentSize(), Size(106, 30));
    // Not adjusting: the background's preferred size, its zero parts taken from the title.
    button->setAdjustBackgroundImage(false);
    button->getBackgroundSprite()->setPreferredSize(Size(0, 40));
    button->needsLayout();
    EXPECT_EQ(button->getBackgroundSprite()->getContentSize(), Size(100, 40));
    EXPECT_EQ(button->getContentSize(), Size(100, 40));
    // A preferred size turns adjusting off and sizes every state's sprite; (0, 0) turns it on again.
    auto* pressed = Scale9Sprite::create();
    button->setBackgroundSpriteForState(pressed, State::HIGHLIGHTED);
    button->setPreferredSize(Size(150, 50));
    EXPECT_FALSE(button->doesAdjustBackgroundImage());
    EXPECT_EQ(pressed->getContentSize(), Size(150, 50));
    EXPECT_EQ(button->getContentSize(), Size(150, 50));
    button->setPreferredSize(Size(0, 0));
    EXPECT_TRUE(button->doesAdjustBackgroundImage());
    EXPECT_EQ(button->getContentSize(), Size(106, 30));
    // Label and background sit at the centre.
    EXPECT_EQ(button->getTitleLabel()->getPosition(), Vec2(53, 15));
    EXPECT_EQ(button->getBackgroundSprite()->getPosition(), Vec2(53, 15));
}

TEST_F(ControlButtonTest, TheStateShowsItsOwnNodesAndHidesTheOthers) {
    ControlButton* button = ControlButton::create(box(40, 20), Scale9Sprite::create());
    Node* normalLabel = button->getTitleLabel();
    Scale9Sprite* normalBackground = button->getBackgroundSprite();
    Node* litLabel = box(60, 30);
    auto* litBackground = Scale9Sprite::create();
    button->setTitleLabelForState(litLabel, State::HIGHLIGHTED);
    button->setBackgroundSpriteForState(litBackground, State::HIGHLIGHTED);
    EXPECT_EQ(litLabel->getParent(), button);
    EXPECT_FALSE(litLabel->isVisible());
    button->setHighlighted(true);
    EXPECT_EQ(button->getTitleLabel(), litLabel);
    EXPECT_EQ(button->getBackgroundSprite(), litBackground);
    EXPECT_TRUE(litLabel->isVisible() && litBackground->isVisible());
    EXPECT_FALSE(normalLabel->isVisible() || normalBackground->isVisible());
    EXPECT_EQ(button->getContentSize(), Size(76, 34));
    // Entering the node a state already holds keeps it alive and in place.
    button->setTitleLabelForState(litLabel, State::HIGHLIGHTED);
    button->setBackgroundSpriteForState(litBackground, State::HIGHLIGHTED);
    EXPECT_EQ(litLabel->getParent(), button);
    EXPECT_EQ(litBackground->getParent(), button);
    EXPECT_EQ(button->getTitleLabel(), litLabel);
    // A null node removes the state's entry: the normal one shows again.
    button->setTitleLabelForState(nullptr, State::HIGHLIGHTED);
    EXPECT_EQ(litLabel->getParent(), nullptr);
    EXPECT_EQ(button->getTitleLabel(), normalLabel);
    // Opacity and colour reach every state's nodes.
    button->setOpacity(90);
    button->setColor(Rgb8Color{1, 2, 3});
    EXPECT_EQ(litBackground->getOpacity(), 90);
    EXPECT_EQ(normalLabel->getOpacity(), 90);
    EXPECT_TRUE(sameColour(normalBackground->getColor(), Rgb8Color{1, 2, 3}));
}

// (phase, x, y): the finger's path; the events the button sends on the way.
TEST_F(ControlButtonTest, ATouchThatLeavesAndComesBackSendsTheDragEvents) {
    ControlButton* button = placedButton();
    struct Step {
        Code code;
        float x, y;
        std::vector<std::string> events;
    } path[] = {
        {Code::BEGAN, 240, 160, {"down"}},       {Code::MOVED, 250, 165, {"drag-inside"}},
        {Code::MOVED, 320, 165, {"drag-exit"}},  {Code::MOVED, 330, 170, {"drag-outside"}},
        {Code::MOVED, 260, 160, {"drag-enter"}}, {Code::ENDED, 260, 160, {"up-in"}},
        {Code::BEGAN, 200, 150, {"down"}},       {Code::MOVED, 100, 150, {"drag-exit"}},
        {Code::ENDED, 100, 150, {"up-out"}},     {Code::BEGAN, 200, 150, {"down"}},
        {Code::CANCELLED, 200, 150, {"cancel"}},
    };
    for (const Step& step : path) {
        heard->events.clear();
        send(step.code, Vec2(step.x, step.y));
        EXPECT_EQ(heard->events, step.events) << step.x << "," << step.y;
    }
    EXPECT_FALSE(button->isPushed());
    EXPECT_FALSE(button->isHighlighted());
}

TEST_F(ControlButtonTest, ThePressZoomsTheButtonAndTheReleaseZoomsItBack) {
    ControlButton* button = placedButton();
    send(Code::BEGAN, Vec2(240, 160));
    EXPECT_TRUE(button->isPushed());
    EXPECT_EQ(button->getState(), State::HIGHLIGHTED);
    EXPECT_NE(button->getActionByTag(ControlButton::kZoomActionTag), nullptr);
    testkit::advanceVirtualSeconds(0.1f);
    EXPECT_FLOAT_EQ(button->getScale(), 1.1f);
    send(Code::ENDED, Vec2(240, 160));
    testkit::advanceVirtualSeconds(0.1f);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    // Disabled, a highlight still sets the state to 2, but the zoom aims at 1.
    button->setEnabled(false);
    EXPECT_EQ(button->getState(), State::DISABLED);
    button->setHighlighted(true);
    EXPECT_EQ(button->getState(), State::HIGHLIGHTED);
    testkit::advanceVirtualSeconds(0.1f);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    // Without zoom no action runs.
    button->setEnabled(true);
    button->setZoomOnTouchDown(false);
    button->setHighlighted(true);
    EXPECT_EQ(button->getActionByTag(ControlButton::kZoomActionTag), nullptr);
    // Outside the scene the scale is set at once and no action holds the button.
    ControlButton* alone = ControlButton::create("Off", "Arial", 20);
    const unsigned int references = alone->getReferenceCount();
    alone->setHighlighted(true);
    EXPECT_EQ(alone->getActionByTag(ControlButton::kZoomActionTag), nullptr);
    EXPECT_FLOAT_EQ(alone->getScale(), 1.1f);
    EXPECT_EQ(alone->getReferenceCount(), references);
}

TEST_F(ControlButtonTest, UnclaimedTouchesSendNothing) {
    struct Row {
        const char* name;
        void (*prepare)(ControlButton*, Node* parent);
        float x;
    } rows[] = {
        {"outside", [](ControlButton*, Node*) {}, 100},
        {"disabled", [](ControlButton* b, Node*) { b->setEnabled(false); }, 240},
        {"hidden", [](ControlButton* b, Node*) { b->setVisible(false); }, 240},
        {"hidden ancestor", [](ControlButton*, Node* parent) { parent->setVisible(false); }, 240},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Node* parent = Node::create();
        scene->addChild(parent);
        auto* button = ControlButton::create(box(84, 36), Scale9Sprite::create(), true);
        button->setPosition(Vec2(240, 160));
        parent->addChild(button);
        button->addTargetWithActionForControlEvents(heard, static_cast<Control::Handler>(&EventLog::record),
                                                    static_cast<EventType>(511));
        row.prepare(button, parent);
        heard->events.clear();
        send(Code::BEGAN, Vec2(row.x, 160));
        send(Code::ENDED, Vec2(row.x, 160));
        EXPECT_TRUE(heard->events.empty());
        EXPECT_FALSE(button->isPushed());
        parent->removeFromParent();
    }
}

TEST_F(ControlButtonTest, ASelectedButtonLosesItsHighlightAtTheFirstMoveAndSendsNoDrags) {
    ControlButton* button = placedButton();
    button->setSelected(true);
    send(Code::BEGAN, Vec2(240, 160));
    EXPECT_TRUE(button->isHighlighted());
    testkit::advanceVirtualSeconds(0.1f);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f); // selected: no zoom
    send(Code::MOVED, Vec2(245, 160));
    EXPECT_FALSE(button->isHighlighted());
    send(Code::MOVED, Vec2(400, 160));
    send(Code::ENDED, Vec2(245, 160));
    EXPECT_EQ(heard->events, (std::vector<std::string>{"down", "up-in"}));
}

// Three buttons on nine-slice backgrounds: normal (blue), highlighted (orange, zoomed) and disabled (grey).
TEST_F(ControlButtonTest, ButtonsDrawTheirStatesBackgrounds) {
    const std::string blue = exttest::picture("button-blue", 30, 30, 40, 90, 200, 6);
    const std::string orange = exttest::picture("button-orange", 30, 30, 240, 150, 30, 6);
    const std::string grey = exttest::picture("button-grey", 30, 30, 110, 110, 110, 6);
    auto make = [&](float x) {
        auto* label = talvik2d::Label::createWithSystemFont("Start", "Arial", 20);
        auto* button = ControlButton::create(label, Scale9Sprite::create(talvik2d::Rect(10, 10, 10, 10), blue));
        button->setBackgroundSpriteForState(Scale9Sprite::create(talvik2d::Rect(10, 10, 10, 10), orange),
                                            State::HIGHLIGHTED);
        button->setBackgroundSpriteForState(Scale9Sprite::create(talvik2d::Rect(10, 10, 10, 10), grey),
                                            State::DISABLED);
        button->setTitleColorForState(Rgb8Color{255, 255, 255}, State::NORMAL);
        button->setTitleColorForState(Rgb8Color{60, 60, 60}, State::DISABLED);
        button->setPreferredSize(Size(120, 50));
        button->setPosition(Vec2(x, 160));
        scene->addChild(button);
        return button;
    };
    make(90);
    ControlButton* lit = make(240);
    ControlButton* off = make(390);
    send(Code::BEGAN, Vec2(240, 160));
    testkit::advanceVirtualSeconds(0.1f);
    off->setEnabled(false);
    drawFrame(scene);
    const testkit::RgbaImage frame = readFrame();
    ASSERT_EQ(frame.width, 480);
    auto at = [&](int x, int yFromBottom) {
        const size_t i = (static_cast<size_t>(frame.height - 1 - yFromBottom) * frame.width + x) * 4;
        return std::vector<int>{frame.pixels[i], frame.pixels[i + 1], frame.pixels[i + 2]};
    };
    EXPECT_EQ(at(40, 145), (std::vector<int>{40, 90, 200}));   // normal, inside its 120 x 50 box
    EXPECT_EQ(at(184, 145), (std::vector<int>{240, 150, 30})); // highlighted and 1.1 times as wide: 132
    EXPECT_EQ(at(176, 160), (std::vector<int>{240, 150, 30}));
    EXPECT_EQ(at(172, 160), (std::vector<int>{0, 0, 0}));       // and no wider
    EXPECT_EQ(at(340, 145), (std::vector<int>{110, 110, 110})); // disabled
    EXPECT_EQ(at(90, 189), (std::vector<int>{0, 0, 0}));        // above the normal one
    EXPECT_TRUE(lit->isHighlighted());
    EXPECT_TRUE(testkit::matchesGoldenImage("extensions/control-buttons", frame, 2, 0.01));
    send(Code::ENDED, Vec2(240, 160));
}

} // namespace button_test
