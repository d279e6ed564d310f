#include "scene/extras/MenuItemImage.h"

#include "scene/actions/Action.h"
#include "scene/graph/Sprite.h"

namespace talvik2d {

MenuItemImage* MenuItemImage::create() {
    return createAutoreleased<MenuItemImage>([](MenuItemImage* item) { return item->init(); });
}

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile) {
    return create(normalFile, selectedFile, std::string(), MenuCallback());
}

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     const std::string& disabledFile) {
    return create(normalFile, selectedFile, disabledFile, MenuCallback());
}

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     const MenuCallback& callback) {
    return create(normalFile, selectedFile, std::string(), callback);
}

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     const std::string& disabledFile, const MenuCallback& callback) {
    return createAutoreleased<MenuItemImage>([&](MenuItemImage* item) {
        return item->initWithNormalImage(normalFile, selectedFile, disabledFile, callback);
    });
}

bool MenuItemImage::init() { return initWithNormalImage(std::string(), std::string(), std::string(), MenuCallback()); }

namespace {
Node* menuImageFromFile(const std::string& file) { return file.empty() ? nullptr : Sprite::create(file); }
Node* menuImageFromFrame(SpriteFrame* frame) { return frame ? Sprite::createWithSpriteFrame(frame) : nullptr; }
} // namespace

bool MenuItemImage::initWithNormalImage(const std::string& normalFile, const std::string& selectedFile,
                                        const std::string& disabledFile, const MenuCallback& callback) {
    return initWithNormalSprite(menuImageFromFile(normalFile), menuImageFromFile(selectedFile),
                                menuImageFromFile(disabledFile), callback);
}

void MenuItemImage::setNormalSpriteFrame(SpriteFrame* frame) { setNormalImage(menuImageFromFrame(frame)); }
void MenuItemImage::setSelectedSpriteFrame(SpriteFrame* frame) { setSelectedImage(menuImageFromFrame(frame)); }
void MenuItemImage::setDisabledSpriteFrame(SpriteFrame* frame) { setDisabledImage(menuImageFromFrame(frame)); }

} // namespace talvik2d
