// The controls' part setters (a button's title and background, a slider's, stepper's, potentiometer's and hue
// picker's sprites, a colour picker's pickers, a switch's strip sprites) retain the node they are given: given the
// control itself or a node above it, the control held itself through the part and neither was ever freed.
#include <gtest/gtest.h>

#include <functional>

#include "extensions/controls/ControlButton.h"
#include "extensions/controls/ControlColourPicker.h"
#include "extensions/controls/ControlHuePicker.h"
#include "extensions/controls/ControlPotentiometer.h"
#include "extensions/controls/ControlSlider.h"
#include "extensions/controls/ControlStepper.h"
#include "extensions/controls/ControlSwitch.h"
#include "runtime/AutoreleasePool.h"
#include "scene/graph/Sprite.h"
#include "widgets/Scale9Sprite.h"

namespace {

using namespace talvik2d;
using namespace talvik2d::extension;

// A control as a script's `new` makes it: constructed, never initialised.
template <class T> T* fresh() {
    T* made = new T();
    made->autorelease();
    return made;
}

// A control made under `above`; answers whether the control took that node as a part.
template <class C, class Above>
bool partAbove(Above* above, const std::function<void(C*, Above*)>& set, const std::function<Node*(C*)>& get) {
    C* control = fresh<C>();
    above->addChild(control);
    const unsigned count = above->getReferenceCount();
    set(control, above);
    const bool taken = get(control) == above;
    if (!taken) {
        EXPECT_EQ(above->getReferenceCount(), count);
    }
    return taken;
}

TEST(ControlPartsLoopTest, APartThatWouldHoldItsControlIsRefusedAndOthersTaken) {
    struct Case {
        const char* what;
        std::function<bool()> link;
        bool taken;
    };
    const Case cases[] = {
        {"a button as its own title label",
         [] {
             ControlButton* button = fresh<ControlButton>();
             const unsigned count = button->getReferenceCount();
             button->setTitleLabel(button);
             EXPECT_EQ(button->getReferenceCount(), count);
             return button->getTitleLabel() == button;
         },
         false},
        {"a button given the node above it as title label",
         [] {
             return partAbove<ControlButton, Node>(
                 Node::create(), [](ControlButton* c, Node* n) { c->setTitleLabel(n); },
                 [](ControlButton* c) { return c->getTitleLabel(); });
         },
         false},
        {"a button given the nine-slice sprite above it as background",
         [] {
             return partAbove<ControlButton, ui::Scale9Sprite>(
                 ui::Scale9Sprite::create(), [](ControlButton* c, ui::Scale9Sprite* s) { c->setBackgroundSprite(s); },
                 [](ControlButton* c) { return c->getBackgroundSprite(); });
         },
         false},
        {"a slider given the sprite above it as thumb",
         [] {
             return partAbove<ControlSlider, Sprite>(
                 Sprite::create(), [](ControlSlider* c, Sprite* s) { c->setThumbSprite(s); },
                 [](ControlSlider* c) { return c->getThumbSprite(); });
         },
         false},
        {"a stepper given the sprite above it as minus sprite",
         [] {
             return partAbove<ControlStepper, Sprite>(
                 Sprite::create(), [](ControlStepper* c, Sprite* s) { c->setMinusSprite(s); },
                 [](ControlStepper* c) { return c->getMinusSprite(); });
         },
         false},
        {"a potentiometer given the sprite above it as thumb",
         [] {
             return partAbove<ControlPotentiometer, Sprite>(
                 Sprite::create(), [](ControlPotentiometer* c, Sprite* s) { c->setThumbSprite(s); },
                 [](ControlPotentiometer* c) { return c->getThumbSprite(); });
         },
         false},
        {"a hue picker given the sprite above it as background",
         [] {
             return partAbove<ControlHuePicker, Sprite>(
                 Sprite::create(), [](ControlHuePicker* c, Sprite* s) { c->setBackground(s); },
                 [](ControlHuePicker* c) { return c->getBackground(); });
         },
         false},
        {"a colour picker given the hue picker above it",
         [] {
             return partAbove<ControlColourPicker, ControlHuePicker>(
                 fresh<ControlHuePicker>(), [](ControlColourPicker* c, ControlHuePicker* h) { c->setHuePicker(h); },
                 [](ControlColourPicker* c) { return c->getHuePicker(); });
         },
         false},
        {"a switch's strip as its own on sprite",
         [] {
             ControlSwitchSprite* strip = fresh<ControlSwitchSprite>();
             strip->setOnSprite(strip);
             return strip->getOnSprite() == strip;
         },
         false},
        {"a slider's thumb given the slider as a child",
         [] {
             ControlSlider* slider = fresh<ControlSlider>();
             Sprite* thumb = Sprite::create();
             slider->setThumbSprite(thumb);
             thumb->addChild(slider);
             return slider->getParent() == thumb;
         },
         false},
        {"a button given a fresh title label",
         [] {
             ControlButton* button = fresh<ControlButton>();
             Node* label = Node::create();
             button->setTitleLabel(label);
             const bool taken = button->getTitleLabel() == label;
             button->setTitleLabel(nullptr);
             return taken;
         },
         true},
        {"a slider given a sprite of its own tree as thumb",
         [] {
             ControlSlider* slider = fresh<ControlSlider>();
             Sprite* thumb = Sprite::create();
             slider->addChild(thumb);
             slider->setThumbSprite(thumb);
             return slider->getThumbSprite() == thumb;
         },
         true},
    };
    for (const Case& c : cases) {
        AutoreleasePool pool("control parts");
        EXPECT_EQ(c.link(), c.taken) << c.what;
    }
}

} // namespace
