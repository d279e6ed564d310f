#include "extensions/scroll-views/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "device/Device.h"
#include "device/GLView.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventListenerTouchOneByOne.h"
#include "runtime/Touch.h"
#include "scene/actions/ActionComposite.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "scene/graph/NodeLinks.h"

namespace talvik2d {
namespace extension {

namespace {

constexpr float kAnimationDuration = 0.15f;
constexpr float kDecelerationFactor = 0.95f;
constexpr float kStopSpeed = 1.0f;
constexpr float kInsetRatio = 0.2f;
constexpr float kDragResistance = 0.35f;
constexpr float kMoveInch = 7.0f / 160.0f;
constexpr unsigned int kScissorTest = 0x0C11; // GL_SCISSOR_TEST
const char* const kDecelerateKey = "zq.scrollview.decelerate";
const char* const kAnimatedScrollKey = "zq.scrollview.animated";

float convertDistanceFromPointToInch(float pointDistance) {
    GLView* view = Director::getInstance()->getOpenGLView();
    const float scale = view ? (view->getScaleX() + view->getScaleY()) / 2 : 1.0f;
    const int dpi = Device::getDPI();
    return pointDistance * scale / (dpi > 0 ? static_cast<float>(dpi) : 160.0f);
}

} // namespace

ScrollView* ScrollView::create(Size size, Node* container) {
    auto* view = new (std::nothrow) ScrollView();
    if (view && view->initWithViewSize(size, container)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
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

ScrollView::ScrollView() = default;

ScrollView::~ScrollView() {
    if (_animatedScroll && _container) _container->stopAction(_animatedScroll);
    _animatedScroll = nullptr;
    setTouchEnabled(false);
    if (_container) _container->release();
    for (auto& entry : _bridges) entry.second->release();
}

void ScrollView::keepBridge(const std::string& key, Ref* bridge) {
    if (bridge) bridge->retain();
    auto it = _bridges.find(key);
    if (it != _bridges.end()) {
        Ref* previous = it->second;
        _bridges.erase(it);
        previous->release();
    }
    if (bridge) _bridges[key] = bridge;
}

Ref* ScrollView::getBridge(const std::string& key) const {
    auto it = _bridges.find(key);
    return it == _bridges.end() ? nullptr : it->second;
}

bool ScrollView::init() { return initWithViewSize(Size(200, 200), nullptr); }

bool ScrollView::initWithViewSize(Size size, Node* container) {
    if (!canTakeContainer(container, "ScrollView::initWithViewSize")) return false;
    if (!Layer::init()) return false;
    if (!container) {
        container = Layer::create();
        container->ignoreAnchorPointForPosition(false);
        container->setAnchorPoint(Vec2(0, 0));
    }
    if (_container) _container->release();
    _container = container;
    _container->retain();
    setViewSize(size);
    setTouchEnabled(true);
    _touches.reserve(15);
    _delegate = nullptr;
    _bounceable = true;
    _clippingToBounds = true;
    _direction = ScrollDirection::Both;
    _container->setPosition(Vec2(0, 0));
    _touchLength = 0;
    addChild(_container);
    _minScale = _maxScale = 1.0f;
    return true;
}

bool ScrollView::isNodeVisible(Node* node) {
    const Vec2 offset = getContentOffset();
    const float scale = getZoomScale();
    const Rect viewRect(-offset.x / scale, -offset.y / scale, _viewSize.width / scale, _viewSize.height / scale);
    return node && viewRect.intersectsRect(node->getBoundingBox());
}

void ScrollView::pause(Ref*) {
    if (!_container) return;
    _container->pause();
    for (Node* child : _container->getChildren()) child->pause();
}

void ScrollView::resume(Ref*) {
    if (!_container) return;
    for (Node* child : _container->getChildren()) child->resume();
    _container->resume();
}

bool ScrollView::isTouchEnabled() const { return static_cast<bool>(_touchListener); }

void ScrollView::setTouchEnabled(bool enabled) {
    _touchListener.reset();
    if (enabled) {
        EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
        _touchListener.keep(dispatcher, EventListenerTouchOneByOne::create());
        _touchListener->setSwallowTouches(true);
        _touchListener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
        _touchListener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
        _touchListener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
        _touchListener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
        dispatcher->addEventListenerWithSceneGraphPriority(_touchListener.get(), this);
    } else {
        _dragging = false;
        _touchMoved = false;
        _touches.clear();
    }
}

void ScrollView::setContentOffset(Vec2 offset, bool animated) {
    if (!_container) return;
    if (animated) {
        setContentOffsetInDuration(offset, kAnimationDuration);
        return;
    }
    if (!_bounceable) {
        const Vec2 minOffset = minContainerOffset();
        const Vec2 maxOffset = maxContainerOffset();
        offset.x = std::max(minOffset.x, std::min(maxOffset.x, offset.x));
        offset.y = std::max(minOffset.y, std::min(maxOffset.y, offset.y));
    }
    _container->setPosition(offset);
    if (_delegate) _delegate->scrollViewDidScroll(this);
}

void ScrollView::setContentOffsetInDuration(Vec2 offset, float duration) {
    if (!_container) return;
    if (_animatedScroll) stopAnimatedContentOffset();
    FiniteTimeAction* move = MoveTo::create(duration, offset);
    FiniteTimeAction* done = CallFuncN::create([this](Node* node) { stoppedAnimatedScroll(node); });
    _animatedScroll = _container->runAction(Sequence::createWithTwoActions(move, done));
    schedule([this](float dt) { performedAnimatedScroll(dt); }, kAnimatedScrollKey);
}

void ScrollView::stopAnimatedContentOffset() {
    if (_animatedScroll && _container) _container->stopAction(_animatedScroll);
    _animatedScroll = nullptr;
    unschedule(kAnimatedScrollKey);
    if (_delegate) _delegate->scrollViewDidScroll(this);
}

Vec2 ScrollView::getContentOffset() { return _container ? _container->getPosition() : Vec2(); }

void ScrollView::setZoomScale(float s) {
    if (!_container || _container->getScale() == s) return;
    Vec2 center;
    if (_touchLength == 0.0f)
        center = convertToWorldSpace(Vec2(_viewSize.width * 0.5f, _viewSize.height * 0.5f));
    else
        center = _touchPoint;
    const Vec2 oldCenter = _container->convertToNodeSpace(center);
    _container->setScale(std::max(_minScale, std::min(_maxScale, s)));
    const Vec2 newCenter = _container->convertToWorldSpace(oldCenter);
    const Vec2 offset = center - newCenter;
    if (_delegate) _delegate->scrollViewDidZoom(this);
    setContentOffset(_container->getPosition() + offset);
}

float ScrollView::getZoomScale() { return _container ? _container->getScale() : 1.0f; }

void ScrollView::setZoomScale(float s, bool animated) {
    if (animated)
        setZoomScaleInDuration(s, kAnimationDuration);
    else
        setZoomScale(s);
}

void ScrollView::setZoomScaleInDuration(float s, float duration) {
    // Off screen the tween would never run, and its action would keep the view alive.
    if (duration <= 0 || !isRunning()) {
        setZoomScale(s);
        return;
    }
    if (_container && _container->getScale() != s)
        runAction(ActionTween::create(duration, "zoomScale", _container->getScale(), s));
}

void ScrollView::updateTweenAction(float value, const std::string&) { setZoomScale(value); }

void ScrollView::setViewSize(Size size) {
    _viewSize = size;
    Node::setContentSize(size);
}

bool ScrollView::canTakeContainer(const Node* container, const char* caller) const {
    // Its own children and those of the container in place leave before it is added.
    if (container && container->getParent() && _container && container->getParent() == _container)
        return canHoldNode(this, container, caller);
    return canTakeIntoTree(this, container, caller);
}

void ScrollView::setContainer(Node* container) {
    // Itself or a node above it would empty itself without end; another's child would be kept, not shown.
    if (!container || !canTakeContainer(container, "ScrollView::setContainer")) return;
    container->retain(); // it may be a child of ours about to be removed
    removeAllChildrenWithCleanup(true);
    if (_container) _container->release();
    _container = container;
    _container->ignoreAnchorPointForPosition(false);
    _container->setAnchorPoint(Vec2(0, 0));
    addChild(_container);
    setViewSize(_viewSize);
}

void ScrollView::settleContainer(bool animated) {
    const Vec2 minOffset = minContainerOffset();
    const Vec2 maxOffset = maxContainerOffset();
    const Vec2 oldPoint = _container->getPosition();
    float newX = oldPoint.x;
    float newY = oldPoint.y;
    if (_direction == ScrollDirection::Both || _direction == ScrollDirection::Horizontal) {
        newX = std::max(newX, minOffset.x);
        newX = std::min(newX, maxOffset.x);
    }
    if (_direction == ScrollDirection::Both || _direction == ScrollDirection::Vertical) {
        newY = std::min(newY, maxOffset.y);
        newY = std::max(newY, minOffset.y);
    }
    if (newY != oldPoint.y || newX != oldPoint.x) setContentOffset(Vec2(newX, newY), animated);
}

Vec2 ScrollView::maxContainerOffset() {
    if (!_container) return Vec2();
    const Vec2 anchor = _container->isIgnoreAnchorPointForPosition() ? Vec2() : _container->getAnchorPoint();
    const float w = _container->getContentSize().width * _container->getScaleX();
    const float h = _container->getContentSize().height * _container->getScaleY();
    return Vec2(anchor.x * w, anchor.y * h);
}

Vec2 ScrollView::minContainerOffset() {
    if (!_container) return Vec2();
    const Vec2 anchor = _container->isIgnoreAnchorPointForPosition() ? Vec2() : _container->getAnchorPoint();
    const float w = _container->getContentSize().width * _container->getScaleX();
    const float h = _container->getContentSize().height * _container->getScaleY();
    return Vec2(_viewSize.width - (1 - anchor.x) * w, _viewSize.height - (1 - anchor.y) * h);
}

void ScrollView::decelerateStep(float) {
    if (_dragging || !_container) {
        unschedule(kDecelerateKey);
        return;
    }
    _container->setPosition(_container->getPosition() + _scrollDistance);
    Vec2 maxInset, minInset;
    if (_bounceable) {
        maxInset = _maxInset;
        minInset = _minInset;
    } else {
        maxInset = maxContainerOffset();
        minInset = minContainerOffset();
    }
    const float newX = _container->getPosition().x;
    const float newY = _container->getPosition().y;
    _scrollDistance = _scrollDistance * kDecelerationFactor;
    setContentOffset(Vec2(newX, newY));
    const bool vertical = _direction == ScrollDirection::Vertical || _direction == ScrollDirection::Both;
    const bool horizontal = _direction == ScrollDirection::Horizontal || _direction == ScrollDirection::Both;
    if ((std::fabs(_scrollDistance.x) <= kStopSpeed && std::fabs(_scrollDistance.y) <= kStopSpeed) ||
        (vertical && (newY >= maxInset.y || newY <= minInset.y)) ||
        (horizontal && (newX >= maxInset.x || newX <= minInset.x))) {
        unschedule(kDecelerateKey);
        settleContainer(true);
    }
}

void ScrollView::stoppedAnimatedScroll(Node*) {
    _animatedScroll = nullptr;
    unschedule(kAnimatedScrollKey);
    if (_delegate) _delegate->scrollViewDidScroll(this);
}

void ScrollView::performedAnimatedScroll(float) {
    if (_dragging) {
        unschedule(kAnimatedScrollKey);
        return;
    }
    if (_delegate) _delegate->scrollViewDidScroll(this);
}

const Size& ScrollView::getContentSize() const { return _container ? _container->getContentSize() : _contentSize; }

void ScrollView::setContentSize(const Size& size) {
    if (!_container) return;
    _container->setContentSize(size);
    updateInset();
}

void ScrollView::updateInset() {
    if (!_container) return;
    _maxInset = maxContainerOffset();
    _maxInset = Vec2(_maxInset.x + _viewSize.width * kInsetRatio, _maxInset.y + _viewSize.height * kInsetRatio);
    _minInset = minContainerOffset();
    _minInset = Vec2(_minInset.x - _viewSize.width * kInsetRatio, _minInset.y - _viewSize.height * kInsetRatio);
}

void ScrollView::addChild(Node* child, int zOrder, int tag) {
    if (_container != child && _container)
        _container->addChild(child, zOrder, tag);
    else
        Layer::addChild(child, zOrder, tag);
}

void ScrollView::addChild(Node* child, int zOrder, const std::string& name) {
    if (_container != child && _container)
        _container->addChild(child, zOrder, name);
    else
        Layer::addChild(child, zOrder, name);
}

void ScrollView::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void ScrollView::removeAllChildrenWithCleanup(bool cleanup) {
    if (_container) _container->removeAllChildrenWithCleanup(cleanup);
    Layer::removeAllChildrenWithCleanup(cleanup);
}

void ScrollView::removeChild(Node* child, bool cleanup) {
    if (_container != child && _container)
        _container->removeChild(child, cleanup);
    else
        Layer::removeChild(child, cleanup);
}

void ScrollView::clipBegin() {
    if (!_clippingToBounds) return;
    _scissorRestored = false;
    const Rect frame = getWorldViewRect();
    GLView* view = Director::getInstance()->getOpenGLView();
    if (!view) return;
    if (view->isScissorEnabled()) {
        _scissorRestored = true;
        _parentScissorRect = view->getScissorRect();
        if (frame.intersectsRect(_parentScissorRect)) {
            const float x = std::max(frame.origin.x, _parentScissorRect.origin.x);
            const float y = std::max(frame.origin.y, _parentScissorRect.origin.y);
            const float xx = std::min(frame.origin.x + frame.size.width,
                                      _parentScissorRect.origin.x + _parentScissorRect.size.width);
            const float yy = std::min(frame.origin.y + frame.size.height,
                                      _parentScissorRect.origin.y + _parentScissorRect.size.height);
            view->setScissorInPoints(x, y, xx - x, yy - y);
        }
    } else {
        GL::setEnabled(kScissorTest, true);
        view->setScissorInPoints(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height);
    }
}

void ScrollView::clipEnd() {
    if (!_clippingToBounds) return;
    if (_scissorRestored) {
        if (GLView* view = Director::getInstance()->getOpenGLView())
            view->setScissorInPoints(_parentScissorRect.origin.x, _parentScissorRect.origin.y,
                                     _parentScissorRect.size.width, _parentScissorRect.size.height);
    } else {
        GL::setEnabled(kScissorTest, false);
    }
}

void ScrollView::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!isVisible() || !renderer) return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    Director* director = Director::getInstance();
    director->pushMatrix(MatrixStackType::MODELVIEW);
    director->loadMatrix(MatrixStackType::MODELVIEW, _modelViewTransform);
    _clipBeginCommand.init(_globalZOrder);
    _clipBeginCommand.func = [this] { clipBegin(); };
    renderer->addCommand(&_clipBeginCommand);
    if (!_children.empty()) {
        ssize_t i = 0;
        for (; i < _children.size(); ++i) {
            Node* child = _children.at(i);
            if (child->getLocalZOrder() >= 0) break;
            child->visit(renderer, _modelViewTransform, flags);
        }
        if (isVisitableByVisitingCamera()) draw(renderer, _modelViewTransform, flags);
        for (; i < _children.size(); ++i) _children.at(i)->visit(renderer, _modelViewTransform, flags);
    } else if (isVisitableByVisitingCamera()) {
        draw(renderer, _modelViewTransform, flags);
    }
    _clipEndCommand.init(_globalZOrder);
    _clipEndCommand.func = [this] { clipEnd(); };
    renderer->addCommand(&_clipEndCommand);
    director->popMatrix(MatrixStackType::MODELVIEW);
}

bool ScrollView::onTouchBegan(Touch* touch, Event*) {
    if (!isVisible() || !hasVisibleParents()) return false;
    dropTouchesNobodyEnds();
    const Rect frame = getWorldViewRect();
    if (_touches.size() > 2 || _touchMoved || !frame.containsPoint(touch->getLocation())) return false;
    if (std::find(_touches.begin(), _touches.end(), touch) == _touches.end()) _touches.push_back(touch);
    if (_touches.size() == 1) {
        _touchPoint = convertTouchToNodeSpace(touch);
        _touchMoved = false;
        _dragging = true;
        _scrollDistance = Vec2(0, 0);
        _touchLength = 0;
    } else if (_touches.size() == 2) {
        _touchPoint = (convertTouchToNodeSpace(_touches[0]) + convertTouchToNodeSpace(_touches[1])) * 0.5f;
        _touchLength =
            _container->convertTouchToNodeSpace(_touches[0]).distance(_container->convertTouchToNodeSpace(_touches[1]));
        _dragging = false;
    }
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event*) {
    if (!isVisible() || !_container) return;
    if (std::find(_touches.begin(), _touches.end(), touch) == _touches.end()) return;
    if (_touches.size() == 1 && _dragging) {
        const Vec2 newPoint = convertTouchToNodeSpace(_touches[0]);
        Vec2 moveDistance = newPoint - _touchPoint;
        const Vec2 position = _container->getPosition();
        const Vec2 minOffset = minContainerOffset();
        const Vec2 maxOffset = maxContainerOffset();
        float dis = 0;
        const bool outsideX = position.x < minOffset.x || position.x > maxOffset.x;
        const bool outsideY = position.y < minOffset.y || position.y > maxOffset.y;
        if (_direction == ScrollDirection::Vertical) {
            dis = moveDistance.y;
            if (outsideY) moveDistance.y *= kDragResistance;
        } else if (_direction == ScrollDirection::Horizontal) {
            dis = moveDistance.x;
            if (outsideX) moveDistance.x *= kDragResistance;
        } else {
            dis = std::sqrt(moveDistance.x * moveDistance.x + moveDistance.y * moveDistance.y);
            if (outsideY) moveDistance.y *= kDragResistance;
            if (outsideX) moveDistance.x *= kDragResistance;
        }
        if (!_touchMoved) {
            if (std::fabs(convertDistanceFromPointToInch(dis)) < kMoveInch) return;
            moveDistance = Vec2(0, 0);
        }
        _touchPoint = newPoint;
        _touchMoved = true;
        if (_dragging) {
            switch (_direction) {
            case ScrollDirection::Vertical:
                moveDistance = Vec2(0, moveDistance.y);
                break;
            case ScrollDirection::Horizontal:
                moveDistance = Vec2(moveDistance.x, 0);
                break;
            default:
                break;
            }
            _scrollDistance = moveDistance;
            setContentOffset(_container->getPosition() + moveDistance);
        }
    } else if (_touches.size() == 2 && !_dragging && _touchLength != 0) {
        const float len =
            _container->convertTouchToNodeSpace(_touches[0]).distance(_container->convertTouchToNodeSpace(_touches[1]));
        setZoomScale(getZoomScale() * len / _touchLength);
    }
}

void ScrollView::dropTouchesNobodyEnds() {
    // The platform holds a touch until it ends; one that only this view still holds was let go by its maker
    // without an end and would count here for ever.
    const auto stale = std::remove_if(_touches.begin(), _touches.end(),
                                      [](const RefPtr<Touch>& t) { return t->getReferenceCount() == 1; });
    if (stale == _touches.end()) return;
    _touches.erase(stale, _touches.end());
    endGestureIfNoTouches();
}

void ScrollView::dropTouch(Touch* touch) {
    auto it = std::find(_touches.begin(), _touches.end(), touch);
    if (it != _touches.end()) _touches.erase(it);
    endGestureIfNoTouches();
}

void ScrollView::endGestureIfNoTouches() {
    if (!_touches.empty()) return;
    _dragging = false;
    _touchMoved = false;
}

void ScrollView::onTouchEnded(Touch* touch, Event*) {
    // An ended touch is dropped even while hidden: the list never keeps a touch the dispatcher has freed.
    if (std::find(_touches.begin(), _touches.end(), touch) == _touches.end()) return;
    if (isVisible() && _touches.size() == 1 && _touchMoved)
        schedule([this](float dt) { decelerateStep(dt); }, kDecelerateKey);
    dropTouch(touch);
}

void ScrollView::onTouchCancelled(Touch* touch, Event*) { dropTouch(touch); }

bool ScrollView::hasVisibleParents() const {
    for (const Node* parent = getParent(); parent; parent = parent->getParent())
        if (!parent->isVisible()) return false;
    return true;
}

Rect ScrollView::getWorldViewRect() {
    const Vec2 screenPos = convertToWorldSpace(Vec2(0, 0));
    float scaleX = getScaleX();
    float scaleY = getScaleY();
    for (Node* p = _parent; p; p = p->getParent()) {
        scaleX *= p->getScaleX();
        scaleY *= p->getScaleY();
    }
    Vec2 origin = screenPos;
    if (scaleX < 0.f) {
        origin.x = origin.x + _viewSize.width * scaleX;
        scaleX = -scaleX;
    }
    if (scaleY < 0.f) {
        origin.y = origin.y + _viewSize.height * scaleY;
        scaleY = -scaleY;
    }
    return Rect(origin.x, origin.y, _viewSize.width * scaleX, _viewSize.height * scaleY);
}

} // namespace extension
} // namespace talvik2d
