#include "scene/extras/MenuItemLabel.h"

#include "scene/actions/Action.h"
#include "scene/actions/ActionInterval.h"
#include "scene/actions/ActionManager.h"
#include "scene/graph/NodeLinks.h"
#include "scene/text/Label.h"
#include "scene/text/LabelAtlas.h"

namespace talvik2d {

MenuItemLabel* MenuItemLabel::create(Node* label) { return create(label, MenuCallback()); }

MenuItemLabel* MenuItemLabel::create(Node* label, const MenuCallback& callback) {
    return createAutoreleased<MenuItemLabel>([&](MenuItemLabel* item) { return item->initWithLabel(label, callback); });
}

MenuItemLabel::~MenuItemLabel() = default;

bool MenuItemLabel::initWithLabel(Node* label, const MenuCallback& callback) {
    initItemState(callback);
    _originalScale = 1.0f;
    _colorBackup = Rgb8Color::WHITE;
    _disabledColor = Rgb8Color(126, 126, 126);
    setLabel(label);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemLabel::setLabel(Node* label) {
    if (label == _label || !canTakeIntoTree(this, label, "MenuItemLabel::setLabel")) return;
    if (label) {
        label->setAnchorPoint(Vec2(0.0f, 0.0f));
        setContentSize(label->getContentSize());
        addChild(label);
    }
    if (_label) removeChild(_label, true);
    _label = label;
}

void MenuItemLabel::setString(const std::string& text) {
    if (auto* label = dynamic_cast<Label*>(_label))
        label->setString(text);
    else if (auto* atlas = dynamic_cast<LabelAtlas*>(_label))
        atlas->setString(text);
    else
        return;
    setContentSize(_label->getContentSize());
}

std::string MenuItemLabel::getString() const {
    if (auto* label = dynamic_cast<Label*>(_label)) return label->getString();
    if (auto* atlas = dynamic_cast<LabelAtlas*>(_label)) return atlas->getString();
    return std::string();
}

void MenuItemLabel::activate() {
    if (!_enabled) return;
    stopAllActions();
    setScale(_originalScale);
    MenuItem::activate();
}

void MenuItemLabel::selected() {
    if (!_enabled) return;
    MenuItem::selected();
    if (Action* zoom = getActionByTag(kZoomActionTag))
        stopAction(zoom); // keeps the base scale of the zoom that ran
    else
        _originalScale = getScale();
    Action* zoomIn = ScaleTo::create(0.1f, _originalScale * 1.2f);
    zoomIn->setTag(kZoomActionTag);
    runAction(zoomIn);
}

void MenuItemLabel::unselected() {
    if (!_enabled) return;
    MenuItem::unselected();
    stopActionByTag(kZoomActionTag);
    Action* zoomOut = ScaleTo::create(0.1f, _originalScale);
    zoomOut->setTag(kZoomActionTag);
    runAction(zoomOut);
}

void MenuItemLabel::setEnabled(bool enabled) {
    if (_enabled != enabled) {
        if (enabled) {
            setColor(_colorBackup);
        } else {
            _colorBackup = getColor();
            setColor(_disabledColor);
        }
    }
    MenuItem::setEnabled(enabled);
}

} // namespace talvik2d
