#include "scene/extras/RenderTexture.h"

#include <algorithm>
#include <climits>
#include <cctype>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "device/FileUtils.h"
#include "device/Image.h"
#include "renderer/BlendFunc.h"
#include "renderer/GLCapabilities.h"
#include "renderer/Renderer.h"
#include "runtime/Configuration.h"
#include "runtime/Director.h"
#include "runtime/Log.h"
#include "runtime/StringUtils.h"
#include "scene/graph/Camera.h"
#include "scene/graph/Sprite.h"
#include "scene/graph/NodeLinks.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

namespace {

constexpr unsigned int kRenderTextureColorBit = 0x4000;
constexpr unsigned int kRenderTextureDepthBit = 0x100;
constexpr unsigned int kRenderTextureStencilBit = 0x400;

Renderer* renderTextureRenderer() { return Director::getInstance()->getRenderer(); }

// The name is appended to the writable path, so it must stay inside it.
bool renderTextureNameIsSafe(const std::string& name) {
    return !name.empty() && name[0] != '/' && name.find("..") == std::string::npos;
}

} // namespace

RenderTexture::RenderTexture() = default;

RenderTexture::~RenderTexture() { holdNode<Sprite>(this, _sprite, nullptr, "RenderTexture::~RenderTexture"); }

RenderTexture* RenderTexture::create(int w, int h, Texture2D::PixelFormat format, unsigned int depthStencilFormat) {
    RenderTexture* node = new (std::nothrow) RenderTexture();
    if (node && node->initWithWidthAndHeight(w, h, format, depthStencilFormat)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

RenderTexture* RenderTexture::create(int w, int h, Texture2D::PixelFormat format) { return create(w, h, format, 0); }

RenderTexture* RenderTexture::create(int w, int h) { return create(w, h, Texture2D::PixelFormat::RGBA8888, 0); }

bool RenderTexture::initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format) {
    return initWithWidthAndHeight(w, h, format, 0);
}

bool RenderTexture::initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format,
                                           unsigned int depthStencilFormat) {
    if (w <= 0 || h <= 0) return false;
    _rtTextureRect = _fullRect = Rect(0, 0, static_cast<float>(w), static_cast<float>(h));
    const float scale = Director::getInstance()->getContentScaleFactor();
    // GL refuses a larger texture anyway, and the cleared pixels below would be allocated first (8 GB for
    // a script's 46341 x 46341).
    // Read through the GL layer, which fills a configuration no view has filled (the NPOT answer below with it).
    const int most = glCapabilities().maxTextureSize;
    const double limit = most > 0 ? most : INT_MAX / 2;
    if (!(double(w) * scale <= limit && double(h) * scale <= limit)) {
        log("RenderTexture: %d x %d at scale %g is bigger than the supported %g x %g", w, h, scale, limit, limit);
        return false;
    }
    w = saturatedInt(w * scale);
    h = saturatedInt(h * scale);
    _fullViewport = Rect(0, 0, static_cast<float>(w), static_cast<float>(h));

    int powW = w, powH = h;
    if (!Configuration::getInstance()->supportsNPOT()) {
        powW = utils::nextPowerOfTwo(w);
        powH = utils::nextPowerOfTwo(h);
    }
    if (powW <= 0 || powH <= 0) return false;
    if (powW > limit || powH > limit) {
        log("RenderTexture: %d x %d is bigger than the supported %g x %g", powW, powH, limit, limit);
        return false;
    }
    std::unique_ptr<unsigned char[]> data(new (std::nothrow) unsigned char[static_cast<size_t>(powW) * powH * 4]());
    if (!data) return false;

    _pixelFormat = format;
    Texture2D* texture = new (std::nothrow) Texture2D();
    if (!texture) return false;
    if (!texture->initWithData(data.get(), static_cast<ssize_t>(powW) * powH * 4, _pixelFormat, powW, powH,
                               Size(static_cast<float>(w), static_cast<float>(h))) ||
        !_frameBuffer.create(texture->getName(), powW, powH, depthStencilFormat)) {
        texture->release();
        return false;
    }
    texture->setAliasTexParameters();
    Sprite* sprite = Sprite::createWithTexture(texture);
    texture->release();
    if (!sprite) return false;
    _texture = texture;
    setSprite(sprite);
    _sprite->setFlippedY(true);
    _sprite->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    _autoDraw = false;
    addChild(_sprite);
    return true;
}

void RenderTexture::setSprite(Sprite* sprite) {
    if (!sprite) return;
    // Drawn inside this node: a sprite that this node lies under would recurse without end.
    holdNode(this, _sprite, sprite, "RenderTexture::setSprite");
}

void RenderTexture::setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport) {
    _rtTextureRect.origin = rtBegin;
    _fullRect = fullRect;
    _fullViewport = fullViewport;
}

void RenderTexture::applyTextureProjection() {
    Director* director = Director::getInstance();
    director->setProjection(director->getProjection());
    const Size win = director->getWinSizeInPixels();
    const Size& texture = _texture->getContentSizeInPixels();
    const float widthRatio = win.width / texture.width;
    const float heightRatio = win.height / texture.height;
    Mat4 orthoMatrix;
    Mat4::createOrthographicOffCenter(-1.0f / widthRatio, 1.0f / widthRatio, -1.0f / heightRatio, 1.0f / heightRatio,
                                      -1, 1, &orthoMatrix);
    director->multiplyMatrix(MatrixStackType::PROJECTION, orthoMatrix);
}

// Until initWithWidthAndHeight there is no frame buffer: drawing and clearing would reach the screen's.
void RenderTexture::begin() {
    if (!_texture) return;
    Director* director = Director::getInstance();
    director->pushMatrix(MatrixStackType::PROJECTION);
    _projectionMatrix = director->getMatrix(MatrixStackType::PROJECTION);
    director->pushMatrix(MatrixStackType::MODELVIEW);
    _transformMatrix = director->getMatrix(MatrixStackType::MODELVIEW);
    if (!_keepMatrix) applyTextureProjection();

    Renderer* renderer = renderTextureRenderer();
    // Begun again before the frame is drawn: the span takes a group (a queue) and commands of its own, so that
    // both spans draw, each with the matrices it was begun with.
    CustomCommand* beginCommand = renderer->commandFor(&_beginCommand);
    GroupCommand* group = &_groupCommand;
    if (beginCommand == &_beginCommand) {
        _moreGroupsUsed = 0;
    } else {
        if (_moreGroupsUsed == _moreGroups.size()) _moreGroups.push_back(std::make_unique<GroupCommand>());
        group = _moreGroups[_moreGroupsUsed++].get();
    }
    group->init(_globalZOrder);
    renderer->addCommand(group);
    renderer->pushGroup(group->getRenderQueueID());
    beginCommand->init(_globalZOrder);
    const Mat4 projection = _projectionMatrix, transform = _transformMatrix;
    beginCommand->func = [this, projection, transform] { onBegin(projection, transform); };
    renderer->addCommand(beginCommand);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a, 0, 0, kRenderTextureColorBit);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue) {
    beginWithClear(r, g, b, a, depthValue, 0, kRenderTextureColorBit | kRenderTextureDepthBit);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue) {
    beginWithClear(r, g, b, a, depthValue, stencilValue,
                   kRenderTextureColorBit | kRenderTextureDepthBit | kRenderTextureStencilBit);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                   unsigned int flags) {
    if (!_texture) return;
    setClearColor(RgbaFloatColor(r, g, b, a));
    setClearDepth(depthValue);
    setClearStencil(stencilValue);
    setClearFlags(flags);
    begin();
    queueClear(renderTextureRenderer(), &_beginWithClearCommand, flags, _clearDepth);
}

void RenderTexture::queueClear(Renderer* renderer, CustomCommand* own, unsigned int flags, float depth) {
    CustomCommand* command = renderer->commandFor(own);
    command->init(_globalZOrder);
    const RgbaFloatColor colour = _clearColor;
    const int stencil = _clearStencil;
    command->func = [flags, colour, depth, stencil] { TextureFrameBuffer::clear(flags, colour, depth, stencil); };
    renderer->addCommand(command);
}

void RenderTexture::clear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a);
    end();
}

void RenderTexture::clearDepth(float depthValue) {
    if (!_texture) return;
    setClearDepth(depthValue);
    begin();
    queueClear(renderTextureRenderer(), &_clearDepthCommand, kRenderTextureDepthBit, depthValue);
    end();
}

void RenderTexture::clearStencil(int stencilValue) {
    if (!_texture) return;
    TextureFrameBuffer::clear(kRenderTextureStencilBit, _clearColor, _clearDepth, stencilValue);
}

void RenderTexture::end() {
    if (!_texture) return;
    Renderer* renderer = renderTextureRenderer();
    CustomCommand* command = renderer->commandFor(&_endCommand);
    command->init(_globalZOrder);
    command->func = [this] { onEnd(); };
    renderer->addCommand(command);
    renderer->popGroup();
    Director* director = Director::getInstance();
    director->popMatrix(MatrixStackType::PROJECTION);
    director->popMatrix(MatrixStackType::MODELVIEW);
}

void RenderTexture::onBegin(const Mat4& projection, const Mat4& transform) {
    Director* director = Director::getInstance();
    _oldProjMatrix = director->getMatrix(MatrixStackType::PROJECTION);
    director->loadMatrix(MatrixStackType::PROJECTION, projection);
    _oldTransMatrix = director->getMatrix(MatrixStackType::MODELVIEW);
    director->loadMatrix(MatrixStackType::MODELVIEW, transform);
    if (!_keepMatrix) applyTextureProjection();
    const float viewportW = _fullViewport.size.width, viewportH = _fullViewport.size.height;
    const Vec2 origin((_fullRect.origin.x - _rtTextureRect.origin.x) * viewportW / _fullRect.size.width,
                      (_fullRect.origin.y - _rtTextureRect.origin.y) * viewportH / _fullRect.size.height);
    TextureFrameBuffer::setViewport(saturatedInt(origin.x), saturatedInt(origin.y), saturatedInt(viewportW),
                                    saturatedInt(viewportH));
    _frameBuffer.bind();
}

void RenderTexture::onEnd() {
    Director* director = Director::getInstance();
    _frameBuffer.restore();
    director->setViewport();
    const Camera::Viewport& viewport = Camera::getDefaultViewport();
    TextureFrameBuffer::setViewport(saturatedInt(viewport._left), saturatedInt(viewport._bottom),
                                    saturatedInt(viewport._width), saturatedInt(viewport._height));
    director->loadMatrix(MatrixStackType::PROJECTION, _oldProjMatrix);
    director->loadMatrix(MatrixStackType::MODELVIEW, _oldTransMatrix);
}

void RenderTexture::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    Director* director = Director::getInstance();
    director->pushMatrix(MatrixStackType::MODELVIEW);
    director->loadMatrix(MatrixStackType::MODELVIEW, _modelViewTransform);
    if (_sprite) _sprite->visit(renderer, _modelViewTransform, flags);
    if (isVisitableByVisitingCamera()) draw(renderer, _modelViewTransform, flags);
    director->popMatrix(MatrixStackType::MODELVIEW);
}

void RenderTexture::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!_autoDraw || !_texture) return;
    begin();
    queueClear(renderer, &_clearCommand, _clearFlags, _clearDepth);
    sortAllChildren();
    for (Node* child : _children)
        if (child != _sprite) child->visit(renderer, transform, flags);
    end();
}

Image* RenderTexture::newImage(bool flipImage) {
    if (!_texture) return nullptr;
    // The read-back and the encoders take four bytes of RGBA per pixel.
    if (_pixelFormat != Texture2D::PixelFormat::RGBA8888) {
        log("RenderTexture: only an RGBA8888 texture can be read back");
        return nullptr;
    }
    const Size& size = _texture->getContentSizeInPixels();
    const int w = saturatedInt(size.width), h = saturatedInt(size.height);
    Image* image = new (std::nothrow) Image();
    if (!image) return nullptr;
    const size_t bytes = static_cast<size_t>(w) * h * 4;
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[bytes]);
    std::unique_ptr<unsigned char[]> flipped(flipImage ? new (std::nothrow) unsigned char[bytes] : nullptr);
    if (!buffer || (flipImage && !flipped) || !_frameBuffer.readPixels(w, h, buffer.get())) return image;
    const unsigned char* pixels = buffer.get();
    if (flipImage) {
        const size_t row = static_cast<size_t>(w) * 4;
        for (int i = 0; i < h; ++i) std::memcpy(&flipped[i * row], &buffer[(h - 1 - i) * row], row);
        pixels = flipped.get();
    }
    image->initWithRawData(pixels, static_cast<ssize_t>(bytes), w, h, 8, false);
    return image;
}

bool RenderTexture::saveToFile(const std::string& fileName, bool isRGBA, SaveCallback callback) {
    std::string lower = fileName;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.find(".png") != std::string::npos)
        return saveToFile(fileName, ImageFormat::PNG, isRGBA, std::move(callback));
    return saveToFile(fileName, ImageFormat::JPG, false, std::move(callback));
}

bool RenderTexture::saveToFile(const std::string& fileName, ImageFormat /*format*/, bool isRGBA,
                               SaveCallback callback) {
    if (!renderTextureNameIsSafe(fileName)) {
        log("RenderTexture: refused to save to \"%s\": it must stay under the writable path", fileName.c_str());
        return false;
    }
    _saveFileCallback = callback;
    const std::string fullPath = FileUtils::getInstance()->getWritablePath() + fileName;
    _saveCommands.remove_if([](const PendingSave& save) { return save.done; });
    _saveCommands.emplace_back();
    PendingSave& pending = _saveCommands.back();
    pending.command.init(_globalZOrder);
    pending.command.func = [this, &pending, fullPath, isRGBA, callback] {
        onSaveToFile(fullPath, isRGBA, callback);
        pending.done = true;
    };
    renderTextureRenderer()->addCommand(&pending.command);
    return true;
}

void RenderTexture::onSaveToFile(const std::string& fullPath, bool isRGBA, const SaveCallback& callback) {
    // The callback's path says the file is there: a save that was not written gets "" (the writer told why).
    const char* cause = !_texture ? "the render texture was never made"
                        : _pixelFormat != Texture2D::PixelFormat::RGBA8888 ? "only an RGBA8888 texture can be read back"
                                                                            : nullptr;
    Image* image = cause ? nullptr : newImage(true);
    if (!cause && !image) cause = "its pixels could not be read back";
    if (cause) log("RenderTexture: cannot save %s: %s", fullPath.c_str(), cause);
    const bool saved = image && image->saveToFile(fullPath, !isRGBA);
    if (callback) callback(this, saved ? fullPath : std::string());
    if (image) image->release();
}

} // namespace talvik2d
