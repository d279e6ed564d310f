#include "device/linux/ZQEAGLView.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "device/Application.h"
#include "device/GLView.h"
#include "device/linux/AppLifecycle.h"
#include "device/linux/DisplayConnection.h"
#include "device/linux/WindowKeys.h"
#include "runtime/Director.h"
#include "runtime/DirectorPresence.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventKeyboard.h"
#include "runtime/EventMouse.h"
#include "runtime/Log.h"
#include "runtime/StringUtils.h"
#include "device/IMEDispatcher.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

const char* const kEAGLColorFormatRGBA8 = "EAGLColorFormatRGBA8";
const char* const kEAGLColorFormatRGB565 = "EAGLColorFormatRGB565";

namespace {

ZQEAGLView::Surface s_preferredSurface = ZQEAGLView::Surface::OFFSCREEN;
float s_mainScreenScale = 1.0f;
bool s_hasKeyboardFrame = false;
talvik2d::Rect s_keyboardFrame;
std::vector<ZQEAGLView*> s_liveViews;
bool s_processingEvents = false;
bool s_eventsInsideFrame = false;

// The size of the platform's small system font, which the caret sits above.
constexpr int kSmallSystemFontSize = 12;

bool isMainThread() { return gettid() == getpid(); }

GLView* directorView() {
    Director* director = Director::getInstance();
    return director ? director->getOpenGLView() : nullptr;
}

} // namespace

// ---- class-wide settings and creation ----

void ZQEAGLView::setPreferredSurface(Surface surface) { s_preferredSurface = surface; }

ZQEAGLView::Surface ZQEAGLView::getPreferredSurface() { return s_preferredSurface; }

void ZQEAGLView::setMainScreenScale(float scale) { s_mainScreenScale = scale > 0.0f ? scale : 1.0f; }

float ZQEAGLView::getMainScreenScale() { return s_mainScreenScale; }

void ZQEAGLView::setKeyboardFrame(const Rect& frame) {
    // A frame that is no number would reach every keyboard handler's arithmetic.
    const float values[] = {frame.origin.x, frame.origin.y, frame.size.width, frame.size.height};
    for (float v : values)
        if (!std::isfinite(v)) return;
    s_keyboardFrame = frame;
    s_hasKeyboardFrame = true;
}

void ZQEAGLView::resetKeyboardFrame() {
    s_hasKeyboardFrame = false;
    s_keyboardFrame = Rect::ZERO;
}

ZQEAGLView* ZQEAGLView::viewWithFrame(const Rect& frame) {
    return viewWithFrame(frame, kEAGLColorFormatRGB565, 0, false, nullptr, false, 0);
}

ZQEAGLView* ZQEAGLView::viewWithFrame(const Rect& frame, const std::string& pixelFormat) {
    return viewWithFrame(frame, pixelFormat, 0, false, nullptr, false, 0);
}

ZQEAGLView* ZQEAGLView::viewWithFrame(const Rect& frame, const std::string& pixelFormat, unsigned depthFormat) {
    return viewWithFrame(frame, pixelFormat, depthFormat, false, nullptr, false, 0);
}

ZQEAGLView* ZQEAGLView::viewWithFrame(const Rect& frame, const std::string& pixelFormat, unsigned depthFormat,
                                      bool preserveBackbuffer, void* sharegroup, bool multiSampling,
                                      unsigned numberOfSamples) {
    auto* view = new ZQEAGLView();
    if (!view->initWithFrame(frame, pixelFormat, depthFormat, preserveBackbuffer, sharegroup, multiSampling,
                             numberOfSamples)) {
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

ZQEAGLView::ZQEAGLView() { s_liveViews.push_back(this); }

ZQEAGLView::~ZQEAGLView() {
    s_liveViews.erase(std::remove(s_liveViews.begin(), s_liveViews.end(), this), s_liveViews.end());
}

bool ZQEAGLView::initWithFrame(const Rect& frame, const std::string& pixelFormat, unsigned depthFormat,
                               bool preserveBackbuffer, void* sharegroup, bool multiSampling,
                               unsigned numberOfSamples) {
    _frame = frame;
    _isUseUITextField = true;
    _pixelformat = pixelFormat;
    _depthFormat = depthFormat;
    _preserveBackbuffer = preserveBackbuffer;
    _multiSampling = multiSampling;
    _requestedSamples = numberOfSamples;
    _hasMarkedText = false;
    _markedText.clear();
    // The surface is made at the screen's scale.
    _contentScaleFactor = s_mainScreenScale;
    if (!setupSurfaceWithSharegroup(sharegroup)) return false;
    _originalRect = _frame;
    _hasKeyboardShowNotification = false;
    return true;
}

unsigned ZQEAGLView::convertPixelFormat(const std::string& pixelFormat) {
    return pixelFormat == "EAGLColorFormat565" ? GL_RGB565 : GL_RGBA8_OES;
}

bool ZQEAGLView::setupSurfaceWithSharegroup(void* /*sharegroup*/) {
    // Contexts of this platform share nothing; every view has its own.
    Surface surface = s_preferredSurface;
    if (surface == Surface::WINDOW) {
        _renderer = ZQES2Renderer::create(surface, getWidth(), getHeight(), _depthFormat,
                                          convertPixelFormat(_pixelformat), _multiSampling, _requestedSamples, this);
        // A window whose display went while it was made is no window to stand in for: the caller ends the run.
        if (!_renderer && DisplayConnection::lost()) return false;
        if (!_renderer) {
            log("ZQEAGLView: no window can be opened; drawing offscreen");
            surface = Surface::OFFSCREEN;
        }
    }
    if (!_renderer)
        _renderer = ZQES2Renderer::create(surface, getWidth(), getHeight(), _depthFormat,
                                          convertPixelFormat(_pixelformat), _multiSampling, _requestedSamples, this);
    if (!_renderer) {
        log("OpenGL ES 2.O is required.");
        return false;
    }
    _size = Size(static_cast<float>(_renderer->getBackingWidth()), static_cast<float>(_renderer->getBackingHeight()));
    _discardFramebufferSupported = true;
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        std::printf("OpenGL error 0x%04X in %s %d\n", error, "-[ZQEAGLView setupSurfaceWithSharegroup:]", __LINE__);
    return true;
}

// ---- surface ----

void ZQEAGLView::layoutSubviews() {
    _needsLayout = false;
    if (!_renderer) return;
    _renderer->resizeFromLayer(getWidth(), getHeight());
    _size = Size(static_cast<float>(_renderer->getBackingWidth()), static_cast<float>(_renderer->getBackingHeight()));
    GLView* view = directorView();
    // Inside a frame the frame under way draws at the new size.
    if (!s_eventsInsideFrame && isMainThread() && view && view->getEAGLView() == this)
        Director::getInstance()->drawScene();
}

void ZQEAGLView::swapBuffers() {
    if (_renderer) _renderer->present(_discardFramebufferSupported);
}

void ZQEAGLView::beginFrame() {
    if (_renderer) _renderer->beginFrame();
}

bool ZQEAGLView::makeContextCurrent() { return _renderer && _renderer->makeCurrent(); }

int ZQEAGLView::getWidth() const { return saturatedInt(saturatedInt(_frame.size.width) * _contentScaleFactor); }

int ZQEAGLView::getHeight() const { return saturatedInt(saturatedInt(_frame.size.height) * _contentScaleFactor); }

Vec2 ZQEAGLView::convertPointFromViewToSurface(const Vec2& point) const {
    const Rect bounds = getBounds();
    return Vec2(_size.width * (point.x - bounds.origin.x) / bounds.size.width,
                _size.height * (point.y - bounds.origin.y) / bounds.size.height);
}

Rect ZQEAGLView::convertRectFromViewToSurface(const Rect& rect) const {
    const Rect bounds = getBounds();
    const Vec2 origin = convertPointFromViewToSurface(rect.origin);
    return Rect(origin.x, origin.y, rect.size.width * _size.width / bounds.size.width,
                rect.size.height * _size.height / bounds.size.height);
}

void ZQEAGLView::setFrame(const Rect& frame) {
    const bool resized = !frame.size.equals(_frame.size);
    _frame = frame;
    if (resized) setNeedsLayout();
}

bool ZQEAGLView::windowShouldClose() const { return isWindow() && _renderer->getWindow()->shouldClose(); }

void ZQEAGLView::setCursorVisible(bool visible) {
    if (isWindow()) _renderer->getWindow()->setCursorVisible(visible);
}

void* ZQEAGLView::nativeWindowHandle() const { return isWindow() ? _renderer->getWindow()->nativeHandle() : nullptr; }

std::vector<uint8_t> ZQEAGLView::readPixels() { return _renderer ? _renderer->readPixels() : std::vector<uint8_t>(); }

void ZQEAGLView::processPlatformEvents(bool insideFrame) {
    // GLFW forbids polling from inside its own callbacks, which a redraw during a resize would do.
    if (s_processingEvents) return;
    s_processingEvents = true;
    s_eventsInsideFrame = insideFrame;
    GLFWWindow::pollEvents();
    const std::vector<ZQEAGLView*> views = s_liveViews;
    for (ZQEAGLView* view : views) {
        if (std::find(s_liveViews.begin(), s_liveViews.end(), view) == s_liveViews.end()) continue;
        if (view->_needsLayout) view->layoutSubviews();
    }
    s_eventsInsideFrame = false;
    s_processingEvents = false;
}

// ---- touches ----

template <class Handler> void ZQEAGLView::deliverTouches(const std::vector<PlatformTouch>& touches, Handler handler) {
    GLView* view = directorView();
    if (!view || touches.empty()) return;
    const int count = static_cast<int>(touches.size());
    std::vector<intptr_t> ids(count);
    std::vector<float> xs(count), ys(count), forces(count), maxForces(count);
    for (int i = 0; i < count; ++i) {
        ids[i] = touches[i].identifier;
        xs[i] = touches[i].location.x * _contentScaleFactor;
        ys[i] = touches[i].location.y * _contentScaleFactor;
        forces[i] = touches[i].force;
        maxForces[i] = touches[i].maxForce;
    }
    handler(view, count, ids.data(), xs.data(), ys.data(), forces.data(), maxForces.data());
}

std::vector<ZQEAGLView::PlatformTouch> ZQEAGLView::touchesForTheView(const std::vector<PlatformTouch>& touches,
                                                                     bool began, bool ends) {
    std::vector<PlatformTouch> mine;
    for (const PlatformTouch& touch : touches) {
        auto captured = std::find(_subviewTouches.begin(), _subviewTouches.end(), touch.identifier);
        if (began && captured == _subviewTouches.end()) {
            // A visible text control lies over this view: touches on it are its own.
            for (TextSubview* subview : _textSubviews)
                if (subview->containsPoint(touch.location)) {
                    _subviewTouches.push_back(touch.identifier);
                    captured = _subviewTouches.end() - 1;
                    break;
                }
        }
        if (captured == _subviewTouches.end()) {
            mine.push_back(touch);
        } else if (ends) {
            _subviewTouches.erase(captured);
        }
    }
    return mine;
}

void ZQEAGLView::touchesBegan(const std::vector<PlatformTouch>& all) {
    const std::vector<PlatformTouch> touches = touchesForTheView(all, true, false);
    if (touches.empty()) return;
    if (_isKeyboardShown) handleTouchesAfterKeyboardShow();
    deliverTouches(touches, [](GLView* v, int n, const intptr_t* ids, const float* xs, const float* ys, const float*,
                               const float*) { v->handleTouchesBegin(n, ids, xs, ys); });
}

void ZQEAGLView::touchesMoved(const std::vector<PlatformTouch>& all) {
    deliverTouches(touchesForTheView(all, false, false),
                   [](GLView* v, int n, const intptr_t* ids, const float* xs, const float* ys, const float* forces,
                      const float* maxForces) { v->handleTouchesMove(n, ids, xs, ys, forces, maxForces); });
}

void ZQEAGLView::touchesEnded(const std::vector<PlatformTouch>& all) {
    deliverTouches(touchesForTheView(all, false, true),
                   [](GLView* v, int n, const intptr_t* ids, const float* xs, const float* ys, const float*,
                      const float*) { v->handleTouchesEnd(n, ids, xs, ys); });
}

void ZQEAGLView::touchesCancelled(const std::vector<PlatformTouch>& all) {
    deliverTouches(touchesForTheView(all, false, true),
                   [](GLView* v, int n, const intptr_t* ids, const float* xs, const float* ys, const float*,
                      const float*) { v->handleTouchesCancel(n, ids, xs, ys); });
}

// ---- the mouse of a window as touches ----

Vec2 ZQEAGLView::windowToView(double x, double y) const {
    const GLFWWindow* window = _renderer ? _renderer->getWindow() : nullptr;
    const int ww = window ? window->windowWidth() : 0;
    const int wh = window ? window->windowHeight() : 0;
    const Rect bounds = getBounds();
    return Vec2(ww > 0 ? static_cast<float>(x * bounds.size.width / ww) : static_cast<float>(x),
                wh > 0 ? static_cast<float>(y * bounds.size.height / wh) : static_cast<float>(y));
}

std::vector<ZQEAGLView::PlatformTouch> ZQEAGLView::mouseTouchesDown() const {
    std::vector<PlatformTouch> down;
    for (int b = 0; b < kMouseButtons; ++b) {
        if (!_mouseDown[b]) continue;
        PlatformTouch touch;
        // The button's state is the touch object: its address identifies the touch, as a platform
        // touch pointer would.
        touch.identifier = reinterpret_cast<intptr_t>(&_mouseDown[b]);
        touch.location = _mouseLocation[b];
        down.push_back(touch);
    }
    return down;
}

void ZQEAGLView::sendMouse(int type, int button, double x, double y, double scrollX, double scrollY) {
    GLView* view = directorView();
    if (!view) return;
    const Vec2 location = windowToView(x, y);
    view->handleMouse(type, button, location.x * _contentScaleFactor, location.y * _contentScaleFactor,
                      static_cast<float>(scrollX), static_cast<float>(scrollY));
}

void ZQEAGLView::onScroll(double dx, double dy, double x, double y) {
    sendMouse(static_cast<int>(EventMouse::MouseEventType::MOUSE_SCROLL), EventMouse::BUTTON_UNSET, x, y, dx, dy);
}

void ZQEAGLView::onMouseButton(int button, bool pressed, double x, double y) {
    if (button < 0 || button >= kWindowButtons) return;
    // A mouse listener hears each button's press and release once; the first three buttons are touches too.
    if (_buttonDown[button] != pressed) {
        _buttonDown[button] = pressed;
        using Type = EventMouse::MouseEventType;
        sendMouse(static_cast<int>(pressed ? Type::MOUSE_DOWN : Type::MOUSE_UP), button, x, y);
    }
    if (button >= kMouseButtons) return;
    const Vec2 location = windowToView(x, y);
    if (pressed) {
        if (_mouseDown[button]) return;
        if (!_multipleTouchEnabled && !mouseTouchesDown().empty()) return; // one touch at a time
        _mouseDown[button] = true;
        _mouseLocation[button] = location;
        PlatformTouch touch;
        touch.identifier = reinterpret_cast<intptr_t>(&_mouseDown[button]);
        touch.location = location;
        touchesBegan({touch});
        return;
    }
    if (!_mouseDown[button]) return;
    _mouseLocation[button] = location;
    PlatformTouch touch;
    touch.identifier = reinterpret_cast<intptr_t>(&_mouseDown[button]);
    touch.location = location;
    _mouseDown[button] = false;
    touchesEnded({touch});
}

void ZQEAGLView::onCursorMove(double x, double y) {
    // The move names the lowest button held, if any.
    int held = EventMouse::BUTTON_UNSET;
    for (int b = kWindowButtons - 1; b >= 0; --b)
        if (_buttonDown[b]) held = b;
    sendMouse(static_cast<int>(EventMouse::MouseEventType::MOUSE_MOVE), held, x, y);
    const Vec2 location = windowToView(x, y);
    for (int b = 0; b < kMouseButtons; ++b)
        if (_mouseDown[b]) _mouseLocation[b] = location;
    const std::vector<PlatformTouch> down = mouseTouchesDown();
    if (!down.empty()) touchesMoved(down);
}

void ZQEAGLView::cancelMouseTouches() {
    for (bool& b : _buttonDown) b = false; // the release will go to another window
    const std::vector<PlatformTouch> down = mouseTouchesDown();
    for (bool& d : _mouseDown) d = false;
    if (!down.empty()) touchesCancelled(down);
}

void ZQEAGLView::onFocus(bool focused) {
    if (!focused) cancelMouseTouches(); // the release will go to another window
}

void ZQEAGLView::onIconify(bool iconified) {
    if (iconified) {
        cancelMouseTouches();
        AppLifecycle::enterBackground();
    } else {
        AppLifecycle::enterForeground();
    }
}

void ZQEAGLView::onFramebufferResize(int /*width*/, int /*height*/) {
    const GLFWWindow* window = _renderer ? _renderer->getWindow() : nullptr;
    if (!window || _contentScaleFactor <= 0.0f) return;
    _frame.size.setSize(window->windowWidth() / _contentScaleFactor, window->windowHeight() / _contentScaleFactor);
    layoutSubviews();
    if (GLView* view = directorView())
        if (view->getEAGLView() == this)
            if (Application* app = Application::getInstance())
                app->applicationScreenSizeChanged(getWidth(), getHeight());
}

// ---- keys and text ----

void ZQEAGLView::typeText(const std::string& text) {
    if (holdsKeyboard()) insertText(text);
}

void ZQEAGLView::typeBackspace() {
    if (holdsKeyboard()) deleteBackward();
}

void ZQEAGLView::typeReturn() { typeText("\n"); }

void ZQEAGLView::onCharacter(unsigned int codepoint) {
    if ((codepoint >= 0xD800 && codepoint <= 0xDFFF) || codepoint > 0x10FFFF) return; // no character
    std::string text;
    StringUtils::appendUtf8(codepoint, text);
    typeText(text);
}

void ZQEAGLView::onKey(int key, int action, int /*mods*/) {
    if (action != GLFW_PRESS && action != GLFW_REPEAT && action != GLFW_RELEASE) return;
    const int32_t code = keyCodeOfWindowKey(key);
    if (code != 0 && directorExists()) {
        EventKeyboard event(code, action != GLFW_RELEASE);
        Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    }
    if (action == GLFW_RELEASE) return;
    if (key == GLFW_KEY_BACKSPACE)
        typeBackspace();
    else if (key == GLFW_KEY_ENTER || key == GLFW_KEY_KP_ENTER)
        typeReturn();
}

bool ZQEAGLView::canBecomeFirstResponder() {
    _hasMarkedText = false;
    _markedText.clear();
    return !_isUseUITextField;
}

bool ZQEAGLView::becomeFirstResponder() {
    _isUseUITextField = false;
    if (_isFirstResponder) return true;
    // The responder chain asks the view first, which also drops a composition left from before.
    if (!canBecomeFirstResponder()) return false;
    _isFirstResponder = true;
    postKeyboardNotification(KeyboardNotification::Name::WILL_SHOW);
    postKeyboardNotification(KeyboardNotification::Name::DID_SHOW);
    return true;
}

bool ZQEAGLView::resignFirstResponder() {
    _isUseUITextField = true;
    if (!_isFirstResponder) return true;
    _isFirstResponder = false;
    postKeyboardNotification(KeyboardNotification::Name::WILL_HIDE);
    postKeyboardNotification(KeyboardNotification::Name::DID_HIDE);
    return true;
}

void ZQEAGLView::postKeyboardNotification(KeyboardNotification::Name name) {
    // The desktop keyboard covers nothing: a zero-height frame along the bottom edge.
    KeyboardNotification notification;
    notification.name = name;
    notification.beginFrame = Rect(0, _frame.size.height, _frame.size.width, 0);
    notification.endFrame = notification.beginFrame;
    notification.duration = 0.0;
    onUIKeyboardNotification(notification);
}

void ZQEAGLView::insertText(const std::string& text) {
    if (TextSubview* responder = textResponder()) return responder->insertText(text);
    _hasMarkedText = false;
    _markedText.clear();
    IMEDelegateDispatcher::getInstance()->dispatchInsertText(text.data(), text.size());
}

void ZQEAGLView::deleteBackward() {
    if (TextSubview* responder = textResponder()) return responder->deleteBackward();
    _hasMarkedText = false;
    _markedText.clear();
    IMEDelegateDispatcher::getInstance()->dispatchDeleteBackward();
}

void ZQEAGLView::setMarkedText(const std::string& text) {
    if (TextSubview* responder = textResponder()) return responder->setMarkedText(text);
    _hasMarkedText = true;
    _markedText = text;
}

void ZQEAGLView::unmarkText() {
    if (TextSubview* responder = textResponder()) return responder->unmarkText();
    if (!_hasMarkedText) return;
    const std::string text = _markedText;
    _hasMarkedText = false;
    _markedText.clear();
    IMEDelegateDispatcher::getInstance()->dispatchInsertText(text.data(), text.size());
}

// ---- keyboard ----

void ZQEAGLView::onUIKeyboardNotification(const KeyboardNotification& notification) {
    Rect begin = notification.beginFrame;
    Rect end = notification.endFrame;
    const float viewHeight = _frame.size.height;

    // A desktop reports portrait at all times: flip y to a bottom-left origin.
    begin.origin.y = viewHeight - begin.origin.y - begin.size.height;
    end.origin.y = viewHeight - end.origin.y - end.size.height;

    const float scale = _contentScaleFactor;
    for (Rect* r : {&begin, &end}) {
        r->origin.x *= scale;
        r->origin.y *= scale;
        r->size.width *= scale;
        r->size.height *= scale;
    }

    GLView* glview = directorView();
    const float offsetY = glview ? glview->getViewPortRect().origin.y : 0.0f;
    if (offsetY < 0.0f) {
        begin.origin.y += offsetY;
        begin.size.height -= offsetY;
        end.size.height -= offsetY;
    }

    const float scaleX = glview ? glview->getScaleX() : 1.0f;
    const float scaleY = glview ? glview->getScaleY() : 1.0f;
    for (Rect* r : {&begin, &end}) {
        r->origin.x /= scaleX;
        r->origin.y /= scaleY;
        r->size.width /= scaleX;
        r->size.height /= scaleY;
    }

    KeyboardNotificationInfo info;
    info.begin = begin;
    info.end = end;
    info.duration = static_cast<float>(notification.duration);
    IMEDelegateDispatcher* dispatcher = IMEDelegateDispatcher::getInstance();
    switch (notification.name) {
    case KeyboardNotification::Name::WILL_SHOW:
        _keyboardShowNotification = notification;
        _hasKeyboardShowNotification = true;
        dispatcher->dispatchKeyboardWillShow(info);
        break;
    case KeyboardNotification::Name::DID_SHOW:
        dispatcher->dispatchKeyboardDidShow(info);
        _caretRect = end;
        _caretRect.origin.y = viewHeight - (_caretRect.origin.y + _caretRect.size.height + kSmallSystemFontSize);
        _caretRect.size.height = 0;
        _isKeyboardShown = true;
        break;
    case KeyboardNotification::Name::WILL_HIDE:
        dispatcher->dispatchKeyboardWillHide(info);
        break;
    case KeyboardNotification::Name::DID_HIDE:
        _caretRect = Rect::ZERO;
        dispatcher->dispatchKeyboardDidHide(info);
        _isKeyboardShown = false;
        break;
    }
}

void ZQEAGLView::handleTouchesAfterKeyboardShow() {
    for (TextSubview* subview : _textSubviews) {
        if (subview->isFirstResponder()) {
            subview->resignFirstResponder();
            return;
        }
    }
}

void ZQEAGLView::doAnimationWhenKeyboardMoveWithDuration(float /*duration*/, float distance) {
    // A desktop has nothing to animate the move with: the frame takes its end position at once.
    float d = distance > 0.0f ? distance : 0.0f;
    GLView* glview = directorView();
    d = d * (glview ? glview->getScaleY() : 1.0f) / _contentScaleFactor;
    _frame =
        Rect(_originalRect.origin.x, _originalRect.origin.y - d, _originalRect.size.width, _originalRect.size.height);
}

void ZQEAGLView::doAnimationWhenAnotherEditBeClicked() {
    if (_hasKeyboardShowNotification) onUIKeyboardNotification(_keyboardShowNotification);
}

void ZQEAGLView::addTextSubview(TextSubview* subview) {
    if (subview && std::find(_textSubviews.begin(), _textSubviews.end(), subview) == _textSubviews.end())
        _textSubviews.push_back(subview);
}

void ZQEAGLView::removeTextSubview(TextSubview* subview) {
    _textSubviews.erase(std::remove(_textSubviews.begin(), _textSubviews.end(), subview), _textSubviews.end());
}

ZQEAGLView::TextSubview* ZQEAGLView::textResponder() const {
    for (TextSubview* subview : _textSubviews)
        if (subview->isFirstResponder()) return subview;
    return nullptr;
}

void ZQEAGLView::textSubviewWillBecomeFirstResponder(TextSubview* subview) {
    _textHandover = true;
    // A resigning subview's handlers may remove subviews: walk a copy and skip those that left.
    const std::vector<TextSubview*> others = _textSubviews;
    for (TextSubview* other : others) {
        if (other == subview) continue;
        if (std::find(_textSubviews.begin(), _textSubviews.end(), other) == _textSubviews.end()) continue;
        if (other->isFirstResponder()) other->resignFirstResponder();
    }
    _textHandover = false;
    // The view itself hands the keyboard over without closing it.
    _isFirstResponder = false;
    _isUseUITextField = true;
}

void ZQEAGLView::textSubviewDidBecomeFirstResponder(TextSubview* /*subview*/) {
    if (_isKeyboardShown) return;
    postKeyboardFrameNotification(KeyboardNotification::Name::WILL_SHOW);
    postKeyboardFrameNotification(KeyboardNotification::Name::DID_SHOW);
}

void ZQEAGLView::textSubviewDidResignFirstResponder(TextSubview* /*subview*/) {
    if (_textHandover || !_isKeyboardShown || _isFirstResponder) return;
    postKeyboardFrameNotification(KeyboardNotification::Name::WILL_HIDE);
    postKeyboardFrameNotification(KeyboardNotification::Name::DID_HIDE);
}

void ZQEAGLView::postKeyboardFrameNotification(KeyboardNotification::Name name) {
    if (!s_hasKeyboardFrame) return postKeyboardNotification(name);
    // The keyboard slides in from below the view's bottom edge and back out there.
    const Rect below(s_keyboardFrame.origin.x, _frame.size.height, s_keyboardFrame.size.width,
                     s_keyboardFrame.size.height);
    const bool showing = name == KeyboardNotification::Name::WILL_SHOW || name == KeyboardNotification::Name::DID_SHOW;
    KeyboardNotification notification;
    notification.name = name;
    notification.beginFrame = showing ? below : s_keyboardFrame;
    notification.endFrame = showing ? s_keyboardFrame : below;
    notification.duration = 0.25;
    onUIKeyboardNotification(notification);
}

} // namespace talvik2d
