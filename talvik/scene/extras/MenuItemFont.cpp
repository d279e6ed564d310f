#include "scene/extras/MenuItemFont.h"

#include "scene/actions/Action.h"
#include "scene/text/Label.h"

namespace talvik2d {

namespace {
std::string& menuFontDefaultName() {
    static std::string name = "Marker Felt";
    return name;
}
int s_menuFontDefaultSize = 32;
} // namespace

MenuItemFont* MenuItemFont::create() { return create(std::string(), MenuCallback()); }

MenuItemFont* MenuItemFont::create(const std::string& value) { return create(value, MenuCallback()); }

MenuItemFont* MenuItemFont::create(const std::string& value, const MenuCallback& callback) {
    return createAutoreleased<MenuItemFont>([&](MenuItemFont* item) { return item->initWithString(value, callback); });
}

MenuItemFont::~MenuItemFont() = default;

void MenuItemFont::setFontSize(int size) { s_menuFontDefaultSize = size; }
int MenuItemFont::getFontSize() { return s_menuFontDefaultSize; }
void MenuItemFont::setFontName(const std::string& name) { menuFontDefaultName() = name; }
const std::string& MenuItemFont::getFontName() { return menuFontDefaultName(); }

bool MenuItemFont::initWithString(const std::string& value, const MenuCallback& callback) {
    _fontName = menuFontDefaultName();
    _fontSize = s_menuFontDefaultSize;
    Label* label = Label::createWithSystemFont(value, _fontName, static_cast<float>(_fontSize), Size(0, 0),
                                               static_cast<TextHAlignment>(0), static_cast<TextVAlignment>(0));
    return initWithLabel(label, callback);
}

void MenuItemFont::setFontSizeObj(int size) {
    _fontSize = size;
    if (auto* label = dynamic_cast<Label*>(_label)) {
        label->setSystemFontSize(static_cast<float>(size));
        setContentSize(label->getContentSize());
    }
}

void MenuItemFont::setFontNameObj(const std::string& name) {
    _fontName = name;
    if (auto* label = dynamic_cast<Label*>(_label)) {
        label->setSystemFontName(name);
        setContentSize(label->getContentSize());
    }
}

} // namespace talvik2d
