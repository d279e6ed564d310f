#pragma once

#include "renderer/RenderTargetBase.h"

namespace talvik2d {
namespace experimental {

// A colour target backed by a GL render buffer; cheaper than a texture when nobody samples it.
class RenderTargetRenderBuffer : public RenderTargetBase {
public:
    // GL_RGBA4: a colour-renderable format every GLES2 driver has.
    static constexpr unsigned int DEFAULT_FORMAT = 0x8056;

    // Autoreleased; null for a zero size or when GL gives the buffer no storage.
    static RenderTargetRenderBuffer* create(unsigned int width, unsigned int height,
                                            unsigned int format = DEFAULT_FORMAT);

    bool init(unsigned int width, unsigned int height, unsigned int format);
    unsigned int getBuffer() const override { return _colorBuffer; }
    unsigned int getFormat() const { return _format; }

    ~RenderTargetRenderBuffer() override;

protected:
    RenderTargetRenderBuffer();

    unsigned int _colorBuffer = 0;
    unsigned int _format = 0;
};

} // namespace experimental
} // namespace talvik2d
