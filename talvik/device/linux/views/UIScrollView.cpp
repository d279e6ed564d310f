#include "device/linux/views/UIScrollView.h"

#include <algorithm>
#include <cmath>

#include "device/linux/views/ViewAnimation.h"

namespace talvik2d {
namespace viewkit {

namespace {
constexpr float kDragSlop = 10;
}

UIScrollView::UIScrollView(const Rect& frame) : UIView(frame) { setClipsToBounds(true); }

Vec2 UIScrollView::clamped(const Vec2& offset) const {
    const float maxX = std::max(0.0f, _contentSize.width - frame().size.width);
    const float maxY = std::max(0.0f, _contentSize.height - frame().size.height);
    return Vec2(std::clamp(offset.x, 0.0f, maxX), std::clamp(offset.y, 0.0f, maxY));
}

void UIScrollView::setContentOffset(const Vec2& offset, bool /*animated*/) {
    setBoundsOrigin(clamped(offset));
    if (onScroll) onScroll(this);
}

bool UIScrollView::takesDrag(const Vec2& delta) const {
    if (!scrollEnabled) return false;
    const bool horizontal = _contentSize.width > frame().size.width;
    const bool vertical = _contentSize.height > frame().size.height;
    if (horizontal && std::fabs(delta.x) > kDragSlop && std::fabs(delta.x) >= std::fabs(delta.y)) return true;
    return vertical && std::fabs(delta.y) > kDragSlop && std::fabs(delta.y) >= std::fabs(delta.x);
}

void UIScrollView::touchesBegan(const Vec2& point) {
    _dragStart = point;
    _offsetAtStart = contentOffset();
    _dragging = scrollEnabled;
}

void UIScrollView::touchesMoved(const Vec2& point) {
    if (!_dragging) return;
    setContentOffset(_offsetAtStart - (point - _dragStart));
}

void UIScrollView::touchesEnded(const Vec2& point) {
    if (!_dragging) return;
    _dragging = false;
    setContentOffset(_offsetAtStart - (point - _dragStart));
    if (pagingEnabled && frame().size.width > 0 && frame().size.height > 0) {
        const Vec2 o = contentOffset();
        const float w = frame().size.width, h = frame().size.height;
        setContentOffset(Vec2(std::round(o.x / w) * w, std::round(o.y / h) * h));
    }
    if (onDidEndDecelerating) onDidEndDecelerating(this);
}

void UIScrollView::touchesCancelled() { _dragging = false; }

} // namespace viewkit
} // namespace talvik2d
