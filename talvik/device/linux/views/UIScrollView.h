#pragma once

#include <functional>

#include "device/linux/views/UIView.h"

namespace talvik2d {
namespace viewkit {

// Content larger than the frame, moved by drags (the bounds origin is the content offset); with paging on,
// a drag comes to rest on a whole page. No bounce: the offset stays inside the content.
class UIScrollView : public UIView {
public:
    static std::shared_ptr<UIScrollView> make(const Rect& frame = Rect()) {
        return std::make_shared<UIScrollView>(frame);
    }
    explicit UIScrollView(const Rect& frame = Rect());

    Size contentSize() const { return _contentSize; }
    void setContentSize(const Size& size) { _contentSize = size; }
    Vec2 contentOffset() const { return bounds().origin; }
    void setContentOffset(const Vec2& offset, bool animated = false);
    bool pagingEnabled = false;
    bool scrollEnabled = true;
    bool bounces = true; // kept for the screens' settings; offsets are always clamped

    // After a drag comes to rest, and after every offset change.
    std::function<void(UIScrollView*)> onDidEndDecelerating;
    std::function<void(UIScrollView*)> onScroll;

    // Whether a drag that has moved by delta so far scrolls this view.
    bool takesDrag(const Vec2& delta) const;

    void touchesBegan(const Vec2& point) override;
    void touchesMoved(const Vec2& point) override;
    void touchesEnded(const Vec2& point) override;
    void touchesCancelled() override;

protected:
    Vec2 clamped(const Vec2& offset) const;

private:
    Size _contentSize;
    Vec2 _dragStart, _offsetAtStart;
    bool _dragging = false;
};

} // namespace viewkit
} // namespace talvik2d
