#pragma once

#include <string>

#include "scene/extras/MenuItemLabel.h"

namespace talvik2d {

// A text item whose label is made from a system font: the process-wide default name and size unless
// set per item.
class MenuItemFont : public MenuItemLabel {
public:
    static MenuItemFont* create();
    static MenuItemFont* create(const std::string& value);
    static MenuItemFont* create(const std::string& value, const MenuCallback& callback);

    ~MenuItemFont() override;

    bool initWithString(const std::string& value, const MenuCallback& callback);

    // The defaults for items made from now on.
    static void setFontSize(int size);
    static int getFontSize();
    static void setFontName(const std::string& name);
    static const std::string& getFontName();

    void setFontSizeObj(int size);
    int getFontSizeObj() const { return _fontSize; }
    void setFontNameObj(const std::string& name);
    const std::string& getFontNameObj() const { return _fontName; }

protected:
    int _fontSize = 0;
    std::string _fontName;
};

} // namespace talvik2d
