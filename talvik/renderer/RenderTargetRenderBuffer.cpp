#include "renderer/RenderTargetRenderBuffer.h"

#include <new>

#include "renderer/GLDispatch.h"

namespace talvik2d {
namespace experimental {

RenderTargetRenderBuffer* RenderTargetRenderBuffer::create(unsigned int width, unsigned int height,
                                                           unsigned int format) {
    auto* target = new (std::nothrow) RenderTargetRenderBuffer();
    if (target && target->init(width, height, format)) {
        target->autorelease();
        return target;
    }
    delete target;
    return nullptr;
}

RenderTargetRenderBuffer::RenderTargetRenderBuffer() : RenderTargetBase(Type::RenderBuffer) {}

RenderTargetRenderBuffer::~RenderTargetRenderBuffer() {
    if (_colorBuffer) glDispatch().DeleteRenderbuffers(1, &_colorBuffer);
}

bool RenderTargetRenderBuffer::init(unsigned int width, unsigned int height, unsigned int format) {
    if (width == 0 || height == 0) return false;
    const unsigned int buffer = createRenderBuffer(format, width, height);
    if (!buffer) return false;
    if (_colorBuffer) glDispatch().DeleteRenderbuffers(1, &_colorBuffer);
    _colorBuffer = buffer;
    _format = format;
    _width = width;
    _height = height;
    return true;
}

} // namespace experimental
} // namespace talvik2d
