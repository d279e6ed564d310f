#include "extensions/controls/ControlPotentiometer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "scene/graph/NodeLinks.h"
#include "scene/extras/ProgressTimer.h"
#include "scene/graph/Sprite.h"

namespace talvik2d {
namespace extension {

ControlPotentiometer* ControlPotentiometer::create(const char* backgroundFile, const char* progressFile,
                                                   const char* thumbFile) {
    auto* knob = new (std::nothrow) ControlPotentiometer();
    if (!knob) return nullptr;
    Sprite* track = Sprite::create(backgroundFile);
    Sprite* thumb = Sprite::create(thumbFile);
    Sprite* progress = Sprite::create(progressFile);
    ProgressTimer* timer = progress ? ProgressTimer::create(progress) : nullptr;
    if (!knob->initWithTrackSprite_ProgressTimer_ThumbSprite(track, timer, thumb)) {
        delete knob;
        return nullptr;
    }
    knob->autorelease();
    return knob;
}

ControlPotentiometer::ControlPotentiometer() = default;

ControlPotentiometer::~ControlPotentiometer() {
    holdNode<Sprite>(this, _thumbSprite, nullptr, "ControlPotentiometer::~ControlPotentiometer");
    holdNode<ProgressTimer>(this, _progressTimer, nullptr, "ControlPotentiometer::~ControlPotentiometer");
}

bool ControlPotentiometer::initWithTrackSprite_ProgressTimer_ThumbSprite(Sprite* trackSprite,
                                                                         ProgressTimer* progressTimer,
                                                                         Sprite* thumbSprite) {
    if (!trackSprite || !progressTimer || !thumbSprite) return false; // the knob needs all three
    if (!Control::init()) return false;
    setProgressTimer(progressTimer);
    setThumbSprite(thumbSprite);
    thumbSprite->setPosition(progressTimer->getPosition());
    addChild(thumbSprite, 2);
    addChild(progressTimer, 1);
    addChild(trackSprite);
    setContentSize(trackSprite->getContentSize());
    _minimumValue = 0.0f;
    _maximumValue = 1.0f;
    setValue(_minimumValue);
    return true;
}

void ControlPotentiometer::setThumbSprite(Sprite* sprite) {
    holdNode(this, _thumbSprite, sprite, "ControlPotentiometer::setThumbSprite");
}
void ControlPotentiometer::setProgressTimer(ProgressTimer* timer) {
    holdNode(this, _progressTimer, timer, "ControlPotentiometer::setProgressTimer");
}

void ControlPotentiometer::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_thumbSprite) _thumbSprite->setOpacity(enabled ? 255 : 128);
}

void ControlPotentiometer::setValue(float value) {
    if (value < _minimumValue) value = _minimumValue;
    if (value > _maximumValue) value = _maximumValue;
    _value = value;
    const float percent = (value - _minimumValue) / (_maximumValue - _minimumValue);
    if (_progressTimer) _progressTimer->setPercentage(percent * 100.0f);
    if (_thumbSprite) _thumbSprite->setRotation(percent * 360.0f);
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlPotentiometer::setMinimumValue(float minimumValue) {
    _minimumValue = minimumValue;
    if (_minimumValue >= _maximumValue) _maximumValue = _minimumValue + 1.0f;
    setValue(_value);
}

void ControlPotentiometer::setMaximumValue(float maximumValue) {
    _maximumValue = maximumValue;
    if (_maximumValue <= _minimumValue) _minimumValue = _maximumValue - 1.0f;
    setValue(_value);
}

bool ControlPotentiometer::isTouchInside(Touch* touch) {
    if (!touch || !_progressTimer) return false;
    const Vec2 location = getTouchLocation(touch);
    const float distance = distanceBetweenPointAndPoint(_progressTimer->getPosition(), location);
    return distance < std::min(getContentSize().width / 2, getContentSize().height / 2);
}

bool ControlPotentiometer::onTouchBegan(Touch* touch, Event*) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible()) return false;
    _previousLocation = getTouchLocation(touch);
    potentiometerBegan(_previousLocation);
    return true;
}

void ControlPotentiometer::onTouchMoved(Touch* touch, Event*) { potentiometerMoved(getTouchLocation(touch)); }

void ControlPotentiometer::onTouchEnded(Touch* touch, Event*) { potentiometerEnded(getTouchLocation(touch)); }

float ControlPotentiometer::distanceBetweenPointAndPoint(Vec2 point1, Vec2 point2) {
    const float dx = point1.x - point2.x;
    const float dy = point1.y - point2.y;
    return std::sqrt(dx * dx + dy * dy);
}

float ControlPotentiometer::angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(Vec2 beginLineA,
                                                                                               Vec2 endLineA,
                                                                                               Vec2 beginLineB,
                                                                                               Vec2 endLineB) {
    const float a = endLineA.x - beginLineA.x;
    const float b = endLineA.y - beginLineA.y;
    const float c = endLineB.x - beginLineB.x;
    const float d = endLineB.y - beginLineB.y;
    const float atanA = std::atan2(a, b);
    const float atanB = std::atan2(c, d);
    return static_cast<float>((atanA - atanB) * 180.0f / M_PI);
}

void ControlPotentiometer::potentiometerBegan(Vec2) {
    setSelected(true);
    if (_thumbSprite) _thumbSprite->setColor(Rgb8Color{166, 166, 166});
}

void ControlPotentiometer::potentiometerMoved(Vec2 location) {
    if (!_progressTimer) return;
    float angle = angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(
        _progressTimer->getPosition(), location, _progressTimer->getPosition(), _previousLocation);
    // A turn across the bottom, where the bearing jumps between +180 and -180, is a small turn.
    if (angle > 180)
        angle -= 360;
    else if (angle < -180)
        angle += 360;
    setValue(_value + angle / 360.0f * (_maximumValue - _minimumValue));
    _previousLocation = location;
}

void ControlPotentiometer::potentiometerEnded(Vec2) {
    if (_thumbSprite) _thumbSprite->setColor(Rgb8Color{255, 255, 255});
    setSelected(false);
}

} // namespace extension
} // namespace talvik2d
