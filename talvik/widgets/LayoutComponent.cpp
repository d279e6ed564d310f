#include "widgets/LayoutComponent.h"

#include <algorithm>
#include <new>

#include "scene/graph/Node.h"
#include "widgets/Helper.h"

namespace talvik2d {
namespace ui {

namespace {

// One axis of a refresh. Edges: 0 none, 1 the low side (left, bottom), 2 the high side (right, top), 3 centre.
struct AxisRule {
    bool stretch, percentSizeOn, positionPercentOn;
    float percentSize, positionPercent, lowMargin, highMargin;
};

void refreshAxis(int edge, const AxisRule& r, bool percentOnly, float parent, float anchor, float& size, float& pos) {
    if (edge != 0 && percentOnly) return;
    switch (edge) {
    case 0:
        if (r.stretch && !percentOnly) {
            size = parent * r.percentSize;
            pos = r.lowMargin + anchor * size;
        } else {
            if (r.positionPercentOn) pos = parent * r.positionPercent;
            if (r.percentSizeOn) size = parent * r.percentSize;
        }
        break;
    case 1:
    case 2:
        if (r.percentSizeOn || r.stretch) size = parent * r.percentSize;
        pos = edge == 1 ? r.lowMargin + anchor * size : parent - (r.highMargin + (1 - anchor) * size);
        break;
    case 3:
        if (r.stretch) {
            size = std::max(parent - r.lowMargin - r.highMargin, 0.0f);
            pos = r.lowMargin + anchor * size;
        } else {
            if (r.percentSizeOn) size = parent * r.percentSize;
            pos = parent * r.positionPercent;
        }
        break;
    }
}

} // namespace

const char* const LayoutComponent::COMPONENT_NAME = "__ui_layout";

LayoutComponent::LayoutComponent() { _name = COMPONENT_NAME; }

bool LayoutComponent::init() { return Component::init(); }

LayoutComponent* LayoutComponent::create() {
    auto* component = new (std::nothrow) LayoutComponent();
    if (component && component->init()) {
        component->autorelease();
        return component;
    }
    delete component;
    return nullptr;
}

LayoutComponent* LayoutComponent::bindLayoutComponent(Node* node) {
    if (!node) return nullptr;
    if (auto* existing = dynamic_cast<LayoutComponent*>(node->getComponent(COMPONENT_NAME))) return existing;
    LayoutComponent* component = create();
    if (component) node->addComponent(component);
    return component;
}

Node* LayoutComponent::ownerParent() const { return _owner ? _owner->getParent() : nullptr; }

void LayoutComponent::setHorizontalEdge(HorizontalEdge hEdge) {
    _horizontalEdge = hEdge;
    if (hEdge != HorizontalEdge::None) _positionPercentXEnabled = false;
}

void LayoutComponent::setVerticalEdge(VerticalEdge vEdge) {
    _verticalEdge = vEdge;
    if (vEdge != VerticalEdge::None) _positionPercentYEnabled = false;
}

void LayoutComponent::setPositionPercentXEnabled(bool isUsed) {
    _positionPercentXEnabled = isUsed;
    if (isUsed) _horizontalEdge = HorizontalEdge::None;
}

void LayoutComponent::setPositionPercentYEnabled(bool isUsed) {
    _positionPercentYEnabled = isUsed;
    if (isUsed) _verticalEdge = VerticalEdge::None;
}

void LayoutComponent::setPercentWidthEnabled(bool isUsed) {
    _percentWidthEnabled = isUsed;
    if (isUsed) _stretchWidthEnabled = false;
}

void LayoutComponent::setPercentHeightEnabled(bool isUsed) {
    _percentHeightEnabled = isUsed;
    if (isUsed) _stretchHeightEnabled = false;
}

void LayoutComponent::setStretchWidthEnabled(bool isUsed) {
    _stretchWidthEnabled = isUsed;
    if (isUsed) _percentWidthEnabled = false;
}

void LayoutComponent::setStretchHeightEnabled(bool isUsed) {
    _stretchHeightEnabled = isUsed;
    if (isUsed) _percentHeightEnabled = false;
}

void LayoutComponent::setUsingPercentContentSize(bool isUsed) {
    _percentWidthEnabled = isUsed;
    _percentHeightEnabled = isUsed;
}

void LayoutComponent::setPercentContentSize(const Vec2& percent) {
    setPercentWidth(percent.x);
    setPercentHeight(percent.y);
}

void LayoutComponent::refreshHorizontalMargin() {
    Node* parent = ownerParent();
    if (!parent) return;
    const Vec2& p = _owner->getPosition();
    const Vec2& a = _owner->getAnchorPoint();
    const Size& s = _owner->getContentSize();
    const Size& ps = parent->getContentSize();
    _leftMargin = p.x - a.x * s.width;
    _rightMargin = ps.width - (p.x + (1 - a.x) * s.width);
}

void LayoutComponent::refreshVerticalMargin() {
    Node* parent = ownerParent();
    if (!parent) return;
    const Vec2& p = _owner->getPosition();
    const Vec2& a = _owner->getAnchorPoint();
    const Size& s = _owner->getContentSize();
    const Size& ps = parent->getContentSize();
    _bottomMargin = p.y - a.y * s.height;
    _topMargin = ps.height - (p.y + (1 - a.y) * s.height);
}

Vec2 LayoutComponent::getPosition() const { return _owner ? _owner->getPosition() : Vec2(); }

void LayoutComponent::setPosition(const Vec2& position) {
    if (!_owner) return;
    Node* parent = ownerParent();
    if (!parent) {
        _owner->setPosition(position);
        return;
    }
    Vec2 p = position;
    const Size& ps = parent->getContentSize();
    if (ps.width != 0) {
        _positionPercentX = p.x / ps.width;
    } else {
        _positionPercentX = 0;
        if (_positionPercentXEnabled || _horizontalEdge == HorizontalEdge::Center) p.x = 0;
    }
    if (ps.height != 0) {
        _positionPercentY = p.y / ps.height;
    } else {
        _positionPercentY = 0;
        if (_positionPercentYEnabled || _verticalEdge == VerticalEdge::Center) p.y = 0;
    }
    _owner->setPosition(p);
    refreshHorizontalMargin();
    refreshVerticalMargin();
}

Vec2 LayoutComponent::getAnchorPosition() const { return _owner ? _owner->getAnchorPoint() : Vec2(); }

void LayoutComponent::setAnchorPosition(const Vec2& point) {
    if (!_owner) return;
    const Rect oldBox = _owner->getBoundingBox();
    _owner->setAnchorPoint(point);
    const Rect newBox = _owner->getBoundingBox();
    setPosition(_owner->getPosition() + oldBox.origin - newBox.origin);
}

Size LayoutComponent::getSize() const { return _owner ? _owner->getContentSize() : Size(); }

void LayoutComponent::setSize(const Size& size) {
    if (!_owner) return;
    Node* parent = ownerParent();
    if (!parent) {
        _owner->setContentSize(size);
        return;
    }
    Size s = size;
    const Size& ps = parent->getContentSize();
    if (ps.width != 0) {
        _percentWidth = s.width / ps.width;
    } else {
        _percentWidth = 0;
        if (_percentWidthEnabled || (_horizontalEdge != HorizontalEdge::Center && _stretchWidthEnabled)) s.width = 0;
    }
    if (ps.height != 0) {
        _percentHeight = s.height / ps.height;
    } else {
        _percentHeight = 0;
        if (_percentHeightEnabled || (_verticalEdge != VerticalEdge::Center && _stretchHeightEnabled)) s.height = 0;
    }
    _owner->setContentSize(s);
    refreshHorizontalMargin();
    refreshVerticalMargin();
}

float LayoutComponent::getSizeWidth() const { return _owner ? _owner->getContentSize().width : 0.0f; }

void LayoutComponent::setSizeWidth(float width) {
    if (!_owner) return;
    Size s = _owner->getContentSize();
    s.width = width;
    Node* parent = ownerParent();
    if (parent) {
        const float pw = parent->getContentSize().width;
        if (pw != 0) {
            _percentWidth = width / pw;
        } else {
            _percentWidth = 0;
            if (_percentWidthEnabled) s.width = 0;
        }
    }
    _owner->setContentSize(s);
    refreshHorizontalMargin();
}

float LayoutComponent::getSizeHeight() const { return _owner ? _owner->getContentSize().height : 0.0f; }

void LayoutComponent::setSizeHeight(float height) {
    if (!_owner) return;
    Size s = _owner->getContentSize();
    s.height = height;
    Node* parent = ownerParent();
    if (parent) {
        const float ph = parent->getContentSize().height;
        if (ph != 0) {
            _percentHeight = height / ph;
        } else {
            _percentHeight = 0;
            if (_percentHeightEnabled) s.height = 0;
        }
    }
    _owner->setContentSize(s);
    refreshVerticalMargin();
}

void LayoutComponent::setPercentWidth(float percentWidth) {
    _percentWidth = percentWidth;
    Node* parent = ownerParent();
    if (!_percentWidthEnabled || !parent) return;
    Size s = _owner->getContentSize();
    s.width = parent->getContentSize().width * percentWidth;
    _owner->setContentSize(s);
    refreshHorizontalMargin();
}

void LayoutComponent::setPercentHeight(float percentHeight) {
    _percentHeight = percentHeight;
    Node* parent = ownerParent();
    if (!_percentHeightEnabled || !parent) return;
    Size s = _owner->getContentSize();
    s.height = parent->getContentSize().height * percentHeight;
    _owner->setContentSize(s);
    refreshVerticalMargin();
}

void LayoutComponent::setPositionPercentX(float percentMargin) {
    _positionPercentX = percentMargin;
    Node* parent = ownerParent();
    if (!parent || !(_positionPercentXEnabled || _horizontalEdge == HorizontalEdge::Center)) return;
    _owner->setPositionX(parent->getContentSize().width * percentMargin);
    refreshHorizontalMargin();
}

void LayoutComponent::setPositionPercentY(float percentMargin) {
    _positionPercentY = percentMargin;
    Node* parent = ownerParent();
    if (!parent || !(_positionPercentYEnabled || _verticalEdge == VerticalEdge::Center)) return;
    _owner->setPositionY(parent->getContentSize().height * percentMargin);
    refreshVerticalMargin();
}

void LayoutComponent::refreshLayout() {
    if (!_activeEnabled) return;
    Node* parent = ownerParent();
    if (!parent) return;
    const Size ps = parent->getContentSize();
    const Vec2 a = _owner->getAnchorPoint();
    Size s = _owner->getContentSize();
    Vec2 p = _owner->getPosition();

    refreshAxis(static_cast<int>(_horizontalEdge),
                AxisRule{_stretchWidthEnabled, _percentWidthEnabled, _positionPercentXEnabled, _percentWidth,
                         _positionPercentX, _leftMargin, _rightMargin},
                _percentOnlyEnabled, ps.width, a.x, s.width, p.x);
    refreshAxis(static_cast<int>(_verticalEdge),
                AxisRule{_stretchHeightEnabled, _percentHeightEnabled, _positionPercentYEnabled, _percentHeight,
                         _positionPercentY, _bottomMargin, _topMargin},
                _percentOnlyEnabled, ps.height, a.y, s.height, p.y);

    // The owner may be dropped by what its resize triggers; keep it for the rest of the pass.
    Node* owner = _owner;
    owner->retain();
    owner->setPosition(p);
    owner->setContentSize(s);
    Helper::doLayout(owner);
    owner->release();
}

} // namespace ui
} // namespace talvik2d
