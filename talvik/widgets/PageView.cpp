#include "widgets/PageView.h"

#include <algorithm>
#include <new>

#include "scene/graph/Sprite.h"
#include "scene/graph/UIHelper.h"
#include "widgets/RetainGuard.h"

namespace talvik2d {
namespace ui {

namespace {

// White, 32 x 32, grey with alpha: a soft-edged disc filling the square.
const char* const kIndexDotImage =
    "iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAQAAADZc7J/"
    "AAAAx0lEQVR42q2VuxHDIBBECQkog4ACXI46ogSKUqAiFFAAgYL1ybLHP5Axe0+JBq12OLiPgak8DhMSZmTsZHlLsuJq2u8lL+KCGkW++"
    "HMDi4gNZ2yisC2DgAU9LKKsGFywopdV1B8G4Y/fD4vwamA7N/"
    "8eiH0aRIwQHwb+"
    "x8m3b8QfBgmjpN3ANdKmhwJnJEUZJiaAWxBGCoVhNveKGyUbkCgY0CHQh0hfI51IdCrTxaRQznRDUWhpdFNVaOsKg0VhtCkM14HxfgUHdh1uSikBkQ"
    "AAAABJRU5ErkJggg==";

const Rgb8Color kSelectedIndexColor(100, 100, 255);
// Slower releases snap to the nearest page instead of turning one.
constexpr float kPageTurnSpeed = 500.0f;

const Vec2 kCentre(0.5f, 0.5f);

} // namespace

// ---- indicator ----

PageViewIndicator* PageViewIndicator::create() {
    auto* indicator = new (std::nothrow) PageViewIndicator();
    if (indicator && indicator->init()) {
        indicator->autorelease();
        return indicator;
    }
    delete indicator;
    return nullptr;
}

PageViewIndicator::~PageViewIndicator() { _indexNodes.clear(); }

bool PageViewIndicator::init() {
    if (!ProtectedNode::init()) return false;
    _currentIndexNode = helper::spriteFromBase64Png(kIndexDotImage);
    if (!_currentIndexNode) return false;
    _currentIndexNode->setVisible(false);
    addProtectedChild(_currentIndexNode, 1);
    return true;
}

void PageViewIndicator::setDirection(ScrollView::Direction direction) {
    _direction = direction;
    rearrange();
}

void PageViewIndicator::setSpaceBetweenIndexNodes(float space) {
    if (_spaceBetweenIndexNodes == space) return;
    _spaceBetweenIndexNodes = space;
    rearrange();
}

void PageViewIndicator::setSelectedIndexColor(const Rgb8Color& color) {
    if (_currentIndexNode) _currentIndexNode->setColor(color);
}

Rgb8Color PageViewIndicator::getSelectedIndexColor() const {
    return _currentIndexNode ? _currentIndexNode->getColor() : Rgb8Color::WHITE;
}

void PageViewIndicator::increaseNumberOfPages() {
    Sprite* dot = helper::spriteFromBase64Png(kIndexDotImage);
    if (!dot) return;
    addProtectedChild(dot);
    _indexNodes.pushBack(dot);
}

void PageViewIndicator::decreaseNumberOfPages() {
    if (_indexNodes.empty()) return;
    Sprite* dot = _indexNodes.front();
    removeProtectedChild(dot, true);
    _indexNodes.eraseObject(dot);
}

void PageViewIndicator::reset(ssize_t numberOfTotalPages) {
    while (_indexNodes.size() < numberOfTotalPages) {
        const ssize_t before = _indexNodes.size();
        increaseNumberOfPages();
        if (_indexNodes.size() == before) break; // no image: no more dots to be had
    }
    while (_indexNodes.size() > std::max<ssize_t>(0, numberOfTotalPages)) decreaseNumberOfPages();
    rearrange();
    if (_currentIndexNode) _currentIndexNode->setVisible(!_indexNodes.empty());
}

void PageViewIndicator::indicate(ssize_t index) {
    if (index < 0 || index >= _indexNodes.size() || !_currentIndexNode) return;
    _currentIndexNode->setPosition(_indexNodes.at(index)->getPosition());
}

void PageViewIndicator::rearrange() {
    if (_indexNodes.empty()) return;
    const Size size = _indexNodes.front()->getContentSize();
    const bool horizontal = _direction == ScrollView::Direction::HORIZONTAL;
    const float s = horizontal ? size.width : size.height;
    const auto n = static_cast<float>(_indexNodes.size());
    const float total = s * n + _spaceBetweenIndexNodes * (n - 1);
    float pos = s / 2 - total / 2;
    for (Sprite* dot : _indexNodes) {
        dot->setPosition(horizontal ? Vec2(pos, size.height / 2) : Vec2(size.width / 2, -pos));
        pos += s + _spaceBetweenIndexNodes;
    }
}

// ---- page view ----

PageView* PageView::create() {
    auto* view = new (std::nothrow) PageView();
    if (view && view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

PageView::~PageView() {
    _pageViewEventCallback = nullptr;
    _indicator = nullptr;
}

bool PageView::init() {
    if (!ListView::init()) return false;
    setDirection(Direction::HORIZONTAL);
    setMagneticType(MagneticType::CENTER);
    setScrollBarEnabled(false);
    return true;
}

void PageView::setCurrentPageIndex(ssize_t index) { jumpToItem(index, kCentre, kCentre); }

void PageView::scrollToPage(ssize_t index) { ListView::scrollToItem(index, kCentre, kCentre, 1.0f); }

void PageView::scrollToItem(ssize_t index) { ListView::scrollToItem(index, kCentre, kCentre, 1.0f); }

void PageView::addEventListener(const ccPageViewCallback& callback) {
    _pageViewEventCallback = callback;
    ccPageViewCallback forwarded = callback;
    ScrollView::addEventListener([forwarded](Ref* sender, ScrollView::EventType type) {
        if (type == ScrollView::EventType::AUTO_SCROLL_DONE && forwarded) forwarded(sender, EventType::TURNED);
    });
}

void PageView::remedyItemLayoutParameter(Widget* item, ssize_t index) {
    if (!item) return;
    item->setContentSize(_contentSize);
    ListView::remedyItemLayoutParameter(item, index);
}

void PageView::setDirection(Direction direction) {
    ListView::setDirection(direction);
    if (direction == Direction::HORIZONTAL) _indicatorPositionAsAnchorPoint = Vec2(0.5f, 0.1f);
    if (direction == Direction::VERTICAL) _indicatorPositionAsAnchorPoint = Vec2(0.1f, 0.5f);
    if (_indicator) {
        _indicator->setDirection(direction);
        refreshIndicatorPosition();
    }
}

void PageView::onSizeChanged() {
    ListView::onSizeChanged();
    refreshIndicatorPosition();
}

void PageView::refreshIndicatorPosition() {
    if (!_indicator) return;
    _indicator->setPosition(Vec2(_contentSize.width * _indicatorPositionAsAnchorPoint.x,
                                 _contentSize.height * _indicatorPositionAsAnchorPoint.y));
}

void PageView::onItemListChanged() {
    ListView::onItemListChanged();
    if (_indicator) _indicator->reset(_items.size());
}

void PageView::moveInnerContainer(const Vec2& deltaMove, bool canStartBounceBack) {
    RetainGuard keep(this);
    ScrollView::moveInnerContainer(deltaMove, canStartBounceBack);
    _currentPageIndex = getIndex(getCenterItemInCurrentView());
    if (_indicator) _indicator->indicate(_currentPageIndex);
}

void PageView::doLayout() {
    if (!_refreshViewDirty) return;
    ListView::doLayout();
    if (_indicator) _indicator->indicate(getIndex(getCenterItemInCurrentView()));
    _refreshViewDirty = false;
}

void PageView::handleReleaseLogic(Touch* touch) {
    RetainGuard keep(this);
    ScrollView::handleReleaseLogic(touch);
    if (_items.empty()) return;
    const Vec2 velocity = flattenVectorByDirection(calculateTouchMoveVelocity());
    if (velocity.length() < kPageTurnSpeed) {
        startMagneticScroll();
        return;
    }
    Widget* current = getItem(_currentPageIndex);
    if (!current) {
        startMagneticScroll();
        return;
    }
    const Vec2 toRest =
        flattenVectorByDirection(calculateItemDestination(kCentre, current, kCentre) - getInnerContainerPosition());
    if (velocity.x * toRest.x > 0 || velocity.y * toRest.y > 0) {
        startMagneticScroll();
        return;
    }
    ssize_t index = _currentPageIndex + (velocity.x < 0 || velocity.y > 0 ? 1 : -1);
    index = std::min<ssize_t>(index, _items.size() - 1);
    index = std::max<ssize_t>(index, 0);
    _currentPageIndex = index;
    ListView::scrollToItem(_currentPageIndex, kCentre, kCentre, 1.0f);
}

// ---- indicator settings ----

void PageView::setIndicatorEnabled(bool enabled) {
    if (enabled == (_indicator != nullptr)) return;
    if (!enabled) {
        removeProtectedChild(_indicator, true);
        _indicator = nullptr;
        return;
    }
    _indicator = PageViewIndicator::create();
    if (!_indicator) return;
    _indicator->setDirection(getDirection());
    addProtectedChild(_indicator, 10000);
    setIndicatorSelectedIndexColor(kSelectedIndexColor);
    refreshIndicatorPosition();
}

void PageView::setIndicatorPositionAsAnchorPoint(const Vec2& point) {
    _indicatorPositionAsAnchorPoint = point;
    refreshIndicatorPosition();
}

void PageView::setIndicatorPosition(const Vec2& position) {
    if (!_indicator) return;
    // A zero-sized view has no fraction to give: that axis keeps its anchor.
    if (_contentSize.width != 0) _indicatorPositionAsAnchorPoint.x = position.x / _contentSize.width;
    if (_contentSize.height != 0) _indicatorPositionAsAnchorPoint.y = position.y / _contentSize.height;
    _indicator->setPosition(position);
}

Vec2 PageView::getIndicatorPosition() const { return _indicator ? _indicator->getPosition() : Vec2(); }

void PageView::setIndicatorSpaceBetweenIndexNodes(float space) {
    if (_indicator) _indicator->setSpaceBetweenIndexNodes(space);
}

float PageView::getIndicatorSpaceBetweenIndexNodes() const {
    return _indicator ? _indicator->getSpaceBetweenIndexNodes() : 0.0f;
}

void PageView::setIndicatorSelectedIndexColor(const Rgb8Color& color) {
    if (_indicator) _indicator->setSelectedIndexColor(color);
}

Rgb8Color PageView::getIndicatorSelectedIndexColor() const {
    return _indicator ? _indicator->getSelectedIndexColor() : Rgb8Color::WHITE;
}

// ---- clone ----

Widget* PageView::createCloneInstance() { return PageView::create(); }

void PageView::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<PageView*>(widget);
    if (!model) return;
    ListView::copySpecialProperties(widget);
    _pageViewEventCallback = model->_pageViewEventCallback;
    _editorEventCallback = model->_editorEventCallback;
}

} // namespace ui
} // namespace talvik2d
