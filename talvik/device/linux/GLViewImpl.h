#pragma once

#include <string>

#include "device/GLView.h"
#include "runtime/Rect.h"

namespace talvik2d {

class ZQEAGLView;

// The GLView of this platform: one ZQEAGLView that it draws into (and keeps alive).
class GLViewImpl : public GLView {
public:
    // Frame and design size = the view's size in pixels. Autoreleased; null for a null view.
    static GLViewImpl* createWithEAGLView(ZQEAGLView* eaglView);
    // A new view of the rectangle (points) with the formats of the context attributes; the name and the
    // zoom factor are not used. Autoreleased; null when no surface can be made.
    static GLViewImpl* createWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor = 1.0f);

    bool initWithEAGLView(ZQEAGLView* eaglView);
    bool initWithRect(const Rect& rect);

    // The class-wide colour and depth formats from GLView::getGLContextAttrs: 8/8/8/8 gives RGBA8,
    // 5/6/5/0 RGB565; depth 24 with stencil 8 gives DEPTH24_STENCIL8, 0 with 0 none; anything else
    // keeps the format as it was.
    static void convertAttrs();
    static const std::string& getPixelFormat();
    static unsigned getDepthFormat();

    // Stops the frame driver and releases this view (the director forgot it right before).
    void end() override;
    bool isOpenGLReady() override;
    void swapBuffers() override;
    void beginFrame() override;
    void setIMEKeyboardState(bool open) override;
    bool windowShouldClose() override;
    // A window's key, mouse and close events, handled once per frame of the director.
    void pollEvents() override;
    void setCursorVisible(bool isVisible) override;

    // Sets both design scales and asks the view for a new layout.
    bool setContentScaleFactor(float contentScaleFactor) override;
    float getContentScaleFactor() const override;
    bool isRetinaDisplay() const override;
    void* getEAGLView() const override;
    ZQEAGLView* getZQEAGLView() const { return _eaglView; }

protected:
    GLViewImpl() = default;
    ~GLViewImpl() override;

    ZQEAGLView* _eaglView = nullptr;
};

} // namespace talvik2d
