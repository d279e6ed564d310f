#include "device/linux/GLFWWindow.h"

#define GLFW_INCLUDE_NONE
#include <EGL/egl.h>
#include <GLFW/glfw3.h>

#include "runtime/Log.h"

namespace talvik2d {

namespace {

int s_openWindows = 0;
bool s_quietErrors = false;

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

GLFWWindow::Listener* listenerOf(GLFWwindow* window) {
    return static_cast<GLFWWindow::Listener*>(glfwGetWindowUserPointer(window));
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
    // The display's own GL first: on a software rasterizer its swap hands the frame to the X server through
    // shared memory, where an EGL window writes the whole frame to the X socket every frame. EGL when the
    // display offers no OpenGL ES context of its own.
    releaseEGLContext();
    glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_NATIVE_CONTEXT_API);
    s_quietErrors = true;
    GLFWwindow* window = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
    s_quietErrors = false;
    if (!window) {
        glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
        window = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
    }
    if (!window) {
        log("GLFWWindow: cannot create a %dx%d OpenGL ES 2.0 window", width, height);
        releaseGLFW();
        return nullptr;
    }
    std::unique_ptr<GLFWWindow> result(new GLFWWindow());
    result->_window = window;
    glfwSetWindowUserPointer(window, listener);
    installCallbacks(window);
    result->makeCurrent();
    glfwSwapInterval(0); // the frame driver paces frames itself
    return result;
}

GLFWWindow::~GLFWWindow() {
    if (!_window) return;
    auto* window = static_cast<GLFWwindow*>(_window);
    glfwSetWindowUserPointer(window, nullptr);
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

bool GLFWWindow::usesNativeContext() const { return isNativeContext(static_cast<GLFWwindow*>(_window)); }

bool GLFWWindow::makeCurrent() {
    if (usesNativeContext()) releaseEGLContext();
    glfwMakeContextCurrent(static_cast<GLFWwindow*>(_window));
    return glfwGetCurrentContext() == _window;
}

bool GLFWWindow::swapBuffers() {
    glfwSwapBuffers(static_cast<GLFWwindow*>(_window));
    return true;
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
