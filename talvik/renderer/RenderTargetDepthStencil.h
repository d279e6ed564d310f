#pragma once

#include "renderer/RenderTargetRenderBuffer.h"

namespace talvik2d {
namespace experimental {

// A packed 24-bit depth and 8-bit stencil render buffer, attached as both the depth and the stencil
// attachment of a frame buffer.
class RenderTargetDepthStencil : public RenderTargetRenderBuffer {
public:
    // GL_DEPTH24_STENCIL8_OES.
    static constexpr unsigned int FORMAT = 0x88F0;

    // Autoreleased; null for a zero size or when GL gives the buffer no storage.
    static RenderTargetDepthStencil* create(unsigned int width, unsigned int height);

    bool init(unsigned int width, unsigned int height) { return RenderTargetRenderBuffer::init(width, height, FORMAT); }

protected:
    RenderTargetDepthStencil() = default;
};

} // namespace experimental
} // namespace talvik2d
