#pragma once

#include <string>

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

// The engine's drawing surface: its size in pixels (the frame size), the size the game is authored for
// (the design resolution) with the policy that fits one onto the other, and the resulting scale and
// viewport. Platform views derive from it and supply the surface.
class GLView : public Ref {
public:
    ~GLView() override = default;

    // Stops presenting and drops the reference the director held (called when the director is purged,
    // which forgets the view right before).
    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    virtual void setIMEKeyboardState(bool open) = 0;
    virtual bool windowShouldClose() { return false; }
    virtual void pollInputEvents() { pollEvents(); }
    virtual void pollEvents() {}

    virtual const Size& getFrameSize() const { return _screenSize; }
    // Sets the frame size and the design size to the same values; nothing is recomputed.
    virtual void setFrameSize(float width, float height);
    virtual bool setContentScaleFactor(float /*scaleFactor*/) { return false; }
    virtual float getContentScaleFactor() const { return 1.0f; }

    virtual Size getVisibleSize() const;
    virtual Vec2 getVisibleOrigin() const;
    virtual Rect getVisibleRect() const { return Rect(getVisibleOrigin(), getVisibleSize()); }

    // A zero width or height changes nothing.
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    virtual const Size& getDesignResolutionSize() const { return _designResolutionSize; }
    // Design units to pixels; stored as the cameras' default viewport.
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    virtual void setViewName(const std::string& name) { _viewName = name; }

    const std::string& getViewName() const { return _viewName; }
    const Rect& getViewPortRect() const { return _viewPortRect; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    ResolutionPolicy getResolutionPolicy() const { return _resolutionPolicy; }

protected:
    GLView() = default;

    void updateDesignResolutionSize();

    Size _screenSize;
    Size _designResolutionSize;
    Rect _viewPortRect;
    std::string _viewName;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    ResolutionPolicy _resolutionPolicy = ResolutionPolicy::UNKNOWN;
};

} // namespace talvik2d
