#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace talvik2d {

// An offscreen GLES2 context on Mesa: EGL's surfaceless platform with an RGBA8 pbuffer,
// 24-bit depth and 8-bit stencil. The drawing surface of headless runs and of every test.
class EGLOffscreenContext {
public:
    // Null (with the reason in lastError()) when no display, config or context can be had.
    static std::unique_ptr<EGLOffscreenContext> create(int width, int height);
    ~EGLOffscreenContext();
    EGLOffscreenContext(const EGLOffscreenContext&) = delete;
    EGLOffscreenContext& operator=(const EGLOffscreenContext&) = delete;

    bool makeCurrent();
    // A new surface of that size for the same context (current afterwards); false, the old one kept, when
    // none can be made.
    bool resize(int width, int height);
    // Ends the frame as a window's swap does: hands it to the driver and waits until the frame before it
    // is done, so at most one frame is ever outstanding (a pbuffer's own swap does neither).
    bool swapBuffers();
    // Whether frames end on a fence (else every frame is finished before the next starts).
    bool pacesWithFence() const { return _createSync != nullptr; }
    int width() const { return _width; }
    int height() const { return _height; }

    // RGBA8 rows of the current framebuffer, top row first.
    std::vector<uint8_t> readPixels() const;
    std::vector<uint8_t> readPixels(int x, int y, int w, int h) const;
    // The same from whatever context and frame buffer are current.
    static std::vector<uint8_t> readCurrentFramebuffer(int x, int y, int w, int h);

    std::string renderer() const;
    static const std::string& lastError();

private:
    EGLOffscreenContext() = default;
    void* _display = nullptr;
    void* _surface = nullptr;
    void* _context = nullptr;
    void* _config = nullptr;
    // EGL_KHR_fence_sync, when the display has it; the fence of the last frame handed over.
    void* (*_createSync)(void*, unsigned, const int*) = nullptr;
    int (*_clientWaitSync)(void*, void*, int, uint64_t) = nullptr;
    unsigned (*_destroySync)(void*, void*) = nullptr;
    void* _pendingFrame = nullptr;
    int _width = 0;
    int _height = 0;
};

} // namespace talvik2d
