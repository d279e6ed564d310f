#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/linux/FrameEndChoice.h"

namespace talvik2d {

// An offscreen GLES2 context on Mesa: EGL's surfaceless platform with an RGBA8 pbuffer,
// 24-bit depth and 8-bit stencil. The drawing surface of headless runs and of every test.
class EGLOffscreenContext {
public:
    // Null (with the reason in lastError()) when no display, config or context can be had, or the size is past
    // what the context can draw (largestSide()).
    static std::unique_ptr<EGLOffscreenContext> create(int width, int height);
    // The largest width and height a surface of the current context (any, EGL's or the display's own) can
    // be drawn at: the least of the renderbuffer, texture and viewport limits; 0 without a current context.
    static int largestSideOfCurrentContext();
    // largestSideOfCurrentContext() of this context; resize() refuses sizes past it too.
    int largestSide() const { return _largestSide; }
    ~EGLOffscreenContext();
    EGLOffscreenContext(const EGLOffscreenContext&) = delete;
    EGLOffscreenContext& operator=(const EGLOffscreenContext&) = delete;

    bool makeCurrent();
    // Whether this context is the calling thread's current one.
    bool isCurrent() const;
    // A new surface of that size for the same context (current afterwards); false, the old one kept, when
    // none can be made.
    bool resize(int width, int height);
    // Ends the frame as a window's swap does: hands it to the driver and, unless waitPendingFrame() came
    // first, waits until the frame before it is done, so at most one frame is ever outstanding (a pbuffer's
    // own swap does neither). On few cores the frame itself is waited for at once (waitsAtOnce()).
    bool swapBuffers();
    // Waits until the frame last handed over is done. Called before a frame's first GL command: a frame
    // started while the one before is still drawn takes a second set of the driver's bins (llvmpipe keeps
    // both, about half a kilobyte a sprite each), one started after reuses the first.
    void waitPendingFrame();
    // Whether frames end on a fence (else every frame is finished before the next starts).
    bool pacesWithFence() const { return _createSync != nullptr; }
    // Whether the frame ending now is waited for at its end rather than at the next frame's start
    // (FrameEndChoice, then the frames' own measure: FrameEndAdapter).
    bool waitsAtOnce() const { return _frameEnd.waitAtOnce(); }
    // One way for every frame from now on, not measured.
    void setWaitsAtOnce(bool atOnce) { _frameEnd = FrameEndAdapter::fixed(atOnce); }
    // How the frames so far ended.
    long framesWaitedAtOnce() const { return _frameEnd.framesWaitedAtOnce(); }
    long framesHandedOver() const { return _frameEnd.framesHandedOver(); }
    // A frame's end for that measure: its wait (if any) started at waitStart, and ends now.
    void noteFrameEnd(std::chrono::steady_clock::time_point waitStart, bool waited);

    // A fence after everything drawn so far, handed to the driver; null where there are no fences, and then
    // everything drawn is finished on return.
    void* fenceDrawing();
    // Waits for a fence from fenceDrawing and frees it (null: nothing to wait for).
    void finishFence(void* fence) const;
    // Has large draws handed to the driver in bounded chunks through this context's fences (DriverPacing), on
    // the rasterizer that bins a scene's triangles until the scene is drawn, with the threads it takes here
    // (DriverPacing::chunkTrianglesFor); elsewhere the driver draws as it goes and nothing changes. Whether the
    // draws are paced. Undone when the context goes.
    bool paceDraws();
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
    // Waited in the frame for its own chunks (DriverPacing): the drawing's, not the game's work.
    std::chrono::steady_clock::duration _chunkWaits{};
    FrameEndAdapter _frameEnd;
    std::chrono::steady_clock::time_point _lastFrameEnd{};
    bool fits(int width, int height) const;
    int _largestSide = 0;
    int _width = 0;
    int _height = 0;
};

} // namespace talvik2d
