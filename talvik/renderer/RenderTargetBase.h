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

    Type _type;
    unsigned int _width = 0;
    unsigned int _height = 0;
};

} // namespace experimental
} // namespace talvik2d
