#include "device/linux/ZQES2Renderer.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdio>
#include <cstring>

#include "device/linux/EGLOffscreenContext.h"
#include "runtime/Log.h"

namespace talvik2d {

namespace {

bool hasGLExtension(const std::string& name) {
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return list && (" " + std::string(list) + " ").find(" " + name + " ") != std::string::npos;
}

void reportGLError(const char* where, int line) {
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) std::printf("OpenGL error 0x%04X in %s %d\n", error, where, line);
}

} // namespace

std::unique_ptr<ZQES2Renderer> ZQES2Renderer::create(Surface surface, int width, int height, unsigned depthFormat,
                                                     unsigned pixelFormat, bool multiSampling, unsigned samples,
                                                     GLFWWindow::Listener* listener) {
    std::unique_ptr<ZQES2Renderer> renderer(new ZQES2Renderer());
    width = width > 0 ? width : 1;
    height = height > 0 ? height : 1;
    if (surface == Surface::WINDOW) {
        renderer->_window =
            GLFWWindow::create(width, height, "talvik", multiSampling ? static_cast<int>(samples) : 0, listener);
        if (!renderer->_window) return nullptr;
    } else {
        renderer->_offscreen = EGLOffscreenContext::create(width, height);
        if (!renderer->_offscreen) {
            log("ZQES2Renderer: no offscreen context: %s", EGLOffscreenContext::lastError().c_str());
            return nullptr;
        }
    }
    renderer->_surface = surface;
    renderer->_depthFormat = depthFormat;
    renderer->_pixelFormat = pixelFormat;
    renderer->_multiSampling = multiSampling;
    if (!renderer->makeCurrent()) return nullptr;
    if (EGLOffscreenContext* frames = renderer->frames()) frames->paceDraws();
    if (hasGLExtension("GL_EXT_discard_framebuffer"))
        renderer->_discardFramebuffer =
            reinterpret_cast<void (*)(unsigned, int, const unsigned*)>(eglGetProcAddress("glDiscardFramebufferEXT"));
    renderer->resizeFromLayer(width, height);
    reportGLError("ZQES2Renderer::create", __LINE__);
    return renderer;
}

ZQES2Renderer::~ZQES2Renderer() = default;

bool ZQES2Renderer::resizeFromLayer(int width, int height) {
    if (_window) {
        if (width > 0 && height > 0 && (width != _window->framebufferWidth() || height != _window->framebufferHeight()))
            _window->setWindowSize(width, height);
        _backingWidth = _window->framebufferWidth();
        _backingHeight = _window->framebufferHeight();
    } else if (_offscreen) {
        _backingWidth = _offscreen->width();
        _backingHeight = _offscreen->height();
    }
    if (!makeCurrent()) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    reportGLError("ZQES2Renderer::resizeFromLayer", __LINE__);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

bool ZQES2Renderer::makeCurrent() {
    if (_window) return _window->makeCurrent();
    if (_offscreen) return _offscreen->makeCurrent();
    return false;
}

bool ZQES2Renderer::present(bool discardDepth) {
    if (discardDepth && _depthFormat != 0 && _discardFramebuffer) {
        // The default frame buffer names its attachments by buffer, not by attachment point.
        const unsigned attachments[] = {GL_DEPTH_EXT};
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        if (bound == 0) {
            _discardFramebuffer(GL_FRAMEBUFFER, 1, attachments);
            ++_depthDiscards;
        }
    }
    if (_window) return _window->swapBuffers();
    if (_offscreen) return _offscreen->swapBuffers();
    return false;
}

EGLOffscreenContext* ZQES2Renderer::frames() const {
    if (_offscreen) return _offscreen.get();
    return _window ? _window->frames() : nullptr;
}

void ZQES2Renderer::beginFrame() {
    if (_window) _window->beginFrame();
    if (_offscreen) _offscreen->waitPendingFrame();
}

std::vector<uint8_t> ZQES2Renderer::readPixels() {
    std::vector<uint8_t> out;
    if (!makeCurrent() || _backingWidth <= 0 || _backingHeight <= 0) return out;
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    out = EGLOffscreenContext::readCurrentFramebuffer(0, 0, _backingWidth, _backingHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    return out;
}

std::string ZQES2Renderer::description() const {
    char text[96];
    std::snprintf(text, sizeof text, "<%s = %08lX | size = %ix%i>", "ZQES2Renderer",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)), _backingWidth, _backingHeight);
    return text;
}

} // namespace talvik2d
