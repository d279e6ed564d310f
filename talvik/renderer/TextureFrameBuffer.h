#pragma once

namespace talvik2d {

struct RgbaFloatColor;

// The GL side of a render texture: a frame buffer with a texture as its colour attachment and an
// optional depth (or depth-and-stencil) render buffer. Main thread, current context only.
class TextureFrameBuffer {
public:
    TextureFrameBuffer() = default;
    ~TextureFrameBuffer();
    TextureFrameBuffer(const TextureFrameBuffer&) = delete;
    TextureFrameBuffer& operator=(const TextureFrameBuffer&) = delete;

    // Attaches the texture (and a render buffer of depthStencilFormat when not 0) at width x height
    // pixels; the bindings are put back. False, with nothing kept, when the frame buffer is incomplete.
    bool create(unsigned int texture, int width, int height, unsigned int depthStencilFormat);
    // Binds this frame buffer, remembering the one bound before; restore binds that one again.
    void bind();
    void restore();
    // Reads width x height RGBA8 pixels (bottom row first) of the attached texture.
    bool readPixels(int width, int height, unsigned char* out);

    unsigned int getFBO() const { return _fbo; }
    unsigned int getDepthRenderBuffer() const { return _depthRenderBuffer; }

    // Clears the buffers of flags (GL bits) with the given values, putting the clear values back.
    static void clear(unsigned int flags, const RgbaFloatColor& color, float depth, int stencil);
    static void setViewport(int x, int y, int width, int height);

private:
    void release();

    unsigned int _fbo = 0;
    unsigned int _depthRenderBuffer = 0;
    int _previousFBO = 0;
};

} // namespace talvik2d
