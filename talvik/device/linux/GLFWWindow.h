#pragma once

#include <memory>
#include <string>

namespace talvik2d {

// A desktop window with an OpenGL ES 2.0 context through GLFW, from the display's own GL (GLX) where it
// offers one, else on EGL: RGBA8, 24-bit depth, 8-bit stencil. Its input and window events go to one listener. GLFW is
// initialised with the first window and terminated with the last one, so no connection to the display outlives the
// windows.
class GLFWWindow {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        // Window coordinates, origin top left.
        virtual void onMouseButton(int /*button*/, bool /*pressed*/, double /*x*/, double /*y*/) {}
        virtual void onCursorMove(double /*x*/, double /*y*/) {}
        // A Unicode code point typed.
        virtual void onCharacter(unsigned int /*codepoint*/) {}
        // GLFW key codes and actions (press 1, repeat 2, release 0).
        virtual void onKey(int /*key*/, int /*action*/, int /*mods*/) {}
        virtual void onIconify(bool /*iconified*/) {}
        virtual void onFocus(bool /*focused*/) {}
        virtual void onFramebufferResize(int /*width*/, int /*height*/) {}
    };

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
    // Whether the context is the display's own (GLX) rather than EGL's.
    bool usesNativeContext() const;
    // Makes no window's context current when that context is the display's own, whose GL cannot be
    // current together with an EGL context.
    static void releaseNativeContext();
    int framebufferWidth() const;
    int framebufferHeight() const;
    int windowWidth() const;
    int windowHeight() const;
    void setWindowSize(int width, int height);
    bool shouldClose() const;
    void setShouldClose(bool close);
    void setCursorVisible(bool visible);
    // The GLFWwindow pointer.
    void* nativeHandle() const { return _window; }

private:
    GLFWWindow() = default;
    static void installCallbacks(void* window);

    void* _window = nullptr;
};

} // namespace talvik2d
