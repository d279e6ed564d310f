#include "scene/extras/MenuItemAtlasFont.h"

#include "scene/text/LabelAtlas.h"

namespace talvik2d {

MenuItemAtlasFont* MenuItemAtlasFont::create(const std::string& value, const std::string& charMapFile, int itemWidth,
                                             int itemHeight, char startCharMap) {
    return create(value, charMapFile, itemWidth, itemHeight, startCharMap, MenuCallback());
}

MenuItemAtlasFont* MenuItemAtlasFont::create(const std::string& value, const std::string& charMapFile, int itemWidth,
                                             int itemHeight, char startCharMap, const MenuCallback& callback) {
    return createAutoreleased<MenuItemAtlasFont>([&](MenuItemAtlasFont* item) {
        return item->initWithString(value, charMapFile, itemWidth, itemHeight, startCharMap, callback);
    });
}

MenuItemAtlasFont::~MenuItemAtlasFont() = default;

bool MenuItemAtlasFont::initWithString(const std::string& value, const std::string& charMapFile, int itemWidth,
                                       int itemHeight, char startCharMap, const MenuCallback& callback) {
    LabelAtlas* label = LabelAtlas::create();
    if (label)
        label->initWithString(value, charMapFile, itemWidth, itemHeight, static_cast<unsigned char>(startCharMap));
    return initWithLabel(label, callback);
}

} // namespace talvik2d
