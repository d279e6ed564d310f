#include "widgets/Widget.h"

#include <new>

#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "runtime/Director.h"
#include "runtime/DirectorPresence.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventFocus.h"
#include "runtime/EventListenerKeyboard.h"
#include "runtime/EventListenerTouchOneByOne.h"
#include "runtime/ScriptEngineProtocol.h"
#include "runtime/Touch.h"
#include "scene/graph/Camera.h"
#include "scene/graph/TouchCamera.h"
#include "widgets/Layout.h"
#include "widgets/LayoutComponent.h"
#include "widgets/RetainGuard.h"

namespace talvik2d {
namespace ui {

Widget* Widget::s_focusedWidget = nullptr;
Widget::FocusNavigationController* Widget::s_focusNavigationController = nullptr;

namespace {

Size percentOf(const Size& parent, const Vec2& percent) {
    return Size(parent.width * percent.x, parent.height * percent.y);
}

float ratio(float value, float whole) { return whole > 0 ? value / whole : 0.0f; }

} // namespace

Widget::Widget() = default;

Widget* Widget::create() {
    auto* widget = new (std::nothrow) Widget();
    if (widget && widget->init()) {
        widget->autorelease();
        return widget;
    }
    delete widget;
    return nullptr;
}

Widget::~Widget() {
    setTouchEnabled(false);
    if (s_focusNavigationController && s_focusNavigationController->getTrackedWidget() == this)
        s_focusNavigationController->setTrackedWidget(nullptr);
    if (s_focusedWidget == this) {
        delete s_focusNavigationController;
        s_focusNavigationController = nullptr;
        s_focusedWidget = nullptr;
    }
    for (auto& entry : _layoutParameters) entry.second->release();
    _layoutParameters.clear();
}

void Widget::ensureRenderers() {
    if (_renderersMade) return;
    _renderersMade = true;
    initRenderer();
}

bool Widget::init() {
    if (!ProtectedNode::init()) return false;
    ensureRenderers();
    setBright(true);
    onFocusChanged = [this](Widget* lost, Widget* got) { onFocusChange(lost, got); };
    nextFocusOverride = nullptr;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    ignoreContentAdaptWithSize(true);
    return true;
}

void Widget::onEnter() {
    ensureRenderers();
    if (offerToScriptExtended(kNodeOnEnter)) return;
    if (!_layoutComponentEnabled) updateSizeAndPosition();
    ProtectedNode::onEnter();
}

void Widget::onExit() {
    if (offerToScriptExtended(kNodeOnExit)) return;
    unscheduleUpdate();
    ProtectedNode::onExit();
}

void Widget::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    ensureRenderers();
    adaptRenderers();
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
}

void Widget::applyNineSliceSizeModel(bool enabled, bool& prevIgnoreSize) {
    if (enabled) {
        // The override of ignoreContentAdaptWithSize may store what it is given: keep the earlier model.
        const bool ignoreBefore = _ignoreSize;
        ignoreContentAdaptWithSize(false);
        prevIgnoreSize = ignoreBefore;
    } else {
        ignoreContentAdaptWithSize(prevIgnoreSize);
    }
}

Widget* Widget::getWidgetParent() const { return dynamic_cast<Widget*>(_parent); }

Size Widget::parentContentSize() const { return _parent ? _parent->getContentSize() : Size(); }

// ---- size and position ----

void Widget::setContentSize(const Size& contentSize) {
    if (contentSize.equals(_contentSize)) return;
    ProtectedNode::setContentSize(contentSize);
    _customSize = contentSize;
    if (!_unifySizeEnabled && _ignoreSize) ProtectedNode::setContentSize(getVirtualRendererSize());
    if (!_layoutComponentEnabled && _running) {
        const Size parent = parentContentSize();
        _sizePercent = Vec2(ratio(_customSize.width, parent.width), ratio(_customSize.height, parent.height));
    }
    onSizeChanged();
}

void Widget::setSizePercent(const Vec2& percent) {
    if (_layoutComponentEnabled) {
        LayoutComponent* component = ensureLayoutComponent();
        if (!component) return;
        component->setUsingPercentContentSize(true);
        component->setPercentContentSize(percent);
        component->refreshLayout();
        return;
    }
    _sizePercent = percent;
    Size size = _customSize;
    if (_running) size = percentOf(parentContentSize(), percent);
    setContentSize(_ignoreSize ? getVirtualRendererSize() : size);
    _customSize = size;
}

const Vec2& Widget::getSizePercent() {
    if (_layoutComponentEnabled) {
        if (LayoutComponent* component = ensureLayoutComponent()) _sizePercent = component->getPercentContentSize();
    }
    return _sizePercent;
}

void Widget::setSizeType(SizeType type) {
    _sizeType = type;
    if (_layoutComponentEnabled) {
        if (LayoutComponent* component = ensureLayoutComponent())
            component->setUsingPercentContentSize(type == SizeType::PERCENT);
    }
}

void Widget::setPositionType(PositionType type) {
    _positionType = type;
    if (_layoutComponentEnabled) {
        if (LayoutComponent* component = ensureLayoutComponent()) {
            const bool percent = type != PositionType::ABSOLUTE;
            component->setPositionPercentXEnabled(percent);
            component->setPositionPercentYEnabled(percent);
        }
    }
}

void Widget::setPosition(const Vec2& pos) {
    if (!_layoutComponentEnabled && _running) {
        if (Widget* parent = getWidgetParent()) {
            const Size& size = parent->getContentSize();
            if (size.width <= 0 || size.height <= 0)
                _positionPercent = Vec2();
            else
                _positionPercent = Vec2(pos.x / size.width, pos.y / size.height);
        }
    }
    ProtectedNode::setPosition(pos);
}

void Widget::setPositionPercent(const Vec2& percent) {
    if (_layoutComponentEnabled) {
        if (LayoutComponent* component = ensureLayoutComponent()) {
            component->setPositionPercentX(percent.x);
            component->setPositionPercentY(percent.y);
            component->refreshLayout();
        }
        return;
    }
    _positionPercent = percent;
    if (_running) {
        if (Widget* parent = getWidgetParent()) {
            const Size& size = parent->getContentSize();
            setPosition(Vec2(size.width * percent.x, size.height * percent.y));
        }
    }
}

const Vec2& Widget::getPositionPercent() {
    if (_layoutComponentEnabled) {
        if (LayoutComponent* component = ensureLayoutComponent())
            _positionPercent = Vec2(component->getPositionPercentX(), component->getPositionPercentY());
    }
    return _positionPercent;
}

void Widget::updateSizeAndPosition() {
    // A detached widget has nothing to measure against.
    if (!_parent) return;
    updateSizeAndPosition(_parent->getContentSize());
}

void Widget::updateSizeAndPosition(const Size& parentSize) {
    switch (_sizeType) {
    case SizeType::ABSOLUTE:
        setContentSize(_ignoreSize ? getVirtualRendererSize() : _customSize);
        _sizePercent = Vec2(ratio(_customSize.width, parentSize.width), ratio(_customSize.height, parentSize.height));
        break;
    case SizeType::PERCENT: {
        const Size size = percentOf(parentSize, _sizePercent);
        setContentSize(_ignoreSize ? getVirtualRendererSize() : size);
        _customSize = size;
        break;
    }
    }
    Vec2 position = getPosition();
    switch (_positionType) {
    case PositionType::ABSOLUTE:
        if (parentSize.width <= 0 || parentSize.height <= 0)
            _positionPercent = Vec2();
        else
            _positionPercent = Vec2(position.x / parentSize.width, position.y / parentSize.height);
        break;
    case PositionType::PERCENT:
        position = Vec2(parentSize.width * _positionPercent.x, parentSize.height * _positionPercent.y);
        break;
    }
    setPosition(position);
}

void Widget::ignoreContentAdaptWithSize(bool ignore) {
    if (_unifySizeEnabled) {
        setContentSize(_customSize);
        return;
    }
    if (_ignoreSize == ignore) return;
    _ignoreSize = ignore;
    setContentSize(ignore ? getVirtualRendererSize() : _customSize);
}

void Widget::fitContentSizeToTexture(const Size& size) {
    setContentSize(_unifySizeEnabled || _ignoreSize ? size : _customSize);
}

void Widget::onSizeChanged() {
    if (_layoutComponentEnabled) return;
    // A child's resize may reorder the list: walk a retained copy.
    const Vector<Node*> children = _children;
    for (Node* child : children) {
        if (auto* widget = dynamic_cast<Widget*>(child)) widget->updateSizeAndPosition();
    }
}

Vec2 Widget::getWorldPosition() const {
    return convertToWorldSpace(Vec2(_anchorPoint.x * _contentSize.width, _anchorPoint.y * _contentSize.height));
}

float Widget::getLeftBoundary() const { return getPosition().x - _anchorPoint.x * _contentSize.width; }
float Widget::getBottomBoundary() const { return getPosition().y - _anchorPoint.y * _contentSize.height; }
float Widget::getRightBoundary() const { return getLeftBoundary() + _contentSize.width; }
float Widget::getTopBoundary() const { return getBottomBoundary() + _contentSize.height; }

LayoutComponent* Widget::ensureLayoutComponent() { return LayoutComponent::bindLayoutComponent(this); }

// ---- look ----

void Widget::setEnabled(bool enabled) {
    _enabled = enabled;
    setBright(enabled);
}

void Widget::setBright(bool bright) {
    _bright = bright;
    if (_bright) {
        _brightStyle = BrightStyle::NONE;
        setBrightStyle(BrightStyle::NORMAL);
    } else {
        onPressStateChangedToDisabled();
    }
}

void Widget::setBrightStyle(BrightStyle style) {
    if (_brightStyle == style) return;
    _brightStyle = style;
    switch (_brightStyle) {
    case BrightStyle::NORMAL:
        onPressStateChangedToNormal();
        break;
    case BrightStyle::HIGHLIGHT:
        onPressStateChangedToPressed();
        break;
    case BrightStyle::NONE:
        break;
    }
}

void Widget::setHighlighted(bool highlight) {
    if (highlight == _highlighted) return;
    _highlighted = highlight;
    if (_bright)
        setBrightStyle(highlight ? BrightStyle::HIGHLIGHT : BrightStyle::NORMAL);
    else
        onPressStateChangedToDisabled();
}

void Widget::reapplyColorAndOpacity() {
    setColor(getColor());
    setOpacity(getOpacity());
}

GLProgramState* Widget::normalProgramState() {
    return GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
}

GLProgramState* Widget::grayProgramState() {
    return GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_GRAYSCALE);
}

// ---- flipping ----

void Widget::setScaleX(float scaleX) { ProtectedNode::setScaleX(_flippedX ? -scaleX : scaleX); }

float Widget::getScaleX() const {
    const float s = ProtectedNode::getScaleX();
    return _flippedX ? -s : s;
}

void Widget::setScaleY(float scaleY) { ProtectedNode::setScaleY(_flippedY ? -scaleY : scaleY); }

float Widget::getScaleY() const {
    const float s = ProtectedNode::getScaleY();
    return _flippedY ? -s : s;
}

void Widget::setScale(float scale) {
    setScaleX(scale);
    setScaleY(scale);
    setScaleZ(scale);
}

void Widget::setScale(float scaleX, float scaleY) {
    setScaleX(scaleX);
    setScaleY(scaleY);
}

void Widget::setFlippedX(bool flippedX) {
    const float scale = getScaleX();
    _flippedX = flippedX;
    setScaleX(scale);
}

void Widget::setFlippedY(bool flippedY) {
    const float scale = getScaleY();
    _flippedY = flippedY;
    setScaleY(scale);
}

// ---- layout parameters ----

void Widget::setLayoutParameter(LayoutParameter* parameter) {
    if (!parameter) return;
    const int type = static_cast<int>(parameter->getLayoutType());
    parameter->retain();
    auto it = _layoutParameters.find(type);
    if (it != _layoutParameters.end()) {
        it->second->release();
        it->second = parameter;
    } else {
        _layoutParameters.emplace(type, parameter);
    }
    _layoutParameterType = parameter->getLayoutType();
}

LayoutParameter* Widget::getLayoutParameter() const { return getLayoutParameterOfType(_layoutParameterType); }

LayoutParameter* Widget::getLayoutParameterOfType(LayoutParameter::Type type) const {
    auto it = _layoutParameters.find(static_cast<int>(type));
    return it == _layoutParameters.end() ? nullptr : it->second;
}

// ---- touch ----

void Widget::setTouchEnabled(bool enabled) {
    if (enabled == _touchEnabled) return;
    _touchEnabled = enabled;
    if (enabled) {
        _touchListener.keep(_services->eventDispatcher, EventListenerTouchOneByOne::create());
        if (!_touchListener) {
            _touchEnabled = false;
            return;
        }
        _touchListener->setSwallowTouches(true);
        _touchListener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
        _touchListener->onTouchMoved = [this](Touch* t, Event* e) {
            _hitCamera = liveTouchCamera(_hitCamera);
            onTouchMoved(t, e);
        };
        _touchListener->onTouchEnded = [this](Touch* t, Event* e) {
            _hitCamera = liveTouchCamera(_hitCamera);
            onTouchEnded(t, e);
        };
        _touchListener->onTouchCancelled = [this](Touch* t, Event* e) {
            _hitCamera = liveTouchCamera(_hitCamera);
            onTouchCancelled(t, e);
        };
        if (_services->eventDispatcher)
            _services->eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener.get(), this);
    } else {
        // The dispatcher may still hold the listener until its dispatch ends: it must not call back.
        if (_touchListener) {
            _touchListener->onTouchBegan = nullptr;
            _touchListener->onTouchMoved = nullptr;
            _touchListener->onTouchEnded = nullptr;
            _touchListener->onTouchCancelled = nullptr;
        }
        _touchListener.reset();
    }
}

void Widget::setSwallowTouches(bool swallow) {
    if (_touchListener) _touchListener->setSwallowTouches(swallow);
}

bool Widget::isSwallowTouches() const { return _touchListener && _touchListener->isSwallowTouches(); }

bool Widget::hitTest(const Vec2& pt, const Camera* camera, Vec3* p) const {
    const Rect rect(0, 0, _contentSize.width, _contentSize.height);
    return isScreenPointInRect(pt, camera, getWorldToNodeTransform(), rect, p);
}

bool Widget::isClippingParentContainsPoint(const Vec2& pt) {
    Layout* clippingParent = nullptr;
    for (Node* parent = _parent; parent; parent = parent->getParent()) {
        auto* layout = dynamic_cast<Layout*>(parent);
        if (layout && layout->isClippingEnabled()) {
            clippingParent = layout;
            break;
        }
    }
    if (!clippingParent) return true;
    const Camera* camera = Camera::getVisitingCamera();
    if (!camera) camera = _hitCamera;
    if (!clippingParent->hitTest(pt, camera, nullptr)) return false;
    // Every enclosing clipping layout must hold the point; without a visiting camera each tests with its own.
    return clippingParent->isClippingParentContainsPoint(pt);
}

bool Widget::onTouchBegan(Touch* touch, Event* /*unusedEvent*/) {
    RetainGuard keep(this);
    _touchHit = false;
    bool candidate = isVisible() && _enabled;
    for (Node* node = _parent; candidate && node; node = node->getParent()) {
        if (auto* widget = dynamic_cast<Widget*>(node)) candidate = widget->isEnabled();
    }
    for (Node* node = _parent; candidate && node; node = node->getParent()) candidate = node->isVisible();
    if (candidate) {
        _touchBeganPosition = touch->getLocation();
        const Camera* camera = Camera::getVisitingCamera();
        if (hitTest(_touchBeganPosition, camera, nullptr) && isClippingParentContainsPoint(_touchBeganPosition)) {
            _hitCamera = camera;
            _touchHit = true;
        }
    }
    if (!_touchHit) return false;
    setHighlighted(true);
    if (_propagateTouchEvents) propagateTouchEvent(TouchEventType::BEGAN, this, touch);
    pushDownEvent();
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event* /*unusedEvent*/) {
    RetainGuard keep(this);
    _touchMovePosition = touch->getLocation();
    setHighlighted(hitTest(_touchMovePosition, _hitCamera, nullptr));
    if (_propagateTouchEvents) propagateTouchEvent(TouchEventType::MOVED, this, touch);
    moveEvent();
}

void Widget::onTouchEnded(Touch* touch, Event* /*unusedEvent*/) {
    RetainGuard keep(this);
    _touchEndPosition = touch->getLocation();
    if (_propagateTouchEvents) propagateTouchEvent(TouchEventType::ENDED, this, touch);
    const bool highlight = _highlighted;
    setHighlighted(false);
    if (highlight)
        releaseUpEvent();
    else
        cancelUpEvent();
}

void Widget::onTouchCancelled(Touch* /*touch*/, Event* /*unusedEvent*/) {
    RetainGuard keep(this);
    setHighlighted(false);
    cancelUpEvent();
}

void Widget::propagateTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    Widget* parent = getWidgetParent();
    if (!parent) return;
    RetainGuard keep(parent);
    parent->_hitCamera = _hitCamera;
    parent->interceptTouchEvent(event, sender, touch);
    parent->_hitCamera = nullptr;
}

void Widget::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    propagateTouchEvent(event, sender, touch);
}

void Widget::pushDownEvent() {
    RetainGuard keep(this);
    if (_touchEventCallback) _touchEventCallback(this, TouchEventType::BEGAN);
}

void Widget::moveEvent() {
    RetainGuard keep(this);
    if (_touchEventCallback) _touchEventCallback(this, TouchEventType::MOVED);
}

void Widget::releaseUpEvent() {
    RetainGuard keep(this);
    if (_focusEnabled && s_focusedWidget != this) dispatchFocusEvent(s_focusedWidget, this);
    if (_touchEventCallback) _touchEventCallback(this, TouchEventType::ENDED);
    if (_clickEventCallback) _clickEventCallback(this);
}

void Widget::cancelUpEvent() {
    RetainGuard keep(this);
    if (_touchEventCallback) _touchEventCallback(this, TouchEventType::CANCELED);
}

// ---- focus ----

void Widget::setFocused(bool focus) {
    _focused = focus;
    if (focus) {
        s_focusedWidget = this;
        if (s_focusNavigationController) s_focusNavigationController->setTrackedWidget(this);
    }
}

void Widget::onFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus) {
    if (widgetLostFocus) widgetLostFocus->setFocused(false);
    if (widgetGetFocus) widgetGetFocus->setFocused(true);
}

void Widget::requestFocus() {
    if (this == s_focusedWidget) return;
    dispatchFocusEvent(s_focusedWidget, this);
}

Widget* Widget::getCurrentFocusedWidget() { return s_focusedWidget; }

void Widget::dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus) {
    if (widgetLoseFocus && !widgetLoseFocus->isFocused()) widgetLoseFocus = s_focusedWidget;
    if (widgetGetFocus == widgetLoseFocus) return;
    // A focus callback may drop either widget: both live until the event has gone out.
    if (widgetGetFocus) widgetGetFocus->retain();
    if (widgetLoseFocus) widgetLoseFocus->retain();
    if (widgetGetFocus && widgetGetFocus->onFocusChanged)
        widgetGetFocus->onFocusChanged(widgetLoseFocus, widgetGetFocus);
    if (widgetLoseFocus && widgetLoseFocus->onFocusChanged)
        widgetLoseFocus->onFocusChanged(widgetLoseFocus, widgetGetFocus);
    EventFocus event(widgetLoseFocus, widgetGetFocus);
    if (Director* director = Director::getInstance()) director->getEventDispatcher()->dispatchEvent(&event);
    if (widgetLoseFocus) widgetLoseFocus->release();
    if (widgetGetFocus) widgetGetFocus->release();
}

namespace {
int focusSearchDepth = 0;
} // namespace

Widget::FocusSearch::FocusSearch() { ++focusSearchDepth; }
Widget::FocusSearch::~FocusSearch() { --focusSearchDepth; }
bool Widget::FocusSearch::tooDeep() const { return focusSearchDepth > kFocusSearchDepth; }

Widget* Widget::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    const FocusSearch search;
    if (search.tooDeep()) return current;
    if (nextFocusOverride) {
        if (Widget* next = nextFocusOverride(direction)) {
            dispatchFocusEvent(this, next);
            return next;
        }
    }
    auto* currentLayout = dynamic_cast<Layout*>(current);
    if (_focused || currentLayout) {
        if (auto* parentLayout = dynamic_cast<Layout*>(_parent))
            return parentLayout->findNextFocusedWidget(direction, current);
        if (currentLayout) return currentLayout->findNextFocusedWidget(direction, current);
        return current;
    }
    return current;
}

void Widget::enableDpadNavigation(bool enable) {
    if (enable) {
        if (!s_focusNavigationController) {
            s_focusNavigationController = new (std::nothrow) FocusNavigationController();
            if (!s_focusNavigationController) return;
            if (s_focusedWidget) s_focusNavigationController->setTrackedWidget(s_focusedWidget);
        }
        s_focusNavigationController->enableFocusNavigation(true);
    } else {
        delete s_focusNavigationController;
        s_focusNavigationController = nullptr;
    }
}

Widget::FocusNavigationController::~FocusNavigationController() { removeKeyboardEventListener(); }

void Widget::FocusNavigationController::enableFocusNavigation(bool flag) {
    if (_navigationEnabled == flag) return;
    _navigationEnabled = flag;
    if (flag)
        addKeyboardEventListener();
    else
        removeKeyboardEventListener();
}

void Widget::FocusNavigationController::addKeyboardEventListener() {
    if (_keyListener) return;
    Director* director = Director::getInstance();
    if (!director) return;
    _keyListener.keep(director->getEventDispatcher(), EventListenerKeyboard::create());
    if (!_keyListener) return;
    _keyListener->onKeyReleased = [this](int32_t keyCode, Event* event) { onKeypadKeyPressed(keyCode, event); };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(_keyListener.get(), kKeyPriority);
}

void Widget::FocusNavigationController::removeKeyboardEventListener() {
    if (!_keyListener) return;
    // The dispatcher may hold the listener for the rest of a dispatch: it must not reach this controller.
    _keyListener->onKeyReleased = nullptr;
    // From the dispatcher it joined: at exit the director may be gone, and asking for it would make a new one.
    _keyListener.reset();
}

void Widget::FocusNavigationController::onKeypadKeyPressed(int32_t keyCode, Event* /*event*/) {
    if (!_navigationEnabled || !_trackedWidget) return;
    FocusDirection direction;
    switch (keyCode) {
    case 159:
        direction = FocusDirection::LEFT;
        break;
    case 160:
        direction = FocusDirection::RIGHT;
        break;
    case 161:
        direction = FocusDirection::UP;
        break;
    case 162:
        direction = FocusDirection::DOWN;
        break;
    default:
        return;
    }
    Widget* tracked = _trackedWidget;
    RetainGuard keep(tracked);
    Widget* next = tracked->findNextFocusedWidget(direction, tracked);
    // The search may have deleted this controller (the focused widget died): only touch it while it lives.
    if (s_focusNavigationController == this) _trackedWidget = next;
}

// ---- clone ----

Widget* Widget::createCloneInstance() { return Widget::create(); }

Widget* Widget::clone() {
    Widget* clonedWidget = createCloneInstance();
    if (!clonedWidget) return nullptr;
    clonedWidget->copyProperties(this);
    clonedWidget->copyClonedWidgetChildren(this);
    return clonedWidget;
}

void Widget::copyClonedWidgetChildren(Widget* model) {
    if (!model) return;
    const Vector<Node*> children = model->getChildren();
    for (Node* child : children) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (!widget) continue;
        Widget* copy = widget->createCloneInstance();
        if (!copy) continue;
        copy->copyProperties(widget);
        copy->copyClonedWidgetChildren(widget);
        addChild(copy);
    }
}

void Widget::copyProperties(Widget* widget) {
    // Cloning from nothing would read through a null model.
    if (!widget || widget == this) return;
    setEnabled(widget->isEnabled());
    setVisible(widget->isVisible());
    setBright(widget->isBright());
    setTouchEnabled(widget->isTouchEnabled());
    setLocalZOrder(widget->getLocalZOrder());
    setTag(widget->getTag());
    setName(widget->getName());
    setActionTag(widget->getActionTag());
    _ignoreSize = widget->_ignoreSize;
    setContentSize(widget->_contentSize);
    _customSize = widget->_customSize;
    _sizeType = widget->getSizeType();
    _sizePercent = widget->_sizePercent;
    _positionType = widget->_positionType;
    _positionPercent = widget->_positionPercent;
    setPosition(widget->getPosition());
    setAnchorPoint(widget->getAnchorPoint());
    setScaleX(widget->getScaleX());
    setScaleY(widget->getScaleY());
    setRotation(widget->getRotation());
    setRotationSkewX(widget->getRotationSkewX());
    setRotationSkewY(widget->getRotationSkewY());
    setFlippedX(widget->isFlippedX());
    setFlippedY(widget->isFlippedY());
    setColor(widget->getColor());
    setOpacity(widget->getOpacity());
    _touchEventCallback = widget->_touchEventCallback;
    _clickEventCallback = widget->_clickEventCallback;
    _focused = widget->_focused;
    _focusEnabled = widget->_focusEnabled;
    _propagateTouchEvents = widget->_propagateTouchEvents;
    copySpecialProperties(widget);
    for (auto& entry : widget->_layoutParameters) {
        if (LayoutParameter* copy = entry.second->clone()) setLayoutParameter(copy);
    }
}

} // namespace ui
} // namespace talvik2d
