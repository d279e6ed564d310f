#include "device/linux/EGLOffscreenContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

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

// No wait for a fence ends before its frame is drawn.
constexpr GLuint64 kForever = ~GLuint64{0};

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
    if (_pendingFrame) {
        if (_glFences) makeCurrent(); // a fence of GL's goes with a current context
        freeFence(_pendingFrame);
    }
    eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (_context) eglDestroyContext(_display, _context);
    if (_surface) eglDestroySurface(_display, _surface);
    for (void* spare : _spareSurfaces) eglDestroySurface(_display, spare);
    // The display stays initialised: EGL displays are per process and other contexts may share it.
}

bool EGLOffscreenContext::makeCurrent() {
    GLFWWindow::releaseNativeContext();
    return eglMakeCurrent(_display, _surface, _surface, _context) == EGL_TRUE;
}

bool EGLOffscreenContext::fits(int width, int height) const {
    return _largestSide <= 0 || (width <= _largestSide && height <= _largestSide);
}

bool EGLOffscreenContext::resize(int width, int height) {
    if (width <= 0 || height <= 0 || !fits(width, height)) return false;
    if (width == _width && height == _height) return true;
    const EGLint pbufferAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    std::vector<EGLSurface> made;
    for (size_t i = 0; i <= _spareSurfaces.size(); ++i) {
        EGLSurface surface = eglCreatePbufferSurface(_display, _config, pbufferAttribs);
        if (surface == EGL_NO_SURFACE) break;
        made.push_back(surface);
    }
    GLFWWindow::releaseNativeContext();
    if (made.size() != _spareSurfaces.size() + 1 || eglMakeCurrent(_display, made[0], made[0], _context) != EGL_TRUE) {
        for (EGLSurface surface : made) eglDestroySurface(_display, surface);
        return false;
    }
    eglDestroySurface(_display, _surface);
    for (void* spare : _spareSurfaces) eglDestroySurface(_display, spare);
    _surface = made[0];
    _spareSurfaces.assign(made.begin() + 1, made.end());
    _width = width;
    _height = height;
    return _spareSurfaces.empty() || takeSparesStorage();
}

bool EGLOffscreenContext::addSurfaces(int count) {
    // Another thread waits for these frames too, and a wait on EGL's fence holds the display (the game's next
    // fence with it) until the frame is drawn: GL's fences, which a reader shares, where this GL has them.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    _glFences = !_pendingFrame && version && std::strncmp(version, "OpenGL ES ", 10) == 0 && version[10] >= '3' &&
                version[10] <= '9';
    const EGLint pbufferAttribs[] = {EGL_WIDTH, _width, EGL_HEIGHT, _height, EGL_NONE};
    while (static_cast<int>(_spareSurfaces.size()) + 1 < count) {
        EGLSurface surface = eglCreatePbufferSurface(_display, _config, pbufferAttribs);
        if (surface == EGL_NO_SURFACE) return false;
        _spareSurfaces.push_back(surface);
    }
    return takeSparesStorage();
}

bool EGLOffscreenContext::takeSparesStorage() {
    // The driver gives a surface its buffers the first time it is drawn into, and a spare is drawn into only when
    // the reader falls behind: taken now, what the frames hold is the same however the threads were timed.
    for (void* spare : _spareSurfaces) {
        if (eglMakeCurrent(_display, spare, spare, _context) != EGL_TRUE) return false;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    glFinish();
    return eglMakeCurrent(_display, _surface, _surface, _context) == EGL_TRUE;
}

bool EGLOffscreenContext::switchSurfaces(void* next) {
    auto spare = std::find(_spareSurfaces.begin(), _spareSurfaces.end(), next);
    if (spare == _spareSurfaces.end()) return false;
    if (eglMakeCurrent(_display, next, next, _context) != EGL_TRUE) return false;
    *spare = _surface;
    _surface = next;
    return true;
}

void* EGLOffscreenContext::fenceDrawing() {
    if (_glFences) {
        GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        glFlush(); // the fence only signals once its frame has reached the driver's threads
        if (fence) return fence;
        glFinish();
        return nullptr;
    }
    EGLSyncKHR fence = _createSync ? _createSync(_display, EGL_SYNC_FENCE_KHR, nullptr) : EGL_NO_SYNC_KHR;
    if (fence == EGL_NO_SYNC_KHR) {
        glFinish();
        return nullptr;
    }
    glFlush(); // the fence only signals once its frame has reached the driver's threads
    return fence;
}

void EGLOffscreenContext::finishFence(void* fence) const {
    waitFence(fence);
    freeFence(fence);
}

void EGLOffscreenContext::waitFence(void* fence) const {
    if (!fence) return;
    if (!_glFences) {
        _clientWaitSync(_display, fence, 0, EGL_FOREVER_KHR);
        return;
    }
    while (glClientWaitSync(static_cast<GLsync>(fence), 0, kForever) == GL_TIMEOUT_EXPIRED) {
    }
}

void EGLOffscreenContext::freeFence(void* fence) const {
    if (!fence) return;
    if (_glFences)
        glDeleteSync(static_cast<GLsync>(fence));
    else
        _destroySync(_display, fence);
}

void* EGLOffscreenContext::createReaderContext() const {
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    // Sharing the game's context for its fences alone.
    EGLContext context = eglCreateContext(_display, _config, _context, contextAttribs);
    return context == EGL_NO_CONTEXT ? nullptr : context;
}

void EGLOffscreenContext::destroyReaderContext(void* context) const {
    if (context) eglDestroyContext(_display, context);
}

bool EGLOffscreenContext::bindReader(void* context, void* surface) const {
    if (!surface) return eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
    return eglMakeCurrent(_display, surface, surface, context) == EGL_TRUE;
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
        const std::chrono::duration<double> work = waitStart - _lastFrameEnd, wait = now - waitStart;
        _frameEnd.frameEnded(work.count(), waited ? wait.count() : 0.0);
    }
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
