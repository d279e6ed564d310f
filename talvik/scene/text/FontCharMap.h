#pragma once

#include <string>

#include "scene/text/Font.h"

namespace talvik2d {

class Texture2D;

// A char-map description file: the image beside it and the cell size in pixels.
struct CharMapDescription {
    std::string textureFile; // the image's path, in the description's directory
    int itemWidth = 0;
    int itemHeight = 0;
    int firstChar = 0;

    // Reads a property list with "textureFilename", "itemWidth", "itemHeight" and "firstChar"; a cell size of 0
    // or less is refused (false, with a log line).
    static bool read(const std::string& plistFile, CharMapDescription* out);
};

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
