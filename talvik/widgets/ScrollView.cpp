#include "widgets/ScrollView.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

#include "device/Device.h"
#include "device/GLView.h"
#include "runtime/Director.h"
#include "runtime/ScriptEngineProtocol.h"
#include "runtime/StringUtils.h"
#include "runtime/Touch.h"
#include "widgets/RetainGuard.h"
#include "widgets/ScrollViewBar.h"

namespace talvik2d {
namespace ui {

namespace {

float s_takeoverDensity = 160.0f;
ScrollView::Clock s_touchClock;

int64_t touchNow() { return s_touchClock ? s_touchClock() : utils::currentTimeMillis(); }

bool isFuzzyZero(const Vec2& v) { return std::fabs(v.x) <= 0.0001f && std::fabs(v.y) <= 0.0001f; }

bool allFinite(float v) { return std::isfinite(v); }
bool allFinite(const Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

} // namespace

// ---- inner container ----

ScrollInnerContainer* ScrollInnerContainer::create(ScrollView* owner) {
    auto* inner = new (std::nothrow) ScrollInnerContainer();
    if (inner && inner->init()) {
        inner->_owner = owner;
        inner->autorelease();
        return inner;
    }
    delete inner;
    return nullptr;
}

void ScrollInnerContainer::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    adaptRenderers();
    doLayout();
    uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (_director) {
        _director->pushMatrix(MatrixStackType::MODELVIEW);
        _director->loadMatrix(MatrixStackType::MODELVIEW, _modelViewTransform);
    }
    sortAllChildren();
    sortAllProtectedChildren();
    ssize_t first = 0, last = _children.size();
    if (_owner && _owner->isClippingEnabled()) _owner->visibleChildRange(_children, first, last);
    first = std::max<ssize_t>(0, first);
    last = std::min<ssize_t>(_children.size(), last);
    if (last < first) last = first;
    // Children skipped in earlier frames missed their transform updates: refresh the range when it changed.
    Node* firstNode = first < last ? _children.at(first) : nullptr;
    Node* lastNode = first < last ? _children.at(last - 1) : nullptr;
    if (firstNode != _firstVisited || lastNode != _lastVisited || _children.size() != _lastChildCount)
        flags |= FLAGS_DIRTY_MASK;
    _firstVisited = firstNode;
    _lastVisited = lastNode;
    _lastChildCount = _children.size();
    _lastVisitedCount = last - first;
    visitChildrenAndSelf(renderer, flags, first, last);
    if (_director) _director->popMatrix(MatrixStackType::MODELVIEW);
}

// ---- creation ----

ScrollView::ScrollView() {
    setTouchEnabled(true);
    _propagateTouchEvents = false;
}

ScrollView::~ScrollView() {
    // Bars (also ones made by scripts) may outlive the view: they must not reach it any more.
    for (ScrollViewBar* bar : _linkedBars) bar->_scrollView = nullptr;
    _linkedBars.clear();
    if (_innerContainer) _innerContainer->detachOwner();
    _eventCallback = nullptr;
}

ScrollView* ScrollView::create() {
    auto* view = new (std::nothrow) ScrollView();
    if (view && view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

void ScrollView::setTakeoverDensity(float dpi) { s_takeoverDensity = dpi; }

float ScrollView::getTakeoverDensity() {
    return s_takeoverDensity > 0 ? s_takeoverDensity : static_cast<float>(Device::getDPI());
}

void ScrollView::setTouchClock(const Clock& clock) { s_touchClock = clock; }

bool ScrollView::init() {
    if (!Layout::init()) return false;
    setClippingEnabled(true);
    if (_innerContainer) _innerContainer->setTouchEnabled(false);
    if (_scrollBarEnabled) initScrollBar();
    return true;
}

void ScrollView::initRenderer() {
    Layout::initRenderer();
    _innerContainer = ScrollInnerContainer::create(this);
    if (!_innerContainer) return;
    _innerContainer->setColor(Rgb8Color::WHITE);
    _innerContainer->setOpacity(255);
    _innerContainer->setCascadeColorEnabled(true);
    _innerContainer->setCascadeOpacityEnabled(true);
    addProtectedChild(_innerContainer, 1, 1);
}

void ScrollView::onEnter() {
    if (offerToScriptExtended(kNodeOnEnter)) return;
    Layout::onEnter();
    scheduleUpdate();
}

void ScrollView::update(float dt) {
    RetainGuard keep(this);
    if (_autoScrolling) processAutoScrolling(dt);
}

// ---- children ----

void ScrollView::addChild(Node* child) {
    if (!child) return;
    addChild(child, child->getLocalZOrder(), child->getTag());
}

void ScrollView::addChild(Node* child, int localZOrder) {
    if (!child) return;
    addChild(child, localZOrder, child->getTag());
}

void ScrollView::addChild(Node* child, int localZOrder, int tag) {
    if (_innerContainer) _innerContainer->addChild(child, localZOrder, tag);
}

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name) {
    if (_innerContainer) _innerContainer->addChild(child, localZOrder, name);
}

Node* ScrollView::getChildByTag(int tag) const {
    return _innerContainer ? _innerContainer->getChildByTag(tag) : nullptr;
}

Node* ScrollView::getChildByName(const std::string& name) const {
    return _innerContainer ? _innerContainer->getChildByName(name) : nullptr;
}

Vector<Node*>& ScrollView::getChildren() { return _innerContainer ? _innerContainer->getChildren() : _children; }

const Vector<Node*>& ScrollView::getChildren() const {
    return _innerContainer ? static_cast<const Layout*>(_innerContainer)->getChildren() : _children;
}

ssize_t ScrollView::getChildrenCount() const { return _innerContainer ? _innerContainer->getChildrenCount() : 0; }

void ScrollView::removeChild(Node* child, bool cleanup) {
    if (_innerContainer) _innerContainer->removeChild(child, cleanup);
}

void ScrollView::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void ScrollView::removeAllChildrenWithCleanup(bool cleanup) {
    if (_innerContainer) _innerContainer->removeAllChildrenWithCleanup(cleanup);
}

void ScrollView::setLayoutType(Type type) {
    if (_innerContainer) _innerContainer->setLayoutType(type);
}

Layout::Type ScrollView::getLayoutType() const {
    return _innerContainer ? _innerContainer->getLayoutType() : Type::ABSOLUTE;
}

void ScrollView::doLayout() { _layoutDirty = false; }

Widget* ScrollView::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    const Type type = getLayoutType();
    if (_innerContainer && (type == Type::VERTICAL || type == Type::HORIZONTAL))
        return _innerContainer->findNextFocusedWidget(direction, current);
    return Widget::findNextFocusedWidget(direction, current);
}

// ---- culling ----

bool ScrollView::isOutsideView(const Node* child) const {
    const Rect box = child->getBoundingBox();
    const Vec2& p = _innerContainer->getPosition();
    const float left = box.origin.x + p.x, bottom = box.origin.y + p.y;
    return left + box.size.width < 0 || left > _contentSize.width || bottom + box.size.height < 0 ||
           bottom > _contentSize.height;
}

bool ScrollView::isInnerContainerUntransformed() const {
    return _innerContainer && _innerContainer->getScaleX() == 1 && _innerContainer->getScaleY() == 1 &&
           _innerContainer->getRotationSkewX() == 0 && _innerContainer->getRotationSkewY() == 0;
}

void ScrollView::visibleChildRange(const Vector<Node*>& children, ssize_t& first, ssize_t& last) {
    first = 0;
    last = children.size();
    // A transformed container: keep every child rather than guess.
    if (!isInnerContainerUntransformed()) return;
    while (first < last && isOutsideView(children.at(first))) ++first;
    while (last > first && isOutsideView(children.at(last - 1))) --last;
}

// ---- inner container ----

const Size& ScrollView::getInnerContainerSize() const { return _innerContainer->getContentSize(); }

const Vec2& ScrollView::getInnerContainerPosition() const { return _innerContainer->getPosition(); }

void ScrollView::onSizeChanged() {
    Layout::onSizeChanged();
    _topBoundary = _contentSize.height;
    _rightBoundary = _contentSize.width;
    if (!_innerContainer) return;
    const Size inner = _innerContainer->getContentSize();
    const Size size(std::max(inner.width, _contentSize.width), std::max(inner.height, _contentSize.height));
    _innerContainer->setContentSize(size);
    setInnerContainerPosition(Vec2(0, _contentSize.height - size.height));
    notifyBars(getOutOfBoundaryAmount(Vec2()));
}

void ScrollView::setInnerContainerSize(const Size& size) {
    if (!_innerContainer || !allFinite(size.width) || !allFinite(size.height)) return;
    RetainGuard keep(this);
    const float width = size.width < _contentSize.width ? _contentSize.width : size.width;
    const float height = size.height < _contentSize.height ? _contentSize.height : size.height;
    _innerContainer->setContentSize(Size(width, height));
    Vec2 pos = _innerContainer->getPosition();
    const Vec2& anchor = _innerContainer->getAnchorPoint();
    if (_innerContainer->getLeftBoundary() != 0) pos.x = anchor.x * width;
    if (_innerContainer->getTopBoundary() != _contentSize.height)
        pos.y = _contentSize.height - (1.0f - anchor.y) * height;
    setInnerContainerPosition(pos);
    notifyBars(Vec2());
}

void ScrollView::setInnerContainerPosition(const Vec2& position) {
    if (!_innerContainer || !allFinite(position)) return;
    if (position == _innerContainer->getPosition()) return;
    RetainGuard keep(this);
    _innerContainer->setPosition(position);
    _outOfBoundaryAmountDirty = true;
    if (_bounceEnabled) {
        const Vec2 out = getOutOfBoundaryAmount(Vec2());
        if (out.y > 0) dispatchScrollEvent(EventType::BOUNCED_TOP);
        if (out.y < 0) dispatchScrollEvent(EventType::BOUNCED_BOTTOM);
        if (out.x < 0) dispatchScrollEvent(EventType::BOUNCED_LEFT);
        if (out.x > 0) dispatchScrollEvent(EventType::BOUNCED_RIGHT);
    }
    if (const auto callback = _eventCallback) (*callback)(this, EventType::INNER_MOVED);
    if (_editorEventCallback) _editorEventCallback(this, static_cast<int>(EventType::INNER_MOVED));
}

Vec2 ScrollView::outOfBoundaryAgainst(const Vec2& addition, float left, float right, float top, float bottom) const {
    Vec2 out;
    const float innerLeft = _innerContainer->getLeftBoundary() + addition.x;
    const float innerRight = _innerContainer->getRightBoundary() + addition.x;
    const float innerTop = _innerContainer->getTopBoundary() + addition.y;
    const float innerBottom = _innerContainer->getBottomBoundary() + addition.y;
    if (innerLeft > left)
        out.x = left - innerLeft;
    else if (innerRight < right)
        out.x = right - innerRight;
    if (innerTop < top)
        out.y = top - innerTop;
    else if (innerBottom > bottom)
        out.y = bottom - innerBottom;
    return out;
}

Vec2 ScrollView::getOutOfBoundaryAmount(const Vec2& addition) {
    if (!_innerContainer) return Vec2();
    const bool zero = addition.x == 0 && addition.y == 0;
    if (zero && !_outOfBoundaryAmountDirty) return _outOfBoundaryAmount;
    const Vec2 out = outOfBoundaryAgainst(addition, _leftBoundary, _rightBoundary, _topBoundary, _bottomBoundary);
    if (zero) {
        _outOfBoundaryAmount = out;
        _outOfBoundaryAmountDirty = false;
    }
    return out;
}

Vec2 ScrollView::flattenVectorByDirection(const Vec2& vector) const {
    Vec2 result = vector;
    if (_direction == Direction::VERTICAL) result.x = 0;
    if (_direction == Direction::HORIZONTAL) result.y = 0;
    return result;
}

void ScrollView::notifyBars(const Vec2& outOfBoundary) {
    if (_verticalScrollBar) _verticalScrollBar->onScrolled(outOfBoundary);
    if (_horizontalScrollBar) _horizontalScrollBar->onScrolled(outOfBoundary);
}

void ScrollView::moveInnerContainer(const Vec2& deltaMove, bool canStartBounceBack) {
    if (!_innerContainer) return;
    RetainGuard keep(this);
    setInnerContainerPosition(_innerContainer->getPosition() + flattenVectorByDirection(deltaMove));
    notifyBars(getOutOfBoundaryAmount(Vec2()));
    if (_bounceEnabled && canStartBounceBack) startBounceBackWhenOutOfBoundary();
}

// ---- automatic scrolling ----

bool ScrollView::startBounceBackWhenOutOfBoundary() {
    if (!_bounceEnabled) return false;
    const Vec2 out = getOutOfBoundaryAmount(Vec2());
    if (isFuzzyZero(out)) return false;
    startAutoScroll(out, 1.0f, true);
    return true;
}

void ScrollView::startAutoScroll(const Vec2& deltaMove, float timeInSec, bool attenuated) {
    // A scroll that could never end, or would end nowhere, is refused.
    if (!_innerContainer || !allFinite(deltaMove) || !allFinite(timeInSec)) return;
    const Vec2 adjusted = flattenVectorByDirection(deltaMove);
    _autoScrolling = true;
    _autoScrollTargetDelta = adjusted;
    _autoScrollAttenuate = attenuated;
    _autoScrollStartPosition = _innerContainer->getPosition();
    _autoScrollTotalTime = timeInSec;
    _autoScrollAccumulatedTime = 0;
    _autoScrollBraking = false;
    _autoScrollBrakingStartPosition = Vec2();
    const Vec2 current = getOutOfBoundaryAmount(Vec2());
    if (!isFuzzyZero(current)) {
        _autoScrollCurrentlyOutOfBoundary = true;
        const Vec2 after = getOutOfBoundaryAmount(adjusted);
        if (current.x * after.x > 0 || current.y * after.y > 0) _autoScrollBraking = true;
    }
}

void ScrollView::autoScrollToDestination(const Vec2& destination, float timeInSec, bool attenuated) {
    if (!_innerContainer) return;
    startAutoScroll(destination - _innerContainer->getPosition(), timeInSec, attenuated);
}

void ScrollView::startDecayingAutoScroll(const Vec2& deltaMove, const Vec2& initialVelocity) {
    const float time = std::sqrt(std::sqrt(initialVelocity.length() / 5.0f));
    startAutoScroll(deltaMove, time, true);
}

void ScrollView::stopAutoScroll() {
    _autoScrolling = false;
    _autoScrollAttenuate = true;
    _autoScrollTotalTime = 0;
    _autoScrollAccumulatedTime = 0;
}

bool ScrollView::isNecessaryAutoScrollBrake() {
    if (_autoScrollBraking) return true;
    if (isFuzzyZero(getOutOfBoundaryAmount(Vec2()))) {
        _autoScrollCurrentlyOutOfBoundary = false;
        return false;
    }
    if (!_autoScrollCurrentlyOutOfBoundary) {
        _autoScrollCurrentlyOutOfBoundary = true;
        _autoScrollBraking = true;
        _autoScrollBrakingStartPosition = _innerContainer->getPosition();
        return true;
    }
    return false;
}

float ScrollView::getAutoScrollStopEpsilon() const { return FLT_EPSILON; }

void ScrollView::processAutoScrolling(float deltaTime) {
    if (!_innerContainer) return;
    // The done event may drop the last reference: the view lives until this step has finished.
    RetainGuard keep(this);
    const float brakingFactor = isNecessaryAutoScrollBrake() ? 0.05f : 1.0f;
    _autoScrollAccumulatedTime += deltaTime * (1.0f / brakingFactor);
    float percentage = 1.0f;
    if (_autoScrollTotalTime > 0) percentage = std::min(1.0f, _autoScrollAccumulatedTime / _autoScrollTotalTime);
    if (_autoScrollAttenuate) {
        const float t = percentage - 1.0f;
        percentage = t * t * t * t * t + 1.0f;
    }
    Vec2 newPosition = _autoScrollStartPosition + _autoScrollTargetDelta * percentage;
    bool reachedEnd = std::fabs(percentage - 1.0f) <= getAutoScrollStopEpsilon();
    const Vec2 current = _innerContainer->getPosition();
    if (_bounceEnabled) {
        newPosition = _autoScrollBrakingStartPosition + (newPosition - _autoScrollBrakingStartPosition) * brakingFactor;
    } else {
        const Vec2 out = getOutOfBoundaryAmount(newPosition - current);
        if (!isFuzzyZero(out)) {
            newPosition += out;
            reachedEnd = true;
        }
    }
    if (reachedEnd) {
        _autoScrolling = false;
        dispatchScrollEvent(EventType::AUTO_SCROLL_DONE);
    }
    moveInnerContainer(newPosition - _innerContainer->getPosition(), reachedEnd);
}

// ---- scroll-to and jump-to ----

namespace {
// The destinations of the scroll-to and jump-to operations.
struct Destinations {
    Vec2 p;
    float minY, maxX, leftOfRight;
    explicit Destinations(const Vec2& position, const Size& view, const Size& inner)
        : p(position), minY(view.height - inner.height), maxX(inner.width - view.width),
          leftOfRight(view.width - inner.width) {}
    Vec2 bottom() const { return Vec2(p.x, 0); }
    Vec2 top() const { return Vec2(p.x, minY); }
    Vec2 left() const { return Vec2(0, p.y); }
    Vec2 right() const { return Vec2(leftOfRight, p.y); }
    Vec2 topLeft() const { return Vec2(0, minY); }
    Vec2 topRight() const { return Vec2(leftOfRight, minY); }
    Vec2 bottomLeft() const { return Vec2(0, 0); }
    Vec2 bottomRight() const { return Vec2(leftOfRight, 0); }
    float percentY(float percent) const { return minY + minY * percent / -100.0f; }
    float percentX(float percent) const { return maxX * percent / -100.0f; }
};

Destinations destinationsOf(const ScrollView& view) {
    return Destinations(view.getInnerContainerPosition(), view.getContentSize(), view.getInnerContainerSize());
}
} // namespace

void ScrollView::scrollToBottom(float time, bool attenuated) {
    const Destinations d = destinationsOf(*this);
    autoScrollToDestination(d.bottom(), time, attenuated);
}
void ScrollView::scrollToTop(float time, bool attenuated) {
    const Destinations d = destinationsOf(*this);
    autoScrollToDestination(d.top(), time, attenuated);
}
void ScrollView::scrollToLeft(float time, bool attenuated) {
    const Destinations d = destinationsOf(*this);
    autoScrollToDestination(d.left(), time, attenuated);
}
void ScrollView::scrollToRight(float time, bool attenuated) {
    const Destinations d = destinationsOf(*this);
    autoScrollToDestination(d.right(), time, attenuated);
}
void ScrollView::scrollToTopLeft(float time, bool attenuated) {
    if (_direction != Direction::BOTH) return;
    const Destinations d = destinationsOf(*this);
    autoScrollToDestination(d.topLeft(), time, attenuated);
}
void ScrollView::scrollToTopRight(float time, bool attenuated) {
    if (_direction != Direction::BOTH) return;
    const Destinations d = destinationsOf(*this);
    autoScrollToDestination(d.topRight(), time, attenuated);
}
void ScrollView::scrollToBottomLeft(float time, bool attenuated) {
    if (_direction != Direction::BOTH) return;
    const Destinations d = destinationsOf(*this);
    autoScrollToDestination(d.bottomLeft(), time, attenuated);
}
void ScrollView::scrollToBottomRight(float time, bool attenuated) {
    if (_direction != Direction::BOTH) return;
    const Destinations d = destinationsOf(*this);
    autoScrollToDestination(d.bottomRight(), time, attenuated);
}
void ScrollView::scrollToPercentVertical(float percent, float time, bool attenuated) {
    if (!allFinite(percent)) return;
    const Destinations d = destinationsOf(*this);
    autoScrollToDestination(Vec2(d.p.x, d.percentY(percent)), time, attenuated);
}
void ScrollView::scrollToPercentHorizontal(float percent, float time, bool attenuated) {
    if (!allFinite(percent)) return;
    const Destinations d = destinationsOf(*this);
    autoScrollToDestination(Vec2(d.percentX(percent), d.p.y), time, attenuated);
}
void ScrollView::scrollToPercentBothDirection(const Vec2& percent, float time, bool attenuated) {
    if (_direction != Direction::BOTH || !allFinite(percent)) return;
    const Destinations d = destinationsOf(*this);
    autoScrollToDestination(Vec2(d.percentX(percent.x), d.percentY(percent.y)), time, attenuated);
}

void ScrollView::jumpInnerContainerTo(const Vec2& destination) {
    if (!_innerContainer) return;
    moveInnerContainer(destination - _innerContainer->getPosition(), true);
}

void ScrollView::jumpToBottom() {
    _autoScrolling = false;
    const Destinations d = destinationsOf(*this);
    jumpInnerContainerTo(d.bottom());
}
void ScrollView::jumpToTop() {
    _autoScrolling = false;
    const Destinations d = destinationsOf(*this);
    jumpInnerContainerTo(d.top());
}
void ScrollView::jumpToLeft() {
    _autoScrolling = false;
    const Destinations d = destinationsOf(*this);
    jumpInnerContainerTo(d.left());
}
void ScrollView::jumpToRight() {
    _autoScrolling = false;
    const Destinations d = destinationsOf(*this);
    jumpInnerContainerTo(d.right());
}
void ScrollView::jumpToTopLeft() {
    if (_direction != Direction::BOTH) return;
    _autoScrolling = false;
    const Destinations d = destinationsOf(*this);
    jumpInnerContainerTo(d.topLeft());
}
void ScrollView::jumpToTopRight() {
    if (_direction != Direction::BOTH) return;
    _autoScrolling = false;
    const Destinations d = destinationsOf(*this);
    jumpInnerContainerTo(d.topRight());
}
void ScrollView::jumpToBottomLeft() {
    if (_direction != Direction::BOTH) return;
    _autoScrolling = false;
    const Destinations d = destinationsOf(*this);
    jumpInnerContainerTo(d.bottomLeft());
}
void ScrollView::jumpToBottomRight() {
    if (_direction != Direction::BOTH) return;
    _autoScrolling = false;
    const Destinations d = destinationsOf(*this);
    jumpInnerContainerTo(d.bottomRight());
}
void ScrollView::jumpToPercentVertical(float percent) {
    if (!allFinite(percent)) return;
    _autoScrolling = false;
    const Destinations d = destinationsOf(*this);
    jumpInnerContainerTo(Vec2(d.p.x, d.percentY(percent)));
}
void ScrollView::jumpToPercentHorizontal(float percent) {
    if (!allFinite(percent)) return;
    _autoScrolling = false;
    const Destinations d = destinationsOf(*this);
    jumpInnerContainerTo(Vec2(d.percentX(percent), d.p.y));
}
void ScrollView::jumpToPercentBothDirection(const Vec2& percent) {
    if (_direction != Direction::BOTH || !allFinite(percent)) return;
    _autoScrolling = false;
    const Destinations d = destinationsOf(*this);
    jumpInnerContainerTo(Vec2(d.percentX(percent.x), d.percentY(percent.y)));
}

// ---- direction and scroll bars ----

void ScrollView::setDirection(Direction direction) {
    _direction = direction;
    if (_scrollBarEnabled) {
        removeScrollBar();
        initScrollBar();
    }
}

void ScrollView::initScrollBar() {
    if (_direction != Direction::HORIZONTAL && !_verticalScrollBar) {
        _verticalScrollBar = ScrollViewBar::create(this, Direction::VERTICAL);
        if (_verticalScrollBar) addProtectedChild(_verticalScrollBar, 2);
    }
    if (_direction != Direction::VERTICAL && !_horizontalScrollBar) {
        _horizontalScrollBar = ScrollViewBar::create(this, Direction::HORIZONTAL);
        if (_horizontalScrollBar) addProtectedChild(_horizontalScrollBar, 2);
    }
}

void ScrollView::removeScrollBar() {
    if (_verticalScrollBar) {
        removeProtectedChild(_verticalScrollBar, true);
        _verticalScrollBar = nullptr;
    }
    if (_horizontalScrollBar) {
        removeProtectedChild(_horizontalScrollBar, true);
        _horizontalScrollBar = nullptr;
    }
}

void ScrollView::setScrollBarEnabled(bool enabled) {
    if (_scrollBarEnabled == enabled) return;
    if (_scrollBarEnabled) removeScrollBar();
    _scrollBarEnabled = enabled;
    if (_scrollBarEnabled) initScrollBar();
}

void ScrollView::setScrollBarPositionFromCorner(const Vec2& position) {
    if (_direction != Direction::HORIZONTAL) setScrollBarPositionFromCornerForVertical(position);
    if (_direction != Direction::VERTICAL) setScrollBarPositionFromCornerForHorizontal(position);
}

void ScrollView::setScrollBarPositionFromCornerForVertical(const Vec2& position) {
    if (_verticalScrollBar) _verticalScrollBar->setPositionFromCorner(position);
}

Vec2 ScrollView::getScrollBarPositionFromCornerForVertical() const {
    return _verticalScrollBar ? _verticalScrollBar->getPositionFromCorner() : Vec2();
}

void ScrollView::setScrollBarPositionFromCornerForHorizontal(const Vec2& position) {
    if (_horizontalScrollBar) _horizontalScrollBar->setPositionFromCorner(position);
}

Vec2 ScrollView::getScrollBarPositionFromCornerForHorizontal() const {
    return _horizontalScrollBar ? _horizontalScrollBar->getPositionFromCorner() : Vec2();
}

namespace {
ScrollViewBar* firstBarOf(ScrollViewBar* vertical, ScrollViewBar* horizontal) {
    return vertical ? vertical : horizontal;
}
} // namespace

void ScrollView::setScrollBarWidth(float width) {
    if (_verticalScrollBar) _verticalScrollBar->setWidth(width);
    if (_horizontalScrollBar) _horizontalScrollBar->setWidth(width);
}

float ScrollView::getScrollBarWidth() const {
    ScrollViewBar* bar = firstBarOf(_verticalScrollBar, _horizontalScrollBar);
    return bar ? bar->getWidth() : 0.0f;
}

void ScrollView::setScrollBarColor(const Rgb8Color& color) {
    if (_verticalScrollBar) _verticalScrollBar->setColor(color);
    if (_horizontalScrollBar) _horizontalScrollBar->setColor(color);
}

Rgb8Color ScrollView::getScrollBarColor() const {
    ScrollViewBar* bar = firstBarOf(_verticalScrollBar, _horizontalScrollBar);
    return bar ? bar->getColor() : Rgb8Color::WHITE;
}

void ScrollView::setScrollBarOpacity(uint8_t opacity) {
    if (_verticalScrollBar) _verticalScrollBar->setOpacity(opacity);
    if (_horizontalScrollBar) _horizontalScrollBar->setOpacity(opacity);
}

uint8_t ScrollView::getScrollBarOpacity() const {
    ScrollViewBar* bar = firstBarOf(_verticalScrollBar, _horizontalScrollBar);
    return bar ? bar->getOpacity() : 255;
}

void ScrollView::setScrollBarAutoHideEnabled(bool enabled) {
    if (_verticalScrollBar) _verticalScrollBar->setAutoHideEnabled(enabled);
    if (_horizontalScrollBar) _horizontalScrollBar->setAutoHideEnabled(enabled);
}

bool ScrollView::isScrollBarAutoHideEnabled() const {
    ScrollViewBar* bar = firstBarOf(_verticalScrollBar, _horizontalScrollBar);
    return bar ? bar->isAutoHideEnabled() : false;
}

void ScrollView::setScrollBarAutoHideTime(float time) {
    if (_verticalScrollBar) _verticalScrollBar->setAutoHideTime(time);
    if (_horizontalScrollBar) _horizontalScrollBar->setAutoHideTime(time);
}

float ScrollView::getScrollBarAutoHideTime() const {
    ScrollViewBar* bar = firstBarOf(_verticalScrollBar, _horizontalScrollBar);
    return bar ? bar->getAutoHideTime() : 0.0f;
}

// ---- events ----

void ScrollView::addEventListener(const ccScrollViewCallback& callback) {
    _eventCallback = callback ? std::make_shared<const ccScrollViewCallback>(callback) : nullptr;
}

void ScrollView::dispatchScrollEvent(EventType type) {
    RetainGuard keep(this);
    if (const auto callback = _eventCallback) (*callback)(this, type);
    if (_editorEventCallback) _editorEventCallback(this, static_cast<int>(type));
}

// ---- touches ----

bool ScrollView::onTouchBegan(Touch* touch, Event* unusedEvent) {
    // A callback may drop the last reference to the view: it lives until the handler is done.
    RetainGuard keep(this);
    const bool pass = Layout::onTouchBegan(touch, unusedEvent);
    if (!_interceptingTouch && _touchHit) handlePressLogic(touch);
    return pass;
}

void ScrollView::onTouchMoved(Touch* touch, Event* unusedEvent) {
    RetainGuard keep(this);
    Layout::onTouchMoved(touch, unusedEvent);
    if (!_interceptingTouch) handleMoveLogic(touch);
}

void ScrollView::onTouchEnded(Touch* touch, Event* unusedEvent) {
    RetainGuard keep(this);
    Layout::onTouchEnded(touch, unusedEvent);
    if (!_interceptingTouch) handleReleaseLogic(touch);
    _interceptingTouch = false;
}

void ScrollView::onTouchCancelled(Touch* touch, Event* unusedEvent) {
    RetainGuard keep(this);
    Layout::onTouchCancelled(touch, unusedEvent);
    if (!_interceptingTouch) handleReleaseLogic(touch);
    _interceptingTouch = false;
}

void ScrollView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    RetainGuard keep(this);
    if (!_touchEnabled) {
        Layout::interceptTouchEvent(event, sender, touch);
        return;
    }
    if (_direction == Direction::NONE || !touch) return;
    const Vec2 touchPoint = touch->getLocation();
    switch (event) {
    case TouchEventType::BEGAN:
        _interceptingTouch = true;
        _touchBeganPosition = touchPoint;
        handlePressLogic(touch);
        break;
    case TouchEventType::MOVED: {
        _touchMovePosition = touchPoint;
        const Vec2 began = sender ? sender->getTouchBeganPosition() : _touchBeganPosition;
        Vec2 offset;
        switch (_direction) {
        case Direction::VERTICAL:
            offset = Vec2(0, std::fabs(began.y - touchPoint.y));
            break;
        case Direction::HORIZONTAL:
            offset = Vec2(std::fabs(began.x - touchPoint.x), 0);
            break;
        default:
            offset = began - touchPoint;
            break;
        }
        if (distanceInInches(offset) > _childFocusCancelOffsetInInch) {
            if (sender) sender->setHighlighted(false);
            handleMoveLogic(touch);
        }
        break;
    }
    case TouchEventType::ENDED:
    case TouchEventType::CANCELED:
        _touchEndPosition = touchPoint;
        handleReleaseLogic(touch);
        if (sender && sender->isSwallowTouches()) _interceptingTouch = false;
        break;
    }
}

float ScrollView::distanceInInches(const Vec2& distance) const {
    float scaleX = 1, scaleY = 1;
    if (Director* director = Director::getInstance()) {
        if (GLView* view = director->getOpenGLView()) {
            scaleX = view->getScaleX();
            scaleY = view->getScaleY();
        }
    }
    const float dpi = getTakeoverDensity();
    if (!(dpi > 0)) return 0;
    const float x = distance.x * scaleX / dpi, y = distance.y * scaleY / dpi;
    return std::sqrt(x * x + y * y);
}

bool ScrollView::hitTestTouchPoints(Touch* touch, Vec2& current, Vec2& previous) {
    if (!_hitCamera || !touch) return false;
    Vec3 c, p;
    if (!hitTest(touch->getLocation(), _hitCamera, &c)) return false;
    if (!hitTest(touch->getPreviousLocation(), _hitCamera, &p)) return false;
    current = Vec2(c.x, c.y);
    previous = Vec2(p.x, p.y);
    return true;
}

void ScrollView::handlePressLogic(Touch* /*touch*/) {
    _pressed = true;
    _autoScrolling = false;
    _touchMovePreviousTimestamp = touchNow();
    _touchMoveDisplacements.clear();
    _touchMoveTimeDeltas.clear();
    if (_verticalScrollBar) _verticalScrollBar->onTouchBegan();
    if (_horizontalScrollBar) _horizontalScrollBar->onTouchBegan();
}

void ScrollView::handleMoveLogic(Touch* touch) {
    Vec2 current, previous;
    if (!hitTestTouchPoints(touch, current, previous)) return;
    RetainGuard keep(this);
    const Vec2 delta = current - previous;
    dragInnerContainer(delta);
    recordTouchMove(delta);
}

void ScrollView::handleReleaseLogic(Touch* touch) {
    RetainGuard keep(this);
    Vec2 current, previous;
    if (hitTestTouchPoints(touch, current, previous)) recordTouchMove(current - previous);
    _pressed = false;
    const bool bounced = startBounceBackWhenOutOfBoundary();
    if (!bounced && _inertiaScrollEnabled) {
        const Vec2 velocity = calculateTouchMoveVelocity();
        if (velocity.x != 0 || velocity.y != 0) startDecayingAutoScroll(velocity * 0.7f, velocity);
    }
    if (_verticalScrollBar) _verticalScrollBar->onTouchEnded();
    if (_horizontalScrollBar) _horizontalScrollBar->onTouchEnded();
}

void ScrollView::recordTouchMove(const Vec2& deltaMove) {
    while (_touchMoveDisplacements.size() >= 5) {
        _touchMoveDisplacements.pop_front();
        _touchMoveTimeDeltas.pop_front();
    }
    _touchMoveDisplacements.push_back(deltaMove);
    const int64_t now = touchNow();
    _touchMoveTimeDeltas.push_back(static_cast<float>(now - _touchMovePreviousTimestamp) / 1000.0f);
    _touchMovePreviousTimestamp = now;
}

Vec2 ScrollView::calculateTouchMoveVelocity() const {
    float totalTime = 0;
    for (float t : _touchMoveTimeDeltas) totalTime += t;
    if (_touchMoveTimeDeltas.empty() || totalTime == 0 || totalTime >= _touchTotalTimeThreshold) return Vec2();
    Vec2 total;
    for (const Vec2& d : _touchMoveDisplacements) total += d;
    return Vec2(total.x / totalTime, total.y / totalTime);
}

void ScrollView::dragInnerContainer(const Vec2& deltaMove) {
    if (!_innerContainer) return;
    RetainGuard keep(this);
    Vec2 realMove = deltaMove;
    if (_bounceEnabled) {
        const Vec2 out = getOutOfBoundaryAmount(Vec2());
        if (out.x != 0) realMove.x *= 0.5f;
        if (out.y != 0) realMove.y *= 0.5f;
    } else {
        realMove += getOutOfBoundaryAmount(realMove);
    }
    bool reachedTop = false, reachedBottom = false, reachedLeft = false, reachedRight = false;
    if (realMove.y > 0) reachedBottom = _innerContainer->getBottomBoundary() + realMove.y >= _bottomBoundary;
    if (realMove.y < 0) reachedTop = _innerContainer->getTopBoundary() + realMove.y <= _topBoundary;
    if (realMove.x < 0) reachedRight = _innerContainer->getRightBoundary() + realMove.x <= _rightBoundary;
    if (realMove.x > 0) reachedLeft = _innerContainer->getLeftBoundary() + realMove.x >= _leftBoundary;
    moveInnerContainer(realMove, false);
    if (realMove.x != 0 || realMove.y != 0) dispatchScrollEvent(EventType::SCROLLING);
    if (reachedBottom) dispatchScrollEvent(EventType::REACHED_BOTTOM);
    if (reachedTop) dispatchScrollEvent(EventType::REACHED_TOP);
    if (reachedLeft) dispatchScrollEvent(EventType::REACHED_LEFT);
    if (reachedRight) dispatchScrollEvent(EventType::REACHED_RIGHT);
}

// ---- clone ----

Widget* ScrollView::createCloneInstance() { return ScrollView::create(); }

void ScrollView::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<ScrollView*>(widget);
    if (!model) return;
    Layout::copySpecialProperties(widget);
    setDirection(model->_direction);
    setInnerContainerPosition(model->getInnerContainerPosition());
    setInnerContainerSize(model->getInnerContainerSize());
    _topBoundary = model->_topBoundary;
    _bottomBoundary = model->_bottomBoundary;
    _leftBoundary = model->_leftBoundary;
    _rightBoundary = model->_rightBoundary;
    _pressed = model->_pressed;
    _childFocusCancelOffsetInInch = model->_childFocusCancelOffsetInInch;
    _touchMoveDisplacements = model->_touchMoveDisplacements;
    _touchMoveTimeDeltas = model->_touchMoveTimeDeltas;
    _touchMovePreviousTimestamp = model->_touchMovePreviousTimestamp;
    _autoScrolling = model->_autoScrolling;
    _autoScrollAttenuate = model->_autoScrollAttenuate;
    _autoScrollStartPosition = model->_autoScrollStartPosition;
    _autoScrollTargetDelta = model->_autoScrollTargetDelta;
    _autoScrollTotalTime = model->_autoScrollTotalTime;
    _autoScrollAccumulatedTime = model->_autoScrollAccumulatedTime;
    _autoScrollCurrentlyOutOfBoundary = model->_autoScrollCurrentlyOutOfBoundary;
    _autoScrollBraking = model->_autoScrollBraking;
    _autoScrollBrakingStartPosition = model->_autoScrollBrakingStartPosition;
    _inertiaScrollEnabled = model->_inertiaScrollEnabled;
    _bounceEnabled = model->_bounceEnabled;
    _eventCallback = model->_eventCallback;
    _editorEventCallback = model->_editorEventCallback;
    if (model->_scrollBarEnabled != _scrollBarEnabled) {
        if (_scrollBarEnabled) removeScrollBar();
        _scrollBarEnabled = model->_scrollBarEnabled;
        if (_scrollBarEnabled) initScrollBar();
    }
    if (_scrollBarEnabled) {
        if (_direction != Direction::HORIZONTAL)
            setScrollBarPositionFromCornerForVertical(model->getScrollBarPositionFromCornerForVertical());
        if (_direction != Direction::VERTICAL)
            setScrollBarPositionFromCornerForHorizontal(model->getScrollBarPositionFromCornerForHorizontal());
        setScrollBarWidth(model->getScrollBarWidth());
        setScrollBarColor(model->getScrollBarColor());
        setScrollBarAutoHideEnabled(model->isScrollBarAutoHideEnabled());
        setScrollBarAutoHideTime(model->getScrollBarAutoHideTime());
    }
}

} // namespace ui
} // namespace talvik2d
