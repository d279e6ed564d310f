#include "scene/extras/GridBase.h"

#include <memory>
#include <new>

#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Grabber.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureFrameBuffer.h"
#include "runtime/Log.h"
#include "runtime/Mat4.h"
#include "runtime/StringUtils.h"
#include "scene/graph/Camera.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

GridBase* GridBase::create(const Size& gridSize) {
    GridBase* grid = new (std::nothrow) GridBase();
    if (grid && grid->initWithSize(gridSize)) {
        grid->autorelease();
        return grid;
    }
    delete grid;
    return nullptr;
}

GridBase* GridBase::create(const Size& gridSize, Texture2D* texture, bool flipped) {
    GridBase* grid = new (std::nothrow) GridBase();
    if (grid && grid->initWithSize(gridSize, texture, flipped)) {
        grid->autorelease();
        return grid;
    }
    delete grid;
    return nullptr;
}

GridBase::~GridBase() {
    if (_texture) _texture->release();
    if (_grabber) _grabber->release();
}

bool GridBase::initWithSize(const Size& gridSize, const Rect& rect) {
    const Size win = Director::getInstance()->getWinSizeInPixels();
    const int powW = utils::nextPowerOfTwo(saturatedInt(win.width));
    const int powH = utils::nextPowerOfTwo(saturatedInt(win.height));
    if (powW <= 0 || powH <= 0) return false;
    std::unique_ptr<unsigned char[]> data(new (std::nothrow) unsigned char[static_cast<size_t>(powW) * powH * 4]());
    if (!data) return false;
    Texture2D* texture = new (std::nothrow) Texture2D();
    if (!texture) return false;
    const bool made = texture->initWithData(data.get(), static_cast<ssize_t>(powW) * powH * 4,
                                            Texture2D::PixelFormat::RGBA8888, powW, powH, win);
    // The texture is the window raised to powers of two; the mesh covers the window's part of it.
    const float scale = Director::getInstance()->getContentScaleFactor();
    const Rect area = rect.equals(Rect::ZERO) ? Rect(0, 0, win.width / scale, win.height / scale) : rect;
    const bool ok = made && initWithSize(gridSize, texture, false, area);
    texture->release();
    return ok;
}

bool GridBase::initWithSize(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect) {
    if (!texture || gridSize.width < 1 || gridSize.height < 1 || !acceptsGridSize(gridSize)) {
        log("GridBase: refused a grid of %g x %g", static_cast<double>(gridSize.width),
            static_cast<double>(gridSize.height));
        return false;
    }
    _active = false;
    _reuseGrid = 0;
    _gridSize = gridSize;
    texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
    _isTextureFlipped = flipped;
    _gridRect = rect.equals(Rect::ZERO) ? Rect(Vec2(), _texture->getContentSize()) : rect;
    _step = Vec2(_gridRect.size.width / _gridSize.width, _gridRect.size.height / _gridSize.height);
    if (_grabber) _grabber->release();
    _grabber = Grabber::create();
    if (!_grabber) return false;
    _grabber->retain();
    _grabber->attachTexture(_texture);
    _shaderProgram = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE);
    calculateVertexPoints();
    return true;
}

void GridBase::setGridSize(const Size& gridSize) {
    if (!_texture) {
        _gridSize = gridSize;
        return;
    }
    if (gridSize.equals(_gridSize)) return;
    const bool active = _active;
    const int reuse = _reuseGrid;
    Texture2D* texture = _texture;
    texture->retain();
    if (initWithSize(gridSize, texture, _isTextureFlipped, _gridRect)) {
        _active = active;
        _reuseGrid = reuse;
    }
    texture->release();
}

void GridBase::setActive(bool active) {
    _active = active;
    if (!active) {
        Director* director = Director::getInstance();
        director->setProjection(director->getProjection());
    }
}

void GridBase::setTextureFlipped(bool flipped) {
    if (_isTextureFlipped == flipped) return;
    _isTextureFlipped = flipped;
    calculateVertexPoints();
}

void GridBase::set2DProjection() {
    Director* director = Director::getInstance();
    const Size size = director->getWinSizeInPixels();
    director->loadIdentityMatrix(MatrixStackType::PROJECTION);
    Mat4 orthoMatrix;
    Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1, 1, &orthoMatrix);
    director->multiplyMatrix(MatrixStackType::PROJECTION, orthoMatrix);
    director->loadIdentityMatrix(MatrixStackType::MODELVIEW);
    GL::setProjectionMatrixDirty();
}

// A grid made without initWithSize has nothing to capture into or draw.
void GridBase::beforeDraw() {
    if (!_grabber) return;
    Director* director = Director::getInstance();
    _directorProjection = director->getProjection();
    set2DProjection();
    const Size size = director->getWinSizeInPixels();
    TextureFrameBuffer::setViewport(0, 0, saturatedInt(size.width), saturatedInt(size.height));
    _grabber->beforeRender(_texture);
}

void GridBase::afterDraw(Node* /*target*/) {
    if (!_grabber) return;
    _grabber->afterRender(_texture);
    Director* director = Director::getInstance();
    director->setProjection(_directorProjection);
    director->setViewport();
    const Camera::Viewport& viewport = Camera::getDefaultViewport();
    TextureFrameBuffer::setViewport(saturatedInt(viewport._left), saturatedInt(viewport._bottom),
                                    saturatedInt(viewport._width), saturatedInt(viewport._height));
    beforeBlit();
    blit();
    afterBlit();
}

} // namespace talvik2d
