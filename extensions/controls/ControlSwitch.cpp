#include "extensions/controls/Retained.h"
#include "scene/graph/NodeLinks.h"
#include "extensions/controls/ControlSwitch.h"

#include <new>

#include "renderer/Texture2D.h"
#include "runtime/Touch.h"
#include "scene/extras/ClippingNode.h"
#include "scene/text/Label.h"

namespace talvik2d {
namespace extension {

ControlSwitchSprite* ControlSwitchSprite::create(Sprite* mask, Sprite* on, Sprite* off, Sprite* thumb, Label* onLabel,
                                                 Label* offLabel) {
    auto* sprite = new (std::nothrow) ControlSwitchSprite();
    if (!sprite) return nullptr;
    sprite->initWithMaskSprite(mask, on, off, thumb, onLabel, offLabel);
    sprite->autorelease();
    return sprite;
}

ControlSwitchSprite::ControlSwitchSprite() = default;

ControlSwitchSprite::~ControlSwitchSprite() {
    holdNode<Sprite>(this, _onSprite, nullptr, "ControlSwitchSprite::~ControlSwitchSprite");
    holdNode<Sprite>(this, _offSprite, nullptr, "ControlSwitchSprite::~ControlSwitchSprite");
    holdNode<Sprite>(this, _thumbSprite, nullptr, "ControlSwitchSprite::~ControlSwitchSprite");
    holdNode<Label>(this, _onLabel, nullptr, "ControlSwitchSprite::~ControlSwitchSprite");
    holdNode<Label>(this, _offLabel, nullptr, "ControlSwitchSprite::~ControlSwitchSprite");
    setRetained<Texture2D>(_maskTexture, nullptr);
    holdNode<Sprite>(this, _clipperStencil, nullptr, "ControlSwitchSprite::~ControlSwitchSprite");
}

bool ControlSwitchSprite::initWithMaskSprite(Sprite* mask, Sprite* on, Sprite* off, Sprite* thumb, Label* onLabel,
                                             Label* offLabel) {
    // The strip needs its three pictures and the mask.
    if (!mask || !on || !off || !thumb) return false;
    if (!Sprite::initWithTexture(mask->getTexture())) return false;
    _onPosition = 0;
    _offPosition = thumb->getContentSize().width / 2 - on->getContentSize().width;
    _sliderXPosition = _onPosition;
    setOnSprite(on);
    setOffSprite(off);
    setThumbSprite(thumb);
    setOnLabel(onLabel);
    setOffLabel(offLabel);
    ClippingNode* clipper = ClippingNode::create();
    holdNode(this, _clipperStencil, Sprite::createWithTexture(mask->getTexture()),
             "ControlSwitchSprite::initWithMaskSprite");
    clipper->setAlphaThreshold(0.1f);
    clipper->setStencil(_clipperStencil);
    clipper->addChild(on);
    clipper->addChild(off);
    if (onLabel) clipper->addChild(onLabel);
    if (offLabel) clipper->addChild(offLabel);
    clipper->addChild(thumb);
    addChild(clipper);
    setMaskTexture(mask->getTexture());
    setContentSize(_maskTexture->getContentSize());
    needsLayout();
    return true;
}

void ControlSwitchSprite::updateTweenAction(float value, const std::string&) { setSliderXPosition(value); }

void ControlSwitchSprite::setSliderXPosition(float sliderXPosition) {
    if (sliderXPosition <= _offPosition)
        sliderXPosition = _offPosition;
    else if (sliderXPosition >= _onPosition)
        sliderXPosition = _onPosition;
    _sliderXPosition = sliderXPosition;
    needsLayout();
}

void ControlSwitchSprite::needsLayout() {
    if (!_onSprite || !_offSprite || !_thumbSprite || !_maskTexture) return;
    const Size on = _onSprite->getContentSize(), off = _offSprite->getContentSize();
    const Size thumb = _thumbSprite->getContentSize(), mask = _maskTexture->getContentSize();
    _onSprite->setPosition(Vec2(on.width / 2 + _sliderXPosition, on.height / 2));
    _offSprite->setPosition(Vec2(on.width + off.width / 2 + _sliderXPosition, off.height / 2));
    _thumbSprite->setPosition(Vec2(on.width + _sliderXPosition, mask.height / 2));
    if (_clipperStencil) _clipperStencil->setPosition(Vec2(mask.width / 2, mask.height / 2));
    if (_onLabel) {
        _onLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
        _onLabel->setPosition(Vec2(_onSprite->getPositionX() - thumb.width / 6, on.height / 2));
    }
    if (_offLabel) {
        _offLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
        _offLabel->setPosition(Vec2(_offSprite->getPositionX() + thumb.width / 6, off.height / 2));
    }
    setFlippedY(true);
}

void ControlSwitchSprite::setMaskTexture(Texture2D* texture) { setRetained(_maskTexture, texture); }
void ControlSwitchSprite::setOnSprite(Sprite* sprite) {
    holdNode(this, _onSprite, sprite, "ControlSwitchSprite::setOnSprite");
}
void ControlSwitchSprite::setOffSprite(Sprite* sprite) {
    holdNode(this, _offSprite, sprite, "ControlSwitchSprite::setOffSprite");
}
void ControlSwitchSprite::setThumbSprite(Sprite* sprite) {
    holdNode(this, _thumbSprite, sprite, "ControlSwitchSprite::setThumbSprite");
}
void ControlSwitchSprite::setOnLabel(Label* label) {
    holdNode(this, _onLabel, label, "ControlSwitchSprite::setOnLabel");
}
void ControlSwitchSprite::setOffLabel(Label* label) {
    holdNode(this, _offLabel, label, "ControlSwitchSprite::setOffLabel");
}

ControlSwitch* ControlSwitch::create(Sprite* mask, Sprite* on, Sprite* off, Sprite* thumb) {
    return create(mask, on, off, thumb, nullptr, nullptr);
}

ControlSwitch* ControlSwitch::create(Sprite* mask, Sprite* on, Sprite* off, Sprite* thumb, Label* onLabel,
                                     Label* offLabel) {
    auto* control = new (std::nothrow) ControlSwitch();
    if (control && control->initWithMaskSprite(mask, on, off, thumb, onLabel, offLabel)) {
        control->autorelease();
        return control;
    }
    delete control;
    return nullptr;
}

ControlSwitch::ControlSwitch() = default;

ControlSwitch::~ControlSwitch() {
    holdNode<ControlSwitchSprite>(this, _switchSprite, nullptr, "ControlSwitch::~ControlSwitch");
}

bool ControlSwitch::initWithMaskSprite(Sprite* mask, Sprite* on, Sprite* off, Sprite* thumb) {
    return initWithMaskSprite(mask, on, off, thumb, nullptr, nullptr);
}

bool ControlSwitch::initWithMaskSprite(Sprite* mask, Sprite* on, Sprite* off, Sprite* thumb, Label* onLabel,
                                       Label* offLabel) {
    if (!mask || !on || !off || !thumb) return false;
    if (!Control::init()) return false;
    _on = true;
    holdNode(this, _switchSprite, ControlSwitchSprite::create(mask, on, off, thumb, onLabel, offLabel),
             "ControlSwitch::initWithMaskSprite");
    _switchSprite->setPosition(
        Vec2(_switchSprite->getContentSize().width / 2, _switchSprite->getContentSize().height / 2));
    addChild(_switchSprite);
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(_switchSprite->getContentSize());
    return true;
}

void ControlSwitch::setOn(bool isOn) { setOn(isOn, false); }

void ControlSwitch::setOn(bool isOn, bool animated) {
    _on = isOn;
    if (_switchSprite) {
        const float target = _on ? _switchSprite->getOnPosition() : _switchSprite->getOffPosition();
        if (animated)
            _switchSprite->runAction(
                ActionTween::create(0.2f, "sliderXPosition", _switchSprite->getSliderXPosition(), target));
        else
            _switchSprite->setSliderXPosition(target);
    }
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlSwitch::setEnabled(bool enabled) {
    _enabled = enabled;
    if (_switchSprite) _switchSprite->setOpacity(enabled ? 255 : 128);
}

Vec2 ControlSwitch::locationFromTouch(Touch* touch) { return convertToNodeSpace(touch->getLocation()); }

bool ControlSwitch::onTouchBegan(Touch* touch, Event*) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !_switchSprite) return false;
    _moved = false;
    const Vec2 location = locationFromTouch(touch);
    _initialTouchXPosition = location.x - _switchSprite->getSliderXPosition();
    _switchSprite->getThumbSprite()->setColor(Rgb8Color{166, 166, 166});
    _switchSprite->needsLayout();
    return true;
}

void ControlSwitch::onTouchMoved(Touch* touch, Event*) {
    if (!_switchSprite) return;
    const Vec2 location = locationFromTouch(touch);
    _moved = true;
    _switchSprite->setSliderXPosition(location.x - _initialTouchXPosition);
}

void ControlSwitch::settle(Touch* touch) {
    if (!_switchSprite) return;
    const Vec2 location = locationFromTouch(touch);
    _switchSprite->getThumbSprite()->setColor(Rgb8Color{255, 255, 255});
    if (_moved)
        setOn(location.x >= _switchSprite->getContentSize().width / 2, true);
    else
        setOn(!_on, true); // a tap toggles
}

void ControlSwitch::onTouchEnded(Touch* touch, Event*) { settle(touch); }

void ControlSwitch::onTouchCancelled(Touch* touch, Event*) { settle(touch); }

} // namespace extension
} // namespace talvik2d
