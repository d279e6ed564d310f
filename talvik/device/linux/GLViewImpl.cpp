#include "device/linux/GLViewImpl.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <new>

#include "device/linux/ZQDirectorCaller.h"
#include "device/linux/ZQEAGLView.h"

namespace talvik2d {

namespace {

std::string& pixelFormat() {
    static std::string format = kEAGLColorFormatRGB565;
    return format;
}

unsigned s_depthFormat = GL_DEPTH_COMPONENT16;

} // namespace

GLViewImpl* GLViewImpl::createWithEAGLView(ZQEAGLView* eaglView) {
    auto* view = new (std::nothrow) GLViewImpl();
    if (!view) return nullptr;
    if (!view->initWithEAGLView(eaglView)) {
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

GLViewImpl* GLViewImpl::createWithRect(const std::string& /*viewName*/, const Rect& rect, float /*frameZoomFactor*/) {
    auto* view = new (std::nothrow) GLViewImpl();
    if (!view) return nullptr;
    if (!view->initWithRect(rect)) {
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

GLViewImpl::~GLViewImpl() { safeRelease(_eaglView); }

bool GLViewImpl::initWithEAGLView(ZQEAGLView* eaglView) {
    if (!eaglView) return false;
    eaglView->retain();
    safeRelease(_eaglView);
    _eaglView = eaglView;
    const float w = static_cast<float>(eaglView->getWidth());
    const float h = static_cast<float>(eaglView->getHeight());
    _screenSize = Size(w, h);
    _designResolutionSize = Size(w, h);
    geometryChanged();
    return true;
}

bool GLViewImpl::initWithRect(const Rect& rect) {
    convertAttrs();
    ZQEAGLView* eaglView = ZQEAGLView::viewWithFrame(rect, pixelFormat(), s_depthFormat, false, nullptr, false, 0);
    if (!eaglView) return false;
    eaglView->setMultipleTouchEnabled(true);
    return initWithEAGLView(eaglView);
}

void GLViewImpl::convertAttrs() {
    const GLContextAttrs attrs = GLView::getGLContextAttrs();
    if (attrs.redBits == 8 && attrs.greenBits == 8 && attrs.blueBits == 8 && attrs.alphaBits == 8)
        pixelFormat() = kEAGLColorFormatRGBA8;
    else if (attrs.redBits == 5 && attrs.greenBits == 6 && attrs.blueBits == 5 && attrs.alphaBits == 0)
        pixelFormat() = kEAGLColorFormatRGB565;
    if (attrs.depthBits == 24 && attrs.stencilBits == 8)
        s_depthFormat = GL_DEPTH24_STENCIL8_OES;
    else if (attrs.depthBits == 0 && attrs.stencilBits == 0)
        s_depthFormat = 0;
}

const std::string& GLViewImpl::getPixelFormat() { return pixelFormat(); }

unsigned GLViewImpl::getDepthFormat() { return s_depthFormat; }

void GLViewImpl::end() {
    ZQDirectorCaller::destroy();
    release();
}

bool GLViewImpl::isOpenGLReady() { return _eaglView != nullptr; }

void GLViewImpl::swapBuffers() {
    if (_eaglView) _eaglView->swapBuffers();
}

void GLViewImpl::beginFrame() {
    if (_eaglView) _eaglView->beginFrame();
}

void GLViewImpl::setIMEKeyboardState(bool open) {
    if (!_eaglView) return;
    if (open)
        _eaglView->becomeFirstResponder();
    else
        _eaglView->resignFirstResponder();
}

bool GLViewImpl::windowShouldClose() { return _eaglView && _eaglView->windowShouldClose(); }

void GLViewImpl::pollEvents() {
    // The frame driver's loop has polled this tick already.
    if (ZQDirectorCaller::isRunning()) return;
    if (_eaglView && _eaglView->isWindow()) ZQEAGLView::processPlatformEvents(true);
}

void GLViewImpl::setCursorVisible(bool isVisible) {
    if (_eaglView) _eaglView->setCursorVisible(isVisible);
}

bool GLViewImpl::setContentScaleFactor(float contentScaleFactor) {
    _scaleX = _scaleY = contentScaleFactor;
    geometryChanged();
    if (_eaglView) _eaglView->setNeedsLayout();
    return true;
}

float GLViewImpl::getContentScaleFactor() const { return _eaglView ? _eaglView->getContentScaleFactor() : 1.0f; }

bool GLViewImpl::isRetinaDisplay() const { return getContentScaleFactor() == 2.0f; }

void* GLViewImpl::getEAGLView() const { return _eaglView; }

} // namespace talvik2d
