#include "device/linux/GLFWWindow.h"

#define GLFW_INCLUDE_NONE
#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

#include <cstring>

#include "device/linux/EGLOffscreenContext.h"
#include "device/linux/XShmPresentThread.h"
#include "device/linux/XShmPresenter.h"
#include "runtime/Log.h"

namespace talvik2d {

namespace {

int s_openWindows = 0;
bool s_quietErrors = false;
GLFWWindow::Presentation s_firstPresentation = GLFWWindow::Presentation::SHARED_MEMORY;

void onGLFWError(int code, const char* description) {
    if (!s_quietErrors) log("GLFW error 0x%X: %s", code, description);
}

// The X server's GL refuses (with a fatal X error) to make its context current while an EGL one is.
void releaseEGLContext() {
    if (eglGetCurrentContext() != EGL_NO_CONTEXT)
        eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool isNativeContext(GLFWwindow* window) {
    return window && glfwGetWindowAttrib(window, GLFW_CONTEXT_CREATION_API) == GLFW_NATIVE_CONTEXT_API;
}

// Frames are read as the window's BGRA bytes, top row first.
bool readsWindowRows() {
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const std::string extensions = list ? " " + std::string(list) + " " : "";
    return extensions.find(" GL_EXT_read_format_bgra ") != std::string::npos &&
           extensions.find(" GL_ANGLE_pack_reverse_row_order ") != std::string::npos;
}

GLFWwindow* makeWindow(int width, int height, const std::string& title, GLFWWindow::Presentation presentation) {
    if (presentation == GLFWWindow::Presentation::SHARED_MEMORY) {
        glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    } else {
        glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
        glfwWindowHint(GLFW_CONTEXT_CREATION_API, presentation == GLFWWindow::Presentation::NATIVE_CONTEXT
                                                      ? GLFW_NATIVE_CONTEXT_API
                                                      : GLFW_EGL_CONTEXT_API);
    }
    // The display's own GL refuses (with a fatal X error) to make its context current while an EGL one is.
    if (presentation == GLFWWindow::Presentation::NATIVE_CONTEXT) releaseEGLContext();
    // Only the last way's failure is worth a line in the log.
    s_quietErrors = presentation != GLFWWindow::Presentation::EGL_CONTEXT;
    GLFWwindow* window = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
    s_quietErrors = false;
    return window;
}

bool acquireGLFW() {
    if (s_openWindows == 0) {
        glfwSetErrorCallback(onGLFWError);
        if (!glfwInit()) return false;
    }
    ++s_openWindows;
    return true;
}

void releaseGLFW() {
    if (--s_openWindows == 0) glfwTerminate();
}

} // namespace

std::vector<GLFWWindow::Presentation> GLFWWindow::presentationsToTry(int samples, Presentation first) {
    std::vector<Presentation> tried;
    for (Presentation p : {Presentation::SHARED_MEMORY, Presentation::NATIVE_CONTEXT, Presentation::EGL_CONTEXT}) {
        if (p < first) continue;
        // The offscreen surface has no samples of its own.
        if (p == Presentation::SHARED_MEMORY && samples > 0) continue;
        tried.push_back(p);
    }
    return tried;
}

void GLFWWindow::setFirstPresentation(Presentation first) { s_firstPresentation = first; }

GLFWWindow::Listener* GLFWWindow::listenerOf(void* window) {
    auto* self = static_cast<GLFWWindow*>(glfwGetWindowUserPointer(static_cast<GLFWwindow*>(window)));
    return self ? self->_listener : nullptr;
}

bool GLFWWindow::attachSharedMemory() {
    auto* window = static_cast<GLFWwindow*>(_window);
    int width = 0, height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    auto images = XShmPresenter::create(glfwGetX11Display(), glfwGetX11Window(window), width, height);
    if (images) _frames = EGLOffscreenContext::create(width, height);
    if (_frames && readsWindowRows()) _presenter = XShmPresentThread::create(_frames.get(), std::move(images));
    if (!_presenter) {
        _presenter.reset();
        _frames.reset();
        return false;
    }
    return true;
}

void GLFWWindow::followFramebufferSize(int width, int height) {
    if (!_frames || width <= 0 || height <= 0) return;
    if (_presenter->resize(width, height)) return;
    log("GLFWWindow: cannot follow the window to %dx%d; frames keep %dx%d", width, height, _presenter->width(),
        _presenter->height());
}

void GLFWWindow::installCallbacks(void* handle) {
    auto* window = static_cast<GLFWwindow*>(handle);
    glfwSetMouseButtonCallback(window, [](GLFWwindow* w, int button, int action, int) {
        double x = 0, y = 0;
        glfwGetCursorPos(w, &x, &y);
        if (auto* l = listenerOf(w)) l->onMouseButton(button, action == GLFW_PRESS, x, y);
    });
    glfwSetCursorPosCallback(window, [](GLFWwindow* w, double x, double y) {
        if (auto* l = listenerOf(w)) l->onCursorMove(x, y);
    });
    glfwSetCharCallback(window, [](GLFWwindow* w, unsigned int codepoint) {
        if (auto* l = listenerOf(w)) l->onCharacter(codepoint);
    });
    glfwSetKeyCallback(window, [](GLFWwindow* w, int key, int, int action, int mods) {
        if (auto* l = listenerOf(w)) l->onKey(key, action, mods);
    });
    glfwSetWindowIconifyCallback(window, [](GLFWwindow* w, int iconified) {
        if (auto* l = listenerOf(w)) l->onIconify(iconified == GLFW_TRUE);
    });
    glfwSetWindowFocusCallback(window, [](GLFWwindow* w, int focused) {
        if (auto* l = listenerOf(w)) l->onFocus(focused == GLFW_TRUE);
    });
    glfwSetFramebufferSizeCallback(window, [](GLFWwindow* w, int width, int height) {
        // The frames follow the window before the view lays out at the new size.
        if (auto* self = static_cast<GLFWWindow*>(glfwGetWindowUserPointer(w)))
            self->followFramebufferSize(width, height);
        if (auto* l = listenerOf(w)) l->onFramebufferResize(width, height);
    });
}

std::unique_ptr<GLFWWindow> GLFWWindow::create(int width, int height, const std::string& title, int samples,
                                               Listener* listener) {
    if (!acquireGLFW()) {
        log("GLFWWindow: no display for a window");
        return nullptr;
    }
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_RED_BITS, 8);
    glfwWindowHint(GLFW_GREEN_BITS, 8);
    glfwWindowHint(GLFW_BLUE_BITS, 8);
    glfwWindowHint(GLFW_ALPHA_BITS, 8);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    glfwWindowHint(GLFW_STENCIL_BITS, 8);
    glfwWindowHint(GLFW_SAMPLES, samples > 0 ? samples : 0);
    std::unique_ptr<GLFWWindow> result(new GLFWWindow());
    result->_listener = listener;
    for (Presentation presentation : presentationsToTry(samples, s_firstPresentation)) {
        auto* window = makeWindow(width, height, title, presentation);
        if (!window) continue;
        result->_window = window;
        result->_presentation = presentation;
        if (presentation != Presentation::SHARED_MEMORY || result->attachSharedMemory()) break;
        glfwDestroyWindow(window);
        result->_window = nullptr;
    }
    if (!result->_window) {
        log("GLFWWindow: cannot create a %dx%d OpenGL ES 2.0 window", width, height);
        result.reset();
        releaseGLFW();
        return nullptr;
    }
    auto* window = static_cast<GLFWwindow*>(result->_window);
    glfwSetWindowUserPointer(window, result.get());
    installCallbacks(window);
    result->makeCurrent();
    if (!result->_frames) glfwSwapInterval(0); // the frame driver paces frames itself
    return result;
}

GLFWWindow::~GLFWWindow() {
    if (!_window) return;
    auto* window = static_cast<GLFWwindow*>(_window);
    glfwSetWindowUserPointer(window, nullptr);
    _presenter.reset(); // while the display is still open
    _frames.reset();
    if (glfwGetCurrentContext() == window) glfwMakeContextCurrent(nullptr);
    glfwDestroyWindow(window);
    releaseGLFW();
}

void GLFWWindow::pollEvents() {
    if (s_openWindows > 0) glfwPollEvents();
}

int GLFWWindow::openWindowCount() { return s_openWindows; }

void GLFWWindow::releaseNativeContext() {
    if (s_openWindows > 0 && isNativeContext(glfwGetCurrentContext())) glfwMakeContextCurrent(nullptr);
}

bool GLFWWindow::usesNativeContext() const { return _presentation == Presentation::NATIVE_CONTEXT; }

bool GLFWWindow::makeCurrent() {
    if (_frames) return _frames->makeCurrent();
    if (usesNativeContext()) releaseEGLContext();
    glfwMakeContextCurrent(static_cast<GLFWwindow*>(_window));
    return glfwGetCurrentContext() == _window;
}

bool GLFWWindow::swapBuffers() {
    if (_presenter) return _presenter->present();
    glfwSwapBuffers(static_cast<GLFWwindow*>(_window));
    return true;
}

void GLFWWindow::beginFrame() {
    if (_presenter) _presenter->beginFrame();
}

void GLFWWindow::finishFrames() {
    if (_presenter) _presenter->finish();
}

int GLFWWindow::framebufferWidth() const {
    int w = 0, h = 0;
    glfwGetFramebufferSize(static_cast<GLFWwindow*>(_window), &w, &h);
    return w;
}

int GLFWWindow::framebufferHeight() const {
    int w = 0, h = 0;
    glfwGetFramebufferSize(static_cast<GLFWwindow*>(_window), &w, &h);
    return h;
}

int GLFWWindow::windowWidth() const {
    int w = 0, h = 0;
    glfwGetWindowSize(static_cast<GLFWwindow*>(_window), &w, &h);
    return w;
}

int GLFWWindow::windowHeight() const {
    int w = 0, h = 0;
    glfwGetWindowSize(static_cast<GLFWwindow*>(_window), &w, &h);
    return h;
}

void GLFWWindow::setWindowSize(int width, int height) {
    glfwSetWindowSize(static_cast<GLFWwindow*>(_window), width, height);
}

bool GLFWWindow::shouldClose() const { return glfwWindowShouldClose(static_cast<GLFWwindow*>(_window)); }

void GLFWWindow::setShouldClose(bool close) {
    glfwSetWindowShouldClose(static_cast<GLFWwindow*>(_window), close ? GLFW_TRUE : GLFW_FALSE);
}

void GLFWWindow::setCursorVisible(bool visible) {
    glfwSetInputMode(static_cast<GLFWwindow*>(_window), GLFW_CURSOR, visible ? GLFW_CURSOR_NORMAL : GLFW_CURSOR_HIDDEN);
}

} // namespace talvik2d
