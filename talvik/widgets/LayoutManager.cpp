#include "widgets/LayoutManager.h"

#include <new>

#include "widgets/Layout.h"
#include "widgets/LayoutParameter.h"
#include "widgets/Widget.h"

namespace talvik2d {
namespace ui {

namespace {
template <class T> T* autoreleased(T* manager) {
    if (manager) manager->autorelease();
    return manager;
}
} // namespace

LinearHorizontalLayoutManager* LinearHorizontalLayoutManager::create() {
    return autoreleased(new (std::nothrow) LinearHorizontalLayoutManager());
}

void LinearHorizontalLayoutManager::doLayout(LayoutProtocol* layout) {
    const Size layoutSize = layout->getLayoutContentSize();
    // Held for the pass: moving a widget may run code that changes the children.
    const Vector<Node*> elements = layout->getLayoutElements();
    float leftBoundary = 0.0f;
    for (Node* node : elements) {
        auto* child = dynamic_cast<Widget*>(node);
        if (!child) continue;
        auto* parameter = dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter());
        if (!parameter) continue;
        const Vec2& ap = child->getAnchorPoint();
        const Size& cs = child->getContentSize();
        float y;
        switch (parameter->getGravity()) {
        case LinearLayoutParameter::Gravity::BOTTOM:
            y = ap.y * cs.height;
            break;
        case LinearLayoutParameter::Gravity::CENTER_VERTICAL:
            y = layoutSize.height / 2.0f - cs.height * (0.5f - ap.y);
            break;
        default:
            y = layoutSize.height - (1.0f - ap.y) * cs.height;
            break;
        }
        const Margin& margin = parameter->getMargin();
        const float x = leftBoundary + ap.x * cs.width + margin.left;
        y -= margin.top;
        child->setPosition(Vec2(x, y));
        leftBoundary = child->getRightBoundary() + margin.right;
    }
}

LinearVerticalLayoutManager* LinearVerticalLayoutManager::create() {
    return autoreleased(new (std::nothrow) LinearVerticalLayoutManager());
}

void LinearVerticalLayoutManager::doLayout(LayoutProtocol* layout) {
    const Size layoutSize = layout->getLayoutContentSize();
    const Vector<Node*> elements = layout->getLayoutElements();
    float topBoundary = layoutSize.height;
    for (Node* node : elements) {
        auto* child = dynamic_cast<Widget*>(node);
        if (!child) continue;
        auto* parameter = dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter());
        if (!parameter) continue;
        const Vec2& ap = child->getAnchorPoint();
        const Size& cs = child->getContentSize();
        float x;
        switch (parameter->getGravity()) {
        case LinearLayoutParameter::Gravity::RIGHT:
            x = layoutSize.width - (1.0f - ap.x) * cs.width;
            break;
        case LinearLayoutParameter::Gravity::CENTER_HORIZONTAL:
            x = layoutSize.width / 2.0f - cs.width * (0.5f - ap.x);
            break;
        default:
            x = ap.x * cs.width;
            break;
        }
        const Margin& margin = parameter->getMargin();
        x += margin.left;
        const float y = topBoundary - (1.0f - ap.y) * cs.height - margin.top;
        child->Node::setPosition(x, y);
        topBoundary = child->getPositionY() - ap.y * cs.height - margin.bottom;
    }
}

RelativeLayoutManager* RelativeLayoutManager::create() {
    return autoreleased(new (std::nothrow) RelativeLayoutManager());
}

Widget* RelativeLayoutManager::getRelativeWidget(Widget* widget) {
    auto* parameter = dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter());
    if (!parameter) return nullptr;
    const std::string& name = parameter->getRelativeToWidgetName();
    if (name.empty()) return nullptr;
    for (Widget* sibling : _widgetChildren) {
        auto* lp = dynamic_cast<RelativeLayoutParameter*>(sibling->getLayoutParameter());
        if (lp && lp->getRelativeName() == name) {
            _relativeWidgetLP = lp;
            return sibling;
        }
    }
    return nullptr;
}

bool RelativeLayoutManager::calculateFinalPositionWithRelativeWidget(LayoutProtocol* layout) {
    using Align = RelativeLayoutParameter::Align;
    const Vec2 ap = _widget->getAnchorPoint();
    const Size cs = _widget->getContentSize();
    const Size ls = layout->getLayoutContentSize();
    const float w = cs.width, h = cs.height, W = ls.width, H = ls.height;
    auto* parameter = static_cast<RelativeLayoutParameter*>(_widget->getLayoutParameter());
    const Align align = parameter->getAlign();
    _relativeWidgetLP = nullptr;
    Widget* relative = nullptr;
    if (align >= Align::ABOVE_LEFT && align <= Align::BELOW_RIGHT) {
        relative = getRelativeWidget(_widget);
        if (relative && _relativeWidgetLP && !_relativeWidgetLP->isPlaced()) return false;
    }
    float x = 0, y = 0;
    float Sl = 0, Sr = 0, St = 0, Sb = 0, Sw = 0, Sh = 0;
    if (relative) {
        Sl = relative->getLeftBoundary();
        Sr = relative->getRightBoundary();
        St = relative->getTopBoundary();
        Sb = relative->getBottomBoundary();
        Sw = relative->getContentSize().width;
        Sh = relative->getContentSize().height;
    }
    const bool sibling = align >= Align::ABOVE_LEFT && align <= Align::BELOW_RIGHT;
    if (sibling && !relative) {
        _finalPosition = Vec2();
        return true;
    }
    switch (align) {
    case Align::NONE:
    case Align::PARENT_TOP_LEFT:
        x = ap.x * w;
        y = H - (1 - ap.y) * h;
        break;
    case Align::PARENT_TOP_CENTER:
        x = W / 2 - (0.5f - ap.x) * w;
        y = H - (1 - ap.y) * h;
        break;
    case Align::PARENT_TOP_RIGHT:
        x = W - (1 - ap.x) * w;
        y = H - (1 - ap.y) * h;
        break;
    case Align::PARENT_LEFT_CENTER:
        x = ap.x * w;
        y = H / 2 - (0.5f - ap.y) * h;
        break;
    case Align::PARENT_CENTER:
        x = W / 2 - (0.5f - ap.x) * w;
        y = H / 2 - (0.5f - ap.y) * h;
        break;
    case Align::PARENT_RIGHT_CENTER:
        x = W - (1 - ap.x) * w;
        y = H / 2 - (0.5f - ap.y) * h;
        break;
    case Align::PARENT_BOTTOM_LEFT:
        x = ap.x * w;
        y = ap.y * h;
        break;
    case Align::PARENT_BOTTOM_CENTER:
        x = W / 2 - (0.5f - ap.x) * w;
        y = ap.y * h;
        break;
    case Align::PARENT_BOTTOM_RIGHT:
        x = W - (1 - ap.x) * w;
        y = ap.y * h;
        break;
    case Align::ABOVE_LEFT:
        x = Sl + ap.x * w;
        y = St + ap.y * h;
        break;
    case Align::ABOVE_CENTER:
        x = Sl + Sw / 2 + ap.x * w - w / 2;
        y = St + ap.y * h;
        break;
    case Align::ABOVE_RIGHT:
        x = Sr - (1 - ap.x) * w;
        y = St + ap.y * h;
        break;
    case Align::LEFT_OF_TOP:
        x = Sl - (1 - ap.x) * w;
        y = St - (1 - ap.y) * h;
        break;
    case Align::LEFT_OF_CENTER:
        x = Sl - (1 - ap.x) * w;
        y = Sb + Sh / 2 + ap.y * h - h / 2;
        break;
    case Align::LEFT_OF_BOTTOM:
        x = Sl - (1 - ap.x) * w;
        y = Sb + ap.y * h;
        break;
    case Align::RIGHT_OF_TOP:
        x = Sr + ap.x * w;
        y = St - (1 - ap.y) * h;
        break;
    case Align::RIGHT_OF_CENTER:
        x = Sr + ap.x * w;
        y = Sb + Sh / 2 + ap.y * h - h / 2;
        break;
    case Align::RIGHT_OF_BOTTOM:
        x = Sr + ap.x * w;
        y = Sb + ap.y * h;
        break;
    case Align::BELOW_LEFT:
        x = Sl + ap.x * w;
        y = Sb - (1 - ap.y) * h;
        break;
    case Align::BELOW_CENTER:
        x = Sl + Sw / 2 + ap.x * w - w / 2;
        y = Sb - (1 - ap.y) * h;
        break;
    case Align::BELOW_RIGHT:
        x = Sr - (1 - ap.x) * w;
        y = Sb - (1 - ap.y) * h;
        break;
    }
    _finalPosition = Vec2(x, y);
    return true;
}

void RelativeLayoutManager::calculateFinalPositionWithRelativeAlign() {
    using Align = RelativeLayoutParameter::Align;
    auto* parameter = static_cast<RelativeLayoutParameter*>(_widget->getLayoutParameter());
    const Margin& m = parameter->getMargin();
    switch (parameter->getAlign()) {
    case Align::NONE:
    case Align::PARENT_TOP_LEFT:
    case Align::RIGHT_OF_TOP:
    case Align::BELOW_LEFT:
        _finalPosition.x += m.left;
        _finalPosition.y -= m.top;
        break;
    case Align::PARENT_TOP_CENTER:
    case Align::BELOW_CENTER:
        _finalPosition.y -= m.top;
        break;
    case Align::PARENT_TOP_RIGHT:
    case Align::LEFT_OF_TOP:
    case Align::BELOW_RIGHT:
        _finalPosition.x -= m.right;
        _finalPosition.y -= m.top;
        break;
    case Align::PARENT_LEFT_CENTER:
    case Align::RIGHT_OF_CENTER:
        _finalPosition.x += m.left;
        break;
    case Align::PARENT_CENTER:
        break;
    case Align::PARENT_RIGHT_CENTER:
    case Align::LEFT_OF_CENTER:
        _finalPosition.x -= m.right;
        break;
    case Align::PARENT_BOTTOM_LEFT:
    case Align::RIGHT_OF_BOTTOM:
    case Align::ABOVE_LEFT:
        _finalPosition.x += m.left;
        _finalPosition.y += m.bottom;
        break;
    case Align::PARENT_BOTTOM_CENTER:
    case Align::ABOVE_CENTER:
        _finalPosition.y += m.bottom;
        break;
    case Align::PARENT_BOTTOM_RIGHT:
    case Align::ABOVE_RIGHT:
    case Align::LEFT_OF_BOTTOM:
        _finalPosition.x -= m.right;
        _finalPosition.y += m.bottom;
        break;
    }
}

void RelativeLayoutManager::doLayout(LayoutProtocol* layout) {
    _widgetChildren.clear();
    const Vector<Node*> elements = layout->getLayoutElements();
    for (Node* node : elements) {
        auto* widget = dynamic_cast<Widget*>(node);
        if (!widget) continue;
        if (auto* parameter = dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter()))
            parameter->setPlaced(false);
        _widgetChildren.pushBack(widget);
    }
    _widgetChildrenCount = static_cast<int>(_widgetChildren.size());
    while (_widgetChildrenCount > 0) {
        for (Widget* child : _widgetChildren) {
            auto* parameter = dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter());
            if (!parameter || parameter->isPlaced()) continue;
            _widget = child;
            if (!calculateFinalPositionWithRelativeWidget(layout)) continue;
            calculateFinalPositionWithRelativeAlign();
            _widget->setPosition(_finalPosition);
            parameter->setPlaced(true);
        }
        --_widgetChildrenCount;
    }
    _widget = nullptr;
    _relativeWidgetLP = nullptr;
    _widgetChildren.clear();
}

} // namespace ui
} // namespace talvik2d
