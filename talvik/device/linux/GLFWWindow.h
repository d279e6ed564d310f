#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace talvik2d {

class EGLOffscreenContext;
class XShmPresentThread;

// A desktop window with an OpenGL ES 2.0 context through GLFW: RGBA8, 24-bit depth, 8-bit stencil. Its frames are
// drawn offscreen and handed to the X server through shared memory, read on a thread of their own, where the
// display allows it, else drawn by the
// display's own GL (GLX) where it offers OpenGL ES, else by EGL. Its input and window events go to one listener.
// GLFW is initialised with the first window and terminated with the last one, so no connection to the display
// outlives the windows.
class GLFWWindow {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        // Window coordinates, origin top left.
        virtual void onMouseButton(int /*button*/, bool /*pressed*/, double /*x*/, double /*y*/) {}
        virtual void onCursorMove(double /*x*/, double /*y*/) {}
        // A wheel's steps (y 1 for a step away from the user) with the cursor where it is.
        virtual void onScroll(double /*dx*/, double /*dy*/, double /*x*/, double /*y*/) {}
        // A Unicode code point typed.
        virtual void onCharacter(unsigned int /*codepoint*/) {}
        // GLFW key codes and actions (press 1, repeat 2, release 0).
        virtual void onKey(int /*key*/, int /*action*/, int /*mods*/) {}
        virtual void onIconify(bool /*iconified*/) {}
        virtual void onFocus(bool /*focused*/) {}
        virtual void onFramebufferResize(int /*width*/, int /*height*/) {}
    };

    // The ways a window's frames are drawn and shown, in the order they are tried.
    enum class Presentation {
        SHARED_MEMORY,  // an offscreen EGL context, each frame read into memory shared with the X server
        NATIVE_CONTEXT, // the display's own GL context on the window
        EGL_CONTEXT,    // an EGL context on the window
    };
    // The ways from the first one on; a multisampled window skips SHARED_MEMORY.
    static std::vector<Presentation> presentationsToTry(int samples, Presentation first);
    // The way new windows try first: SHARED_MEMORY unless set.
    static void setFirstPresentation(Presentation first);
    Presentation presentation() const { return _presentation; }
    // The thread that shows the frames (SHARED_MEMORY), else null.
    const XShmPresentThread* presentThread() const { return _presenter.get(); }
    // The offscreen surface shared-memory frames are drawn into; null with the display's own context.
    EGLOffscreenContext* frames() const { return _presenter ? _frames.get() : nullptr; }

    // Null (with the reason logged) when there is no display or no such context can be made.
    static std::unique_ptr<GLFWWindow> create(int width, int height, const std::string& title, int samples,
                                              Listener* listener);
    ~GLFWWindow();
    GLFWWindow(const GLFWWindow&) = delete;
    GLFWWindow& operator=(const GLFWWindow&) = delete;

    // Handles the pending events of every window (their listeners are called from here).
    static void pollEvents();
    static int openWindowCount();

    bool makeCurrent();
    bool swapBuffers();
    // Before a frame's first GL command (see XShmPresentThread::beginFrame).
    void beginFrame();
    // Before the game waits for its next frame (see XShmPresentThread::showHeldFrame).
    void showHeldFrame();
    // Returns once every frame swapped is on the screen (frames through shared memory are shown by a thread of
    // their own, a little after their swap).
    void finishFrames();
    // Whether the context is the display's own (GLX) rather than an EGL one.
    bool usesNativeContext() const;
    // Makes no window's context current when that context is the display's own, whose GL cannot be
    // current together with an EGL context.
    static void releaseNativeContext();
    int framebufferWidth() const;
    int framebufferHeight() const;
    int windowWidth() const;
    int windowHeight() const;
    void setWindowSize(int width, int height);
    // Also once the display is lost (the server ended, or the window's client was killed).
    bool shouldClose() const;
    static bool displayLost();
    void setShouldClose(bool close);
    // Takes the window's close requests off the display's queue and leaves every other event for pollEvents:
    // for a look while the game thread cannot handle events (a script that does not return). True when the
    // window wants to close now, which also holds once the display is lost.
    bool takeCloseRequest();
    void setCursorVisible(bool visible);
    // The GLFWwindow pointer.
    void* nativeHandle() const { return _window; }

private:
    GLFWWindow() = default;
    static void installCallbacks(void* window);
    static Listener* listenerOf(void* window);
    // An offscreen context and a presenter for a window made without a context; false when either cannot be had.
    bool attachSharedMemory();
    void followFramebufferSize(int width, int height);
    std::pair<int, int> framebufferSize() const;
    std::pair<int, int> windowSize() const;

    void* _window = nullptr;
    Listener* _listener = nullptr;
    Presentation _presentation = Presentation::NATIVE_CONTEXT;
    std::unique_ptr<EGLOffscreenContext> _frames;
    std::unique_ptr<XShmPresentThread> _presenter;
    mutable std::pair<int, int> _framebuffer{0, 0};
    mutable std::pair<int, int> _size{0, 0};
};

} // namespace talvik2d
