#include "scene/graph/SpriteFrame.h"

#include <cmath>
#include <limits>
#include <new>

#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"

namespace talvik2d {

namespace {

float spriteFrameScaleFactor() {
    Director* director = Director::getInstance();
    return director ? director->getContentScaleFactor() : 1.0f;
}

Rect spriteFrameScaled(const Rect& r, float f) {
    return Rect(r.origin.x * f, r.origin.y * f, r.size.width * f, r.size.height * f);
}

SpriteFrame* spriteFrameFinish(SpriteFrame* frame) {
    if (frame) frame->autorelease();
    return frame;
}

} // namespace

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect) {
    auto* frame = new (std::nothrow) SpriteFrame();
    if (frame) frame->initWithTextureFilename(filename, rect);
    return spriteFrameFinish(frame);
}

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect, bool rotated, const Vec2& offset,
                                 const Size& originalSize) {
    auto* frame = new (std::nothrow) SpriteFrame();
    if (frame) frame->initWithTextureFilename(filename, rect, rotated, offset, originalSize);
    return spriteFrameFinish(frame);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
    auto* frame = new (std::nothrow) SpriteFrame();
    if (frame) frame->initWithTexture(texture, rect);
    return spriteFrameFinish(frame);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                            const Size& originalSize) {
    auto* frame = new (std::nothrow) SpriteFrame();
    if (frame) frame->initWithTexture(texture, rect, rotated, offset, originalSize);
    return spriteFrameFinish(frame);
}

SpriteFrame::SpriteFrame() = default;

SpriteFrame::~SpriteFrame() { safeRelease(_texture); }

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect) {
    const Rect inPixels = spriteFrameScaled(rect, spriteFrameScaleFactor());
    return initWithTexture(texture, inPixels, false, Vec2(), inPixels.size);
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rect) {
    const Rect inPixels = spriteFrameScaled(rect, spriteFrameScaleFactor());
    return initWithTextureFilename(filename, inPixels, false, Vec2(), inPixels.size);
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize) {
    safeRetain(texture);
    safeRelease(_texture);
    _texture = texture;
    setGeometryInPixels(rect, rotated, offset, originalSize);
    return true;
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rect, bool rotated,
                                          const Vec2& offset, const Size& originalSize) {
    safeRelease(_texture);
    _textureFilename = filename;
    setGeometryInPixels(rect, rotated, offset, originalSize);
    return true;
}

void SpriteFrame::setGeometryInPixels(const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize) {
    const float f = spriteFrameScaleFactor();
    _rectInPixels = rect;
    _rect = spriteFrameScaled(rect, 1.0f / f);
    _offsetInPixels = offset;
    _offset = Vec2(offset.x / f, offset.y / f);
    _originalSizeInPixels = originalSize;
    _originalSize = Size(originalSize.width / f, originalSize.height / f);
    _rotated = rotated;
    _anchorPoint = Vec2(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN());
}

void SpriteFrame::setRect(const Rect& rect) {
    _rect = rect;
    _rectInPixels = spriteFrameScaled(rect, spriteFrameScaleFactor());
}

void SpriteFrame::setRectInPixels(const Rect& rectInPixels) {
    _rectInPixels = rectInPixels;
    _rect = spriteFrameScaled(rectInPixels, 1.0f / spriteFrameScaleFactor());
}

void SpriteFrame::setOffset(const Vec2& offset) {
    const float f = spriteFrameScaleFactor();
    _offset = offset;
    _offsetInPixels = Vec2(offset.x * f, offset.y * f);
}

void SpriteFrame::setOffsetInPixels(const Vec2& offsetInPixels) {
    const float f = spriteFrameScaleFactor();
    _offsetInPixels = offsetInPixels;
    _offset = Vec2(offsetInPixels.x / f, offsetInPixels.y / f);
}

bool SpriteFrame::hasAnchorPoint() const { return !std::isnan(_anchorPoint.x); }

Texture2D* SpriteFrame::getTexture() const {
    if (_texture) return _texture;
    if (_textureFilename.empty()) return nullptr;
    Director* director = Director::getInstance();
    TextureCache* cache = director ? director->getTextureCache() : nullptr;
    return cache ? cache->addImage(_textureFilename) : nullptr;
}

Texture2D* SpriteFrame::peekTexture() const {
    if (_texture || _textureFilename.empty()) return _texture;
    Director* director = Director::getInstance();
    TextureCache* cache = director ? director->getTextureCache() : nullptr;
    return cache ? cache->getTextureForKey(_textureFilename) : nullptr;
}

void SpriteFrame::setTexture(Texture2D* texture) {
    if (_texture == texture) return;
    safeRetain(texture);
    safeRelease(_texture);
    _texture = texture;
}

SpriteFrame* SpriteFrame::clone() const {
    auto* copy = new (std::nothrow) SpriteFrame();
    if (!copy) return nullptr;
    copy->initWithTextureFilename(_textureFilename, _rectInPixels, _rotated, _offsetInPixels, _originalSizeInPixels);
    copy->setTexture(_texture);
    return spriteFrameFinish(copy);
}

} // namespace talvik2d
