#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/linux/GLFWWindow.h"
#include "device/linux/ZQES2Renderer.h"
#include "runtime/Rect.h"
#include "runtime/Ref.h"
#include "runtime/Size.h"
#include "runtime/Vec2.h"

namespace talvik2d {

// Colour formats a view can be asked for.
extern const char* const kEAGLColorFormatRGBA8;
extern const char* const kEAGLColorFormatRGB565;

// The platform view: a frame in points, a content scale factor (pixels per point), and an OpenGL ES 2.0
// surface of frame x scale pixels, offscreen or in a window. It presents frames, reports its size, turns
// platform touches (and, in a window, the mouse) into the GL view's touch calls, and is the text-entry
// surface: while it is first responder, typed text and deletions go to the input-method dispatcher, and
// keyboard show and hide notifications reach the dispatcher in design units.
class ZQEAGLView : public Ref, private GLFWWindow::Listener {
public:
    using Surface = ZQES2Renderer::Surface;

    // A platform touch: its identifier, its location in the view (points), its force.
    struct PlatformTouch {
        intptr_t identifier = 0;
        Vec2 location;
        float force = 0.0f;
        float maxForce = 0.0f;
    };

    // A keyboard notification as the platform posts it: frames in the view's points, origin top left.
    struct KeyboardNotification {
        enum class Name {
            WILL_SHOW,
            DID_SHOW,
            WILL_HIDE,
            DID_HIDE,
        };
        Name name = Name::WILL_SHOW;
        Rect beginFrame;
        Rect endFrame;
        double duration = 0.0;
    };

    // A platform text field or text view placed over this view (the edit box's).
    // While it is first responder it takes the typed text, the deletions and the composition in place of
    // the input-method dispatcher.
    class TextSubview {
    public:
        virtual ~TextSubview() = default;
        virtual bool isFirstResponder() const = 0;
        virtual void resignFirstResponder() = 0;
        virtual void insertText(const std::string& /*text*/) {}
        virtual void deleteBackward() {}
        virtual void setMarkedText(const std::string& /*text*/) {}
        virtual void unmarkText() {}
        // Whether a touch at the point (view points) lands on the control, which then takes it.
        virtual bool containsPoint(const Vec2& /*point*/) const { return false; }
    };

    // The surface new views get: OFFSCREEN by default. A WINDOW view made where no display exists falls
    // back to an offscreen surface.
    static void setPreferredSurface(Surface surface);
    static Surface getPreferredSurface();
    // The main screen's scale, which new views take as their content scale factor; 1 by default.
    static void setMainScreenScale(float scale);
    static float getMainScreenScale();
    // The frame (points, origin top left) the keyboard takes when a text subview opens it. Without the
    // setting the desktop keyboard covers nothing: a zero-height frame along the bottom edge.
    static void setKeyboardFrame(const Rect& frame);
    static void resetKeyboardFrame();

    // Autoreleased views; null when no surface can be made. RGB565 and no depth unless given.
    static ZQEAGLView* viewWithFrame(const Rect& frame);
    static ZQEAGLView* viewWithFrame(const Rect& frame, const std::string& pixelFormat);
    static ZQEAGLView* viewWithFrame(const Rect& frame, const std::string& pixelFormat, unsigned depthFormat);
    static ZQEAGLView* viewWithFrame(const Rect& frame, const std::string& pixelFormat, unsigned depthFormat,
                                     bool preserveBackbuffer, void* sharegroup, bool multiSampling,
                                     unsigned numberOfSamples);

    // The surface's GL colour format for a colour-format name.
    static unsigned convertPixelFormat(const std::string& pixelFormat);

    // Re-reads the surface size; draws a frame at once when this view is the director's.
    void layoutSubviews();
    // The layout runs at the next processPlatformEvents().
    void setNeedsLayout() { _needsLayout = true; }
    void swapBuffers();
    void beginFrame();
    bool makeContextCurrent();

    // Bounds truncated to whole points, then scaled.
    int getWidth() const;
    int getHeight() const;
    const Size& surfaceSize() const { return _size; }
    Vec2 convertPointFromViewToSurface(const Vec2& point) const;
    Rect convertRectFromViewToSurface(const Rect& rect) const;

    const std::string& pixelFormat() const { return _pixelformat; }
    unsigned depthFormat() const { return _depthFormat; }
    ZQES2Renderer* context() const { return _renderer.get(); }
    bool multiSampling() const { return _multiSampling; }
    void setMultiSampling(bool multiSampling) { _multiSampling = multiSampling; }

    const Rect& getFrame() const { return _frame; }
    Rect getBounds() const { return Rect(0, 0, _frame.size.width, _frame.size.height); }
    // A window follows the new size; an offscreen surface keeps the size it was made with.
    void setFrame(const Rect& frame);
    float getContentScaleFactor() const { return _contentScaleFactor; }
    void setContentScaleFactor(float scale) { _contentScaleFactor = scale; }
    bool isMultipleTouchEnabled() const { return _multipleTouchEnabled; }
    void setMultipleTouchEnabled(bool enabled) { _multipleTouchEnabled = enabled; }

    // The platform's touch callbacks: locations become surface pixels for the director's GL view.
    void touchesBegan(const std::vector<PlatformTouch>& touches);
    void touchesMoved(const std::vector<PlatformTouch>& touches);
    void touchesEnded(const std::vector<PlatformTouch>& touches);
    void touchesCancelled(const std::vector<PlatformTouch>& touches);

    // Text input.
    bool canBecomeFirstResponder();
    // Takes the keyboard; the desktop keyboard is "shown" (a zero-height frame at the bottom edge).
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return _isFirstResponder; }
    bool isUseUITextField() const { return _isUseUITextField; }
    bool hasText() const { return false; }
    int autocapitalizationType() const { return 0; }
    void insertText(const std::string& text);
    void deleteBackward();
    void setMarkedText(const std::string& text);
    void unmarkText();
    bool hasMarkedText() const { return _hasMarkedText; }
    const std::string& markedText() const { return _markedText; }
    Rect caretRectForPosition() const { return _caretRect; }

    // The keyboard's keys: they type only while this view or one of its text subviews holds the keyboard.
    // The return key types a line feed, as a phone keyboard's does. A window's key events come here, and a
    // headless run types through the same calls.
    bool holdsKeyboard() const { return _isFirstResponder || textResponder(); }
    void typeText(const std::string& text);
    void typeBackspace();
    void typeReturn();
    // A window's key went down, repeated or came up (GLFW key and action): the game's keyboard listeners hear
    // it as a press (a repeat presses again) or a release under the engine's key code (WindowKeys.h), also
    // while a text control holds the keyboard; backspace and return type as well.
    void onKey(int key, int action, int mods) override;

    // Keyboard.
    void onUIKeyboardNotification(const KeyboardNotification& notification);
    void handleTouchesAfterKeyboardShow();
    // Shifts the view up by the distance (design units); 0 or less puts it back at its first frame.
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    // Posts the stored will-show notification again.
    void doAnimationWhenAnotherEditBeClicked();
    bool isKeyboardShown() const { return _isKeyboardShown; }
    bool hasKeyboardShowNotification() const { return _hasKeyboardShowNotification; }
    void addTextSubview(TextSubview* subview);
    void removeTextSubview(TextSubview* subview);
    // The text subview that is first responder, else null.
    TextSubview* textResponder() const;
    // A text subview takes the keyboard: any other responder resigns (the keyboard stays up), and the
    // keyboard shows when it was down.
    void textSubviewWillBecomeFirstResponder(TextSubview* subview);
    void textSubviewDidBecomeFirstResponder(TextSubview* subview);
    // The keyboard hides unless another subview is taking it over.
    void textSubviewDidResignFirstResponder(TextSubview* subview);

    // Window events of every view, then pending layouts. The frame driver calls it on every refresh; a
    // window view calls it from the director's frame (insideFrame), where a layout must not draw a second
    // frame inside the first. A call made while one is running (from an event's own redraw) does nothing.
    static void processPlatformEvents(bool insideFrame = false);
    bool isWindow() const { return _renderer && _renderer->getWindow(); }
    bool windowShouldClose() const;
    void setCursorVisible(bool visible);
    // The GLFWwindow of a window view, else null.
    void* nativeWindowHandle() const;
    std::vector<uint8_t> readPixels();

private:
    ZQEAGLView();
    ~ZQEAGLView() override;

    bool initWithFrame(const Rect& frame, const std::string& pixelFormat, unsigned depthFormat, bool preserveBackbuffer,
                       void* sharegroup, bool multiSampling, unsigned numberOfSamples);
    bool setupSurfaceWithSharegroup(void* sharegroup);
    void postKeyboardNotification(KeyboardNotification::Name name);
    void postKeyboardFrameNotification(KeyboardNotification::Name name);
    // The touches that are this view's: those that began on a text subview stay the subview's.
    std::vector<PlatformTouch> touchesForTheView(const std::vector<PlatformTouch>& touches, bool began, bool ends);
    template <class Handler> void deliverTouches(const std::vector<PlatformTouch>& touches, Handler handler);

    // GLFWWindow::Listener
    void onMouseButton(int button, bool pressed, double x, double y) override;
    void onCursorMove(double x, double y) override;
    void onScroll(double dx, double dy, double x, double y) override;
    // A mouse event of the type at the window point to the director's view.
    void sendMouse(int type, int button, double x, double y, double scrollX = 0.0, double scrollY = 0.0);
    void onCharacter(unsigned int codepoint) override;
    void onIconify(bool iconified) override;
    void onFocus(bool focused) override;
    void onFramebufferResize(int width, int height) override;
    Vec2 windowToView(double x, double y) const;
    std::vector<PlatformTouch> mouseTouchesDown() const;
    void cancelMouseTouches();

    static constexpr int kMouseButtons = 3;

    std::unique_ptr<ZQES2Renderer> _renderer;
    std::string _pixelformat;
    unsigned _depthFormat = 0;
    bool _preserveBackbuffer = false;
    Size _size;
    bool _discardFramebufferSupported = false;
    bool _multiSampling = false;
    unsigned _requestedSamples = 0;
    Rect _frame;
    Rect _originalRect;
    float _contentScaleFactor = 1.0f;
    bool _multipleTouchEnabled = false;
    bool _needsLayout = false;

    bool _isUseUITextField = true;
    bool _isFirstResponder = false;
    bool _hasMarkedText = false;
    std::string _markedText;
    Rect _caretRect;
    bool _hasKeyboardShowNotification = false;
    KeyboardNotification _keyboardShowNotification;
    bool _isKeyboardShown = false;
    std::vector<TextSubview*> _textSubviews;
    bool _textHandover = false;
    std::vector<intptr_t> _subviewTouches;

    bool _mouseDown[kMouseButtons] = {};
    // Every button the window has (for the mouse's events; the first three are touches too), lowest first.
    static constexpr int kWindowButtons = 8;
    bool _buttonDown[kWindowButtons] = {};
    Vec2 _mouseLocation[kMouseButtons];
};

} // namespace talvik2d
