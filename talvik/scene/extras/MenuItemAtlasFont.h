#pragma once

#include <string>

#include "scene/extras/MenuItemLabel.h"

namespace talvik2d {

// A text item whose label is drawn from a char-map image (a LabelAtlas).
class MenuItemAtlasFont : public MenuItemLabel {
public:
    static MenuItemAtlasFont* create(const std::string& value, const std::string& charMapFile, int itemWidth,
                                     int itemHeight, char startCharMap);
    static MenuItemAtlasFont* create(const std::string& value, const std::string& charMapFile, int itemWidth,
                                     int itemHeight, char startCharMap, const MenuCallback& callback);

    MenuItemAtlasFont() = default;
    ~MenuItemAtlasFont() override;

    // The label is made even when its image cannot be loaded: it then draws nothing.
    bool initWithString(const std::string& value, const std::string& charMapFile, int itemWidth, int itemHeight,
                        char startCharMap, const MenuCallback& callback);
};

} // namespace talvik2d
