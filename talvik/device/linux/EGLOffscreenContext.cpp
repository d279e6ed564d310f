#include "device/linux/EGLOffscreenContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "device/DriverPacing.h"
#include "device/linux/FrameEndChoice.h"
#include "device/linux/GLFWWindow.h"

namespace talvik2d {

namespace {
std::string s_lastError;

bool hasExtension(const char* list, const char* name) {
    if (!list) return false;
    size_t len = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += len) {
        if ((p == list || p[-1] == ' ') && (p[len] == ' ' || p[len] == '\0')) return true;
    }
    return false;
}

EGLDisplay openDisplay() {
    const char* clientExt = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (hasExtension(clientExt, "EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay) {
            EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (d != EGL_NO_DISPLAY) return d;
        }
    }
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}
} // namespace

int EGLOffscreenContext::largestSideOfCurrentContext() {
    // Drawing into the surface is bound by the viewport, reading it into a texture or a frame buffer by the
    // other two; a GL without a current context answers nothing (0).
    GLint renderbuffer = 0, texture = 0, viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    int largest = 0;
    for (GLint side : {renderbuffer, texture, viewport[0], viewport[1]})
        if (side > 0) largest = largest > 0 ? std::min<int>(largest, side) : side;
    return largest;
}

const std::string& EGLOffscreenContext::lastError() { return s_lastError; }

std::unique_ptr<EGLOffscreenContext> EGLOffscreenContext::create(int width, int height) {
    std::unique_ptr<EGLOffscreenContext> ctx(new EGLOffscreenContext());
    EGLDisplay display = openDisplay();
    if (display == EGL_NO_DISPLAY) {
        s_lastError = "no EGL display";
        return nullptr;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        s_lastError = "eglInitialize failed";
        return nullptr;
    }
    ctx->_display = display;
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE,
                                    EGL_PBUFFER_BIT,
                                    EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_ES2_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_ALPHA_SIZE,
                                    8,
                                    EGL_DEPTH_SIZE,
                                    24,
                                    EGL_STENCIL_SIZE,
                                    8,
                                    EGL_NONE};
    EGLConfig configs[64];
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttribs, configs, 64, &count) || count == 0) {
        s_lastError = "no RGBA8/D24S8 pbuffer config";
        return nullptr;
    }
    // Prefer an exact RGBA8 match over wider formats the driver may list first.
    EGLConfig config = configs[0];
    for (EGLint i = 0; i < count; ++i) {
        EGLint r, g, b, a;
        eglGetConfigAttrib(display, configs[i], EGL_RED_SIZE, &r);
        eglGetConfigAttrib(display, configs[i], EGL_GREEN_SIZE, &g);
        eglGetConfigAttrib(display, configs[i], EGL_BLUE_SIZE, &b);
        eglGetConfigAttrib(display, configs[i], EGL_ALPHA_SIZE, &a);
        if (r == 8 && g == 8 && b == 8 && a == 8) {
            config = configs[i];
            break;
        }
    }
    const EGLint pbufferAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, pbufferAttribs);
    if (surface == EGL_NO_SURFACE) {
        s_lastError = "eglCreatePbufferSurface failed";
        return nullptr;
    }
    ctx->_surface = surface;
    ctx->_config = config;
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) {
        s_lastError = "eglCreateContext failed";
        return nullptr;
    }
    ctx->_context = context;
    if (hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_fence_sync")) {
        ctx->_createSync = reinterpret_cast<decltype(ctx->_createSync)>(eglGetProcAddress("eglCreateSyncKHR"));
        ctx->_clientWaitSync =
            reinterpret_cast<decltype(ctx->_clientWaitSync)>(eglGetProcAddress("eglClientWaitSyncKHR"));
        ctx->_destroySync = reinterpret_cast<decltype(ctx->_destroySync)>(eglGetProcAddress("eglDestroySyncKHR"));
        if (!ctx->_clientWaitSync || !ctx->_destroySync) ctx->_createSync = nullptr;
    }
    ctx->_width = width;
    ctx->_height = height;
    if (!ctx->makeCurrent()) {
        s_lastError = "eglMakeCurrent failed";
        return nullptr;
    }
    // The driver takes a pbuffer of any size and fails at the first draw, or when the frame is read, with
    // memory for the whole size taken.
    // (The config's pbuffer limit is no bound: the driver draws larger pbuffers as well.)
    ctx->_largestSide = largestSideOfCurrentContext();
    ctx->_frameEnd = FrameEndAdapter(FrameEndChoice::waitAtOnceHere(ctx->renderer()));
    // The player's --frame-end: one way for every frame, as benchmarks compare them.
    if (const char* way = std::getenv("TALVIK_FRAME_END")) {
        if (std::strcmp(way, "at-once") == 0) ctx->setWaitsAtOnce(true);
        if (std::strcmp(way, "handed-over") == 0) ctx->setWaitsAtOnce(false);
    }
    if (!ctx->fits(width, height)) {
        s_lastError = "a " + std::to_string(width) + "x" + std::to_string(height) +
                      " surface is past the largest this GL can make, " + std::to_string(ctx->_largestSide) + "x" +
                      std::to_string(ctx->_largestSide);
        return nullptr;
    }
    return ctx;
}

EGLOffscreenContext::~EGLOffscreenContext() {
    if (!_display) return;
    // Its fences go with it (another context may pace the draws by now).
    if (DriverPacing::isInstalledFor(this)) DriverPacing::uninstall();
    finishFence(_pendingFrame);
    eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (_context) eglDestroyContext(_display, _context);
    if (_surface) eglDestroySurface(_display, _surface);
    // The display stays initialised: EGL displays are per process and other contexts may share it.
}

bool EGLOffscreenContext::makeCurrent() {
    GLFWWindow::releaseNativeContext();
    return eglMakeCurrent(_display, _surface, _surface, _context) == EGL_TRUE;
}

bool EGLOffscreenContext::isCurrent() const { return _context && eglGetCurrentContext() == _context; }

bool EGLOffscreenContext::fits(int width, int height) const {
    return _largestSide <= 0 || (width <= _largestSide && height <= _largestSide);
}

bool EGLOffscreenContext::resize(int width, int height) {
    if (width <= 0 || height <= 0 || !fits(width, height)) return false;
    if (width == _width && height == _height) return true;
    const EGLint pbufferAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(_display, _config, pbufferAttribs);
    if (surface == EGL_NO_SURFACE) return false;
    GLFWWindow::releaseNativeContext();
    if (eglMakeCurrent(_display, surface, surface, _context) != EGL_TRUE) {
        eglDestroySurface(_display, surface);
        return false;
    }
    eglDestroySurface(_display, _surface);
    _surface = surface;
    _width = width;
    _height = height;
    return true;
}

void* EGLOffscreenContext::fenceDrawing() {
    EGLSyncKHR fence = _createSync ? _createSync(_display, EGL_SYNC_FENCE_KHR, nullptr) : EGL_NO_SYNC_KHR;
    if (fence == EGL_NO_SYNC_KHR) {
        glFinish();
        fence = nullptr;
    } else {
        glFlush(); // the fence only signals once its frame has reached the driver's threads
    }
    DriverPacing::flushed();
    return fence;
}

void EGLOffscreenContext::finishFence(void* fence) const {
    if (!fence) return;
    _clientWaitSync(_display, fence, 0, EGL_FOREVER_KHR);
    _destroySync(_display, fence);
}

bool EGLOffscreenContext::paceDraws() {
    const int chunk = DriverPacing::chunkTrianglesFor(FrameEndChoice::driverThreadsHere());
    if (chunk <= 0 || renderer().find("llvmpipe") == std::string::npos) return false;
    DriverPacing::Fences fences;
    fences.owner = this;
    // Without fences a chunk is flushed only: the rasterizer starts on it, nothing is waited for.
    fences.fence = [](void* owner) -> void* {
        auto* self = static_cast<EGLOffscreenContext*>(owner);
        if (self->pacesWithFence()) return self->fenceDrawing();
        glFlush();
        return nullptr;
    };
    fences.wait = [](void* owner, void* fence) {
        auto* self = static_cast<EGLOffscreenContext*>(owner);
        const auto start = std::chrono::steady_clock::now();
        self->finishFence(fence);
        self->_chunkWaits += std::chrono::steady_clock::now() - start;
    };
    DriverPacing::install(fences, chunk);
    return true;
}

bool EGLOffscreenContext::swapBuffers() {
    const bool swapped = eglSwapBuffers(_display, _surface) == EGL_TRUE;
    void* frame = fenceDrawing();
    waitPendingFrame();
    const auto waitStart = std::chrono::steady_clock::now();
    const bool atOnce = frame && waitsAtOnce();
    if (atOnce) {
        finishFence(frame);
        frame = nullptr;
    }
    noteFrameEnd(waitStart, atOnce);
    _pendingFrame = frame;
    return swapped;
}

void EGLOffscreenContext::noteFrameEnd(std::chrono::steady_clock::time_point waitStart, bool waited) {
    const auto now = std::chrono::steady_clock::now();
    if (_lastFrameEnd != std::chrono::steady_clock::time_point{}) {
        std::chrono::duration<double> work = waitStart - _lastFrameEnd, wait = now - waitStart;
        // Waited for at once, the waits for the frame's own chunks are part of its drawing.
        if (waited) {
            work -= _chunkWaits;
            wait += _chunkWaits;
        }
        _frameEnd.frameEnded(work.count(), waited ? wait.count() : 0.0);
    }
    _chunkWaits = {};
    _lastFrameEnd = now;
}

void EGLOffscreenContext::waitPendingFrame() {
    if (!_pendingFrame) return;
    finishFence(_pendingFrame);
    _pendingFrame = nullptr;
}

std::vector<uint8_t> EGLOffscreenContext::readPixels() const { return readPixels(0, 0, _width, _height); }

std::vector<uint8_t> EGLOffscreenContext::readPixels(int x, int y, int w, int h) const {
    return readCurrentFramebuffer(x, y, w, h);
}

std::vector<uint8_t> EGLOffscreenContext::readCurrentFramebuffer(int x, int y, int w, int h) {
    std::vector<uint8_t> bottomUp(static_cast<size_t>(w) * h * 4);
    // The game's own pack state is put back: its next read is its own.
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    std::vector<uint8_t> out(bottomUp.size());
    const size_t row = static_cast<size_t>(w) * 4;
    for (int r = 0; r < h; ++r) std::memcpy(&out[r * row], &bottomUp[(h - 1 - r) * row], row);
    return out;
}

std::string EGLOffscreenContext::renderer() const {
    const GLubyte* s = glGetString(GL_RENDERER);
    return s ? reinterpret_cast<const char*>(s) : "";
}

} // namespace talvik2d
