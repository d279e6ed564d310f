#include "device/GLView.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "device/Viewport.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventMouse.h"
#include "runtime/SaturatedInt.h"
#include "runtime/Touch.h"

namespace talvik2d {

namespace {

constexpr int kTouchSlots = EventTouch::MAX_TOUCHES;
static_assert(kTouchSlots <= 32, "the slot mask is 32 bits wide");

GLContextAttrs s_glContextAttrs = {5, 6, 5, 0, 16, 0};

// The touches that are down, shared by every view: a slot keeps its touch alive from begin to end.
Touch* s_touches[kTouchSlots] = {};
uint32_t s_usedSlots = 0;
std::map<intptr_t, int> s_slotOfId;
GLView::TouchInterceptor* s_interceptor = nullptr;
// Touches the interceptor claimed, by platform id, with their last point.
std::map<intptr_t, Vec2> s_claimed;

int lowestFreeSlot() {
    for (int i = 0; i < kTouchSlots; ++i)
        if (!(s_usedSlots & (1u << i))) return i;
    return -1;
}

void dispatchTouches(EventTouch::EventCode code, const std::vector<Touch*>& touches) {
    EventTouch event;
    event.setEventCode(code);
    event.setTouches(touches);
    Director* director = Director::getInstance();
    if (director && director->getEventDispatcher()) director->getEventDispatcher()->dispatchEvent(&event);
}

} // namespace

uint64_t GLView::s_geometryVersion = 0;

GLView::~GLView() = default;

void GLView::setGLContextAttrs(const GLContextAttrs& attrs) { s_glContextAttrs = attrs; }

GLContextAttrs GLView::getGLContextAttrs() { return s_glContextAttrs; }

int GLView::getActiveTouchCount() { return static_cast<int>(s_slotOfId.size()); }

void GLView::setTouchInterceptor(TouchInterceptor* interceptor) {
    if (interceptor == s_interceptor) return;
    const std::map<intptr_t, Vec2> claimed = s_claimed;
    s_claimed.clear();
    if (s_interceptor) {
        for (const auto& touch : claimed) s_interceptor->touchEnded(touch.first, touch.second, true);
    }
    s_interceptor = interceptor;
}

void GLView::setFrameSize(float width, float height) {
    _screenSize = Size(width, height);
    _designResolutionSize = _screenSize;
    geometryChanged();
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    if (width == 0.0f || height == 0.0f) return;
    _designResolutionSize.setSize(width, height);
    _resolutionPolicy = policy;
    geometryChanged();
    updateDesignResolutionSize();
}

void GLView::updateDesignResolutionSize() {
    if (_screenSize.width <= 0.0f || _screenSize.height <= 0.0f || _designResolutionSize.width <= 0.0f ||
        _designResolutionSize.height <= 0.0f)
        return;
    _scaleX = _screenSize.width / _designResolutionSize.width;
    _scaleY = _screenSize.height / _designResolutionSize.height;
    switch (_resolutionPolicy) {
    case ResolutionPolicy::NO_BORDER:
        _scaleX = _scaleY = std::max(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::SHOW_ALL:
        _scaleX = _scaleY = std::min(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::FIXED_HEIGHT:
        _scaleX = _scaleY;
        _designResolutionSize.width = std::ceil(_screenSize.width / _scaleX);
        break;
    case ResolutionPolicy::FIXED_WIDTH:
        _scaleY = _scaleX;
        _designResolutionSize.height = std::ceil(_screenSize.height / _scaleY);
        break;
    default:
        break;
    }
    const float viewPortW = _designResolutionSize.width * _scaleX;
    const float viewPortH = _designResolutionSize.height * _scaleY;
    _viewPortRect.setRect((_screenSize.width - viewPortW) / 2, (_screenSize.height - viewPortH) / 2, viewPortW,
                          viewPortH);
    geometryChanged();

    if (Director* director = Director::getInstance()) {
        director->_winSizeInPoints = _designResolutionSize;
        director->setGLDefaultValues();
    }
}

Size GLView::getVisibleSize() const {
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER)
        return Size(_screenSize.width / _scaleX, _screenSize.height / _scaleY);
    return _designResolutionSize;
}

Vec2 GLView::getVisibleOrigin() const {
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER)
        return Vec2((_designResolutionSize.width - _screenSize.width / _scaleX) / 2,
                    (_designResolutionSize.height - _screenSize.height / _scaleY) / 2);
    return Vec2(0.0f, 0.0f);
}

void GLView::setViewPortInPoints(float x, float y, float w, float h) {
    experimental::Viewport viewport;
    viewport._left = x * _scaleX + _viewPortRect.origin.x;
    viewport._bottom = y * _scaleY + _viewPortRect.origin.y;
    viewport._width = w * _scaleX;
    viewport._height = h * _scaleY;
    experimental::setDefaultViewport(viewport);
}

void GLView::setScissorInPoints(float x, float y, float w, float h) {
    // The box may come from a script's numbers: whatever they are, GL gets integers (a negative size is its error).
    glScissor(saturatedInt(x * _scaleX + _viewPortRect.origin.x), saturatedInt(y * _scaleY + _viewPortRect.origin.y),
              saturatedInt(w * _scaleX), saturatedInt(h * _scaleY));
}

bool GLView::isScissorEnabled() { return glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE; }

Rect GLView::getScissorRect() const {
    GLfloat box[4] = {0, 0, 0, 0};
    glGetFloatv(GL_SCISSOR_BOX, box);
    return Rect((box[0] - _viewPortRect.origin.x) / _scaleX, (box[1] - _viewPortRect.origin.y) / _scaleY,
                box[2] / _scaleX, box[3] / _scaleY);
}

Vec2 GLView::surfaceToDesign(float x, float y) const {
    return Vec2((x - _viewPortRect.origin.x) / _scaleX, (y - _viewPortRect.origin.y) / _scaleY);
}

void GLView::handleMouse(int type, int button, float x, float y, float scrollX, float scrollY) {
    EventMouse event(static_cast<EventMouse::MouseEventType>(type));
    const Vec2 p = surfaceToDesign(x, y);
    event.setCursorPosition(p.x, p.y);
    event.setMouseButton(button);
    event.setScrollData(scrollX, scrollY);
    Director* director = Director::getInstance();
    if (director && director->getEventDispatcher()) director->getEventDispatcher()->dispatchEvent(&event);
}

void GLView::handleTouchesBegin(int num, const intptr_t ids[], const float xs[], const float ys[]) {
    std::vector<Touch*> began;
    for (int i = 0; i < num; ++i) {
        const intptr_t id = ids[i];
        if (s_slotOfId.count(id) || s_claimed.count(id)) continue; // still down: a repeated begin
        if (s_interceptor) {
            const Vec2 point = surfaceToDesign(xs[i], ys[i]);
            if (s_interceptor->touchBegan(id, point)) {
                s_claimed[id] = point;
                continue;
            }
        }
        const int slot = lowestFreeSlot();
        if (slot < 0) continue; // every slot is taken: this touch is not tracked at all
        Touch* touch = new Touch();
        s_usedSlots |= 1u << slot;
        s_touches[slot] = touch;
        const Vec2 p = surfaceToDesign(xs[i], ys[i]);
        touch->setTouchInfo(slot, p.x, p.y);
        s_slotOfId[id] = slot;
        began.push_back(touch);
    }
    if (!began.empty()) dispatchTouches(EventTouch::EventCode::BEGAN, began);
}

void GLView::handleTouchesMove(int num, const intptr_t ids[], const float xs[], const float ys[]) {
    handleTouchesMove(num, ids, xs, ys, nullptr, nullptr);
}

void GLView::handleTouchesMove(int num, const intptr_t ids[], const float xs[], const float ys[], const float forces[],
                               const float maxForces[]) {
    std::vector<Touch*> moved;
    for (int i = 0; i < num; ++i) {
        const float force = forces ? forces[i] : 0.0f;
        const float maxForce = maxForces ? maxForces[i] : 0.0f;
        const auto claimed = s_claimed.find(ids[i]);
        if (claimed != s_claimed.end()) {
            claimed->second = surfaceToDesign(xs[i], ys[i]);
            if (s_interceptor) s_interceptor->touchMoved(ids[i], claimed->second);
            continue;
        }
        auto it = s_slotOfId.find(ids[i]);
        if (it == s_slotOfId.end()) continue;
        Touch* touch = s_touches[it->second];
        if (!touch) return; // the table is inconsistent: drop the whole call
        const Vec2 p = surfaceToDesign(xs[i], ys[i]);
        touch->setTouchInfo(it->second, p.x, p.y, force, maxForce);
        moved.push_back(touch);
    }
    if (!moved.empty()) dispatchTouches(EventTouch::EventCode::MOVED, moved);
}

void GLView::handleTouchesEnd(int num, const intptr_t ids[], const float xs[], const float ys[]) {
    handleTouchesOfEndOrCancel(EventTouch::EventCode::ENDED, num, ids, xs, ys);
}

void GLView::handleTouchesCancel(int num, const intptr_t ids[], const float xs[], const float ys[]) {
    handleTouchesOfEndOrCancel(EventTouch::EventCode::CANCELLED, num, ids, xs, ys);
}

void GLView::handleTouchesOfEndOrCancel(EventTouch::EventCode eventCode, int num, const intptr_t ids[],
                                        const float xs[], const float ys[]) {
    std::vector<Touch*> ended;
    for (int i = 0; i < num; ++i) {
        const auto claimed = s_claimed.find(ids[i]);
        if (claimed != s_claimed.end()) {
            s_claimed.erase(claimed);
            if (s_interceptor)
                s_interceptor->touchEnded(ids[i], surfaceToDesign(xs[i], ys[i]),
                                          eventCode == EventTouch::EventCode::CANCELLED);
            continue;
        }
        auto it = s_slotOfId.find(ids[i]);
        if (it == s_slotOfId.end()) continue;
        const int slot = it->second;
        Touch* touch = s_touches[slot];
        if (!touch) {
            // The table is inconsistent: drop the whole call, but free what already left the table.
            for (Touch* left : ended) left->release();
            return;
        }
        const Vec2 p = surfaceToDesign(xs[i], ys[i]);
        touch->setTouchInfo(slot, p.x, p.y, 0.0f, 0.0f);
        ended.push_back(touch);
        s_touches[slot] = nullptr;
        s_usedSlots &= ~(1u << slot);
        s_slotOfId.erase(it);
    }
    if (ended.empty()) return;
    dispatchTouches(eventCode, ended);
    for (Touch* touch : ended) touch->release(); // a listener that kept one holds its own reference
}

} // namespace talvik2d
