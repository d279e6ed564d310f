#pragma once

#include "runtime/Ref.h"

namespace talvik2d {

class Texture2D;

namespace experimental {

// What a frame buffer draws into: a texture or a GL render buffer of a fixed size in pixels.
class RenderTargetBase : public Ref {
public:
    enum class Type {
        RenderBuffer,
        Texture2D,
    };

    Type getType() const { return _type; }
    unsigned int getWidth() const { return _width; }
    unsigned int getHeight() const { return _height; }

    // The texture of a texture target; null for render buffers.
    virtual Texture2D* getTexture() const { return nullptr; }
    // The GL render buffer of a render-buffer target; 0 for textures.
    virtual unsigned int getBuffer() const { return 0; }

protected:
    explicit RenderTargetBase(Type type) : _type(type) {}

    // A new GL render buffer with storage of the format and size; 0 (and nothing left behind) when GL
    // gives it no storage. The render-buffer binding is 0 afterwards.
    static unsigned int createRenderBuffer(unsigned int format, unsigned int width, unsigned int height);

    Type _type;
    unsigned int _width = 0;
    unsigned int _height = 0;
};

} // namespace experimental
} // namespace talvik2d
