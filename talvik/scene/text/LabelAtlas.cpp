#include "scene/text/LabelAtlas.h"

#include <algorithm>
#include <climits>
#include <new>

#include "device/FileUtils.h"
#include "device/LoadReport.h"
#include "renderer/Texture2D.h"
#include "renderer/TexturedVertex.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"
#include "runtime/StringUtils.h"
#include "scene/text/FontCharMap.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

namespace {
float labelAtlasScaleFactor() {
    Director* director = Director::getInstance();
    return director ? director->getContentScaleFactor() : 1.0f;
}
} // namespace

LabelAtlas* LabelAtlas::create() {
    auto* label = new (std::nothrow) LabelAtlas();
    if (label) label->autorelease();
    return label;
}

LabelAtlas* LabelAtlas::create(const std::string& string, const std::string& charMapFile, int itemWidth, int itemHeight,
                               int startCharMap) {
    auto* label = new (std::nothrow) LabelAtlas();
    if (!label) return nullptr;
    if (!label->initWithString(string, charMapFile, itemWidth, itemHeight, startCharMap)) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

LabelAtlas* LabelAtlas::create(const std::string& string, const std::string& fntFile) {
    auto* label = new (std::nothrow) LabelAtlas();
    if (!label) return nullptr;
    label->initWithString(string, fntFile);
    label->autorelease();
    return label;
}

bool LabelAtlas::initWithString(const std::string& string, const std::string& charMapFile, int itemWidth,
                                int itemHeight, int startCharMap) {
    Director* director = Director::getInstance();
    TextureCache* cache = director ? director->getTextureCache() : nullptr;
    LoadReport report("LabelAtlas");
    Texture2D* texture = cache ? cache->addImage(charMapFile) : nullptr;
    if (!texture) {
        report.failed(charMapFile);
        return false;
    }
    return initWithString(string, texture, itemWidth, itemHeight, startCharMap);
}

bool LabelAtlas::initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                                int startCharMap) {
    if (!initWithTexture(texture, itemWidth, itemHeight, static_cast<int>(string.size()))) return false;
    _mapStartChar = startCharMap;
    setString(string);
    return true;
}

bool LabelAtlas::initWithString(const std::string& string, const std::string& fntFile) {
    // A refused description leaves the label empty; the label is still made, as callers expect.
    CharMapDescription description;
    if (!CharMapDescription::read(fntFile, &description)) return true;
    const float scale = labelAtlasScaleFactor();
    // In points; a cell that gets smaller than one is refused by the atlas.
    const auto points = [scale](int pixels) {
        const double value = pixels / double(scale);
        return value >= double(INT_MAX) ? INT_MAX : saturatedInt(value);
    };
    initWithString(string, description.textureFile, points(description.itemWidth), points(description.itemHeight),
                   description.firstChar);
    return true;
}

void LabelAtlas::setString(const std::string& label) {
    // A label whose image could not be loaded has no atlas to write into.
    if (!_textureAtlas) {
        _string = label;
        return;
    }
    const auto len = static_cast<ssize_t>(label.size());
    // A text of more quads than an atlas may hold is refused whole (the atlas logs it); the label keeps
    // the text it shows.
    if (len > _textureAtlas->getCapacity() && !_textureAtlas->resizeCapacity(len)) return;
    _string = label;
    updateAtlasValues();
    setContentSize(Size(static_cast<float>(len * _itemWidth), static_cast<float>(_itemHeight)));
    _quadsToDraw = len;
}

void LabelAtlas::updateAtlasValues() {
    if (_itemsPerRow == 0 || !_textureAtlas) return;
    const ssize_t n = static_cast<ssize_t>(_string.size());
    Texture2D* texture = _textureAtlas->getTexture();
    const float textureWide = static_cast<float>(texture->getPixelsWide());
    const float textureHigh = static_cast<float>(texture->getPixelsHigh());
    const float scale = labelAtlasScaleFactor();
    const float itemPixelWidth = _itemWidth * scale, itemPixelHeight = _itemHeight * scale;
    VertexQuad* quads = _textureAtlas->getQuads();
    const Rgba8Color color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    for (ssize_t i = 0; i < n; ++i) {
        const int a = static_cast<unsigned char>(static_cast<unsigned char>(_string[i]) - _mapStartChar);
        const int row = a / _itemsPerRow, column = a % _itemsPerRow;
        const float left = column * itemPixelWidth / textureWide, right = left + itemPixelWidth / textureWide;
        const float top = row * itemPixelHeight / textureHigh, bottom = top + itemPixelHeight / textureHigh;
        VertexQuad& q = quads[i];
        q.tl.texCoords = {left, top};
        q.tr.texCoords = {right, top};
        q.bl.texCoords = {left, bottom};
        q.br.texCoords = {right, bottom};
        const float x0 = static_cast<float>(i * _itemWidth), x1 = static_cast<float>((i + 1) * _itemWidth);
        q.bl.vertices = Vec3(x0, 0, 0);
        q.br.vertices = Vec3(x1, 0, 0);
        q.tl.vertices = Vec3(x0, static_cast<float>(_itemHeight), 0);
        q.tr.vertices = Vec3(x1, static_cast<float>(_itemHeight), 0);
        q.tl.colors = q.tr.colors = q.bl.colors = q.br.colors = color;
    }
    if (n > 0) {
        _textureAtlas->setDirty(true);
        const ssize_t total = _textureAtlas->getTotalQuads();
        if (n > total) _textureAtlas->increaseTotalQuadsWith(n - total);
    }
}

void LabelAtlas::updateColor() {
    if (!_textureAtlas) return;
    Rgba8Color color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    if (_isOpacityModifyRGB) {
        color.r = static_cast<uint8_t>(color.r * _displayedOpacity / 255);
        color.g = static_cast<uint8_t>(color.g * _displayedOpacity / 255);
        color.b = static_cast<uint8_t>(color.b * _displayedOpacity / 255);
    }
    VertexQuad* quads = _textureAtlas->getQuads();
    const ssize_t n = std::min(static_cast<ssize_t>(_string.size()), _textureAtlas->getCapacity());
    for (ssize_t i = 0; i < n; ++i) {
        quads[i].bl.colors = quads[i].br.colors = quads[i].tl.colors = quads[i].tr.colors = color;
        _textureAtlas->updateQuad(&quads[i], i);
    }
}

std::string LabelAtlas::getDescription() const {
    return StringUtils::format("<LabelAtlas | Tag = %d, Label = '%s'>", getTag(), _string.c_str());
}

} // namespace talvik2d
