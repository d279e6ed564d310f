#include "scene/graph/AtlasNode.h"

#include "device/LoadReport.h"

#include <algorithm>
#include <new>

#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"
#include "runtime/Log.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

AtlasNode* AtlasNode::create(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender) {
    auto* node = new (std::nothrow) AtlasNode();
    if (!node) return nullptr;
    if (!node->initWithTileFile(tile, tileWidth, tileHeight, itemsToRender)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

AtlasNode::~AtlasNode() { safeRelease(_textureAtlas); }

bool AtlasNode::initWithTileFile(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender) {
    Director* director = Director::getInstance();
    TextureCache* cache = director ? director->getTextureCache() : nullptr;
    LoadReport report("AtlasNode");
    Texture2D* texture = cache ? cache->addImage(tile) : nullptr;
    if (!texture) {
        report.cannotLoad(tile);
        return false;
    }
    return initWithTexture(texture, tileWidth, tileHeight, itemsToRender);
}

bool AtlasNode::initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender) {
    // The grid needs the texture's size and a tile to divide it by.
    if (!texture || tileWidth < 1 || tileHeight < 1) {
        log("AtlasNode: needs a texture and tiles of at least 1 by 1 (%d by %d given)", tileWidth, tileHeight);
        return false;
    }
    _itemWidth = tileWidth;
    _itemHeight = tileHeight;
    _colorUnmodified = Rgb8Color::WHITE;
    _isOpacityModifyRGB = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    safeRelease(_textureAtlas);
    _textureAtlas = new (std::nothrow) TextureAtlas();
    if (!_textureAtlas) return false;
    if (!_textureAtlas->initWithTexture(texture, itemsToRender)) {
        log("AtlasNode: cannot make an atlas of %d quads", itemsToRender);
        safeRelease(_textureAtlas);
        return false;
    }
    updateBlendFunc();
    _isOpacityModifyRGB = texture->hasPremultipliedAlpha();
    computeItemGrid();
    _quadsToDraw = itemsToRender;
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

void AtlasNode::computeItemGrid() {
    const Size size = getTexture()->getContentSize();
    _itemsPerRow = saturatedInt(size.width / static_cast<float>(_itemWidth));
    _itemsPerColumn = saturatedInt(size.height / static_cast<float>(_itemHeight));
}

Texture2D* AtlasNode::getTexture() const { return _textureAtlas ? _textureAtlas->getTexture() : nullptr; }

void AtlasNode::setTexture(Texture2D* texture) {
    if (!_textureAtlas) return;
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
    _isOpacityModifyRGB = texture && texture->hasPremultipliedAlpha();
}

void AtlasNode::updateBlendFunc() {
    Texture2D* texture = getTexture();
    updateBlendForTexture(this, texture && texture->hasPremultipliedAlpha(), _blendFunc);
}

void AtlasNode::setTextureAtlas(TextureAtlas* textureAtlas) {
    safeRetain(textureAtlas);
    safeRelease(_textureAtlas);
    _textureAtlas = textureAtlas;
}

const Rgb8Color& AtlasNode::getColor() const { return _isOpacityModifyRGB ? _colorUnmodified : Node::getColor(); }

void AtlasNode::setColor(const Rgb8Color& color) {
    _colorUnmodified = color;
    Rgb8Color shown = color;
    if (_isOpacityModifyRGB) {
        shown.r = static_cast<uint8_t>(shown.r * _displayedOpacity / 255);
        shown.g = static_cast<uint8_t>(shown.g * _displayedOpacity / 255);
        shown.b = static_cast<uint8_t>(shown.b * _displayedOpacity / 255);
    }
    Node::setColor(shown);
}

void AtlasNode::setOpacity(uint8_t opacity) {
    Node::setOpacity(opacity);
    if (_isOpacityModifyRGB) setColor(_colorUnmodified);
}

void AtlasNode::setOpacityModifyRGB(bool value) {
    const Rgb8Color colour = getColor();
    _isOpacityModifyRGB = value;
    setColor(colour);
}

void AtlasNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!_textureAtlas || !renderer) return;
    Texture2D* texture = _textureAtlas->getTexture();
    // Never more quads than the atlas holds memory for.
    const ssize_t count = std::clamp<ssize_t>(_quadsToDraw, 0, _textureAtlas->getCapacity());
    _quadCommand.queue(renderer, _globalZOrder, texture ? texture->getName() : 0, getGLProgramState(), _blendFunc,
                       _textureAtlas->getQuads(), count, transform, flags);
}

} // namespace talvik2d
