#include "scene/text/FontCharMap.h"

#include <new>

#include "device/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"
#include "runtime/Log.h"
#include "scene/text/FontAtlas.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

namespace {
Texture2D* fontCharMapTexture(const std::string& file) {
    Director* director = Director::getInstance();
    TextureCache* cache = director ? director->getTextureCache() : nullptr;
    return cache ? cache->addImage(file) : nullptr;
}
} // namespace

bool CharMapDescription::read(const std::string& plistFile, CharMapDescription* out) {
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(plistFile);
    const size_t slash = path.rfind('/');
    const std::string directory = (slash == std::string::npos ? path : path.substr(0, slash)) + "/";
    ValueMap dict = files->getValueMapFromFile(path);
    out->textureFile = directory + dict["textureFilename"].asString();
    out->itemWidth = dict["itemWidth"].asInt();
    out->itemHeight = dict["itemHeight"].asInt();
    out->firstChar = dict["firstChar"].asInt();
    // The image is divided by the cell size.
    if (out->itemWidth <= 0 || out->itemHeight <= 0) {
        log("char map %s: the cell size %d x %d is refused", plistFile.c_str(), out->itemWidth, out->itemHeight);
        return false;
    }
    return true;
}

FontCharMap* FontCharMap::create(const std::string& plistFile) {
    CharMapDescription description;
    if (!CharMapDescription::read(plistFile, &description)) return nullptr;
    return create(fontCharMapTexture(description.textureFile), description.itemWidth, description.itemHeight,
                  description.firstChar);
}

FontCharMap* FontCharMap::create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    return create(fontCharMapTexture(charMapFile), itemWidth, itemHeight, startCharMap);
}

FontCharMap* FontCharMap::create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    if (!texture) return nullptr;
    // The atlas divides the image by the cell size.
    if (itemWidth <= 0 || itemHeight <= 0) {
        log("FontCharMap: the cell size %d x %d is refused", itemWidth, itemHeight);
        return nullptr;
    }
    auto* font = new (std::nothrow) FontCharMap(texture, itemWidth, itemHeight, startCharMap);
    if (!font) return nullptr;
    font->autorelease();
    return font;
}

FontAtlas* FontCharMap::createFontAtlas() {
    auto* atlas = new (std::nothrow) FontAtlas(this);
    if (!atlas) return nullptr;
    const Size pixels = _texture->getContentSizeInPixels();
    const int rows = saturatedInt(pixels.height / _itemHeight);
    const int columns = saturatedInt(pixels.width / _itemWidth);
    atlas->setLineHeight(static_cast<float>(_itemHeight));

    Director* director = Director::getInstance();
    const float scale = director ? director->getContentScaleFactor() : 1.0f;
    LetterDefinition d;
    d.textureIndex = 0;
    d.valid = true;
    d.width = _itemWidth / scale;
    d.height = _itemHeight / scale;
    d.advanceX = _itemWidth;
    // Counted unsigned: a start near the int's end wraps like the 16-bit codes it gives.
    auto code = static_cast<uint32_t>(_mapStartChar);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            d.u = _itemWidth * column / scale;
            d.v = _itemHeight * row / scale;
            atlas->putLetter(static_cast<char16_t>(code), d);
            ++code;
        }
    }
    atlas->putTexture(0, _texture);
    return atlas;
}

} // namespace talvik2d
