#include "extensions/controls/ControlSaturationBrightnessPicker.h"

#include <cmath>
#include <new>

#include "scene/graph/Sprite.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {
namespace extension {

ControlSaturationBrightnessPicker* ControlSaturationBrightnessPicker::create(Node* target, Vec2 pos) {
    auto* picker = new (std::nothrow) ControlSaturationBrightnessPicker();
    if (!picker) return nullptr;
    picker->initWithTargetAndPos(target, pos);
    picker->autorelease();
    return picker;
}

ControlSaturationBrightnessPicker::ControlSaturationBrightnessPicker() = default;

ControlSaturationBrightnessPicker::~ControlSaturationBrightnessPicker() {
    removeAllChildrenWithCleanup(true);
    _background = _overlay = _shadow = _slider = nullptr;
}

bool ControlSaturationBrightnessPicker::initWithTargetAndPos(Node* target, Vec2 pos) {
    if (!Control::init()) return false;
    _background = ControlUtils::addSpriteFromFrameName("colourPickerBackground.png", target, pos, Vec2(0, 0));
    _overlay = ControlUtils::addSpriteFromFrameName("colourPickerOverlay.png", target, pos, Vec2(0, 0));
    _shadow = ControlUtils::addSpriteFromFrameName("colourPickerShadow.png", target, pos, Vec2(0, 0));
    _slider = ControlUtils::addSpriteFromFrameName("colourPicker.png", target, pos, Vec2(0.5f, 0.5f));
    _startPos = pos;
    _boxOffset = 35;
    _boxSize = _background ? saturatedInt(_background->getContentSize().width * 0.5f) : 0;
    return true;
}

void ControlSaturationBrightnessPicker::tintBackgroundForHue(HsvColor colourValue) {
    if (!_background) return;
    const RgbaDoubleColor rgb = ControlUtils::rgbFromHsv(HsvColor{colourValue.h, 1, 1});
    _background->setColor(
        Rgb8Color{saturatedByte(rgb.r * 255.0), saturatedByte(rgb.g * 255.0), saturatedByte(rgb.b * 255.0)});
}

void ControlSaturationBrightnessPicker::placeSliderForHsv(HsvColor colourValue) {
    const float x0 = _startPos.x + static_cast<float>(_boxOffset);
    const float y0 = _startPos.y + static_cast<float>(_boxOffset);
    moveSliderTo(Vec2(static_cast<float>(x0 + _boxSize * (1 - colourValue.s)),
                      static_cast<float>(y0 + _boxSize * colourValue.v)));
}

void ControlSaturationBrightnessPicker::moveSliderTo(Vec2 location) {
    // A picker without its disc, handle or square has nothing to place or read.
    if (!_background || !_slider || _boxSize <= 0) return;
    const Rect box = _background->getBoundingBox();
    const Vec2 centre(_startPos.x + box.size.width * 0.5f, _startPos.y + box.size.height * 0.5f);
    const float dx = location.x - centre.x, dy = location.y - centre.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    const float angle = std::atan2(dy, dx);
    const float limit = box.size.width * 0.5f;
    if (distance > limit) location = Vec2(centre.x + std::cos(angle) * limit, centre.y + std::sin(angle) * limit);
    _slider->setPosition(location);
    const float x0 = _startPos.x + static_cast<float>(_boxOffset);
    const float y0 = _startPos.y + static_cast<float>(_boxOffset);
    const float size = static_cast<float>(_boxSize);
    if (location.x < x0)
        location.x = x0;
    else if (location.x > x0 + size - 1)
        location.x = x0 + size - 1;
    if (location.y < y0)
        location.y = y0;
    else if (location.y > y0 + size)
        location.y = y0 + size;
    _saturation = 1.0f - std::fabs((x0 - location.x) / size);
    _brightness = std::fabs((y0 - location.y) / size);
}

bool ControlSaturationBrightnessPicker::checkSliderPosition(Vec2 location) {
    if (!_background) return false;
    const Rect box = _background->getBoundingBox();
    const Vec2 centre(_startPos.x + box.size.width * 0.5f, _startPos.y + box.size.height * 0.5f);
    const float dx = location.x - centre.x, dy = location.y - centre.y;
    if (std::sqrt(dx * dx + dy * dy) > box.size.width * 0.5f) return false;
    moveSliderTo(location);
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
    return true;
}

void ControlSaturationBrightnessPicker::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_slider) _slider->setOpacity(enabled ? 255 : 128);
}

bool ControlSaturationBrightnessPicker::onTouchBegan(Touch* touch, Event*) {
    if (!isEnabled() || !isVisible()) return false;
    return checkSliderPosition(getTouchLocation(touch));
}

void ControlSaturationBrightnessPicker::onTouchMoved(Touch* touch, Event*) {
    checkSliderPosition(getTouchLocation(touch));
}

} // namespace extension
} // namespace talvik2d
