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
    const float maxY = std::max(-contentInsetTop, _contentSize.height + contentInsetBottom - frame().size.height);
    return Vec2(std::clamp(offset.x, 0.0f, maxX), std::clamp(offset.y, -contentInsetTop, maxY));
}

template <typename Call> void UIScrollView::tellObservers(const Call& call) {
    // A copy: an observer may add or remove observers while told.
    const std::vector<std::weak_ptr<ScrollObserver>> observers = _observers;
    for (const auto& weak : observers) {
        if (auto observer = weak.lock()) call(*observer);
    }
}

void UIScrollView::addScrollObserver(const std::weak_ptr<ScrollObserver>& observer) { _observers.push_back(observer); }

void UIScrollView::removeScrollObserver(const ScrollObserver* observer) {
    _observers.erase(std::remove_if(_observers.begin(), _observers.end(),
                                    [observer](const std::weak_ptr<ScrollObserver>& weak) {
                                        auto held = weak.lock();
                                        return !held || held.get() == observer;
                                    }),
                     _observers.end());
}

void UIScrollView::setContentOffset(const Vec2& offset, bool /*animated*/) {
    setBoundsOrigin(clamped(offset));
    if (onScroll) onScroll(this);
    tellObservers([this](ScrollObserver& observer) { observer.scrollViewDidScroll(this); });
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
    const Vec2 wanted = _offsetAtStart - (point - _dragStart);
    setContentOffset(wanted);
    const float maxY = std::max(0.0f, _contentSize.height - frame().size.height);
    const float pastTop = std::max(0.0f, -wanted.y), pastEnd = std::max(0.0f, wanted.y - maxY);
    tellObservers([&](ScrollObserver& observer) { observer.scrollViewDidEndDragging(this, pastTop, pastEnd); });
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
