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
    bool pacesWithFence() const { return _createSync != nullptr || _glFences; }
    // Whether the frame ending now is waited for at its end rather than at the next frame's start
    // (FrameEndChoice, then the frames' own measure: FrameEndAdapter).
    bool waitsAtOnce() const { return _frameEnd.waitAtOnce(); }
    // One way for every frame from now on, not measured.
    void setWaitsAtOnce(bool atOnce) { _frameEnd = FrameEndAdapter::fixed(atOnce); }
    // A frame's end for that measure: its wait (if any) started at waitStart, and ends now.
    void noteFrameEnd(std::chrono::steady_clock::time_point waitStart, bool waited);

    // A window's frames take turns among several surfaces: the game draws into one while another thread reads
    // finished frames from the others. Makes surfaces of the same size until there are count; false when they
    // cannot be had.
    bool addSurfaces(int count);
    // The surface the context draws into now, and the others.
    void* drawSurface() const { return _surface; }
    const std::vector<void*>& spareSurfaces() const { return _spareSurfaces; }
    // The context draws into that spare surface from now on (current afterwards).
    bool switchSurfaces(void* next);
    // A fence after everything drawn so far, handed to the driver; null where there are no fences, and then
    // everything drawn is finished on return.
    void* fenceDrawing();
    // Waits for a fence from fenceDrawing and frees it; any thread may, with this context or a reader current
    // once addSurfaces gave the frames GL's fences, which the two share.
    void finishFence(void* fence) const;
    // The two halves of finishFence, for a fence several threads wait on: any number of waits, from any
    // threads, before the one free.
    void waitFence(void* fence) const;
    void freeFence(void* fence) const;
    // A context of the same configuration, sharing this one's objects, for reading the surfaces on another
    // thread; null when none can be made.
    void* createReaderContext() const;
    void destroyReaderContext(void* context) const;
    // Makes the reader context current on the calling thread with the surface; with a null surface, makes no
    // context current there.
    bool bindReader(void* context, void* surface) const;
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
    // Draws once into every spare surface so that it holds its buffers from now on (current afterwards: the draw
    // surface).
    bool takeSparesStorage();
    EGLOffscreenContext() = default;
    void* _display = nullptr;
    void* _surface = nullptr;
    // The surfaces not drawn into now, in the order they are drawn into next.
    std::vector<void*> _spareSurfaces;
    void* _context = nullptr;
    void* _config = nullptr;
    // EGL_KHR_fence_sync, when the display has it; the fence of the last frame handed over.
    void* (*_createSync)(void*, unsigned, const int*) = nullptr;
    int (*_clientWaitSync)(void*, void*, int, uint64_t) = nullptr;
    unsigned (*_destroySync)(void*, void*) = nullptr;
    void* _pendingFrame = nullptr;
    FrameEndAdapter _frameEnd;
    std::chrono::steady_clock::time_point _lastFrameEnd{};
    // The frames fence in GL rather than EGL (addSurfaces).
    bool _glFences = false;
    bool fits(int width, int height) const;
    int _largestSide = 0;
    int _width = 0;
    int _height = 0;
};

} // namespace talvik2d
