#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/linux/GLFWWindow.h"

namespace talvik2d {

class EGLOffscreenContext;

// The OpenGL ES 2.0 context of a platform view and its default frame buffer (RGBA8 colour, 24-bit depth,
// 8-bit stencil): an offscreen EGL surface, or a GLFW window's surface. The frame buffer is the
// surface's own (name 0), so there are no render buffers to make or rebuild.
class ZQES2Renderer {
public:
    enum class Surface {
        OFFSCREEN,
        WINDOW,
    };

    // Null when the surface or the context cannot be made. The window's events go to the listener.
    static std::unique_ptr<ZQES2Renderer> create(Surface surface, int width, int height, unsigned depthFormat,
                                                 unsigned pixelFormat, bool multiSampling, unsigned samples,
                                                 GLFWWindow::Listener* listener);
    ~ZQES2Renderer();
    ZQES2Renderer(const ZQES2Renderer&) = delete;
    ZQES2Renderer& operator=(const ZQES2Renderer&) = delete;

    // Reads the surface's size into the backing size (an offscreen surface keeps the size it was made
    // with; a window asks for the new size). Whether the default frame buffer is complete.
    bool resizeFromLayer(int width, int height);
    int getBackingWidth() const { return _backingWidth; }
    int getBackingHeight() const { return _backingHeight; }

    bool makeCurrent();
    // Discards the depth buffer first when asked (its content is not needed after presenting).
    bool present(bool discardDepth);
    // Before a frame's first GL command: waits until the frame before is done.
    void beginFrame();

    Surface getSurface() const { return _surface; }
    GLFWWindow* getWindow() const { return _window.get(); }
    // The context frames are drawn with, offscreen or behind a window's shared-memory frames; null otherwise.
    EGLOffscreenContext* frames() const;
    unsigned getDefaultFrameBuffer() const { return 0; }
    unsigned getDepthFormat() const { return _depthFormat; }
    unsigned getPixelFormat() const { return _pixelFormat; }
    bool isMultiSampling() const { return _multiSampling; }
    bool canDiscardFramebuffer() const { return _discardFramebuffer != nullptr; }
    // Presents that discarded the depth buffer.
    long getDepthDiscardCount() const { return _depthDiscards; }

    // RGBA8 rows of the default frame buffer, top row first.
    std::vector<uint8_t> readPixels();

    std::string description() const;

private:
    ZQES2Renderer() = default;

    Surface _surface = Surface::OFFSCREEN;
    std::unique_ptr<EGLOffscreenContext> _offscreen;
    std::unique_ptr<GLFWWindow> _window;
    int _backingWidth = 0;
    int _backingHeight = 0;
    unsigned _depthFormat = 0;
    unsigned _pixelFormat = 0;
    bool _multiSampling = false;
    long _depthDiscards = 0;
    void (*_discardFramebuffer)(unsigned target, int count, const unsigned* attachments) = nullptr;
};

} // namespace talvik2d
