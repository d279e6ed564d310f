#include "extensions/controls/ControlSlider.h"

#include <new>

#include "extensions/controls/ControlUtils.h"
#include "runtime/Touch.h"
#include "scene/graph/NodeLinks.h"
#include "scene/graph/Sprite.h"

namespace talvik2d {
namespace extension {

ControlSlider* ControlSlider::create(const char* bgFile, const char* progressFile, const char* thumbFile) {
    Sprite* background = Sprite::create(bgFile);
    Sprite* progress = Sprite::create(progressFile);
    Sprite* thumb = Sprite::create(thumbFile);
    return create(background, progress, thumb);
}

ControlSlider* ControlSlider::create(const char* bgFile, const char* progressFile, const char* thumbFile,
                                     const char* selectedThumbFile) {
    Sprite* background = Sprite::create(bgFile);
    Sprite* progress = Sprite::create(progressFile);
    Sprite* thumb = Sprite::create(thumbFile);
    Sprite* selected = Sprite::create(selectedThumbFile);
    return create(background, progress, thumb, selected);
}

ControlSlider* ControlSlider::create(Sprite* background, Sprite* progress, Sprite* thumb) {
    auto* slider = new (std::nothrow) ControlSlider();
    if (!slider) return nullptr;
    slider->initWithSprites(background, progress, thumb);
    slider->autorelease();
    return slider;
}

ControlSlider* ControlSlider::create(Sprite* background, Sprite* progress, Sprite* thumb, Sprite* selectedThumb) {
    auto* slider = new (std::nothrow) ControlSlider();
    if (!slider) return nullptr;
    slider->initWithSprites(background, progress, thumb, selectedThumb);
    slider->autorelease();
    return slider;
}

ControlSlider::ControlSlider() = default;

ControlSlider::~ControlSlider() {
    holdNode<Sprite>(this, _thumbSprite, nullptr, "ControlSlider::~ControlSlider");
    holdNode<Sprite>(this, _selectedThumbSprite, nullptr, "ControlSlider::~ControlSlider");
    holdNode<Sprite>(this, _progressSprite, nullptr, "ControlSlider::~ControlSlider");
    holdNode<Sprite>(this, _backgroundSprite, nullptr, "ControlSlider::~ControlSlider");
}

bool ControlSlider::initWithSprites(Sprite* background, Sprite* progress, Sprite* thumb) {
    if (!thumb) return false;
    Sprite* selected = Sprite::createWithTexture(thumb->getTexture(), thumb->getTextureRect(), false);
    if (selected) selected->setColor(Rgb8Color{166, 166, 166});
    return initWithSprites(background, progress, thumb, selected);
}

bool ControlSlider::initWithSprites(Sprite* background, Sprite* progress, Sprite* thumb, Sprite* selectedThumb) {
    // The slider needs all four pictures.
    if (!background || !progress || !thumb || !selectedThumb) return false;
    if (!Control::init()) return false;
    ignoreAnchorPointForPosition(false);
    setBackgroundSprite(background);
    setProgressSprite(progress);
    setThumbSprite(thumb);
    setSelectedThumbSprite(selectedThumb);
    const Rect maxRect = ControlUtils::rectUnion(background->getBoundingBox(), thumb->getBoundingBox());
    setContentSize(Size(maxRect.size.width, maxRect.size.height));
    const float w = getContentSize().width, h = getContentSize().height;
    background->setAnchorPoint(Vec2(0.5f, 0.5f));
    background->setPosition(Vec2(w / 2, h / 2));
    addChild(background);
    progress->setAnchorPoint(Vec2(0.0f, 0.5f));
    progress->setPosition(Vec2(0.0f, h / 2));
    addChild(progress);
    thumb->setPosition(Vec2(0.0f, h / 2));
    addChild(thumb);
    selectedThumb->setPosition(Vec2(0.0f, h / 2));
    selectedThumb->setVisible(false);
    addChild(selectedThumb);
    _minimumValue = 0;
    _maximumValue = 1;
    _minimumAllowedValue = 0;
    _maximumAllowedValue = 1;
    setValue(0);
    return true;
}

void ControlSlider::setThumbSprite(Sprite* sprite) {
    holdNode(this, _thumbSprite, sprite, "ControlSlider::setThumbSprite");
}
void ControlSlider::setSelectedThumbSprite(Sprite* sprite) {
    holdNode(this, _selectedThumbSprite, sprite, "ControlSlider::setSelectedThumbSprite");
}
void ControlSlider::setProgressSprite(Sprite* sprite) {
    holdNode(this, _progressSprite, sprite, "ControlSlider::setProgressSprite");
}
void ControlSlider::setBackgroundSprite(Sprite* sprite) {
    holdNode(this, _backgroundSprite, sprite, "ControlSlider::setBackgroundSprite");
}

void ControlSlider::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_thumbSprite) _thumbSprite->setOpacity(enabled ? 255 : 128);
}

void ControlSlider::setValue(float value) {
    if (value < _minimumValue) value = _minimumValue;
    if (value > _maximumValue) value = _maximumValue;
    _value = value;
    needsLayout();
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlSlider::setMinimumValue(float value) {
    _minimumValue = value;
    _minimumAllowedValue = value;
    if (_minimumValue >= _maximumValue) _maximumValue = _minimumValue + 1.0f;
    setValue(_value);
}

void ControlSlider::setMaximumValue(float value) {
    _maximumValue = value;
    _maximumAllowedValue = value;
    if (_maximumValue <= _minimumValue) _minimumValue = _maximumValue - 1.0f;
    setValue(_value);
}

bool ControlSlider::isTouchInside(Touch* touch) {
    if (!touch || !getParent() || !_thumbSprite) return false;
    const Vec2 location = getParent()->convertToNodeSpace(touch->getLocation());
    Rect box = getBoundingBox();
    box.size.width += _thumbSprite->getContentSize().width;
    box.origin.x -= _thumbSprite->getContentSize().width / 2;
    return box.containsPoint(location);
}

Vec2 ControlSlider::locationFromTouch(Touch* touch) {
    Vec2 location = convertToNodeSpace(touch->getLocation());
    const float width = _backgroundSprite ? _backgroundSprite->getContentSize().width : 0;
    if (location.x < 0)
        location.x = 0;
    else if (location.x > width)
        location.x = width;
    return location;
}

float ControlSlider::valueForLocation(Vec2 location) {
    const float width = _backgroundSprite ? _backgroundSprite->getContentSize().width : 0;
    // A bar without width has one position: its minimum.
    float value = width > 0 ? _minimumValue + location.x / width * (_maximumValue - _minimumValue) : _minimumValue;
    if (value > _maximumAllowedValue) value = _maximumAllowedValue;
    if (value < _minimumAllowedValue) value = _minimumAllowedValue;
    return value;
}

bool ControlSlider::onTouchBegan(Touch* touch, Event*) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible()) return false;
    const Vec2 location = locationFromTouch(touch);
    setSelected(true);
    _thumbSprite->setVisible(false);
    _selectedThumbSprite->setVisible(true);
    setValue(valueForLocation(location));
    return true;
}

void ControlSlider::onTouchMoved(Touch* touch, Event*) {
    if (!_backgroundSprite) return;
    setValue(valueForLocation(locationFromTouch(touch)));
}

void ControlSlider::onTouchEnded(Touch*, Event*) {
    if (!_thumbSprite || !_selectedThumbSprite) return;
    if (isSelected()) setValue(valueForLocation(_thumbSprite->getPosition()));
    _thumbSprite->setVisible(true);
    _selectedThumbSprite->setVisible(false);
    setSelected(false);
}

void ControlSlider::needsLayout() {
    if (!_thumbSprite || !_selectedThumbSprite || !_backgroundSprite || !_progressSprite) return;
    const float percent = (_value - _minimumValue) / (_maximumValue - _minimumValue);
    const float x = percent * _backgroundSprite->getContentSize().width;
    _thumbSprite->setPosition(Vec2(x, _thumbSprite->getPositionY()));
    _selectedThumbSprite->setPosition(Vec2(x, _selectedThumbSprite->getPositionY()));
    Rect rect = _progressSprite->getTextureRect();
    rect.size.width = x;
    _progressSprite->setTextureRect(rect, _progressSprite->isTextureRectRotated(), rect.size);
}

} // namespace extension
} // namespace talvik2d
