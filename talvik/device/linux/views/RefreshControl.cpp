#include "device/linux/views/RefreshControl.h"

#include <algorithm>

namespace talvik2d {
namespace viewkit {

namespace {
std::shared_ptr<UILabel> stateLabelIn(UIView* control, float height) {
    auto label = UILabel::make(Rect(0, 0, 0, height));
    label->setTextAlignment(TextAlignment::CENTER);
    label->setFont(UIFont::system(13));
    label->setTextColor(UIColor::rgb(153, 153, 153));
    control->addSubview(label);
    return label;
}
} // namespace

RefreshHeader::RefreshHeader() : UIView(Rect(0, -kHeight, 0, kHeight)) {
    setBackgroundColor(UIColor::clear());
    _label = stateLabelIn(this, kHeight);
    _label->setText("下拉刷新");
}

std::shared_ptr<RefreshHeader> RefreshHeader::attach(const std::shared_ptr<UIScrollView>& scroll,
                                                     const std::function<void()>& action) {
    auto header = std::make_shared<RefreshHeader>();
    if (!scroll) return header;
    header->_scroll = scroll;
    header->_action = action;
    header->setFrame(Rect(0, -kHeight, scroll->frame().size.width, kHeight));
    header->_label->setFrame(Rect(0, 0, scroll->frame().size.width, kHeight));
    scroll->addSubview(header);
    scroll->addScrollObserver(header);
    return header;
}

void RefreshHeader::detach() {
    if (auto scroll = _scroll.lock()) {
        if (_refreshing) scroll->contentInsetTop = 0;
        scroll->removeScrollObserver(this);
        scroll->setContentOffset(scroll->contentOffset());
    }
    _scroll.reset();
    _action = nullptr;
    _refreshing = false;
    removeFromSuperview();
}

void RefreshHeader::scrollViewDidEndDragging(UIScrollView*, float pastTop, float) {
    if (pastTop >= kHeight) beginRefreshing();
}

void RefreshHeader::beginRefreshing() {
    auto scroll = _scroll.lock();
    if (_refreshing || !scroll) return;
    _refreshing = true;
    _label->setText("正在刷新...");
    scroll->contentInsetTop = kHeight;
    scroll->setContentOffset(Vec2(scroll->contentOffset().x, -kHeight));
    // A copy: the action may detach the control.
    const std::function<void()> action = _action;
    if (action) action();
}

void RefreshHeader::endRefreshing() {
    if (!_refreshing) return;
    _refreshing = false;
    _label->setText("下拉刷新");
    if (auto scroll = _scroll.lock()) {
        scroll->contentInsetTop = 0;
        scroll->setContentOffset(scroll->contentOffset());
    }
}

RefreshFooter::RefreshFooter() : UIView(Rect(0, 0, 0, kHeight)) {
    setBackgroundColor(UIColor::clear());
    _label = stateLabelIn(this, kHeight);
    showState();
}

std::shared_ptr<RefreshFooter> RefreshFooter::attach(const std::shared_ptr<UIScrollView>& scroll,
                                                     const std::function<void()>& action) {
    auto footer = std::make_shared<RefreshFooter>();
    if (!scroll) return footer;
    footer->_scroll = scroll;
    footer->_action = action;
    scroll->contentInsetBottom = kHeight;
    scroll->addSubview(footer);
    footer->place(scroll.get());
    scroll->addScrollObserver(footer);
    return footer;
}

void RefreshFooter::detach() {
    if (auto scroll = _scroll.lock()) {
        scroll->contentInsetBottom = 0;
        scroll->removeScrollObserver(this);
        scroll->setContentOffset(scroll->contentOffset());
    }
    _scroll.reset();
    _action = nullptr;
    removeFromSuperview();
}

void RefreshFooter::place(UIScrollView* scroll) {
    const float width = scroll->frame().size.width;
    setFrame(Rect(0, scroll->contentSize().height, width, kHeight));
    _label->setFrame(Rect(0, 0, width, kHeight));
}

void RefreshFooter::scrollViewDidScroll(UIScrollView* scroll) {
    place(scroll);
    const float contentHeight = scroll->contentSize().height, viewHeight = scroll->frame().size.height;
    // Content taller than the view: reaching its end loads; shorter content needs a pull (below).
    if (contentHeight > viewHeight && scroll->contentOffset().y + viewHeight >= contentHeight + kHeight - 0.5f)
        beginRefreshing();
}

void RefreshFooter::scrollViewDidEndDragging(UIScrollView*, float, float pastEnd) {
    if (pastEnd > 0) beginRefreshing();
}

void RefreshFooter::beginRefreshing() {
    if (_state != State::Idle || !_scroll.lock()) return;
    _state = State::Refreshing;
    showState();
    const std::function<void()> action = _action;
    if (action) action();
}

void RefreshFooter::endRefreshing() {
    if (_state == State::Refreshing) _state = State::Idle;
    showState();
}

void RefreshFooter::endRefreshingWithNoMoreData() {
    _state = State::NoMoreData;
    showState();
}

void RefreshFooter::resetNoMoreData() {
    if (_state == State::NoMoreData) _state = State::Idle;
    showState();
}

void RefreshFooter::setNoMoreDataText(const std::string& text) {
    _noMoreDataText = text;
    showState();
}

void RefreshFooter::showState() {
    switch (_state) {
    case State::Idle:
        _label->setText("上拉加载更多");
        break;
    case State::Refreshing:
        _label->setText("正在加载...");
        break;
    case State::NoMoreData:
        _label->setText(_noMoreDataText);
        break;
    }
}

} // namespace viewkit
} // namespace talvik2d
