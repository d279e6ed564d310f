#include "extensions/controls/ControlColourPicker.h"

#include <new>

#include "extensions/controls/ControlHuePicker.h"
#include "extensions/controls/ControlSaturationBrightnessPicker.h"
#include "scene/graph/NodeLinks.h"
#include "scene/graph/Sprite.h"
#include "scene/graph/SpriteBatchNode.h"
#include "scene/graph/SpriteFrameCache.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {
namespace extension {

ControlColourPicker* ControlColourPicker::create() {
    auto* picker = new (std::nothrow) ControlColourPicker();
    if (!picker) return nullptr;
    picker->init();
    picker->autorelease();
    return picker;
}

ControlColourPicker::ControlColourPicker() = default;

ControlColourPicker::~ControlColourPicker() {
    // An inner picker may outlive this one (a script holds it): it must not call back into a freed target.
    for (Control* picker : _targetsOn)
        picker->removeTargetWithActionForControlEvents(this, nullptr, EventType::VALUE_CHANGED);
    holdNode<Sprite>(this, _background, nullptr, "ControlColourPicker::~ControlColourPicker");
    holdNode<ControlHuePicker>(this, _huePicker, nullptr, "ControlColourPicker::~ControlColourPicker");
    holdNode<ControlSaturationBrightnessPicker>(this, _colourPicker, nullptr,
                                                "ControlColourPicker::~ControlColourPicker");
}

bool ControlColourPicker::init() {
    if (!Control::init()) return false;
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kSheetPlist);
    SpriteBatchNode* sheet = SpriteBatchNode::create(kSheetImage, 29);
    if (!sheet) return false;
    addChild(sheet);
    _hsv = HsvColor{0, 0, 0};
    Sprite* background =
        ControlUtils::addSpriteFromFrameName("menuColourPanelBackground.png", sheet, Vec2(0, 0), Vec2(0.5f, 0.5f));
    if (!background) return false;
    setBackground(background);
    const Vec2 corner = background->getPosition() -
                        Vec2(background->getContentSize().width * 0.5f, background->getContentSize().height * 0.5f);
    auto* hue = new (std::nothrow) ControlHuePicker();
    auto* colour = new (std::nothrow) ControlSaturationBrightnessPicker();
    if (!hue || !colour) {
        delete hue;
        delete colour;
        return false;
    }
    hue->initWithTargetAndPos(sheet, corner + Vec2(8, 8));
    colour->initWithTargetAndPos(sheet, corner + Vec2(28, 28));
    holdNode<ControlHuePicker>(this, _huePicker, nullptr, "ControlColourPicker::init");
    holdNode<ControlSaturationBrightnessPicker>(this, _colourPicker, nullptr, "ControlColourPicker::init");
    holdNode(this, _huePicker, hue, "ControlColourPicker::init");
    holdNode(this, _colourPicker, colour, "ControlColourPicker::init");
    hue->release(); // the fields hold them now
    colour->release();
    hue->addTargetWithActionForControlEvents(this, static_cast<Handler>(&ControlColourPicker::hueSliderValueChanged),
                                             EventType::VALUE_CHANGED);
    colour->addTargetWithActionForControlEvents(
        this, static_cast<Handler>(&ControlColourPicker::colourSliderValueChanged), EventType::VALUE_CHANGED);
    _targetsOn.pushBack(hue);
    _targetsOn.pushBack(colour);
    refreshAllParts();
    addChild(hue);
    addChild(colour);
    setContentSize(background->getContentSize());
    return true;
}

void ControlColourPicker::setColor(const Rgb8Color& colour) {
    Control::setColor(colour);
    _hsv = ControlUtils::hsvFromRgb(RgbaDoubleColor{colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, 1});
    refreshAllParts();
}

void ControlColourPicker::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_huePicker) _huePicker->setEnabled(enabled);
    if (_colourPicker) _colourPicker->setEnabled(enabled);
}

bool ControlColourPicker::onTouchBegan(Touch*, Event*) { return false; }

void ControlColourPicker::setcolourPicker(ControlSaturationBrightnessPicker* picker) {
    holdNode(this, _colourPicker, picker, "ControlColourPicker::setcolourPicker");
}
void ControlColourPicker::setHuePicker(ControlHuePicker* picker) {
    holdNode(this, _huePicker, picker, "ControlColourPicker::setHuePicker");
}
void ControlColourPicker::setBackground(Sprite* sprite) {
    holdNode(this, _background, sprite, "ControlColourPicker::setBackground");
}

void ControlColourPicker::showColour() {
    const RgbaDoubleColor rgb = ControlUtils::rgbFromHsv(_hsv);
    Control::setColor(
        Rgb8Color{saturatedByte(rgb.r * 255.0), saturatedByte(rgb.g * 255.0), saturatedByte(rgb.b * 255.0)});
}

void ControlColourPicker::hueSliderValueChanged(Ref* sender, int) {
    auto* hue = dynamic_cast<ControlHuePicker*>(sender);
    if (!hue) return;
    _hsv.h = hue->getHue();
    showColour();
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
    refreshHueParts();
}

void ControlColourPicker::colourSliderValueChanged(Ref* sender, int) {
    auto* colour = dynamic_cast<ControlSaturationBrightnessPicker*>(sender);
    if (!colour) return;
    _hsv.s = colour->getSaturation();
    _hsv.v = colour->getBrightness();
    showColour();
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlColourPicker::refreshHueParts() {
    if (_huePicker) _huePicker->setHue(static_cast<float>(_hsv.h));
    if (_colourPicker) _colourPicker->tintBackgroundForHue(_hsv);
}

void ControlColourPicker::refreshAllParts() {
    refreshHueParts();
    if (_colourPicker) _colourPicker->placeSliderForHsv(_hsv);
}

} // namespace extension
} // namespace talvik2d
