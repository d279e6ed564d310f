#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "device/linux/views/UIView.h"

namespace talvik2d {
namespace viewkit {

// Content larger than the frame, moved by drags (the bounds origin is the content offset); with paging on,
// a drag comes to rest on a whole page. No bounce: the offset stays inside the content.
class UIScrollView;

// Told of a scroll view's scrolling (the pull-to-refresh controls).
class ScrollObserver {
public:
    virtual ~ScrollObserver() {}
    virtual void scrollViewDidScroll(UIScrollView*) {}
    // A drag ended; how far it had been pulled past the top and past the end of the content.
    virtual void scrollViewDidEndDragging(UIScrollView*, float /*pastTop*/, float /*pastEnd*/) {}
};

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

    // Room above and below the content the offset may also reach (a refreshing control shows there).
    float contentInsetTop = 0, contentInsetBottom = 0;
    // Held weakly, told in the order they were added.
    void addScrollObserver(const std::weak_ptr<ScrollObserver>& observer);
    void removeScrollObserver(const ScrollObserver* observer);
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
    std::vector<std::weak_ptr<ScrollObserver>> _observers;
    template <typename Call> void tellObservers(const Call& call);
};

} // namespace viewkit
} // namespace talvik2d
