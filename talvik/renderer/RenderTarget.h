#pragma once

#include "renderer/RenderTargetBase.h"
#include "renderer/Texture2D.h"

namespace talvik2d {
namespace experimental {

// A colour target backed by an empty texture of its size, which can be sampled after drawing.
class RenderTarget : public RenderTargetBase {
public:
    // Autoreleased; null for a zero size, a format without a GL row or a compressed format, or when GL
    // refuses the texture.
    static RenderTarget* create(unsigned int width, unsigned int height,
                                Texture2D::PixelFormat format = Texture2D::PixelFormat::RGBA8888);

    bool init(unsigned int width, unsigned int height, Texture2D::PixelFormat format);
    Texture2D* getTexture() const override { return _texture; }

    ~RenderTarget() override;

protected:
    RenderTarget();

    Texture2D* _texture = nullptr;
};

} // namespace experimental
} // namespace talvik2d
