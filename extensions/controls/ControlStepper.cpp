#include "extensions/controls/ControlStepper.h"

#include <new>

#include "extensions/controls/ControlUtils.h"
#include "runtime/Scheduler.h"
#include "runtime/Touch.h"
#include "scene/graph/NodeLinks.h"
#include "scene/graph/Sprite.h"
#include "scene/text/Label.h"

namespace talvik2d {
namespace extension {

namespace {

const Rgb8Color kPressed{166, 166, 166};
const Rgb8Color kReleased{255, 255, 255};
const Rgb8Color kUsable{55, 55, 55};
const Rgb8Color kAtLimit{147, 147, 147};
const char* const kAutorepeatKey = "zq.stepper.autorepeat";
constexpr float kAutorepeatDelta = 0.15f;
constexpr float kAutorepeatDelay = 0.45f;
constexpr int kAutorepeatIncreaseTime = 12;

} // namespace

ControlStepper* ControlStepper::create(Sprite* minusSprite, Sprite* plusSprite) {
    auto* stepper = new (std::nothrow) ControlStepper();
    if (stepper && stepper->initWithMinusSpriteAndPlusSprite(minusSprite, plusSprite)) {
        stepper->autorelease();
        return stepper;
    }
    delete stepper;
    return nullptr;
}

ControlStepper::ControlStepper() = default;

ControlStepper::~ControlStepper() {
    unscheduleAllCallbacks();
    holdNode<Sprite>(this, _minusSprite, nullptr, "ControlStepper::~ControlStepper");
    holdNode<Sprite>(this, _plusSprite, nullptr, "ControlStepper::~ControlStepper");
    holdNode<Label>(this, _minusLabel, nullptr, "ControlStepper::~ControlStepper");
    holdNode<Label>(this, _plusLabel, nullptr, "ControlStepper::~ControlStepper");
}

bool ControlStepper::initWithMinusSpriteAndPlusSprite(Sprite* minusSprite, Sprite* plusSprite) {
    if (!minusSprite || !plusSprite) return false; // the stepper needs both buttons
    if (!Control::init()) return false;
    _autorepeat = true;
    _continuous = true;
    _minimumValue = 0;
    _maximumValue = 100;
    _value = 0;
    _stepValue = 1;
    _wraps = false;
    ignoreAnchorPointForPosition(false);

    setMinusSprite(minusSprite);
    const Size minus = minusSprite->getContentSize();
    minusSprite->setPosition(Vec2(minus.width / 2, minus.height / 2));
    addChild(minusSprite);
    setMinusLabel(
        Label::createWithSystemFont("-", "CourierNewPSMT", 40, Size(0, 0), TextHAlignment::LEFT, TextVAlignment::TOP));
    if (_minusLabel) {
        _minusLabel->setColor(kAtLimit);
        _minusLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
        _minusLabel->setPosition(Vec2(minus.width / 2, minus.height / 2));
        minusSprite->addChild(_minusLabel);
    }
    setPlusSprite(plusSprite);
    const Size plus = plusSprite->getContentSize();
    plusSprite->setPosition(Vec2(minus.width + plus.width / 2, minus.height / 2));
    addChild(plusSprite);
    setPlusLabel(
        Label::createWithSystemFont("+", "CourierNewPSMT", 40, Size(0, 0), TextHAlignment::LEFT, TextVAlignment::TOP));
    if (_plusLabel) {
        _plusLabel->setColor(kUsable);
        _plusLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
        _plusLabel->setPosition(Vec2(plus.width / 2, plus.height / 2));
        plusSprite->addChild(_plusLabel);
    }
    const Rect maxRect = ControlUtils::rectUnion(minusSprite->getBoundingBox(), plusSprite->getBoundingBox());
    setContentSize(Size(minus.width + plus.width, maxRect.size.height));
    return true;
}

void ControlStepper::setMinusSprite(Sprite* sprite) {
    holdNode(this, _minusSprite, sprite, "ControlStepper::setMinusSprite");
}
void ControlStepper::setPlusSprite(Sprite* sprite) {
    holdNode(this, _plusSprite, sprite, "ControlStepper::setPlusSprite");
}
void ControlStepper::setMinusLabel(Label* label) {
    holdNode(this, _minusLabel, label, "ControlStepper::setMinusLabel");
}
void ControlStepper::setPlusLabel(Label* label) { holdNode(this, _plusLabel, label, "ControlStepper::setPlusLabel"); }

void ControlStepper::setWraps(bool wraps) {
    _wraps = wraps;
    if (_wraps) {
        if (_minusLabel) _minusLabel->setColor(kUsable);
        if (_plusLabel) _plusLabel->setColor(kUsable);
    }
    setValue(_value);
}

void ControlStepper::setMinimumValue(double minimumValue) {
    _minimumValue = minimumValue;
    setValue(_value);
}

void ControlStepper::setMaximumValue(double maximumValue) {
    _maximumValue = maximumValue;
    setValue(_value);
}

void ControlStepper::setValue(double value) { setValueWithSendingEvent(value, true); }

void ControlStepper::setValueWithSendingEvent(double value, bool send) {
    if (value < _minimumValue)
        value = _wraps ? _maximumValue : _minimumValue;
    else if (value > _maximumValue)
        value = _wraps ? _minimumValue : _maximumValue;
    _value = value;
    if (!_wraps) {
        if (_minusLabel) _minusLabel->setColor(value == _minimumValue ? kAtLimit : kUsable);
        if (_plusLabel) _plusLabel->setColor(value == _maximumValue ? kAtLimit : kUsable);
    }
    if (send) sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlStepper::startAutorepeat() {
    _autorepeatCount = -1;
    schedule([this](float dt) { update(dt); }, kAutorepeatDelta, Scheduler::REPEAT_FOREVER, kAutorepeatDelay,
             kAutorepeatKey);
}

void ControlStepper::stopAutorepeat() { unschedule(kAutorepeatKey); }

void ControlStepper::update(float) {
    ++_autorepeatCount;
    if (_autorepeatCount < kAutorepeatIncreaseTime && _autorepeatCount % 3 != 0) return;
    if (_touchedPart == Part::MINUS)
        setValueWithSendingEvent(_value - _stepValue, _continuous);
    else if (_touchedPart == Part::PLUS)
        setValueWithSendingEvent(_value + _stepValue, _continuous);
}

void ControlStepper::updateLayoutUsingTouchLocation(Vec2 location) {
    if (!_minusSprite || !_plusSprite) return;
    const float minusWidth = _minusSprite->getContentSize().width;
    if (location.x < minusWidth && _value > _minimumValue) {
        _touchedPart = Part::MINUS;
        _minusSprite->setColor(kPressed);
        _plusSprite->setColor(kReleased);
    } else if (location.x >= minusWidth && _value < _maximumValue) {
        _touchedPart = Part::PLUS;
        _minusSprite->setColor(kReleased);
        _plusSprite->setColor(kPressed);
    } else {
        _touchedPart = Part::NONE;
        _minusSprite->setColor(kReleased);
        _plusSprite->setColor(kReleased);
    }
}

bool ControlStepper::onTouchBegan(Touch* touch, Event*) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible()) return false;
    updateLayoutUsingTouchLocation(getTouchLocation(touch));
    _touchInsideFlag = true;
    if (_autorepeat) startAutorepeat();
    return true;
}

void ControlStepper::onTouchMoved(Touch* touch, Event*) {
    if (isTouchInside(touch)) {
        updateLayoutUsingTouchLocation(getTouchLocation(touch));
        if (!_touchInsideFlag) {
            _touchInsideFlag = true;
            if (_autorepeat) startAutorepeat();
        }
    } else {
        leavePress();
    }
}

void ControlStepper::leavePress() {
    _touchInsideFlag = false;
    _touchedPart = Part::NONE;
    if (_minusSprite) _minusSprite->setColor(kReleased);
    if (_plusSprite) _plusSprite->setColor(kReleased);
    if (_autorepeat) stopAutorepeat();
}

void ControlStepper::onTouchEnded(Touch* touch, Event*) {
    if (_minusSprite) _minusSprite->setColor(kReleased);
    if (_plusSprite) _plusSprite->setColor(kReleased);
    if (_autorepeat) stopAutorepeat();
    if (isTouchInside(touch) && _minusSprite) {
        const Vec2 location = getTouchLocation(touch);
        setValue(_value + (location.x < _minusSprite->getContentSize().width ? -_stepValue : _stepValue));
    }
}

// A cancelled press ends as one that slid off: nothing stays tinted and the repeats stop.
void ControlStepper::onTouchCancelled(Touch*, Event*) { leavePress(); }

} // namespace extension
} // namespace talvik2d
