#include "renderer/RenderTarget.h"

#include <new>

#include "runtime/Log.h"

namespace talvik2d {
namespace experimental {

RenderTarget* RenderTarget::create(unsigned int width, unsigned int height, Texture2D::PixelFormat format) {
    auto* target = new (std::nothrow) RenderTarget();
    if (target && target->init(width, height, format)) {
        target->autorelease();
        return target;
    }
    delete target;
    return nullptr;
}

RenderTarget::RenderTarget() : RenderTargetBase(Type::Texture2D) {}

RenderTarget::~RenderTarget() {
    if (_texture) _texture->release();
}

bool RenderTarget::init(unsigned int width, unsigned int height, Texture2D::PixelFormat format) {
    if (width == 0 || height == 0) return false;
    const Texture2D::PixelFormatTraits* traits = Texture2D::findPixelFormatTraits(format);
    if (!traits || traits->compressed) {
        log("RenderTarget: pixel format %d cannot be drawn into", static_cast<int>(format));
        return false;
    }
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture) return false;
    // No pixels: GL only reserves the storage that drawing fills.
    if (!texture->initWithData(nullptr, 0, format, static_cast<int>(width), static_cast<int>(height),
                               Size(static_cast<float>(width), static_cast<float>(height)))) {
        texture->release();
        return false;
    }
    if (_texture) _texture->release();
    _texture = texture;
    _width = width;
    _height = height;
    return true;
}

} // namespace experimental
} // namespace talvik2d
