#pragma once

#include <cstdint>
#include <string>

#include "runtime/EventTouch.h"
#include "runtime/Rect.h"
#include "runtime/Ref.h"
#include "runtime/Size.h"
#include "runtime/Vec2.h"

namespace talvik2d {

enum class ResolutionPolicy {
    EXACT_FIT = 0,
    NO_BORDER = 1,
    SHOW_ALL = 2,
    FIXED_HEIGHT = 3,
    FIXED_WIDTH = 4,
    UNKNOWN = 5,
};

// Bits of the colour, depth and stencil buffers a platform view asks for.
struct GLContextAttrs {
    int redBits;
    int greenBits;
    int blueBits;
    int alphaBits;
    int depthBits;
    int stencilBits;
};

// The engine's drawing surface: its size in pixels (the frame size), the size the game is authored for
// (the design resolution) with the policy that fits one onto the other, and the resulting scale and
// viewport. It also keeps the process-wide table of touches that are down and turns the platform's touch
// callbacks into touch events. Platform views derive from it and supply the surface.
class GLView : public Ref {
public:
    ~GLView() override;

    // Stops presenting and drops the reference the director held (called when the director is purged,
    // which forgets the view right before).
    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    // Called before the frame's first GL command (the renderer's clear).
    virtual void beginFrame() {}
    virtual void setIMEKeyboardState(bool open) = 0;
    virtual bool windowShouldClose() { return false; }
    virtual void pollInputEvents() { pollEvents(); }
    virtual void pollEvents() {}

    virtual const Size& getFrameSize() const { return _screenSize; }
    // Sets the frame size and the design size to the same values; nothing is recomputed.
    virtual void setFrameSize(float width, float height);
    virtual void setFrameZoomFactor(float /*zoomFactor*/) {}
    virtual float getFrameZoomFactor() const { return 1.0f; }
    virtual void setCursorVisible(bool /*isVisible*/) {}
    virtual int getRetinaFactor() const { return 1; }
    virtual bool setContentScaleFactor(float /*scaleFactor*/) { return false; }
    virtual float getContentScaleFactor() const { return 1.0f; }
    virtual bool isRetinaDisplay() const { return false; }
    // The platform view behind this one, or null.
    virtual void* getEAGLView() const { return nullptr; }

    virtual Size getVisibleSize() const;
    virtual Vec2 getVisibleOrigin() const;
    virtual Rect getVisibleRect() const { return Rect(getVisibleOrigin(), getVisibleSize()); }

    // A zero width or height changes nothing.
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    virtual const Size& getDesignResolutionSize() const { return _designResolutionSize; }
    // Design units to pixels; stored as the cameras' default viewport.
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    // Design units to pixels, handed to glScissor.
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled();
    // The current GL scissor box in design units.
    virtual Rect getScissorRect() const;
    virtual void setViewName(const std::string& name) { _viewName = name; }

    // Platform touches: identifiers as the platform gives them, points in surface pixels (origin top
    // left). Touches get the lowest free of the EventTouch::MAX_TOUCHES slots, and their id is the slot;
    // a touch that finds no free slot is ignored from its begin to its end.
    virtual void handleTouchesBegin(int num, const intptr_t ids[], const float xs[], const float ys[]);
    virtual void handleTouchesMove(int num, const intptr_t ids[], const float xs[], const float ys[]);
    // forces and maxForces may be null (then 0).
    virtual void handleTouchesMove(int num, const intptr_t ids[], const float xs[], const float ys[],
                                   const float forces[], const float maxForces[]);
    virtual void handleTouchesEnd(int num, const intptr_t ids[], const float xs[], const float ys[]);
    virtual void handleTouchesCancel(int num, const intptr_t ids[], const float xs[], const float ys[]);
    // The platform's mouse: an EventMouse of the type (EventMouse::MouseEventType's number) to the director's
    // dispatcher, its cursor at the surface point (pixels, origin top left) in the view's coordinates, as a touch
    // there would be, with the button (EventMouse::BUTTON_UNSET for none) and the scroll amounts.
    void handleMouse(int type, int button, float x, float y, float scrollX = 0.0f, float scrollY = 0.0f);

    const std::string& getViewName() const { return _viewName; }
    const Rect& getViewPortRect() const { return _viewPortRect; }
    // Steps whenever any view's frame size, design size, scale or policy may have changed (and when a view
    // is made): what was derived from a view's visible rectangle holds while this reads the same.
    static uint64_t getGeometryVersion() { return s_geometryVersion; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    ResolutionPolicy getResolutionPolicy() const { return _resolutionPolicy; }

    // Class-wide; 5, 6, 5, 0, 16, 0 until set.
    static void setGLContextAttrs(const GLContextAttrs& attrs);
    static GLContextAttrs getGLContextAttrs();

    // Number of touches that hold a slot now (all views share the table).
    static int getActiveTouchCount();

    // Screens drawn above the game take touches first: a touch whose begin the interceptor claims goes to it
    // (in design points, origin top left) until it ends, and never reaches the game's listeners.
    class TouchInterceptor {
    public:
        virtual ~TouchInterceptor() = default;
        virtual bool touchBegan(intptr_t id, const Vec2& point) = 0;
        virtual void touchMoved(intptr_t id, const Vec2& point) = 0;
        virtual void touchEnded(intptr_t id, const Vec2& point, bool cancelled) = 0;
    };
    // Not owned; none to stop. Claimed touches still down are ended as cancelled on a change.
    static void setTouchInterceptor(TouchInterceptor* interceptor);

protected:
    GLView() { geometryChanged(); }
    static void geometryChanged() { ++s_geometryVersion; }

    void updateDesignResolutionSize();
    void handleTouchesOfEndOrCancel(EventTouch::EventCode eventCode, int num, const intptr_t ids[], const float xs[],
                                    const float ys[]);
    Vec2 surfaceToDesign(float x, float y) const;

    Size _screenSize;
    Size _designResolutionSize;
    Rect _viewPortRect;
    std::string _viewName;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    ResolutionPolicy _resolutionPolicy = ResolutionPolicy::UNKNOWN;

private:
    static uint64_t s_geometryVersion;
};

} // namespace talvik2d
