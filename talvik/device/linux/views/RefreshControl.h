#pragma once

#include <functional>
#include <memory>
#include <string>

#include "device/linux/views/UILabel.h"
#include "device/linux/views/UIScrollView.h"

namespace talvik2d {
namespace viewkit {

// Pull to refresh: above the content of a scroll view; a drag released after pulling it fully into view
// refreshes (the action runs once) until endRefreshing.
class RefreshHeader : public UIView, public ScrollObserver {
public:
    static constexpr float kHeight = 54;
    static std::shared_ptr<RefreshHeader> attach(const std::shared_ptr<UIScrollView>& scroll,
                                                 const std::function<void()>& action);
    RefreshHeader();
    // Takes the control off its scroll view; it never runs its action again.
    void detach();
    void beginRefreshing();
    void endRefreshing();
    bool isRefreshing() const { return _refreshing; }
    void setStateLabelHidden(bool hidden) { _label->setHidden(hidden); }
    std::shared_ptr<UILabel> stateLabel() const { return _label; }
    std::string accessibilityIdentifier;

    void scrollViewDidEndDragging(UIScrollView* scroll, float pastTop, float pastEnd) override;

private:
    std::weak_ptr<UIScrollView> _scroll;
    std::function<void()> _action;
    std::shared_ptr<UILabel> _label;
    bool _refreshing = false;
};

// Load more: below the content; reaching the end of the content (scrolled to it, or pulled past it when the
// content is shorter than the view) loads once until endRefreshing. With no more data it only shows its text.
class RefreshFooter : public UIView, public ScrollObserver {
public:
    enum class State { Idle, Refreshing, NoMoreData };
    static constexpr float kHeight = 44;
    static std::shared_ptr<RefreshFooter> attach(const std::shared_ptr<UIScrollView>& scroll,
                                                 const std::function<void()>& action);
    RefreshFooter();
    void detach();
    void beginRefreshing();
    void endRefreshing();
    void endRefreshingWithNoMoreData();
    void resetNoMoreData();
    State state() const { return _state; }
    void setNoMoreDataText(const std::string& text);
    std::shared_ptr<UILabel> stateLabel() const { return _label; }
    std::string accessibilityIdentifier;

    void scrollViewDidScroll(UIScrollView* scroll) override;
    void scrollViewDidEndDragging(UIScrollView* scroll, float pastTop, float pastEnd) override;

private:
    void showState();
    void place(UIScrollView* scroll);
    std::weak_ptr<UIScrollView> _scroll;
    std::function<void()> _action;
    std::shared_ptr<UILabel> _label;
    std::string _noMoreDataText = "no more";
    State _state = State::Idle;
};

} // namespace viewkit
} // namespace talvik2d
