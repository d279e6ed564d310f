#include "renderer/RenderTargetDepthStencil.h"

#include <new>

#include "renderer/GLDispatch.h"

namespace talvik2d {
namespace experimental {

RenderTargetDepthStencil* RenderTargetDepthStencil::create(unsigned int width, unsigned int height) {
    auto* target = new (std::nothrow) RenderTargetDepthStencil();
    if (target && target->init(width, height)) {
        target->autorelease();
        return target;
    }
    delete target;
    return nullptr;
}

RenderTargetDepthStencil::RenderTargetDepthStencil() : RenderTargetBase(Type::RenderBuffer) {}

RenderTargetDepthStencil::~RenderTargetDepthStencil() {
    if (_depthStencilBuffer) glDispatch().DeleteRenderbuffers(1, &_depthStencilBuffer);
}

bool RenderTargetDepthStencil::init(unsigned int width, unsigned int height) {
    if (width == 0 || height == 0) return false;
    const unsigned int buffer = createRenderBuffer(FORMAT, width, height);
    if (!buffer) return false;
    if (_depthStencilBuffer) glDispatch().DeleteRenderbuffers(1, &_depthStencilBuffer);
    _depthStencilBuffer = buffer;
    _width = width;
    _height = height;
    return true;
}

} // namespace experimental
} // namespace talvik2d
