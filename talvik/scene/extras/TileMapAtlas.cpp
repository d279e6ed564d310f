#include "scene/extras/TileMapAtlas.h"

#include "device/FileUtils.h"
#include "device/TGAReader.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TexturedVertex.h"
#include "runtime/Director.h"
#include "runtime/Log.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

namespace {

std::string tileMapCellKey(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

} // namespace

TileMapAtlas* TileMapAtlas::create(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight) {
    auto* atlas = new TileMapAtlas();
    if (atlas->initWithTileFile(tile, mapFile, tileWidth, tileHeight))
        return static_cast<TileMapAtlas*>(atlas->autorelease());
    atlas->release();
    return nullptr;
}

TileMapAtlas::~TileMapAtlas() { tgaDestroy(_TGAInfo); }

bool TileMapAtlas::initWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth,
                                    int tileHeight) {
    if (!loadTGAfile(mapFile)) return false;
    calculateItemsToRender();
    if (!AtlasNode::initWithTileFile(tile, tileWidth, tileHeight, _itemsToRender)) return false;
    updateAtlasValues();
    setContentSize(
        Size(static_cast<float>(_TGAInfo->width * _itemWidth), static_cast<float>(_TGAInfo->height * _itemHeight)));
    return true;
}

bool TileMapAtlas::loadTGAfile(const std::string& file) {
    ImageTGA* info = tgaLoad(FileUtils::getInstance()->fullPathForFilename(file));
    if (!info || info->status != TGA_OK) {
        log("TileMapAtlas: cannot read the map \"%s\"", file.c_str());
        tgaDestroy(info);
        return false;
    }
    // Cells are read as red-green-blue triples.
    if (info->pixelDepth != 24 || !info->imageData) {
        log("TileMapAtlas: the map \"%s\" is not a 24-bit TGA (%d bits)", file.c_str(), info->pixelDepth);
        tgaDestroy(info);
        return false;
    }
    tgaDestroy(_TGAInfo);
    _TGAInfo = info;
    return true;
}

void TileMapAtlas::calculateItemsToRender() {
    _itemsToRender = 0;
    const int64_t cells = static_cast<int64_t>(_TGAInfo->width) * _TGAInfo->height;
    for (int64_t i = 0; i < cells; ++i)
        if (_TGAInfo->imageData[i * 3] != 0) ++_itemsToRender;
}

int64_t TileMapAtlas::cellOffset(const Vec2& position) const {
    if (!_TGAInfo || !_TGAInfo->imageData) return -1;
    if (!(position.x >= 0.0f) || !(position.y >= 0.0f) || position.x >= _TGAInfo->width ||
        position.y >= _TGAInfo->height)
        return -1;
    return (saturated<int64_t>(position.x) + saturated<int64_t>(position.y) * _TGAInfo->width) * 3;
}

Rgb8Color TileMapAtlas::getTileAt(const Vec2& position) const {
    const int64_t offset = cellOffset(position);
    if (offset < 0) {
        log("TileMapAtlas::getTileAt: no cell at (%g, %g)", static_cast<double>(position.x),
            static_cast<double>(position.y));
        return Rgb8Color(0, 0, 0);
    }
    const unsigned char* p = _TGAInfo->imageData + offset;
    return Rgb8Color(p[0], p[1], p[2]);
}

void TileMapAtlas::setTile(const Rgb8Color& tile, const Vec2& position) {
    const int64_t offset = cellOffset(position);
    if (offset < 0) {
        log("TileMapAtlas::setTile: no cell at (%g, %g)", static_cast<double>(position.x),
            static_cast<double>(position.y));
        return;
    }
    unsigned char* p = _TGAInfo->imageData + offset;
    if (p[0] == 0) return;
    p[0] = tile.r;
    p[1] = tile.g;
    p[2] = tile.b;
    // The key of the whole cell: fractions would name a cell that has no quad.
    const int x = saturatedInt(position.x), y = saturatedInt(position.y);
    auto it = _posToAtlasIndex.find(tileMapCellKey(x, y));
    if (it == _posToAtlasIndex.end()) return;
    updateAtlasValueAt(Vec2(static_cast<float>(x), static_cast<float>(y)), tile, it->second.asInt());
}

void TileMapAtlas::releaseMap() {
    tgaDestroy(_TGAInfo);
    _TGAInfo = nullptr;
}

void TileMapAtlas::updateAtlasValueAt(const Vec2& pos, const Rgb8Color& value, int index) {
    if (index < 0 || index >= _textureAtlas->getCapacity()) return;
    const int row = _itemsPerRow ? value.r / _itemsPerRow : 0;
    const int col = _itemsPerRow ? value.r % _itemsPerRow : value.r;
    const float s = Director::getInstance()->getContentScaleFactor();
    Texture2D* texture = _textureAtlas->getTexture();
    const float texWide = static_cast<float>(texture->getPixelsWide());
    const float texHigh = static_cast<float>(texture->getPixelsHigh());
    const float iw = static_cast<float>(_itemWidth), ih = static_cast<float>(_itemHeight);
    const float left = static_cast<float>(col) * iw * s / texWide;
    const float right = left + iw * s / texWide;
    const float top = static_cast<float>(row) * ih * s / texHigh;
    const float bottom = top + ih * s / texHigh;

    VertexQuad& quad = _textureAtlas->getQuads()[index];
    quad.tl.texCoords = {left, top};
    quad.tr.texCoords = {right, top};
    quad.bl.texCoords = {left, bottom};
    quad.br.texCoords = {right, bottom};
    const float X = static_cast<float>(saturatedInt(pos.x) * _itemWidth);
    const float Y = static_cast<float>(saturatedInt(pos.y) * _itemHeight);
    quad.bl.vertices = Vec3(X, Y, 0.0f);
    quad.br.vertices = Vec3(X + iw, Y, 0.0f);
    quad.tl.vertices = Vec3(X, Y + ih, 0.0f);
    quad.tr.vertices = Vec3(X + iw, Y + ih, 0.0f);
    const Rgba8Color color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    quad.tl.colors = quad.tr.colors = quad.bl.colors = quad.br.colors = color;
    _textureAtlas->setDirty(true);
    const ssize_t total = _textureAtlas->getTotalQuads();
    if (index + 1 > total) _textureAtlas->increaseTotalQuadsWith(index + 1 - total);
}

void TileMapAtlas::updateAtlasValues() {
    if (!_TGAInfo || !_TGAInfo->imageData) return;
    int total = 0;
    for (int x = 0; x < _TGAInfo->width; ++x) {
        for (int y = 0; y < _TGAInfo->height && total < _itemsToRender; ++y) {
            const unsigned char* p = _TGAInfo->imageData + (x + static_cast<int64_t>(y) * _TGAInfo->width) * 3;
            const Rgb8Color value(p[0], p[1], p[2]);
            if (value.r == 0) continue;
            updateAtlasValueAt(Vec2(static_cast<float>(x), static_cast<float>(y)), value, total);
            _posToAtlasIndex[tileMapCellKey(x, y)] = Value(total);
            ++total;
        }
    }
    _quadsToDraw = total;
}

} // namespace talvik2d
