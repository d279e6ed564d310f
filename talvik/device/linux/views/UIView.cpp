#include "device/linux/views/UIView.h"

#include <algorithm>

#include "device/linux/SystemFontRenderer.h"
#include "device/linux/views/UIWindow.h"
#include "device/linux/views/ViewAnimation.h"
#include "device/linux/views/ViewPainter.h"
#include "scene/extras/DrawNode.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {
namespace viewkit {

namespace {

// Labels draw their text through a system-font label, which takes the size in whole points by truncation:
// measuring at the same size keeps a fitted frame and the drawn text the same width.
int pointsOf(const UIFont& font) { return saturatedInt(font.size); }

} // namespace

float UIFont::lineHeight() const {
    SystemFontRenderer::Layout layout;
    SystemFontRenderer* renderer = SystemFontRenderer::getInstance();
    if (!renderer || !renderer->layOut("A", faceName(), pointsOf(*this), 0, 0, layout)) return size;
    return layout.lineHeight;
}

Size measureText(const std::string& text, const UIFont& font, float maxWidth) {
    if (text.empty()) return Size(0, font.lineHeight());
    SystemFontRenderer* renderer = SystemFontRenderer::getInstance();
    SystemFontRenderer::Layout layout;
    // No width is one line however long, as the label draws it; the renderer would break at every character.
    const float lineWidth = maxWidth > 0 ? maxWidth : 2147483647.0f;
    if (!renderer || !renderer->layOut(text, font.faceName(), pointsOf(font), lineWidth, 1e7f, layout))
        return Size(0, font.lineHeight());
    return Size(layout.width, layout.height);
}

UIView::UIView(const Rect& frame) : _frame(frame) {}

UIView::~UIView() {
    ViewAnimation::forget(this);
    if (_paint) _paint->release();
    if (_border) _border->release();
}

void UIView::setFrame(const Rect& frame) {
    ViewAnimation::willChange(this, ViewAnimation::FRAME,
                              {_frame.origin.x, _frame.origin.y, _frame.size.width, _frame.size.height});
    _frame = frame;
}

Vec2 UIView::center() const {
    return Vec2(_frame.origin.x + _frame.size.width / 2, _frame.origin.y + _frame.size.height / 2);
}

void UIView::setCenter(const Vec2& center) {
    Rect frame = _frame;
    frame.origin = Vec2(center.x - frame.size.width / 2, center.y - frame.size.height / 2);
    setFrame(frame);
}

void UIView::setTranslation(const Vec2& translation) {
    ViewAnimation::willChange(this, ViewAnimation::TRANSLATION, {_translation.x, _translation.y, 0, 0});
    _translation = translation;
}

void UIView::setRotation(float radians) { _rotation = radians; }

void UIView::setBackgroundColor(const UIColor& color) {
    ViewAnimation::willChange(this, ViewAnimation::BACKGROUND,
                              {_backgroundColor.r, _backgroundColor.g, _backgroundColor.b, _backgroundColor.a});
    _backgroundColor = color;
}

void UIView::setAlpha(float alpha) {
    ViewAnimation::willChange(this, ViewAnimation::ALPHA, {_alpha, 0, 0, 0});
    _alpha = std::clamp(alpha, 0.0f, 1.0f);
}

// A view that adds subviews in its constructor has no owner yet, so their links to it are empty: they are
// set once it is added somewhere (it is owned by then).
void UIView::adoptOrphanedSubviews() {
    for (const std::shared_ptr<UIView>& child : _subviews) {
        if (!child->_superview.expired()) continue;
        child->_superview = weak_from_this();
        child->adoptOrphanedSubviews();
    }
}

void UIView::addSubview(const std::shared_ptr<UIView>& view) { insertSubviewAtIndex(view, _subviews.size()); }

void UIView::insertSubviewAtIndex(const std::shared_ptr<UIView>& view, size_t index) {
    if (!view || view.get() == this || isDescendantOf(view.get())) return;
    const std::shared_ptr<UIView> keep = view; // it may leave a parent that held the last reference
    if (auto old = view->superview()) {
        auto& list = old->_subviews;
        const auto found = std::find(list.begin(), list.end(), view);
        if (found != list.end()) {
            if (old.get() == this && static_cast<size_t>(found - list.begin()) < index) --index;
            list.erase(found);
        }
    }
    index = std::min(index, _subviews.size());
    _subviews.insert(_subviews.begin() + static_cast<long>(index), keep);
    keep->_superview = weak_from_this();
    keep->adoptOrphanedSubviews();
}

void UIView::removeFromSuperview() {
    const std::shared_ptr<UIView> parent = superview();
    _superview.reset();
    if (!parent) return;
    auto& list = parent->_subviews;
    const auto found = std::find_if(list.begin(), list.end(), [this](const ViewPtr& v) { return v.get() == this; });
    if (found == list.end()) return;
    const ViewPtr keep = *found; // this view lives until the erase returns
    list.erase(found);
}

void UIView::bringSubviewToFront(const std::shared_ptr<UIView>& view) {
    if (view && view->superview().get() == this) insertSubviewAtIndex(view, _subviews.size());
}

std::shared_ptr<UIView> UIView::viewWithTag(int tag) {
    if (_tag == tag) return shared_from_this();
    for (const ViewPtr& child : _subviews) {
        if (ViewPtr found = child->viewWithTag(tag)) return found;
    }
    return nullptr;
}

bool UIView::isDescendantOf(const UIView* ancestor) const {
    for (std::shared_ptr<const UIView> v = superview(); v; v = v->superview()) {
        if (v.get() == ancestor) return true;
    }
    return false;
}

UIWindow* UIView::window() {
    UIView* root = this;
    for (ViewPtr parent = superview(); parent; parent = parent->superview()) root = parent.get();
    return dynamic_cast<UIWindow*>(root);
}

Vec2 UIView::convertToSuperview(const Vec2& point) const {
    if (_rotation == 0) return point - _boundsOrigin + _frame.origin + _translation;
    // About the centre: the frame's centre stays where it is.
    const Vec2 half(_frame.size.width / 2, _frame.size.height / 2);
    return _frame.origin + half + _translation + (point - _boundsOrigin - half).rotateByAngle(Vec2(), _rotation);
}

Vec2 UIView::convertFromSuperview(const Vec2& point) const {
    if (_rotation == 0) return point - _frame.origin - _translation + _boundsOrigin;
    const Vec2 half(_frame.size.width / 2, _frame.size.height / 2);
    return (point - _frame.origin - half - _translation).rotateByAngle(Vec2(), -_rotation) + half + _boundsOrigin;
}

Vec2 UIView::convertToScreen(const Vec2& point) const {
    const Vec2 p = convertToSuperview(point);
    if (const ViewPtr parent = superview()) return parent->convertToScreen(p);
    return p;
}

Vec2 UIView::convertFromScreen(const Vec2& point) const {
    Vec2 p = point;
    if (const ViewPtr parent = superview()) p = parent->convertFromScreen(point);
    return convertFromSuperview(p);
}

Rect UIView::frameOnScreen() const {
    const Rect b = bounds();
    const Vec2 corners[4] = {
        convertToScreen(Vec2(b.getMinX(), b.getMinY())), convertToScreen(Vec2(b.getMaxX(), b.getMinY())),
        convertToScreen(Vec2(b.getMinX(), b.getMaxY())), convertToScreen(Vec2(b.getMaxX(), b.getMaxY()))};
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Vec2& c : corners) {
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

bool UIView::pointInside(const Vec2& point) const {
    const Rect b = bounds();
    return point.x >= b.getMinX() && point.x < b.getMaxX() && point.y >= b.getMinY() && point.y < b.getMaxY();
}

std::shared_ptr<UIView> UIView::hitTest(const Vec2& point) {
    if (_hidden || _alpha < 0.01f || !_userInteraction || !pointInside(point)) return nullptr;
    // Children are hit from the front; a copy, since nothing may change the list meanwhile but be safe.
    const std::vector<ViewPtr> children = _subviews;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (ViewPtr hit = (*it)->hitTest((*it)->convertFromSuperview(point))) return hit;
    }
    return shared_from_this();
}

void UIView::touchesBegan(const Vec2& point) {
    if (ViewPtr parent = superview()) parent->touchesBegan(point);
}

void UIView::touchesMoved(const Vec2& point) {
    if (ViewPtr parent = superview()) parent->touchesMoved(point);
}

void UIView::touchesEnded(const Vec2& point) {
    if (ViewPtr parent = superview()) parent->touchesEnded(point);
}

void UIView::touchesCancelled() {
    if (ViewPtr parent = superview()) parent->touchesCancelled();
}

namespace {
DrawNode* kept(DrawNode*& node) {
    if (!node) {
        node = DrawNode::create();
        if (node) node->retain();
    }
    return node;
}
} // namespace

DrawNode* UIView::paintNode() { return kept(_paint); }

DrawNode* UIView::borderNode() { return kept(_border); }

void UIView::drawContent(ViewPainter& painter, const Rect& rectOnScreen, float alpha) {
    const UIColor background = ViewAnimation::presentedColor(this, _backgroundColor);
    // The painter draws a rounded clip's border itself, above the children.
    const float border = ViewPainter::clipsRounded(*this) ? 0 : _borderWidth;
    painter.fillRect(paintNode(), rectOnScreen, background, _cornerRadius, border, _borderColor, alpha, _corners);
}

Size UIView::sizeThatFits(const Size&) const { return _frame.size; }

void UIView::sizeToFit() {
    Rect frame = _frame;
    frame.size = sizeThatFits(Size(0, 0));
    setFrame(frame);
}

} // namespace viewkit
} // namespace talvik2d
