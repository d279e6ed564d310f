#include "scene/extras/TMXLayer.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"
#include "runtime/Log.h"
#include "runtime/StringUtils.h"
#include "scene/extras/TMXLayerInfo.h"
#include "scene/extras/TMXMapInfo.h"
#include "scene/extras/TMXTilesetInfo.h"
#include "scene/graph/Sprite.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

namespace {

// Whether the whole part of v is odd (false for values that are not numbers).
bool tmxIsOddWhole(float v) { return std::fmod(std::trunc(v), 2.0f) == 1.0f; }

int64_t tmxZValue(const zqCArray* list, int64_t index) {
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(list->arr[index]));
}

} // namespace

TMXLayer* TMXLayer::create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    auto* layer = new TMXLayer();
    if (layer->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo))
        return static_cast<TMXLayer*>(layer->autorelease());
    layer->release();
    return nullptr;
}

TMXLayer::~TMXLayer() {
    if (_tileSet) _tileSet->release();
    if (_reusedTile) _reusedTile->release();
    if (_atlasIndexArray) zqCArrayFree(_atlasIndexArray);
    std::free(_tiles);
}

bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    if (!tilesetInfo || !layerInfo || !mapInfo) return false;
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture =
        cache && !tilesetInfo->_sourceImage.empty() ? cache->addImage(tilesetInfo->_sourceImage) : nullptr;
    if (!texture) return false;
    const size_t cells = layerInfo->getCellCount();
    const ssize_t capacity = saturated<ssize_t>(static_cast<double>(cells) * 0.35 + 1);
    if (!SpriteBatchNode::initWithTexture(texture, capacity)) return false;

    _layerName = layerInfo->_name;
    _layerSize = cells ? layerInfo->_layerSize : Size(0, 0);
    releaseMap();
    // The layer edits its own copy: the description keeps its words, so layers built from one description
    // (or a description parsed again) never share an array.
    if (layerInfo->_tiles && cells) {
        _tiles = static_cast<uint32_t*>(std::malloc(cells * sizeof(uint32_t)));
        if (!_tiles) return false;
        std::memcpy(_tiles, layerInfo->_tiles, cells * sizeof(uint32_t));
    }
    _tileCount = _tiles ? cells : 0;
    _opacity = layerInfo->_opacity;
    setProperties(layerInfo->getProperties());
    _contentScaleFactor = Director::getInstance()->getContentScaleFactor();
    setTileSet(tilesetInfo);
    _mapTileSize = mapInfo->getTileSize();
    _layerOrientation = mapInfo->getOrientation();

    const Vec2 offset = calculateLayerOffset(layerInfo->_offset);
    setPosition(offset.x / _contentScaleFactor, offset.y / _contentScaleFactor);
    _atlasIndexArray = zqCArrayNew(cells);
    setContentSize(Size(std::trunc(_layerSize.width) * _mapTileSize.width / _contentScaleFactor,
                        std::trunc(_layerSize.height) * _mapTileSize.height / _contentScaleFactor));
    _useAutomaticVertexZ = false;
    _vertexZvalue = 0;
    return true;
}

Vec2 TMXLayer::calculateLayerOffset(const Vec2& pos) const {
    const float tw = _mapTileSize.width, th = _mapTileSize.height;
    switch (_layerOrientation) {
    case TMXOrientationOrtho:
        return Vec2(pos.x * tw, -pos.y * th);
    case TMXOrientationIso:
        return Vec2(tw / 2 * (pos.x - pos.y), th / 2 * (-pos.x - pos.y));
    case TMXOrientationStaggered: {
        const float d = tmxIsOddWhole(std::fabs(pos.y)) ? tw / 2 : 0.0f;
        return Vec2(pos.x * tw + d, -pos.y * th / 2);
    }
    default:
        return Vec2(0.0f, 0.0f);
    }
}

void TMXLayer::releaseMap() {
    std::free(_tiles);
    _tiles = nullptr;
    _tileCount = 0;
    if (_atlasIndexArray) zqCArrayFree(_atlasIndexArray);
    _atlasIndexArray = nullptr;
}

void TMXLayer::setTiles(uint32_t* tiles, size_t count) {
    if (tiles == _tiles) {
        _tileCount = tiles ? count : 0;
        return;
    }
    std::free(_tiles);
    _tiles = tiles;
    _tileCount = tiles ? count : 0;
}

void TMXLayer::setTileSet(TMXTilesetInfo* info) {
    if (info == _tileSet) return;
    if (info) info->retain();
    if (_tileSet) _tileSet->release();
    _tileSet = info;
}

// ---- building ----

void TMXLayer::setupTiles() {
    // Before initialisation, after releaseMap or without a tileset or texture there is nothing to build.
    Texture2D* texture = _textureAtlas ? _textureAtlas->getTexture() : nullptr;
    if (!_tiles || !_atlasIndexArray || !_tileSet || !texture) return;
    _tileSet->_imageSize = texture->getContentSizeInPixels();
    texture->setAliasTexParameters();
    parseInternalProperties();
    const int64_t cols = saturatedInt(_layerSize.width), rows = saturatedInt(_layerSize.height);
    for (int64_t y = 0; y < rows; ++y)
        for (int64_t x = 0; x < cols; ++x) {
            const int64_t z = x + y * cols;
            if (z >= static_cast<int64_t>(_tileCount)) return;
            const uint32_t word = _tiles[z];
            if (word != 0) appendTileForGID(word, Vec2(static_cast<float>(x), static_cast<float>(y)));
        }
}

void TMXLayer::parseInternalProperties() {
    const Value vertexz = getProperty("zq_vertexz");
    if (vertexz.isNull()) return;
    if (vertexz.asString() == "automatic") {
        _useAutomaticVertexZ = true;
        const float alphaFuncValue = getProperty("zq_alpha_func").asFloat();
        GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColorAlphaTest");
        if (!state) return;
        setGLProgramState(state);
        GLProgram* program = state->getGLProgram();
        const int location = program->getUniformLocation("ZQ_alpha_value");
        program->use();
        program->setUniformLocationWith1f(location, alphaFuncValue);
    } else {
        _vertexZvalue = vertexz.asInt();
    }
}

bool TMXLayer::hasQuad(uint32_t word) const {
    const uint32_t gid = word & kTMXFlippedMask;
    return gid != 0 && _tileSet && gid >= _tileSet->_firstGid;
}

Rect TMXLayer::tileRectInPoints(uint32_t gid) const {
    const Rect r = _tileSet->getRectForGID(gid);
    return Rect(r.origin.x / _contentScaleFactor, r.origin.y / _contentScaleFactor, r.size.width / _contentScaleFactor,
                r.size.height / _contentScaleFactor);
}

Sprite* TMXLayer::reusedTileWithRect(const Rect& rect) {
    if (!_reusedTile) {
        _reusedTile = Sprite::createWithTexture(_textureAtlas->getTexture(), rect);
        _reusedTile->setBatchNode(this);
        _reusedTile->retain();
    } else {
        _reusedTile->setBatchNode(nullptr);
        _reusedTile->setTextureRect(rect, false, rect.size);
        _reusedTile->setBatchNode(this);
    }
    return _reusedTile;
}

void TMXLayer::setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t word) {
    sprite->setPosition(getPositionAt(pos));
    sprite->setPositionZ(static_cast<float>(vertexZForPos(pos)));
    sprite->setAnchorPoint(Vec2(0.0f, 0.0f));
    sprite->setOpacity(_opacity);
    sprite->setFlippedX(false);
    sprite->setFlippedY(false);
    sprite->setRotation(0.0f);
    if (word & kTMXTileDiagonalFlag) {
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        const Vec2 p = getPositionAt(pos);
        const Size s = sprite->getContentSize();
        sprite->setPosition(p.x + s.height / 2, p.y + s.width / 2);
        const uint32_t flag = word & (kTMXTileHorizontalFlag | kTMXTileVerticalFlag);
        if (flag == kTMXTileHorizontalFlag) {
            sprite->setRotation(90.0f);
        } else if (flag == kTMXTileVerticalFlag) {
            sprite->setRotation(270.0f);
        } else if (flag == (kTMXTileHorizontalFlag | kTMXTileVerticalFlag)) {
            sprite->setRotation(90.0f);
            sprite->setFlippedX(true);
        } else {
            sprite->setRotation(270.0f);
            sprite->setFlippedX(true);
        }
    } else {
        if (word & kTMXTileHorizontalFlag) sprite->setFlippedX(true);
        if (word & kTMXTileVerticalFlag) sprite->setFlippedY(true);
    }
}

void TMXLayer::appendTileForGID(uint32_t word, const Vec2& pos) {
    if (!hasQuad(word)) return;
    const int64_t z = cellOf(pos);
    Sprite* tile = reusedTileWithRect(tileRectInPoints(word));
    setupTileSprite(tile, pos, word);
    const int64_t index = _atlasIndexArray->num;
    insertQuadFromSprite(tile, index);
    zqCArrayInsertValueAtIndex(_atlasIndexArray, reinterpret_cast<void*>(static_cast<intptr_t>(z)), index);
}

// ---- positions ----

int64_t TMXLayer::cellOf(const Vec2& pos) const {
    return saturated<int64_t>(pos.x) + saturated<int64_t>(pos.y) * saturatedInt(_layerSize.width);
}

int64_t TMXLayer::cellIndex(const Vec2& pos, const char* caller) const {
    // A layer made with `new` and never initialised has none of them.
    if (!_tiles || !_atlasIndexArray || !_textureAtlas) return -1;
    const int64_t cols = static_cast<int64_t>(saturatedInt(_layerSize.width)),
                  rows = static_cast<int64_t>(saturatedInt(_layerSize.height));
    if (!(pos.x >= 0.0f) || !(pos.y >= 0.0f) || pos.x >= static_cast<float>(cols) ||
        pos.y >= static_cast<float>(rows)) {
        log("TMXLayer::%s: position (%g, %g) outside the layer", caller, static_cast<double>(pos.x),
            static_cast<double>(pos.y));
        return -1;
    }
    const int64_t z = cellOf(pos);
    // A layer size set after initialisation can name cells the tile words do not cover.
    if (z >= static_cast<int64_t>(_tileCount)) {
        log("TMXLayer::%s: position (%g, %g) beyond the layer's %zu tiles", caller, static_cast<double>(pos.x),
            static_cast<double>(pos.y), _tileCount);
        return -1;
    }
    return z;
}

Vec2 TMXLayer::getPositionAt(const Vec2& pos) {
    const float tw = _mapTileSize.width, th = _mapTileSize.height;
    const float W = _layerSize.width, H = _layerSize.height;
    Vec2 ret;
    switch (_layerOrientation) {
    case TMXOrientationOrtho:
        ret = Vec2(pos.x * tw, (H - pos.y - 1) * th);
        break;
    case TMXOrientationIso:
        ret = Vec2(tw / 2 * (W + pos.x - pos.y - 1), th / 2 * (H * 2 - pos.x - pos.y - 2));
        break;
    case TMXOrientationHex: {
        const float e = tmxIsOddWhole(pos.x) ? -th / 2 : 0.0f;
        ret = Vec2(pos.x * tw * 3 / 4, (H - pos.y - 1) * th + e);
        break;
    }
    case TMXOrientationStaggered: {
        const float d = tmxIsOddWhole(pos.y) ? tw / 2 : 0.0f;
        ret = Vec2(pos.x * tw + d, (H - pos.y - 1) * th / 2);
        break;
    }
    default:
        break;
    }
    return Vec2(ret.x / _contentScaleFactor, ret.y / _contentScaleFactor);
}

int TMXLayer::vertexZForPos(const Vec2& pos) const {
    if (!_useAutomaticVertexZ) return _vertexZvalue;
    const float W = _layerSize.width, H = _layerSize.height;
    switch (_layerOrientation) {
    case TMXOrientationIso:
        return saturatedInt(-(std::trunc(W + H) - (pos.x + pos.y)));
    case TMXOrientationOrtho:
    case TMXOrientationStaggered:
        return saturatedInt(-(H - pos.y));
    default:
        return 0;
    }
}

// ---- queries and edits ----

int64_t TMXLayer::atlasIndexForExistantZ(int64_t z) const {
    int64_t lo = 0, hi = _atlasIndexArray->num - 1;
    while (lo <= hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        const int64_t v = tmxZValue(_atlasIndexArray, mid);
        if (v == z) return mid;
        if (v < z)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

int64_t TMXLayer::atlasIndexForNewZ(int64_t z) const {
    int64_t i = 0;
    for (; i < _atlasIndexArray->num; ++i)
        if (tmxZValue(_atlasIndexArray, i) > z) break;
    return i;
}

uint32_t TMXLayer::getTileGIDAt(const Vec2& pos, uint32_t* flags) {
    const int64_t z = cellIndex(pos, "getTileGIDAt");
    if (z < 0) {
        if (flags) *flags = 0;
        return 0;
    }
    const uint32_t word = _tiles[z];
    if (flags) *flags = word & kTMXFlipedAll;
    return word & kTMXFlippedMask;
}

Sprite* TMXLayer::getTileAt(const Vec2& pos) {
    const int64_t z = cellIndex(pos, "getTileAt");
    if (z < 0 || !hasQuad(_tiles[z])) return nullptr;
    const int tag = static_cast<int>(z);
    if (auto* existing = dynamic_cast<Sprite*>(getChildByTag(tag))) return existing;
    const int64_t index = atlasIndexForExistantZ(z);
    if (index < 0) return nullptr;
    Sprite* tile = Sprite::createWithTexture(_textureAtlas->getTexture(), tileRectInPoints(_tiles[z]));
    tile->setBatchNode(this);
    tile->setPosition(getPositionAt(pos));
    tile->setPositionZ(static_cast<float>(vertexZForPos(pos)));
    tile->setAnchorPoint(Vec2(0.0f, 0.0f));
    tile->setOpacity(_opacity);
    addSpriteWithoutQuad(tile, static_cast<int>(index), tag);
    return tile;
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& pos) { setTileGID(gid, pos, 0); }

void TMXLayer::setTileGID(uint32_t gid, const Vec2& pos, uint32_t flags) {
    const int64_t z = cellIndex(pos, "setTileGID");
    if (z < 0) return;
    const uint32_t current = _tiles[z];
    if ((current & kTMXFlippedMask) == gid && (current & kTMXFlipedAll) == flags) return;
    const uint32_t word = gid | flags;
    if (gid == 0) {
        removeTileAt(pos);
    } else if (!hasQuad(current)) {
        insertTileForGID(word, pos);
        // A GID below the tileset's first is stored but has no quad: the cell stays empty.
        _tiles[z] = word;
    } else if (!hasQuad(word)) {
        removeTileAt(pos);
        _tiles[z] = word;
    } else if (auto* sprite = dynamic_cast<Sprite*>(getChildByTag(static_cast<int>(z)))) {
        const Rect rect = tileRectInPoints(gid);
        sprite->setTextureRect(rect, false, rect.size);
        if (flags) setupTileSprite(sprite, pos, word);
        _tiles[z] = word;
    } else {
        updateTileForGID(word, pos);
    }
}

void TMXLayer::insertTileForGID(uint32_t word, const Vec2& pos) {
    if (!hasQuad(word)) return;
    const int64_t z = cellOf(pos);
    Sprite* tile = reusedTileWithRect(tileRectInPoints(word));
    setupTileSprite(tile, pos, word);
    const int64_t index = atlasIndexForNewZ(z);
    insertQuadFromSprite(tile, index);
    zqCArrayInsertValueAtIndex(_atlasIndexArray, reinterpret_cast<void*>(static_cast<intptr_t>(z)), index);
    shiftChildAtlasIndexes(index, +1);
    _tiles[z] = word;
}

void TMXLayer::updateTileForGID(uint32_t word, const Vec2& pos) {
    const int64_t z = cellOf(pos);
    const int64_t index = atlasIndexForExistantZ(z);
    if (index < 0) return;
    Sprite* tile = reusedTileWithRect(tileRectInPoints(word));
    setupTileSprite(tile, pos, word);
    tile->setAtlasIndex(index);
    tile->setDirty(true);
    tile->updateTransform();
    _tiles[z] = word;
}

void TMXLayer::shiftChildAtlasIndexes(ssize_t from, int delta) {
    for (Node* child : _children) {
        auto* sprite = dynamic_cast<Sprite*>(child);
        if (sprite && sprite->getAtlasIndex() >= from) sprite->setAtlasIndex(sprite->getAtlasIndex() + delta);
    }
}

void TMXLayer::removeTileAt(const Vec2& pos) {
    const int64_t z = cellIndex(pos, "removeTileAt");
    if (z < 0 || !hasQuad(_tiles[z])) return;
    const int64_t index = atlasIndexForExistantZ(z);
    _tiles[z] = 0;
    if (index < 0) return;
    zqCArrayRemoveValueAtIndex(_atlasIndexArray, index);
    if (auto* sprite = dynamic_cast<Sprite*>(getChildByTag(static_cast<int>(z)))) {
        SpriteBatchNode::removeChild(sprite, true);
    } else {
        _textureAtlas->removeQuadAtIndex(index);
        shiftChildAtlasIndexes(index, -1);
    }
}

void TMXLayer::addChild(Node* /*child*/, int /*zOrder*/, int /*tag*/) {
    log("TMXLayer: tiles are added with setTileGID, not addChild");
}

void TMXLayer::removeChild(Node* child, bool cleanup) {
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite || child->getParent() != this) return;
    if (_atlasIndexArray && _tiles) {
        const ssize_t atlasIndex = sprite->getAtlasIndex();
        if (atlasIndex >= 0 && atlasIndex < _atlasIndexArray->num) {
            const int64_t z = tmxZValue(_atlasIndexArray, atlasIndex);
            _tiles[z] = 0;
            zqCArrayRemoveValueAtIndex(_atlasIndexArray, atlasIndex);
        }
    }
    SpriteBatchNode::removeChild(child, cleanup);
}

Value TMXLayer::getProperty(const std::string& propertyName) const {
    auto it = _properties.find(propertyName);
    return it != _properties.end() ? it->second : Value();
}

std::string TMXLayer::getDescription() const {
    return StringUtils::format("<TMXLayer | tag = %d, size = %d,%d>", _tag, saturatedInt(_mapTileSize.width),
                               saturatedInt(_mapTileSize.height));
}

} // namespace talvik2d
