#include "extensions/controls/ControlButton.h"

#include <new>

#include "extensions/controls/ControlUtils.h"
#include "scene/actions/ActionInterval.h"
#include "scene/graph/NodeLinks.h"
#include "scene/text/Label.h"
#include "scene/text/LabelAtlas.h"
#include "widgets/RetainGuard.h"
#include "widgets/Scale9Sprite.h"

namespace talvik2d {
namespace extension {

namespace button_parts {

// The text labels a button can show: a Label or a LabelAtlas. Other nodes carry no text.
bool hasText(Node* node) { return dynamic_cast<Label*>(node) || dynamic_cast<LabelAtlas*>(node); }

std::string textOf(Node* node) {
    if (auto* label = dynamic_cast<Label*>(node)) return label->getString();
    if (auto* atlas = dynamic_cast<LabelAtlas*>(node)) return atlas->getString();
    return std::string();
}

void setTextOf(Node* node, const std::string& text) {
    if (auto* label = dynamic_cast<Label*>(node))
        label->setString(text);
    else if (auto* atlas = dynamic_cast<LabelAtlas*>(node))
        atlas->setString(text);
}

const std::string& noText() {
    static const std::string empty;
    return empty;
}

template <class T> T* found(const std::map<int, T*>& table, int state) {
    auto it = table.find(state);
    return it == table.end() ? nullptr : it->second;
}

template <class Make> ControlButton* made(Make init) {
    auto* button = new (std::nothrow) ControlButton();
    if (!button) return nullptr;
    init(button);
    button->autorelease();
    return button;
}

} // namespace button_parts

ControlButton* ControlButton::create() {
    auto* button = new (std::nothrow) ControlButton();
    if (button && button->init()) {
        button->autorelease();
        return button;
    }
    delete button;
    return nullptr;
}

ControlButton* ControlButton::create(Node* label, ui::Scale9Sprite* backgroundSprite) {
    return create(label, backgroundSprite, true);
}

ControlButton* ControlButton::create(Node* label, ui::Scale9Sprite* backgroundSprite, bool adjustBackGroundSize) {
    return button_parts::made(
        [&](ControlButton* b) { b->initWithLabelAndBackgroundSprite(label, backgroundSprite, adjustBackGroundSize); });
}

ControlButton* ControlButton::create(const std::string& title, const std::string& fontName, float fontSize) {
    return button_parts::made(
        [&](ControlButton* b) { b->initWithTitleAndFontNameAndFontSize(title, fontName, fontSize); });
}

ControlButton* ControlButton::create(ui::Scale9Sprite* sprite) {
    return button_parts::made([&](ControlButton* b) { b->initWithBackgroundSprite(sprite); });
}

ControlButton::ControlButton() = default;

ControlButton::~ControlButton() {
    holdNode<Node>(this, _titleLabel, nullptr, "ControlButton::~ControlButton");
    holdNode<ui::Scale9Sprite>(this, _backgroundSprite, nullptr, "ControlButton::~ControlButton");
    for (auto& entry : _titleLabelDispatchTable)
        if (entry.second) entry.second->release();
    for (auto& entry : _backgroundSpriteDispatchTable)
        if (entry.second) entry.second->release();
}

bool ControlButton::init() {
    Label* label = Label::createWithSystemFont("", "Helvetica", 12);
    return initWithLabelAndBackgroundSprite(label, ui::Scale9Sprite::create(), true);
}

bool ControlButton::initWithBackgroundSprite(ui::Scale9Sprite* sprite) {
    Label* label = Label::createWithSystemFont("", "Arial", 30);
    return initWithLabelAndBackgroundSprite(label, sprite, false);
}

bool ControlButton::initWithTitleAndFontNameAndFontSize(const std::string& title, const std::string& fontName,
                                                        float fontSize) {
    Label* label = Label::createWithSystemFont(title, fontName, fontSize);
    return initWithLabelAndBackgroundSprite(label, ui::Scale9Sprite::create(), true);
}

bool ControlButton::initWithLabelAndBackgroundSprite(Node* label, ui::Scale9Sprite* backgroundSprite,
                                                     bool adjustBackGroundSize) {
    if (!Control::init()) return false;
    // Both may be missing: the button then lays out from what it has.
    ui::RetainGuard keepLabel(label);
    ui::RetainGuard keepBackground(backgroundSprite);
    _isPushed = false;
    _parentInited = true;
    setPreferredSize(Size(0, 0));
    _doesAdjustBackgroundImage = adjustBackGroundSize;
    needsLayout();
    _zoomOnTouchDown = true;
    _scaleRatio = 1.1f;
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setTitleLabel(label);
    setBackgroundSprite(backgroundSprite);
    setColor(Rgb8Color{255, 255, 255});
    setOpacity(255);
    setOpacityModifyRGB(true);
    setTitleForState(button_parts::textOf(label), State::NORMAL);
    setTitleColorForState(label ? label->getColor() : Rgb8Color{255, 255, 255}, State::NORMAL);
    setTitleLabelForState(label, State::NORMAL);
    setBackgroundSpriteForState(backgroundSprite, State::NORMAL);
    setLabelAnchorPoint(Vec2(0.5f, 0.5f));
    needsLayout();
    return true;
}

void ControlButton::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    needsLayout();
}

void ControlButton::setSelected(bool selected) {
    Control::setSelected(selected);
    needsLayout();
}

void ControlButton::setHighlighted(bool highlighted) {
    _state = highlighted ? State::HIGHLIGHTED : State::NORMAL;
    Control::setHighlighted(highlighted);
    if (Action* zoom = getActionByTag(kZoomActionTag)) stopAction(zoom);
    needsLayout();
    if (_zoomOnTouchDown) {
        const float scale = isHighlighted() && isEnabled() && !isSelected() ? _scaleRatio : 1.0f;
        // Off screen there is nothing to animate, and a paused action would keep the button alive through
        // the action manager.
        if (!isRunning()) {
            setScale(scale);
            return;
        }
        Action* zoom = ScaleTo::create(0.05f, scale);
        zoom->setTag(kZoomActionTag);
        runAction(zoom);
    }
}

std::string ControlButton::getTitleForState(State state) {
    auto it = _titleDispatchTable.find(key(state));
    if (it != _titleDispatchTable.end()) return it->second;
    it = _titleDispatchTable.find(key(State::NORMAL));
    return it != _titleDispatchTable.end() ? it->second : std::string();
}

void ControlButton::setTitleForState(const std::string& title, State state) {
    _titleDispatchTable.erase(key(state));
    if (!title.empty()) _titleDispatchTable[key(state)] = title;
    if (getState() == state) needsLayout();
}

Rgb8Color ControlButton::getTitleColorForState(State state) const {
    auto it = _titleColorDispatchTable.find(key(state));
    if (it != _titleColorDispatchTable.end()) return it->second;
    it = _titleColorDispatchTable.find(key(State::NORMAL));
    return it != _titleColorDispatchTable.end() ? it->second : Rgb8Color{255, 255, 255};
}

void ControlButton::setTitleColorForState(const Rgb8Color& color, State state) {
    _titleColorDispatchTable[key(state)] = color;
    if (getState() == state) needsLayout();
}

Node* ControlButton::getTitleLabelForState(State state) {
    if (Node* label = button_parts::found(_titleLabelDispatchTable, key(state))) return label;
    return button_parts::found(_titleLabelDispatchTable, key(State::NORMAL));
}

void ControlButton::setTitleLabelForState(Node* label, State state) {
    if (!canTakeIntoTree(this, label, "ControlButton::setTitleLabelForState")) return;
    // The new node stays alive while the old entry goes, even when both are the same node.
    ui::RetainGuard keep(label);
    auto it = _titleLabelDispatchTable.find(key(state));
    if (it != _titleLabelDispatchTable.end()) {
        Node* previous = it->second;
        _titleLabelDispatchTable.erase(it);
        if (previous) {
            removeChild(previous, true);
            previous->release();
        }
    }
    if (label) {
        label->retain();
        _titleLabelDispatchTable[key(state)] = label;
        label->setVisible(false);
        label->setAnchorPoint(Vec2(0.5f, 0.5f));
        addChild(label, 1);
    }
    if (getState() == state) needsLayout();
}

void ControlButton::setTitleTTFForState(const std::string& fontName, State state) {
    setTitleLabelForState(Label::createWithSystemFont(getTitleForState(state), fontName, 12), state);
}

const std::string& ControlButton::getTitleTTFForState(State state) {
    if (auto* label = dynamic_cast<Label*>(getTitleLabelForState(state))) return label->getSystemFontName();
    return button_parts::noText();
}

void ControlButton::setTitleTTFSizeForState(float size, State state) {
    if (auto* label = dynamic_cast<Label*>(getTitleLabelForState(state))) label->setSystemFontSize(size);
}

float ControlButton::getTitleTTFSizeForState(State state) {
    if (auto* label = dynamic_cast<Label*>(getTitleLabelForState(state))) return label->getSystemFontSize();
    return 0;
}

void ControlButton::setTitleBMFontForState(const std::string& fntFile, State state) {
    // A font that does not load leaves the state's label as it was.
    if (Label* label = Label::createWithBMFont(fntFile, getTitleForState(state), TextHAlignment::LEFT, 0, Vec2()))
        setTitleLabelForState(label, state);
}

const std::string& ControlButton::getTitleBMFontForState(State state) {
    if (auto* label = dynamic_cast<Label*>(getTitleLabelForState(state))) return label->getBMFontFilePath();
    return button_parts::noText();
}

ui::Scale9Sprite* ControlButton::getBackgroundSpriteForState(State state) {
    if (ui::Scale9Sprite* sprite = button_parts::found(_backgroundSpriteDispatchTable, key(state))) return sprite;
    return button_parts::found(_backgroundSpriteDispatchTable, key(State::NORMAL));
}

void ControlButton::setBackgroundSpriteForState(ui::Scale9Sprite* sprite, State state) {
    if (!canTakeIntoTree(this, sprite, "ControlButton::setBackgroundSpriteForState")) return;
    const Size oldPreferredSize = _preferredSize;
    ui::RetainGuard keep(sprite);
    auto it = _backgroundSpriteDispatchTable.find(key(state));
    if (it != _backgroundSpriteDispatchTable.end()) {
        ui::Scale9Sprite* previous = it->second;
        _backgroundSpriteDispatchTable.erase(it);
        if (previous) {
            removeChild(previous, true);
            previous->release();
        }
    }
    if (sprite) {
        sprite->retain();
        _backgroundSpriteDispatchTable[key(state)] = sprite;
        sprite->setVisible(false);
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        addChild(sprite);
        if (!_preferredSize.equals(Size(0, 0))) {
            // One point larger first, so the sprite lays itself out again even at the size it had.
            if (oldPreferredSize.equals(_preferredSize))
                sprite->setPreferredSize(Size(_preferredSize.width + 1, _preferredSize.height + 1));
            sprite->setPreferredSize(_preferredSize);
        }
    }
    if (getState() == state) needsLayout();
}

void ControlButton::setBackgroundSpriteFrameForState(SpriteFrame* spriteFrame, State state) {
    if (!spriteFrame) return;
    if (ui::Scale9Sprite* sprite = ui::Scale9Sprite::createWithSpriteFrame(spriteFrame))
        setBackgroundSpriteForState(sprite, state);
}

void ControlButton::setTitleLabel(Node* label) { holdNode(this, _titleLabel, label, "ControlButton::setTitleLabel"); }

void ControlButton::setBackgroundSprite(ui::Scale9Sprite* sprite) {
    holdNode(this, _backgroundSprite, sprite, "ControlButton::setBackgroundSprite");
}

void ControlButton::setPreferredSize(const Size& size) {
    if (size.equals(Size(0, 0))) {
        _doesAdjustBackgroundImage = true;
    } else {
        _doesAdjustBackgroundImage = false;
        for (auto& entry : _backgroundSpriteDispatchTable)
            if (entry.second) entry.second->setPreferredSize(size);
    }
    _preferredSize = size;
    needsLayout();
}

void ControlButton::setAdjustBackgroundImage(bool adjust) {
    _doesAdjustBackgroundImage = adjust;
    needsLayout();
}

void ControlButton::setMargins(int marginH, int marginV) {
    _marginV = marginV;
    _marginH = marginH;
    needsLayout();
}

void ControlButton::setLabelAnchorPoint(const Vec2& point) {
    _labelAnchorPoint = point;
    if (_titleLabel) _titleLabel->setAnchorPoint(point);
}

void ControlButton::needsLayout() {
    if (!_parentInited) return;
    if (_titleLabel) _titleLabel->setVisible(false);
    if (_backgroundSprite) _backgroundSprite->setVisible(false);
    setLabelAnchorPoint(_labelAnchorPoint);
    _currentTitle = getTitleForState(getState());
    _currentTitleColor = getTitleColorForState(getState());
    setTitleLabel(getTitleLabelForState(getState()));
    const Size size = getContentSize();
    if (_titleLabel) {
        if (button_parts::hasText(_titleLabel) && !_currentTitle.empty())
            button_parts::setTextOf(_titleLabel, _currentTitle);
        _titleLabel->setColor(_currentTitleColor);
        _titleLabel->setPosition(Vec2(size.width / 2, size.height / 2));
    }
    setBackgroundSprite(getBackgroundSpriteForState(getState()));
    if (_backgroundSprite) _backgroundSprite->setPosition(Vec2(size.width / 2, size.height / 2));
    const Size titleSize = _titleLabel ? _titleLabel->getBoundingBox().size : Size(0, 0);
    if (_backgroundSprite) {
        if (_doesAdjustBackgroundImage) {
            _backgroundSprite->setContentSize(
                Size(titleSize.width + _marginH * 2.f, titleSize.height + _marginV * 2.f));
        } else {
            Size preferred = _backgroundSprite->getPreferredSize();
            if (preferred.width <= 0) preferred.width = titleSize.width;
            if (preferred.height <= 0) preferred.height = titleSize.height;
            _backgroundSprite->setContentSize(preferred);
        }
    }
    const Rect titleBox = _titleLabel ? _titleLabel->getBoundingBox() : Rect(0, 0, 0, 0);
    const Rect backgroundBox = _backgroundSprite ? _backgroundSprite->getBoundingBox() : Rect(0, 0, 0, 0);
    const Rect box = ControlUtils::rectUnion(titleBox, backgroundBox);
    setContentSize(Size(box.size.width, box.size.height));
    const Vec2 centre(getContentSize().width / 2, getContentSize().height / 2);
    if (_titleLabel) {
        _titleLabel->setPosition(centre);
        _titleLabel->setVisible(true);
    }
    if (_backgroundSprite) {
        _backgroundSprite->setPosition(centre);
        _backgroundSprite->setVisible(true);
    }
}

bool ControlButton::onTouchBegan(Touch* touch, Event*) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !hasVisibleParents()) return false;
    _isPushed = true;
    setHighlighted(true);
    sendActionsForControlEvents(EventType::TOUCH_DOWN);
    return true;
}

void ControlButton::onTouchMoved(Touch* touch, Event*) {
    if (!isEnabled() || !isPushed() || isSelected()) {
        if (isHighlighted()) setHighlighted(false);
        return;
    }
    const bool inside = isTouchInside(touch);
    if (inside && !isHighlighted()) {
        setHighlighted(true);
        sendActionsForControlEvents(EventType::DRAG_ENTER);
    } else if (inside) {
        sendActionsForControlEvents(EventType::DRAG_INSIDE);
    } else if (isHighlighted()) {
        setHighlighted(false);
        sendActionsForControlEvents(EventType::DRAG_EXIT);
    } else {
        sendActionsForControlEvents(EventType::DRAG_OUTSIDE);
    }
}

void ControlButton::onTouchEnded(Touch* touch, Event*) {
    _isPushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(isTouchInside(touch) ? EventType::TOUCH_UP_INSIDE : EventType::TOUCH_UP_OUTSIDE);
}

void ControlButton::onTouchCancelled(Touch*, Event*) {
    _isPushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(EventType::TOUCH_CANCEL);
}

void ControlButton::setOpacity(uint8_t opacity) {
    Control::setOpacity(opacity);
    for (auto& entry : _backgroundSpriteDispatchTable)
        if (entry.second) entry.second->setOpacity(opacity);
    for (auto& entry : _titleLabelDispatchTable)
        if (entry.second) entry.second->setOpacity(opacity);
}

void ControlButton::updateDisplayedOpacity(uint8_t parentOpacity) {
    Control::updateDisplayedOpacity(parentOpacity);
    for (auto& entry : _backgroundSpriteDispatchTable)
        if (entry.second) entry.second->updateDisplayedOpacity(parentOpacity);
    for (auto& entry : _titleLabelDispatchTable)
        if (entry.second) entry.second->updateDisplayedOpacity(parentOpacity);
}

void ControlButton::setColor(const Rgb8Color& color) {
    Control::setColor(color);
    for (auto& entry : _backgroundSpriteDispatchTable)
        if (entry.second) entry.second->setColor(color);
    for (auto& entry : _titleLabelDispatchTable)
        if (entry.second) entry.second->setColor(color);
}

void ControlButton::updateDisplayedColor(const Rgb8Color& parentColor) {
    Control::updateDisplayedColor(parentColor);
    for (auto& entry : _backgroundSpriteDispatchTable)
        if (entry.second) entry.second->updateDisplayedColor(parentColor);
    for (auto& entry : _titleLabelDispatchTable)
        if (entry.second) entry.second->updateDisplayedColor(parentColor);
}

} // namespace extension
} // namespace talvik2d
