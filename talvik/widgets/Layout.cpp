#include "widgets/Layout.h"

#include <cmath>
#include <limits>
#include <new>

#include "device/GLView.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/StencilStateManager.h"
#include "runtime/Director.h"
#include "runtime/ScriptEngineProtocol.h"
#include "scene/extras/DrawNode.h"
#include "scene/graph/LayerColor.h"
#include "scene/graph/LayerGradient.h"
#include "widgets/LayoutManager.h"
#include "widgets/RetainGuard.h"
#include "widgets/Scale9Sprite.h"
#include "widgets/TextureLoading.h"

namespace talvik2d {
namespace ui {

namespace {
constexpr unsigned int kScissorTest = 0x0C11; // GL_SCISSOR_TEST
constexpr float kFloatMax = std::numeric_limits<float>::max();
} // namespace

Layout::Layout() : _stencilState(new StencilStateManager()) {}

Layout::~Layout() {
    if (_stencilNode) _stencilNode->release();
    _stencilNode = nullptr;
    _clippingParent = nullptr;
}

Layout* Layout::create() {
    auto* layout = new (std::nothrow) Layout();
    if (layout && layout->init()) {
        layout->autorelease();
        return layout;
    }
    delete layout;
    return nullptr;
}

bool Layout::init() {
    if (!Widget::init()) return false;
    ignoreContentAdaptWithSize(false);
    setContentSize(Size::ZERO);
    setAnchorPoint(Vec2());
    childIndexChooser = [this](FocusDirection direction, Widget* base) { return nearestChildIndex(direction, base); };
    return true;
}

Widget* Layout::createCloneInstance() { return Layout::create(); }

// ---- children ----

void Layout::addChild(Node* child) {
    addChild(child, child ? child->getLocalZOrder() : 0, child ? child->getTag() : 0);
}

void Layout::addChild(Node* child, int localZOrder) { addChild(child, localZOrder, child ? child->getTag() : 0); }

void Layout::addChild(Node* child, int localZOrder, int tag) {
    if (auto* widget = dynamic_cast<Widget*>(child)) supplyMissingLayoutParameter(widget);
    Widget::addChild(child, localZOrder, tag);
    _layoutDirty = true;
}

void Layout::addChild(Node* child, int localZOrder, const std::string& name) {
    if (auto* widget = dynamic_cast<Widget*>(child)) supplyMissingLayoutParameter(widget);
    Widget::addChild(child, localZOrder, name);
    _layoutDirty = true;
}

void Layout::removeChild(Node* child, bool cleanup) {
    Widget::removeChild(child, cleanup);
    _layoutDirty = true;
}

void Layout::removeAllChildren() {
    Widget::removeAllChildren();
    _layoutDirty = true;
}

void Layout::removeAllChildrenWithCleanup(bool cleanup) {
    Widget::removeAllChildrenWithCleanup(cleanup);
    _layoutDirty = true;
}

void Layout::supplyMissingLayoutParameter(Widget* widget) {
    switch (_layoutType) {
    case Type::VERTICAL:
    case Type::HORIZONTAL:
        if (!dynamic_cast<LinearLayoutParameter*>(widget->getLayoutParameter()))
            widget->setLayoutParameter(LinearLayoutParameter::create());
        break;
    case Type::RELATIVE:
        if (!dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter()))
            widget->setLayoutParameter(RelativeLayoutParameter::create());
        break;
    default:
        break;
    }
}

// ---- layout pass ----

void Layout::setLayoutType(Type type) {
    _layoutType = type;
    for (Node* child : _children) {
        if (auto* widget = dynamic_cast<Widget*>(child)) supplyMissingLayoutParameter(widget);
    }
    _layoutDirty = true;
}

void Layout::forceDoLayout() {
    requestDoLayout();
    doLayout();
}

LayoutManager* Layout::createLayoutManager() {
    switch (_layoutType) {
    case Type::VERTICAL:
        return LinearVerticalLayoutManager::create();
    case Type::HORIZONTAL:
        return LinearHorizontalLayoutManager::create();
    case Type::RELATIVE:
        return RelativeLayoutManager::create();
    default:
        return nullptr;
    }
}

void Layout::doLayout() {
    if (!_layoutDirty) return;
    RetainGuard keep(this);
    sortAllChildren();
    if (LayoutManager* manager = createLayoutManager()) {
        manager->retain();
        manager->doLayout(this);
        manager->release();
        ++_layoutPassCount;
    }
    _layoutDirty = false;
}

// ---- life cycle ----

void Layout::onEnter() {
    if (offerToScriptExtended(kNodeOnEnter)) return;
    Widget::onEnter();
    if (_stencilNode) _stencilNode->onEnter();
    _layoutDirty = true;
    _clippingRectDirty = true;
}

void Layout::onExit() {
    if (offerToScriptExtended(kNodeOnExit)) return;
    Widget::onExit();
    if (_stencilNode) _stencilNode->onExit();
}

void Layout::setCameraMask(unsigned short mask, bool applyChildren) {
    Widget::setCameraMask(mask, applyChildren);
    if (_stencilNode) _stencilNode->setCameraMask(mask, applyChildren);
}

void Layout::onSizeChanged() {
    Widget::onSizeChanged();
    updateStencilShape();
    _layoutDirty = true;
    _clippingRectDirty = true;
    if (_backGroundImage) updateBackGroundImagePlacement();
    if (_colorLayer) _colorLayer->setContentSize(_contentSize);
    if (_gradientLayer) _gradientLayer->setContentSize(_contentSize);
}

// ---- background ----

void Layout::updateBackGroundImagePlacement() {
    _backGroundImage->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
    _backGroundImage->setPreferredSize(_backGroundImageScale9Enabled ? _contentSize : _backGroundImageTextureSize);
}

void Layout::addBackGroundImage() {
    _backGroundImage = Scale9Sprite::create();
    if (!_backGroundImage) return;
    _backGroundImage->setRenderingType(Scale9Sprite::RenderingType::PLAIN);
    addProtectedChild(_backGroundImage, -1, -1);
    _backGroundImage->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
}

void Layout::setBackGroundImage(const std::string& fileName, TextureResType texType) {
    if (fileName.empty()) return;
    if (!_backGroundImage) {
        addBackGroundImage();
        if (!_backGroundImage) return;
        _backGroundImage->setRenderingType(_backGroundImageScale9Enabled ? Scale9Sprite::RenderingType::SLICED
                                                                         : Scale9Sprite::RenderingType::PLAIN);
    }
    _backGroundImageFile = fileName;
    _backGroundImageResType = texType;
    loadRendererTexture(this, _backGroundImage, fileName, texType);
    _backGroundImageTextureSize = _backGroundImage->getContentSize();
    updateBackGroundImagePlacement();
    _backGroundImage->setColor(_backGroundImageColor);
    _backGroundImage->setOpacity(_backGroundImageOpacity);
}

void Layout::setBackGroundImageScale9Enabled(bool enabled) {
    if (_backGroundImageScale9Enabled == enabled) return;
    _backGroundImageScale9Enabled = enabled;
    if (!_backGroundImage) {
        addBackGroundImage();
        if (!_backGroundImage) return;
        setBackGroundImage(_backGroundImageFile, _backGroundImageResType);
    }
    _backGroundImage->setRenderingType(enabled ? Scale9Sprite::RenderingType::SLICED
                                               : Scale9Sprite::RenderingType::PLAIN);
    _backGroundImage->setPreferredSize(enabled ? _contentSize : _backGroundImageTextureSize);
    setBackGroundImageCapInsets(_backGroundImageCapInsets);
}

void Layout::setBackGroundImageCapInsets(const Rect& capInsets) {
    _backGroundImageCapInsets = capInsets;
    if (_backGroundImageScale9Enabled && _backGroundImage) _backGroundImage->setCapInsets(capInsets);
}

void Layout::setBackGroundImageColor(const Rgb8Color& color) {
    _backGroundImageColor = color;
    if (_backGroundImage) _backGroundImage->setColor(color);
}

void Layout::setBackGroundImageOpacity(uint8_t opacity) {
    _backGroundImageOpacity = opacity;
    if (_backGroundImage) _backGroundImage->setOpacity(opacity);
}

void Layout::removeBackGroundImage() {
    if (!_backGroundImage) return;
    removeProtectedChild(_backGroundImage, true);
    _backGroundImage = nullptr;
    _backGroundImageFile.clear();
    _backGroundImageTextureSize = Size::ZERO;
}

void Layout::setBackGroundColorType(BackGroundColorType type) {
    if (_backGroundColorType == type) return;
    auto removeColor = [this] {
        if (_colorLayer) removeProtectedChild(_colorLayer, true);
        _colorLayer = nullptr;
    };
    auto removeGradient = [this] {
        if (_gradientLayer) removeProtectedChild(_gradientLayer, true);
        _gradientLayer = nullptr;
    };
    switch (_backGroundColorType) {
    case BackGroundColorType::NONE:
        removeColor();
        removeGradient();
        break;
    case BackGroundColorType::SOLID:
        removeColor();
        break;
    case BackGroundColorType::GRADIENT:
        removeGradient();
        break;
    }
    _backGroundColorType = type;
    switch (type) {
    case BackGroundColorType::SOLID:
        _colorLayer = LayerColor::create();
        if (!_colorLayer) break;
        _colorLayer->setContentSize(_contentSize);
        _colorLayer->setOpacity(_backGroundColorOpacity);
        _colorLayer->setColor(_backGroundColor);
        addProtectedChild(_colorLayer, -2, -1);
        break;
    case BackGroundColorType::GRADIENT:
        _gradientLayer = LayerGradient::create();
        if (!_gradientLayer) break;
        _gradientLayer->setContentSize(_contentSize);
        _gradientLayer->setOpacity(_backGroundColorOpacity);
        _gradientLayer->setStartColor(_backGroundStartColor);
        _gradientLayer->setEndColor(_backGroundEndColor);
        _gradientLayer->setVector(_backGroundColorVector);
        addProtectedChild(_gradientLayer, -2, -1);
        break;
    case BackGroundColorType::NONE:
        break;
    }
}

void Layout::setBackGroundColor(const Rgb8Color& color) {
    _backGroundColor = color;
    if (_colorLayer) _colorLayer->setColor(color);
}

void Layout::setBackGroundColor(const Rgb8Color& startColor, const Rgb8Color& endColor) {
    _backGroundStartColor = startColor;
    if (_gradientLayer) _gradientLayer->setStartColor(startColor);
    _backGroundEndColor = endColor;
    if (_gradientLayer) _gradientLayer->setEndColor(endColor);
}

void Layout::setBackGroundColorOpacity(uint8_t opacity) {
    _backGroundColorOpacity = opacity;
    switch (_backGroundColorType) {
    case BackGroundColorType::SOLID:
        if (_colorLayer) _colorLayer->setOpacity(opacity);
        break;
    case BackGroundColorType::GRADIENT:
        if (_gradientLayer) _gradientLayer->setOpacity(opacity);
        break;
    case BackGroundColorType::NONE:
        break;
    }
}

void Layout::setBackGroundColorVector(const Vec2& vector) {
    _backGroundColorVector = vector;
    if (_gradientLayer) _gradientLayer->setVector(vector);
}

ResourceData Layout::getRenderFile() const {
    return ResourceData(static_cast<int>(_backGroundImageResType), _backGroundImageFile, "");
}

// ---- clipping ----

void Layout::setClippingEnabled(bool enabled) {
    if (enabled == _clippingEnabled) return;
    _clippingEnabled = enabled;
    if (_clippingType != ClippingType::STENCIL) return;
    if (enabled) {
        _stencilNode = DrawNode::create(2);
        if (!_stencilNode) return;
        if (_running) _stencilNode->onEnter();
        _stencilNode->retain();
        updateStencilShape();
    } else {
        if (_stencilNode) {
            if (_running) _stencilNode->onExit();
            _stencilNode->release();
        }
        _stencilNode = nullptr;
    }
}

void Layout::setClippingType(ClippingType type) {
    if (type == _clippingType) return;
    const bool clipping = _clippingEnabled;
    setClippingEnabled(false);
    _clippingType = type;
    setClippingEnabled(clipping);
}

void Layout::updateStencilShape() {
    if (!_stencilNode || !_clippingEnabled || _clippingType != ClippingType::STENCIL) return;
    _stencilNode->clear();
    const Vec2 points[4] = {Vec2(0, 0), Vec2(_contentSize.width, 0), Vec2(_contentSize.width, _contentSize.height),
                            Vec2(0, _contentSize.height)};
    const RgbaFloatColor green(0, 1, 0, 1);
    _stencilNode->drawPolygon(points, 4, green, 0, green);
}

void Layout::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    adaptRenderers();
    doLayout();
    if (!_clippingEnabled) {
        Widget::visit(renderer, parentTransform, parentFlags);
        return;
    }
    switch (_clippingType) {
    case ClippingType::STENCIL:
        visitWithStencilClipping(renderer, parentTransform, parentFlags);
        break;
    case ClippingType::SCISSOR:
        visitWithScissorClipping(renderer, parentTransform, parentFlags);
        break;
    }
}

void Layout::visitWithStencilClipping(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible || !renderer) return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (_director) {
        _director->pushMatrix(MatrixStackType::MODELVIEW);
        _director->loadMatrix(MatrixStackType::MODELVIEW, _modelViewTransform);
    }
    _clippingGroupCommand.init(_globalZOrder);
    renderer->addCommand(&_clippingGroupCommand);
    renderer->pushGroup(_clippingGroupCommand.getRenderQueueID());

    StencilStateManager* stencil = _stencilState.get();
    _beforeStencilCommand.init(_globalZOrder);
    _beforeStencilCommand.func = [stencil] { stencil->onBeforeVisit(); };
    renderer->addCommand(&_beforeStencilCommand);
    if (_stencilNode) _stencilNode->visit(renderer, _modelViewTransform, flags);
    _afterStencilDrawCommand.init(_globalZOrder);
    _afterStencilDrawCommand.func = [stencil] { stencil->onAfterDrawStencil(); };
    renderer->addCommand(&_afterStencilDrawCommand);

    sortAllChildren();
    sortAllProtectedChildren();
    ssize_t i = 0, j = 0;
    const ssize_t childCount = _children.size(), protectedCount = _protectedChildren.size();
    for (; i < childCount; ++i) {
        Node* child = _children.at(i);
        if (!child || child->getLocalZOrder() >= 0) break;
        child->visit(renderer, _modelViewTransform, flags);
    }
    for (; j < protectedCount; ++j) {
        Node* child = _protectedChildren.at(j);
        if (!child || child->getLocalZOrder() >= 0) break;
        child->visit(renderer, _modelViewTransform, flags);
    }
    if (isVisitableByVisitingCamera()) draw(renderer, _modelViewTransform, flags);
    for (; j < protectedCount; ++j) _protectedChildren.at(j)->visit(renderer, _modelViewTransform, flags);
    for (; i < childCount; ++i) _children.at(i)->visit(renderer, _modelViewTransform, flags);

    _afterStencilCommand.init(_globalZOrder);
    _afterStencilCommand.func = [stencil] { stencil->onAfterVisit(); };
    renderer->addCommand(&_afterStencilCommand);
    renderer->popGroup();
    if (_director) _director->popMatrix(MatrixStackType::MODELVIEW);
}

void Layout::visitWithScissorClipping(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!renderer) return;
    if (parentFlags & (FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY)) _clippingRectDirty = true;
    _beforeScissorCommand.init(_globalZOrder);
    _beforeScissorCommand.func = [this] { onBeforeVisitScissor(); };
    renderer->addCommand(&_beforeScissorCommand);
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
    _afterScissorCommand.init(_globalZOrder);
    _afterScissorCommand.func = [this] { onAfterVisitScissor(); };
    renderer->addCommand(&_afterScissorCommand);
}

void Layout::onBeforeVisitScissor() {
    GLView* view = _director ? _director->getOpenGLView() : nullptr;
    if (!view) return;
    _scissorWasEnabled = view->isScissorEnabled();
    if (!_scissorWasEnabled) GL::setEnabled(kScissorTest, true);
    const Rect clippingRect = getClippingRect();
    _savedScissorRect = view->getScissorRect();
    if (!clippingRect.equals(_savedScissorRect))
        view->setScissorInPoints(clippingRect.origin.x, clippingRect.origin.y, clippingRect.size.width,
                                 clippingRect.size.height);
}

void Layout::onAfterVisitScissor() {
    GLView* view = _director ? _director->getOpenGLView() : nullptr;
    if (!view) return;
    if (_scissorWasEnabled) {
        if (!_savedScissorRect.equals(_clippingRect))
            view->setScissorInPoints(_savedScissorRect.origin.x, _savedScissorRect.origin.y,
                                     _savedScissorRect.size.width, _savedScissorRect.size.height);
    } else {
        GL::setEnabled(kScissorTest, false);
    }
}

const Rect& Layout::getClippingRect() {
    if (_clippingRectDirty) computeClippingRect();
    return _clippingRect;
}

void Layout::computeClippingRect() {
    const Vec2 worldPos = convertToWorldSpace(Vec2());
    const AffineTransform t = getNodeToWorldAffineTransform();
    const float width = _contentSize.width * t.a;
    const float height = _contentSize.height * t.d;
    // Never trust a parent found before: the tree may have changed since.
    _clippingParent = nullptr;
    for (Node* parent = _parent; parent; parent = parent->getParent()) {
        auto* layout = dynamic_cast<Layout*>(parent);
        if (!layout) break;
        if (layout->isClippingEnabled()) {
            _clippingParent = layout;
            break;
        }
    }
    float x = worldPos.x - width * _anchorPoint.x;
    float y = worldPos.y - height * _anchorPoint.y;
    float w = width, h = height;
    if (_clippingParent) {
        const Rect p = _clippingParent->getClippingRect();
        const float leftOffset = worldPos.x - p.origin.x;
        if (leftOffset < 0) {
            x = p.origin.x;
            w += leftOffset;
        }
        const float rightOffset = (worldPos.x + width) - (p.origin.x + p.size.width);
        if (rightOffset > 0) w -= rightOffset;
        const float topOffset = (worldPos.y + height) - (p.origin.y + p.size.height);
        if (topOffset > 0) h -= topOffset;
        const float bottomOffset = worldPos.y - p.origin.y;
        if (bottomOffset < 0) {
            y = p.origin.y;
            h += bottomOffset;
        }
        if (w < 0) w = 0;
        if (h < 0) h = 0;
    }
    _clippingRect = Rect(x, y, w, h);
    _clippingRectDirty = false;
}

// ---- clone ----

void Layout::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<Layout*>(widget);
    if (!model) return;
    setBackGroundImageScale9Enabled(model->_backGroundImageScale9Enabled);
    setBackGroundImage(model->_backGroundImageFile, model->_backGroundImageResType);
    setBackGroundImageCapInsets(model->_backGroundImageCapInsets);
    setBackGroundColorType(model->_backGroundColorType);
    setBackGroundColor(model->_backGroundColor);
    setBackGroundColor(model->_backGroundStartColor, model->_backGroundEndColor);
    setBackGroundColorOpacity(model->_backGroundColorOpacity);
    setBackGroundColorVector(model->_backGroundColorVector);
    setLayoutType(model->_layoutType);
    setClippingEnabled(model->_clippingEnabled);
    setClippingType(model->_clippingType);
    _loopFocus = model->_loopFocus;
    _passFocusToChild = model->_passFocusToChild;
    _interceptingTouch = model->_interceptingTouch;
}

// ---- focus ----

Vec2 Layout::worldCentreOf(Widget* widget) {
    auto* layout = dynamic_cast<Layout*>(widget);
    const Size size = layout ? layout->accumulatedChildrenSize() : widget->getContentSize();
    return widget->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
}

Size Layout::accumulatedChildrenSize() {
    Size size;
    int widgetCount = 0;
    for (Node* child : _children) {
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            const Size s = layout->accumulatedChildrenSize();
            size.width += s.width;
            size.height += s.height;
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            ++widgetCount;
            Margin m;
            if (LayoutParameter* parameter = widget->getLayoutParameter()) m = parameter->getMargin();
            const Size& cs = widget->getContentSize();
            size.width += cs.width + (m.left + m.right) * 0.5f;
            size.height += cs.height + (m.top + m.bottom) * 0.5f;
        }
    }
    if (widgetCount > 0) {
        const float count = static_cast<float>(widgetCount);
        if (_layoutType == Type::VERTICAL) size.width -= size.width / count * (count - 1);
        if (_layoutType == Type::HORIZONTAL) size.height -= size.height / count * (count - 1);
    }
    return size;
}

float Layout::nearestFocusableDistance(Widget* baseWidget) { return focusableDistance(baseWidget, true); }

float Layout::farthestFocusableDistance(Widget* baseWidget) { return focusableDistance(baseWidget, false); }

float Layout::focusableDistance(Widget* baseWidget, bool nearest) {
    float distance = nearest ? kFloatMax : -kFloatMax;
    const Vec2 base = worldCentreOf(baseWidget);
    for (Node* child : _children) {
        float d;
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            d = layout->focusableDistance(baseWidget, nearest);
        } else {
            auto* widget = dynamic_cast<Widget*>(child);
            if (!widget || !widget->isFocusEnabled()) continue;
            d = worldCentreOf(widget).distance(base);
        }
        // Whole numbers only: ties within a point go to the first child.
        if (std::isfinite(d) && std::fabs(d) < 2147483647.0f) d = std::trunc(d);
        if (nearest ? d < distance : d > distance) distance = d;
    }
    return distance;
}

int Layout::firstFocusableChildIndex() {
    int index = 0;
    for (Node* child : _children) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget && widget->isFocusEnabled()) return index;
        ++index;
    }
    return 0;
}

int Layout::nearestChildIndex(FocusDirection direction, Widget* baseWidget) {
    return childIndexByDistance(direction, baseWidget, true);
}

int Layout::farthestChildIndex(FocusDirection direction, Widget* baseWidget) {
    return childIndexByDistance(direction, baseWidget, false);
}

int Layout::childIndexByDistance(FocusDirection direction, Widget* baseWidget, bool nearest) {
    if (!baseWidget || baseWidget == this) return firstFocusableChildIndex();
    if (static_cast<int>(direction) < 0 || static_cast<int>(direction) > 3) return 0;
    float distance = nearest ? kFloatMax : -kFloatMax;
    int found = 0, index = 0;
    const Vec2 base = worldCentreOf(baseWidget);
    for (Node* child : _children) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget && widget->isFocusEnabled()) {
            auto* layout = dynamic_cast<Layout*>(widget);
            const float d =
                layout ? layout->focusableDistance(baseWidget, nearest) : worldCentreOf(widget).distance(base);
            if (nearest ? d < distance : d > distance) {
                found = index;
                distance = d;
            }
        }
        ++index;
    }
    return found;
}

Widget* Layout::widgetChildFrom(ssize_t index) {
    const ssize_t count = _children.size();
    if (index < 0) index = 0;
    for (ssize_t i = index; i < count; ++i) {
        if (auto* widget = dynamic_cast<Widget*>(_children.at(i))) return widget;
    }
    for (ssize_t i = 0; i < index && i < count; ++i) {
        if (auto* widget = dynamic_cast<Widget*>(_children.at(i))) return widget;
    }
    return nullptr;
}

Widget* Layout::firstLeafWidget() {
    for (Node* child : _children) {
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            if (Widget* leaf = layout->firstLeafWidget()) return leaf;
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            return widget;
        }
    }
    return nullptr;
}

void Layout::chooseChildSearch(FocusDirection direction, Widget* baseWidget) {
    if (!baseWidget) return;
    Widget* first = firstLeafWidget();
    if (!first) return;
    const Vec2 base = worldCentreOf(baseWidget);
    const Vec2 firstCentre = worldCentreOf(first);
    auto nearest = [this](FocusDirection d, Widget* w) { return nearestChildIndex(d, w); };
    auto farthest = [this](FocusDirection d, Widget* w) { return farthestChildIndex(d, w); };
    switch (direction) {
    case FocusDirection::LEFT:
        if (base.x > firstCentre.x)
            childIndexChooser = nearest;
        else
            childIndexChooser = farthest;
        break;
    case FocusDirection::RIGHT:
        if (base.x > firstCentre.x)
            childIndexChooser = farthest;
        else
            childIndexChooser = nearest;
        break;
    case FocusDirection::UP:
        if (base.y < firstCentre.y)
            childIndexChooser = nearest;
        else
            childIndexChooser = farthest;
        break;
    case FocusDirection::DOWN:
        if (base.y > firstCentre.y)
            childIndexChooser = nearest;
        else
            childIndexChooser = farthest;
        break;
    }
}

bool Layout::hasFocusableChild() {
    for (Node* child : _children) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget && widget->isFocusEnabled()) return true;
    }
    return false;
}

Widget* Layout::enterFocusIntoChild(FocusDirection direction, Widget* current) {
    if (!hasFocusableChild()) return this;
    Widget* previous = Widget::getCurrentFocusedWidget();
    chooseChildSearch(direction, previous);
    const int index = childIndexChooser ? childIndexChooser(direction, previous) : 0;
    Widget* widget = widgetChildFrom(index);
    if (!widget) return this;
    if (auto* layout = dynamic_cast<Layout*>(widget)) {
        layout->_focusEntering = true;
        return layout->findNextFocusedWidget(direction, layout);
    }
    dispatchFocusEvent(current, widget);
    return widget;
}

bool Layout::isAtContainerEdge(Widget* widget, FocusDirection direction) {
    for (;;) {
        auto* parent = dynamic_cast<Layout*>(widget->getParent());
        if (!parent) return true;
        const ssize_t index = parent->getChildren().getIndex(widget);
        const bool first = index == 0;
        const bool last = index == parent->getChildren().size() - 1;
        switch (parent->getLayoutType()) {
        case Type::HORIZONTAL:
            if (direction == FocusDirection::LEFT && !first) return false;
            if (direction == FocusDirection::RIGHT && !last) return false;
            if (static_cast<int>(direction) < 0 || static_cast<int>(direction) > 3) return false;
            break;
        case Type::VERTICAL:
            if (direction == FocusDirection::UP && !first) return false;
            if (direction == FocusDirection::DOWN && !last) return false;
            if (static_cast<int>(direction) < 0 || static_cast<int>(direction) > 3) return false;
            break;
        default:
            return false;
        }
        widget = parent;
    }
}

bool Layout::hasLoopingAncestor(Widget* widget, FocusDirection direction) {
    for (Node* node = widget->getParent();; node = node->getParent()) {
        auto* layout = dynamic_cast<Layout*>(node);
        if (!layout) return false;
        if (!layout->isLoopFocus()) continue;
        const bool horizontalKey = direction == FocusDirection::LEFT || direction == FocusDirection::RIGHT;
        const bool verticalKey = direction == FocusDirection::UP || direction == FocusDirection::DOWN;
        switch (layout->getLayoutType()) {
        case Type::HORIZONTAL:
            if (horizontalKey) return true;
            if (verticalKey) continue;
            return false;
        case Type::VERTICAL:
            if (verticalKey) return true;
            if (horizontalKey) continue;
            return false;
        default:
            return false;
        }
    }
}

Widget* Layout::leaveOrStay(FocusDirection direction, Widget* current) {
    if (!isAtContainerEdge(current, direction) || hasLoopingAncestor(this, direction))
        return Widget::findNextFocusedWidget(direction, this);
    return dynamic_cast<Layout*>(current) ? current : Widget::getCurrentFocusedWidget();
}

Widget* Layout::focusNextChild(FocusDirection direction, Widget* current) {
    return focusAdjacentChild(direction, current, true);
}

Widget* Layout::focusPreviousChild(FocusDirection direction, Widget* current) {
    return focusAdjacentChild(direction, current, false);
}

Widget* Layout::focusAdjacentChild(FocusDirection direction, Widget* current, bool forward) {
    RetainGuard keep(this);
    // Each step moves on by at least one child; a loop over nothing but focus-disabled children gives up.
    for (ssize_t steps = 0; steps <= _children.size() * 2 + 1; ++steps) {
        const ssize_t index = _children.getIndex(current);
        const ssize_t position = forward ? index + 1 : (index < 0 ? -1 : index - 1);
        const bool inside = forward ? position < _children.size() : position >= 0;
        Widget* next;
        if (inside) {
            next = widgetChildFrom(position);
        } else if (_loopFocus) {
            if (!hasFocusableChild())
                return dynamic_cast<Layout*>(current) ? current : Widget::getCurrentFocusedWidget();
            next = widgetChildFrom(forward ? 0 : _children.size() - 1);
        } else {
            return leaveOrStay(direction, current);
        }
        if (!next) return current;
        if (!next->isFocusEnabled()) {
            if (next == current) return current;
            current = next;
            continue;
        }
        if (auto* layout = dynamic_cast<Layout*>(next)) {
            layout->_focusEntering = true;
            return layout->findNextFocusedWidget(direction, layout);
        }
        dispatchFocusEvent(current, next);
        return next;
    }
    return current;
}

Widget* Layout::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    const FocusSearch search;
    if (search.tooDeep()) return current;
    RetainGuard keep(this);
    if (_focusEntering || isFocused()) {
        _focusEntering = false;
        auto* parent = dynamic_cast<Layout*>(_parent);
        if (_passFocusToChild) {
            Widget* w = enterFocusIntoChild(direction, current);
            if (dynamic_cast<Layout*>(w) && parent) {
                parent->_focusEntering = true;
                return parent->findNextFocusedWidget(direction, this);
            }
            return w;
        }
        if (!parent) return this;
        parent->_focusEntering = true;
        return parent->findNextFocusedWidget(direction, this);
    }
    if (!current || !(current->isFocused() || dynamic_cast<Layout*>(current))) return current;
    auto crossDirection = [&]() -> Widget* {
        if (!isAtContainerEdge(this, direction) || hasLoopingAncestor(current, direction))
            return Widget::findNextFocusedWidget(direction, this);
        return current;
    };
    switch (_layoutType) {
    case Type::HORIZONTAL:
        switch (direction) {
        case FocusDirection::LEFT:
            return focusPreviousChild(direction, current);
        case FocusDirection::RIGHT:
            return focusNextChild(direction, current);
        case FocusDirection::UP:
        case FocusDirection::DOWN:
            return crossDirection();
        }
        return current;
    case Type::VERTICAL:
        switch (direction) {
        case FocusDirection::UP:
            return focusPreviousChild(direction, current);
        case FocusDirection::DOWN:
            return focusNextChild(direction, current);
        case FocusDirection::LEFT:
        case FocusDirection::RIGHT:
            return crossDirection();
        }
        return current;
    default:
        return current;
    }
}

} // namespace ui
} // namespace talvik2d
