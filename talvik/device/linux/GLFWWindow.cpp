#include "device/linux/GLFWWindow.h"

#define GLFW_INCLUDE_NONE
#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

#include <poll.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "device/linux/DisplayConnection.h"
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
    struct Making {
        int width, height;
        const char* title;
        GLFWwindow* window;
    } making{width, height, title.c_str(), nullptr};
    auto make = [](void* context) {
        auto* m = static_cast<Making*>(context);
        m->window = glfwCreateWindow(m->width, m->height, m->title, nullptr, nullptr);
        return m->window != nullptr;
    };
    // A context on the window talks to the server while it is made.
    if (presentation == GLFWWindow::Presentation::SHARED_MEMORY)
        make(&making);
    else
        DisplayConnection::survive(glfwGetX11Display(), make, &making);
    s_quietErrors = false;
    return making.window;
}

// GLFW's own wait for a window to show spins for ever once the connection has closed (its socket stays
// readable, and no event comes): windows are made hidden and shown here, with a wait that ends when the
// display goes.
void showWindow(GLFWwindow* window) {
    Display* const display = glfwGetX11Display();
    const Window handle = glfwGetX11Window(window);
    XMapWindow(display, handle);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    XEvent shown;
    while (!DisplayConnection::lost() && !XCheckTypedWindowEvent(display, handle, VisibilityNotify, &shown)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        ::poll(&connection, 1, static_cast<int>(left));
    }
    // As GLFW gives a window it shows the input focus (where no window manager does).
    if (!DisplayConnection::lost()) glfwFocusWindow(window);
}

bool acquireGLFW() {
    if (s_openWindows == 0) {
        glfwSetErrorCallback(onGLFWError);
        // A display that goes ends the run on the game's thread, not with exit() wherever Xlib noticed: also
        // one that goes while GLFW connects to it and asks it what it offers.
        const bool started = DisplayConnection::connect(
            [](void*) {
                if (!glfwInit()) return false;
                DisplayConnection::watch(glfwGetX11Display());
                return true;
            },
            nullptr);
        if (!started) return false;
    }
    ++s_openWindows;
    return true;
}

void releaseGLFW() {
    // On a lost display GLFW's goodbyes to the server could wait for ever: its connection is left as it is.
    if (--s_openWindows == 0 && !DisplayConnection::lost()) glfwTerminate();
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
    if (_frames && readsWindowRows()) {
        const double refreshRate = images->refreshRate();
        _presenter = XShmPresentThread::create(_frames.get(), std::move(images), refreshRate);
    }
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
    glfwSetScrollCallback(window, [](GLFWwindow* w, double dx, double dy) {
        double x = 0, y = 0;
        glfwGetCursorPos(w, &x, &y);
        if (auto* l = listenerOf(w)) l->onScroll(dx, dy, x, y);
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
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE); // shown by showWindow
    std::unique_ptr<GLFWWindow> result(new GLFWWindow());
    result->_listener = listener;
    for (Presentation presentation : presentationsToTry(samples, s_firstPresentation)) {
        // A display lost meanwhile (the window killed while it was set up) takes no further calls.
        if (DisplayConnection::lost()) break;
        auto* window = makeWindow(width, height, title, presentation);
        if (!window) continue;
        result->_window = window;
        result->_presentation = presentation;
        if (presentation != Presentation::SHARED_MEMORY || result->attachSharedMemory()) break;
        if (!DisplayConnection::lost()) glfwDestroyWindow(window);
        result->_window = nullptr;
    }
    if (result->_window) {
        showWindow(static_cast<GLFWwindow*>(result->_window));
        DisplayConnection::survive(
            glfwGetX11Display(),
            [](void* made) {
                auto* self = static_cast<GLFWWindow*>(made);
                self->makeCurrent();
                if (!self->_frames) glfwSwapInterval(0); // the frame driver paces frames itself
                return true;
            },
            result.get());
    }
    if (result->_window && DisplayConnection::lost()) {
        // Made, but its display went before it could be shown: no window (and no further call on it).
        result->_window = nullptr;
        result->_presenter.reset();
        result->_frames.reset();
    }
    if (!result->_window) {
        // The server may be ending while the window is made, before any call noticed: ask it, now and once more
        // a moment later (a server that took its signal may still answer once), so the player ends the run
        // instead of drawing offscreen for a window that went.
        if (DisplayConnection::stillThere(glfwGetX11Display())) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            DisplayConnection::stillThere(glfwGetX11Display());
        }
        log("GLFWWindow: cannot create a %dx%d OpenGL ES 2.0 window", width, height);
        result.reset();
        releaseGLFW();
        return nullptr;
    }
    auto* window = static_cast<GLFWwindow*>(result->_window);
    DisplayConnection::watchWindow(glfwGetX11Window(window));
    glfwSetWindowUserPointer(window, result.get());
    installCallbacks(window);
    return result;
}

GLFWWindow::~GLFWWindow() {
    if (!_window) return;
    auto* window = static_cast<GLFWwindow*>(_window);
    glfwSetWindowUserPointer(window, nullptr);
    _presenter.reset(); // while the display is still open
    _frames.reset();
    DisplayConnection::forgetWindow(glfwGetX11Window(window));
    if (!DisplayConnection::lost()) {
        if (glfwGetCurrentContext() == window) glfwMakeContextCurrent(nullptr);
        glfwDestroyWindow(window);
    }
    releaseGLFW();
}

void GLFWWindow::pollEvents() {
    if (s_openWindows == 0) return;
    // GLFW puts Xlib's default protocol error handler back after the calls it guards.
    DisplayConnection::keepHandlers();
    if (!DisplayConnection::lost()) glfwPollEvents();
}

int GLFWWindow::openWindowCount() { return s_openWindows; }

void GLFWWindow::releaseNativeContext() {
    if (s_openWindows > 0 && isNativeContext(glfwGetCurrentContext())) glfwMakeContextCurrent(nullptr);
}

bool GLFWWindow::usesNativeContext() const { return _presentation == Presentation::NATIVE_CONTEXT; }

bool GLFWWindow::makeCurrent() {
    if (_frames) return _frames->makeCurrent();
    if (DisplayConnection::lost()) return false; // the display's own context went with the display
    if (usesNativeContext()) releaseEGLContext();
    glfwMakeContextCurrent(static_cast<GLFWwindow*>(_window));
    return glfwGetCurrentContext() == _window;
}

bool GLFWWindow::swapBuffers() {
    if (_presenter) return _presenter->present();
    if (DisplayConnection::lost()) return false;
    glfwSwapBuffers(static_cast<GLFWwindow*>(_window));
    return true;
}

void GLFWWindow::beginFrame() {
    if (_presenter) _presenter->beginFrame();
}

void GLFWWindow::showHeldFrame() {
    if (_presenter) _presenter->showHeldFrame();
}

void GLFWWindow::finishFrames() {
    if (_presenter) _presenter->finish();
}

// The sizes ask the server; on a lost display the last answers stand.
int GLFWWindow::framebufferWidth() const { return framebufferSize().first; }

int GLFWWindow::framebufferHeight() const { return framebufferSize().second; }

std::pair<int, int> GLFWWindow::framebufferSize() const {
    if (!DisplayConnection::lost())
        glfwGetFramebufferSize(static_cast<GLFWwindow*>(_window), &_framebuffer.first, &_framebuffer.second);
    return _framebuffer;
}

int GLFWWindow::windowWidth() const { return windowSize().first; }

int GLFWWindow::windowHeight() const { return windowSize().second; }

std::pair<int, int> GLFWWindow::windowSize() const {
    if (!DisplayConnection::lost()) glfwGetWindowSize(static_cast<GLFWwindow*>(_window), &_size.first, &_size.second);
    return _size;
}

void GLFWWindow::setWindowSize(int width, int height) {
    if (!DisplayConnection::lost()) glfwSetWindowSize(static_cast<GLFWwindow*>(_window), width, height);
}

bool GLFWWindow::shouldClose() const {
    return displayLost() || glfwWindowShouldClose(static_cast<GLFWwindow*>(_window));
}

bool GLFWWindow::displayLost() { return DisplayConnection::lost(); }

void GLFWWindow::setShouldClose(bool close) {
    glfwSetWindowShouldClose(static_cast<GLFWwindow*>(_window), close ? GLFW_TRUE : GLFW_FALSE);
}

namespace {

struct CloseMessage {
    Window window;
    Atom protocols;
    Atom deleteWindow;
};

Bool isCloseMessage(Display*, XEvent* event, XPointer wanted) {
    const CloseMessage* close = reinterpret_cast<const CloseMessage*>(wanted);
    return event->type == ClientMessage && event->xclient.window == close->window &&
           event->xclient.message_type == close->protocols && event->xclient.format == 32 &&
           static_cast<Atom>(event->xclient.data.l[0]) == close->deleteWindow;
}

} // namespace

bool GLFWWindow::takeCloseRequest() {
    if (shouldClose()) return true;
    Display* display = glfwGetX11Display();
    DisplayConnection::keepHandlers();
    // The window library looked these up on this connection when it started: Xlib answers from its cache.
    CloseMessage close{glfwGetX11Window(static_cast<GLFWwindow*>(_window)), XInternAtom(display, "WM_PROTOCOLS", False),
                       XInternAtom(display, "WM_DELETE_WINDOW", False)};
    XEvent event;
    bool asked = false;
    // Reads what the display has sent (a lost display is noticed here) without waiting for more.
    while (!DisplayConnection::lost() &&
           XCheckIfEvent(display, &event, &isCloseMessage, reinterpret_cast<XPointer>(&close)))
        asked = true;
    if (asked) setShouldClose(true);
    return shouldClose();
}

void GLFWWindow::setCursorVisible(bool visible) {
    if (DisplayConnection::lost()) return;
    glfwSetInputMode(static_cast<GLFWwindow*>(_window), GLFW_CURSOR, visible ? GLFW_CURSOR_NORMAL : GLFW_CURSOR_HIDDEN);
}

} // namespace talvik2d
