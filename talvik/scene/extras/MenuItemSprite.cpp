#include "scene/extras/MenuItemSprite.h"

#include "scene/actions/Action.h"

namespace talvik2d {

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled) {
    return create(normal, selected, disabled, MenuCallback());
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, const MenuCallback& callback) {
    return create(normal, selected, nullptr, callback);
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled, const MenuCallback& callback) {
    return createAutoreleased<MenuItemSprite>(
        [&](MenuItemSprite* item) { return item->initWithNormalSprite(normal, selected, disabled, callback); });
}

bool MenuItemSprite::initWithNormalSprite(Node* normal, Node* selected, Node* disabled, const MenuCallback& callback) {
    initItemState(callback);
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    if (_normalImage) setContentSize(_normalImage->getContentSize());
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemSprite::replaceImage(Node*& slot, Node* image) {
    if (image) {
        addChild(image);
        // Refused (the item itself, a node it lies under, another node's child): held here unretained, it would
        // be shown and hidden as this item's and outlive its owner; the image in place stays.
        if (image->getParent() != this) return;
        image->setAnchorPoint(Vec2(0.0f, 0.0f));
    }
    if (slot) removeChild(slot, true);
    slot = image;
}

void MenuItemSprite::setNormalImage(Node* image) {
    if (image == _normalImage) return;
    replaceImage(_normalImage, image);
    if (image) setContentSize(image->getContentSize());
    showImagesForState();
}

void MenuItemSprite::setSelectedImage(Node* image) {
    if (image == _normalImage || image == _selectedImage) return;
    replaceImage(_selectedImage, image);
    showImagesForState();
}

void MenuItemSprite::setDisabledImage(Node* image) {
    if (image == _normalImage || image == _disabledImage) return;
    replaceImage(_disabledImage, image);
    showImagesForState();
}

namespace {
void showMenuImage(Node* image, bool visible) {
    if (image) image->setVisible(visible);
}
} // namespace

void MenuItemSprite::showImagesForState() {
    if (_enabled) {
        showMenuImage(_normalImage, true);
        showMenuImage(_selectedImage, false);
        showMenuImage(_disabledImage, false);
    } else if (_disabledImage) {
        showMenuImage(_normalImage, false);
        showMenuImage(_selectedImage, false);
        showMenuImage(_disabledImage, true);
    } else {
        showMenuImage(_normalImage, true);
        showMenuImage(_selectedImage, false);
    }
}

void MenuItemSprite::selected() {
    MenuItem::selected();
    if (!_normalImage) return;
    showMenuImage(_disabledImage, false);
    if (_selectedImage) {
        _normalImage->setVisible(false);
        _selectedImage->setVisible(true);
    } else {
        _normalImage->setVisible(true);
    }
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    if (!_normalImage) return;
    _normalImage->setVisible(true);
    showMenuImage(_selectedImage, false);
    showMenuImage(_disabledImage, false);
}

void MenuItemSprite::setEnabled(bool enabled) {
    if (_enabled == enabled) return;
    MenuItem::setEnabled(enabled);
    showImagesForState();
}

} // namespace talvik2d
