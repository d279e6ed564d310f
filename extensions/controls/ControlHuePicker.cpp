#include "extensions/controls/ControlHuePicker.h"

#include <cmath>
#include <new>

#include "extensions/controls/ControlUtils.h"
#include "scene/graph/NodeLinks.h"
#include "scene/graph/Sprite.h"

namespace talvik2d {
namespace extension {

ControlHuePicker* ControlHuePicker::create(Node* target, Vec2 pos) {
    auto* picker = new (std::nothrow) ControlHuePicker();
    if (!picker) return nullptr;
    picker->initWithTargetAndPos(target, pos);
    picker->autorelease();
    return picker;
}

ControlHuePicker::ControlHuePicker() = default;

ControlHuePicker::~ControlHuePicker() {
    removeAllChildrenWithCleanup(true);
    holdNode<Sprite>(this, _background, nullptr, "ControlHuePicker::~ControlHuePicker");
    holdNode<Sprite>(this, _slider, nullptr, "ControlHuePicker::~ControlHuePicker");
}

bool ControlHuePicker::initWithTargetAndPos(Node* target, Vec2 pos) {
    if (!Control::init()) return false;
    setBackground(ControlUtils::addSpriteFromFrameName("huePickerBackground.png", target, pos, Vec2(0, 0)));
    setSlider(ControlUtils::addSpriteFromFrameName("colourPicker.png", target, pos, Vec2(0.5f, 0.5f)));
    if (_slider && _background)
        _slider->setPosition(Vec2(pos.x, pos.y + _background->getBoundingBox().size.height * 0.5f));
    _startPos = pos;
    _hue = 0;
    _huePercentage = 0;
    return true;
}

void ControlHuePicker::setHue(float value) {
    _hue = value;
    setHuePercentage(value / 360.0f);
}

void ControlHuePicker::setHuePercentage(float value) {
    _huePercentage = value;
    _hue = _huePercentage * 360.0f;
    // Without its ring or handle the picker keeps the value and places nothing.
    if (!_background || !_slider) return;
    const Rect box = _background->getBoundingBox();
    const Vec2 centre(_startPos.x + box.size.width * 0.5f, _startPos.y + box.size.height * 0.5f);
    const float radius = box.size.width * 0.5f - 15;
    const float angle = (_huePercentage * 360.0f - 180.0f) * 0.017453292f;
    _slider->setPosition(Vec2(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)));
}

void ControlHuePicker::setBackground(Sprite* sprite) {
    holdNode(this, _background, sprite, "ControlHuePicker::setBackground");
}
void ControlHuePicker::setSlider(Sprite* sprite) { holdNode(this, _slider, sprite, "ControlHuePicker::setSlider"); }

void ControlHuePicker::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_slider) _slider->setOpacity(enabled ? 255 : 128);
}

bool ControlHuePicker::checkSliderPosition(Vec2 location) {
    // The ring test keeps to its fixed point and radii, whatever the art.
    const float dx = location.x + 10;
    const double distance = std::sqrt(double(dx) * dx + double(location.y) * location.y);
    if (!(distance > 59 && distance < 80) || !_background) return false;
    const Rect box = _background->getBoundingBox();
    const Vec2 centre(_startPos.x + box.size.width * 0.5f, _startPos.y + box.size.height * 0.5f);
    const float angle = std::atan2(location.y - centre.y, location.x - centre.x);
    setHue(angle * 57.29578f + 180.0f);
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
    return true;
}

bool ControlHuePicker::onTouchBegan(Touch* touch, Event*) {
    if (!isEnabled() || !isVisible()) return false;
    return checkSliderPosition(getTouchLocation(touch));
}

void ControlHuePicker::onTouchMoved(Touch* touch, Event*) { checkSliderPosition(getTouchLocation(touch)); }

} // namespace extension
} // namespace talvik2d
