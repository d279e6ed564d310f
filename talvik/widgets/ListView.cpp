#include "widgets/ListView.h"

#include <new>

#include "widgets/LayoutParameter.h"
#include "widgets/RetainGuard.h"

namespace talvik2d {
namespace ui {

namespace {

Vec2 itemAnchorPosition(const Widget* item, const Vec2& anchor) {
    const Size& size = item->getContentSize();
    return Vec2(item->getLeftBoundary() + size.width * anchor.x, item->getBottomBoundary() + size.height * anchor.y);
}

// The first index in [first, last) for which the predicate is false; it must hold for a prefix only.
template <typename Predicate> ssize_t firstFailing(ssize_t first, ssize_t last, Predicate holds) {
    while (first < last) {
        const ssize_t mid = first + (last - first) / 2;
        if (holds(mid))
            first = mid + 1;
        else
            last = mid;
    }
    return first;
}

} // namespace

ListView::ListView() { setTouchEnabled(true); }

ListView::~ListView() {
    _listViewEventCallback = nullptr;
    if (_model) _model->release();
    _model = nullptr;
}

ListView* ListView::create() {
    auto* view = new (std::nothrow) ListView();
    if (view && view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

bool ListView::init() {
    if (!ScrollView::init()) return false;
    setDirection(Direction::VERTICAL);
    return true;
}

Vec2 ListView::anchorOfMagneticType(MagneticType type) {
    switch (type) {
    case MagneticType::CENTER:
        return Vec2(0.5f, 0.5f);
    case MagneticType::EITHER_END:
        return Vec2(0, 1);
    case MagneticType::LEFT:
        return Vec2(0, 0.5f);
    case MagneticType::RIGHT:
        return Vec2(1, 0.5f);
    case MagneticType::TOP:
        return Vec2(0.5f, 1);
    case MagneticType::BOTTOM:
        return Vec2(0.5f, 0);
    default:
        return Vec2();
    }
}

// ---- items ----

void ListView::setItemModel(Widget* model) {
    if (!model) return;
    model->retain();
    if (_model) _model->release();
    _model = model;
}

void ListView::pushBackDefaultItem() {
    if (!_model) return;
    Widget* item = _model->clone();
    if (!item) return;
    remedyLayoutParameter(item);
    addChild(item);
    requestDoLayout();
}

void ListView::insertDefaultItem(ssize_t index) {
    if (!_model) return;
    insertCustomItem(_model->clone(), index);
}

void ListView::pushBackCustomItem(Widget* item) {
    if (!item) return;
    remedyLayoutParameter(item);
    addChild(item);
    requestDoLayout();
}

void ListView::insertCustomItem(Widget* item, ssize_t index) {
    // An index past the end would write outside the list: nothing happens.
    if (!item || index < 0 || index > _items.size()) return;
    RetainGuard keep(item);
    ScrollView::addChild(item, item->getLocalZOrder(), item->getTag());
    if (item->getParent() != _innerContainer) return; // refused: listed it would be laid out as an item
    if (index > _items.size()) index = _items.size(); // its enter calls may have changed the list
    if (_curSelectedIndex != -1 && index <= _curSelectedIndex) ++_curSelectedIndex;
    _items.insert(index, item);
    onItemListChanged();
    remedyLayoutParameter(item);
    requestDoLayout();
}

void ListView::removeItem(ssize_t index) {
    Widget* item = getItem(index);
    if (!item) return;
    removeChild(item, true);
    requestDoLayout();
}

void ListView::removeLastItem() { removeItem(_items.size() - 1); }

void ListView::removeAllItems() { removeAllChildren(); }

Widget* ListView::getItem(ssize_t index) const {
    if (index < 0 || index >= _items.size()) return nullptr;
    return _items.at(index);
}

ssize_t ListView::getIndex(Widget* item) const { return item ? _items.getIndex(item) : -1; }

// ---- children ----

void ListView::addChild(Node* child) {
    if (!child) return;
    addChild(child, child->getLocalZOrder(), child->getName());
}

void ListView::addChild(Node* child, int localZOrder) {
    if (!child) return;
    addChild(child, localZOrder, child->getName());
}

void ListView::addChild(Node* child, int localZOrder, int tag) {
    if (!child) return;
    ScrollView::addChild(child, localZOrder, tag);
    // Listed only when the container took it: not itself, a node it lies under, or another's child.
    if (child->getParent() != _innerContainer) return;
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        _items.pushBack(widget);
        onItemListChanged();
    }
}

void ListView::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!child) return;
    ScrollView::addChild(child, localZOrder, name);
    // Listed only when the container took it: not itself, a node it lies under, or another's child.
    if (child->getParent() != _innerContainer) return;
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        _items.pushBack(widget);
        onItemListChanged();
    }
}

void ListView::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    RetainGuard keep(child);
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        if (_curSelectedIndex != -1) {
            const ssize_t i = getIndex(widget);
            if (_curSelectedIndex > i)
                --_curSelectedIndex;
            else if (_curSelectedIndex == i)
                _curSelectedIndex = -1;
        }
        _items.eraseObject(widget);
        onItemListChanged();
    }
    ScrollView::removeChild(child, cleanup);
}

void ListView::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void ListView::removeAllChildrenWithCleanup(bool cleanup) {
    ScrollView::removeAllChildrenWithCleanup(cleanup);
    _curSelectedIndex = -1;
    _items.clear();
    onItemListChanged();
}

// ---- settings ----

void ListView::setGravity(Gravity gravity) {
    if (_gravity == gravity) return;
    _gravity = gravity;
    requestDoLayout();
}

void ListView::setItemsMargin(float margin) {
    if (_itemsMargin == margin) return;
    _itemsMargin = margin;
    requestDoLayout();
}

void ListView::setMagneticType(MagneticType type) {
    _magneticType = type;
    _outOfBoundaryAmountDirty = true;
    startMagneticScroll();
}

void ListView::setDirection(Direction direction) {
    switch (direction) {
    case Direction::VERTICAL:
        setLayoutType(Type::VERTICAL);
        break;
    case Direction::HORIZONTAL:
        setLayoutType(Type::HORIZONTAL);
        break;
    case Direction::NONE:
    case Direction::BOTH:
        break;
    default:
        return;
    }
    ScrollView::setDirection(direction);
}

// ---- layout ----

void ListView::requestDoLayout() { _refreshViewDirty = true; }

void ListView::onSizeChanged() {
    ScrollView::onSizeChanged();
    requestDoLayout();
}

void ListView::onItemListChanged() { _outOfBoundaryAmountDirty = true; }

void ListView::remedyLayoutParameter(Widget* item) {
    if (!item) return;
    // Every item is a child of the inner container: anything else is not in the list, without a search.
    remedyItemLayoutParameter(item, item->getParent() == _innerContainer ? getIndex(item) : -1);
}

void ListView::remedyItemLayoutParameter(Widget* item, ssize_t index) {
    if (!item) return;
    LayoutParameter* parameter = item->getLayoutParameter();
    bool created = false;
    if (!parameter) {
        parameter = LinearLayoutParameter::create();
        if (!parameter) return;
        created = true;
    }
    auto* linear = dynamic_cast<LinearLayoutParameter*>(parameter);
    using LinearGravity = LinearLayoutParameter::Gravity;
    switch (_direction) {
    case Direction::VERTICAL:
        if (linear) {
            if (_gravity == Gravity::LEFT) linear->setGravity(LinearGravity::LEFT);
            if (_gravity == Gravity::RIGHT) linear->setGravity(LinearGravity::RIGHT);
            if (_gravity == Gravity::CENTER_HORIZONTAL) linear->setGravity(LinearGravity::CENTER_HORIZONTAL);
        }
        parameter->setMargin(index == 0 ? Margin() : Margin(0, _itemsMargin, 0, 0));
        break;
    case Direction::HORIZONTAL:
        if (linear) {
            if (_gravity == Gravity::TOP) linear->setGravity(LinearGravity::TOP);
            if (_gravity == Gravity::BOTTOM) linear->setGravity(LinearGravity::BOTTOM);
            if (_gravity == Gravity::CENTER_VERTICAL) linear->setGravity(LinearGravity::CENTER_VERTICAL);
        }
        parameter->setMargin(index == 0 ? Margin() : Margin(_itemsMargin, 0, 0, 0));
        break;
    default:
        break;
    }
    if (created) item->setLayoutParameter(parameter);
}

void ListView::doLayout() {
    if (!_refreshViewDirty) return;
    RetainGuard keep(this);
    const ssize_t count = _items.size();
    float total = count > 0 ? _itemsMargin * static_cast<float>(count - 1) : 0.0f;
    for (ssize_t i = 0; i < count; ++i) {
        Widget* item = _items.at(i);
        item->setLocalZOrder(static_cast<int>(i));
        remedyItemLayoutParameter(item, i);
        total += _direction == Direction::HORIZONTAL ? item->getContentSize().width : item->getContentSize().height;
    }
    if (_direction == Direction::VERTICAL) setInnerContainerSize(Size(_contentSize.width, total));
    if (_direction == Direction::HORIZONTAL) setInnerContainerSize(Size(total, _contentSize.height));
    if (_innerContainer) _innerContainer->forceDoLayout();
    _refreshViewDirty = false;
}

// ---- culling ----

void ListView::visibleChildRange(const Vector<Node*>& children, ssize_t& first, ssize_t& last) {
    // Items lie in list order along the axis only while the list's own items are all the children.
    const bool vertical = _direction == Direction::VERTICAL, horizontal = _direction == Direction::HORIZONTAL;
    if (children.size() != _items.size() || (!vertical && !horizontal) || _refreshViewDirty ||
        !isInnerContainerUntransformed()) {
        ScrollView::visibleChildRange(children, first, last);
        return;
    }
    const Vec2 p = getInnerContainerPosition();
    const Size view = _contentSize;
    const ssize_t n = children.size();
    if (vertical) {
        // Top to bottom: a prefix lies above the view, a suffix below it.
        first = firstFailing(0, n,
                             [&](ssize_t i) { return children.at(i)->getBoundingBox().getMinY() + p.y > view.height; });
        last = firstFailing(first, n, [&](ssize_t i) { return children.at(i)->getBoundingBox().getMaxY() + p.y >= 0; });
    } else {
        first = firstFailing(0, n, [&](ssize_t i) { return children.at(i)->getBoundingBox().getMaxX() + p.x < 0; });
        last = firstFailing(first, n,
                            [&](ssize_t i) { return children.at(i)->getBoundingBox().getMinX() + p.x <= view.width; });
    }
}

// ---- jumps ----

void ListView::jumpToBottom() {
    doLayout();
    ScrollView::jumpToBottom();
}
void ListView::jumpToTop() {
    doLayout();
    ScrollView::jumpToTop();
}
void ListView::jumpToLeft() {
    doLayout();
    ScrollView::jumpToLeft();
}
void ListView::jumpToRight() {
    doLayout();
    ScrollView::jumpToRight();
}
void ListView::jumpToTopLeft() {
    doLayout();
    ScrollView::jumpToTopLeft();
}
void ListView::jumpToTopRight() {
    doLayout();
    ScrollView::jumpToTopRight();
}
void ListView::jumpToBottomLeft() {
    doLayout();
    ScrollView::jumpToBottomLeft();
}
void ListView::jumpToBottomRight() {
    doLayout();
    ScrollView::jumpToBottomRight();
}
void ListView::jumpToPercentVertical(float percent) {
    doLayout();
    ScrollView::jumpToPercentVertical(percent);
}
void ListView::jumpToPercentHorizontal(float percent) {
    doLayout();
    ScrollView::jumpToPercentHorizontal(percent);
}
void ListView::jumpToPercentBothDirection(const Vec2& percent) {
    doLayout();
    ScrollView::jumpToPercentBothDirection(percent);
}

// ---- queries ----

Widget* ListView::getClosestItemToPosition(const Vec2& targetPosition, const Vec2& itemAnchorPoint) const {
    _closestItemProbes = 0;
    if (_items.empty()) return nullptr;
    auto distanceTo = [&](ssize_t index) {
        ++_closestItemProbes;
        return targetPosition.distance(itemAnchorPosition(_items.at(index), itemAnchorPoint));
    };
    ssize_t first = 0, last = _items.size() - 1;
    float firstDistance = distanceTo(first);
    float lastDistance = first == last ? firstDistance : distanceTo(last);
    while (true) {
        if (first == last) return _items.at(first);
        if (last - first == 1) return _items.at(firstDistance <= lastDistance ? first : last);
        const ssize_t mid = (first + last) / 2;
        const float midDistance = distanceTo(mid);
        if (firstDistance <= lastDistance) {
            last = mid;
            lastDistance = midDistance;
        } else {
            first = mid;
            firstDistance = midDistance;
        }
    }
}

Widget* ListView::getClosestItemToPositionInCurrentView(const Vec2& positionRatioInView,
                                                        const Vec2& itemAnchorPoint) const {
    const Vec2 target(_contentSize.width * positionRatioInView.x, _contentSize.height * positionRatioInView.y);
    return getClosestItemToPosition(target - getInnerContainerPosition(), itemAnchorPoint);
}

Widget* ListView::getCenterItemInCurrentView() const {
    return getClosestItemToPositionInCurrentView(Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
}

Widget* ListView::getLeftmostItemInCurrentView() const {
    if (_direction != Direction::HORIZONTAL) return nullptr;
    return getClosestItemToPositionInCurrentView(Vec2(0, 0.5f), Vec2(0.5f, 0.5f));
}

Widget* ListView::getRightmostItemInCurrentView() const {
    if (_direction != Direction::HORIZONTAL) return nullptr;
    return getClosestItemToPositionInCurrentView(Vec2(1, 0.5f), Vec2(0.5f, 0.5f));
}

Widget* ListView::getTopmostItemInCurrentView() const {
    if (_direction != Direction::VERTICAL) return nullptr;
    return getClosestItemToPositionInCurrentView(Vec2(0.5f, 1), Vec2(0.5f, 0.5f));
}

Widget* ListView::getBottommostItemInCurrentView() const {
    if (_direction != Direction::VERTICAL) return nullptr;
    return getClosestItemToPositionInCurrentView(Vec2(0.5f, 0), Vec2(0.5f, 0.5f));
}

// ---- moving to an item ----

Vec2 ListView::calculateItemDestination(const Vec2& positionRatioInView, Widget* item,
                                        const Vec2& itemAnchorPoint) const {
    const Vec2 viewPoint(_contentSize.width * positionRatioInView.x, _contentSize.height * positionRatioInView.y);
    return viewPoint - itemAnchorPosition(item, itemAnchorPoint);
}

void ListView::jumpToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint) {
    Widget* item = getItem(itemIndex);
    if (!item) return;
    RetainGuard keep(this);
    doLayout();
    Vec2 destination = calculateItemDestination(positionRatioInView, item, itemAnchorPoint);
    if (!_bounceEnabled) destination += getOutOfBoundaryAmount(destination - getInnerContainerPosition());
    jumpInnerContainerTo(destination);
}

void ListView::scrollToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint) {
    scrollToItem(itemIndex, positionRatioInView, itemAnchorPoint, 1.0f);
}

void ListView::scrollToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint,
                            float timeInSec) {
    Widget* item = getItem(itemIndex);
    if (!item) return;
    autoScrollToDestination(calculateItemDestination(positionRatioInView, item, itemAnchorPoint), timeInSec, true);
}

// ---- magnetism ----

void ListView::startMagneticScroll() {
    if (_items.empty() || _magneticType == MagneticType::NONE) return;
    const Vec2 anchor = anchorOfMagneticType(_magneticType);
    const Vec2 position =
        Vec2(_contentSize.width * anchor.x, _contentSize.height * anchor.y) - getInnerContainerPosition();
    Widget* target = getClosestItemToPosition(position, anchor);
    scrollToItem(getIndex(target), anchor, anchor, 1.0f);
}

Vec2 ListView::getOutOfBoundaryAmount(const Vec2& addition) {
    if (!_magneticAllowedOutOfBoundary || _items.empty() || _magneticType == MagneticType::NONE ||
        _magneticType == MagneticType::EITHER_END || !_innerContainer)
        return ScrollView::getOutOfBoundaryAmount(addition);
    const bool zero = addition.x == 0 && addition.y == 0;
    if (zero && !_outOfBoundaryAmountDirty) return _outOfBoundaryAmount;
    const Size view = _contentSize;
    const Size firstSize = _items.front()->getContentSize();
    const Size lastSize = _items.back()->getContentSize();
    Size firstAdjustment, lastAdjustment;
    switch (_magneticType) {
    case MagneticType::CENTER:
        firstAdjustment = Size((view.width - firstSize.width) / 2, (view.height - firstSize.height) / 2);
        lastAdjustment = Size((view.width - lastSize.width) / 2, (view.height - lastSize.height) / 2);
        break;
    case MagneticType::LEFT:
    case MagneticType::TOP:
        lastAdjustment = Size(view.width - lastSize.width, view.height - lastSize.height);
        break;
    case MagneticType::RIGHT:
    case MagneticType::BOTTOM:
        firstAdjustment = Size(view.width - firstSize.width, view.height - firstSize.height);
        break;
    default:
        break;
    }
    const float left = _leftBoundary + firstAdjustment.width;
    const float top = _topBoundary - firstAdjustment.height;
    const float right = _rightBoundary - lastAdjustment.width;
    const float bottom = _bottomBoundary + lastAdjustment.height;
    const Vec2 out = outOfBoundaryAgainst(addition, left, right, top, bottom);
    if (zero) {
        _outOfBoundaryAmount = out;
        _outOfBoundaryAmountDirty = false;
    }
    return out;
}

void ListView::startDecayingAutoScroll(const Vec2& deltaMove, const Vec2& initialVelocity) {
    Vec2 adjusted = deltaMove;
    if (!_items.empty() && _magneticType != MagneticType::NONE) {
        adjusted = flattenVectorByDirection(deltaMove);
        const Vec2 out = getOutOfBoundaryAmount(adjusted);
        if (out.x == 0 && out.y == 0) {
            MagneticType type = _magneticType;
            if (type == MagneticType::EITHER_END) {
                if (_direction == Direction::VERTICAL)
                    type = adjusted.y > 0 ? MagneticType::BOTTOM : MagneticType::TOP;
                else if (_direction == Direction::HORIZONTAL)
                    type = adjusted.x > 0 ? MagneticType::LEFT : MagneticType::RIGHT;
            }
            const Vec2 anchor = anchorOfMagneticType(type);
            const Vec2 position =
                Vec2(_contentSize.width * anchor.x, _contentSize.height * anchor.y) - getInnerContainerPosition();
            if (Widget* item = getClosestItemToPosition(position - adjusted, anchor))
                adjusted = position - itemAnchorPosition(item, anchor);
        }
    }
    ScrollView::startDecayingAutoScroll(adjusted, initialVelocity);
}

void ListView::handleReleaseLogic(Touch* touch) {
    RetainGuard keep(this);
    ScrollView::handleReleaseLogic(touch);
    if (!_autoScrolling) startMagneticScroll();
}

// ---- selection ----

void ListView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    RetainGuard keep(this);
    ScrollView::interceptTouchEvent(event, sender, touch);
    if (event == TouchEventType::MOVED || !_touchEnabled) return;
    for (Widget* widget = sender; widget;) {
        Node* parent = widget->getParent();
        if (parent && parent == _innerContainer) {
            _curSelectedIndex = getIndex(widget);
            break;
        }
        widget = dynamic_cast<Widget*>(parent);
    }
    if (sender && sender->isHighlighted()) selectedItemEvent(event);
}

void ListView::selectedItemEvent(TouchEventType event) {
    RetainGuard keep(this);
    const EventType type = event == TouchEventType::BEGAN ? EventType::ITEM_SELECT_BEGAN : EventType::ITEM_SELECT_ENDED;
    // A copy: the listener may replace itself while it runs.
    if (const ccListViewCallback callback = _listViewEventCallback) callback(this, type);
    if (_editorEventCallback) _editorEventCallback(this, static_cast<int>(type));
}

// ---- clone ----

Widget* ListView::createCloneInstance() { return ListView::create(); }

void ListView::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<ListView*>(widget);
    if (!model) return;
    ScrollView::copySpecialProperties(widget);
    setItemModel(model->_model);
    setItemsMargin(model->_itemsMargin);
    setGravity(model->_gravity);
    _listViewEventCallback = model->_listViewEventCallback;
}

void ListView::copyClonedWidgetChildren(Widget* widget) {
    auto* model = dynamic_cast<ListView*>(widget);
    if (!model) return;
    const Vector<Widget*> items = model->_items;
    for (Widget* item : items) {
        Widget* copy = item->clone();
        if (!copy) continue;
        remedyLayoutParameter(copy);
        addChild(copy);
        requestDoLayout();
    }
}

} // namespace ui
} // namespace talvik2d
