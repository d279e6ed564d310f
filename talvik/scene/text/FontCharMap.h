#pragma once

#include <string>

#include "scene/text/Font.h"

namespace talvik2d {

class Texture2D;

// An image cut into equal cells, read row by row from the top-left, one per character code from startChar.
class FontCharMap : public Font {
public:
    // Property list with "textureFilename", "itemWidth", "itemHeight" and "firstChar".
    static FontCharMap* create(const std::string& plistFile);
    static FontCharMap* create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    // Null only for a null texture or a cell size of 0 or less.
    static FontCharMap* create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    FontAtlas* createFontAtlas() override;
    int* getHorizontalKerning(const std::u16string&, int&) const override { return nullptr; }

    Texture2D* getTexture() const { return _texture; }

private:
    FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
        : _texture(texture), _mapStartChar(startCharMap), _itemWidth(itemWidth), _itemHeight(itemHeight) {}

    Texture2D* _texture = nullptr; // held by the texture cache and by the atlas
    int _mapStartChar = 0;
    int _itemWidth = 0;
    int _itemHeight = 0;
};

} // namespace talvik2d
