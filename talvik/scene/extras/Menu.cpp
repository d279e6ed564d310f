#include "scene/extras/Menu.h"

#include <algorithm>
#include <vector>

#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventListenerTouchOneByOne.h"
#include "runtime/ScriptEngineProtocol.h"
#include "runtime/StringUtils.h"
#include "runtime/Touch.h"
#include "scene/actions/Action.h"
#include "scene/extras/MenuItem.h"
#include "scene/graph/Camera.h"
#include "scene/graph/TouchCamera.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

namespace {
// The count at index of a layout list; counts below 1 count as 1.
int menuLayoutCount(const ValueVector& counts, size_t index) {
    const int count = counts[index].asInt();
    return count < 1 ? 1 : count;
}

// The larger of extent and the child's content length truncated to unsigned (NaN and smaller values keep it).
unsigned int menuLargerExtent(unsigned int extent, float length) {
    return length > static_cast<float>(extent) ? saturated<unsigned>(length) : extent;
}
} // namespace

Menu* Menu::create() { return createWithArray(Vector<MenuItem*>()); }

Menu* Menu::createWithItem(MenuItem* item) { return create(item); }

Menu* Menu::createWithArray(const Vector<MenuItem*>& items) {
    return createAutoreleased<Menu>([&](Menu* menu) { return menu->initWithArray(items); });
}

Menu::~Menu() = default;

bool Menu::init() { return initWithArray(Vector<MenuItem*>()); }

bool Menu::initWithArray(const Vector<MenuItem*>& items) {
    if (!Layer::init()) return false;
    _enabled = true;
    const Size win = Director::getInstance()->getWinSize();
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(win);
    setPosition(win.width / 2, win.height / 2);
    int z = 0;
    for (MenuItem* item : items) addChild(item, z++);
    _selectedItem = nullptr;
    _state = TouchState::WAITING;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);

    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    if (_services->eventDispatcher) _services->eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void Menu::removeChild(Node* child, bool cleanup) {
    if (child && dynamic_cast<MenuItem*>(child) == _selectedItem) _selectedItem = nullptr;
    Node::removeChild(child, cleanup);
}

void Menu::removeAllChildrenWithCleanup(bool cleanup) {
    _selectedItem = nullptr;
    Node::removeAllChildrenWithCleanup(cleanup);
}

void Menu::onEnter() {
    if (offerToScriptExtended(kNodeOnEnter)) return;
    Node::onEnter();
}

void Menu::onExit() {
    if (offerToScriptExtended(kNodeOnExit)) return;
    if (_state == TouchState::TRACKING_TOUCH) {
        if (_selectedItem) {
            _selectedItem->unselected();
            _selectedItem = nullptr;
        }
        _state = TouchState::WAITING;
    }
    Node::onExit();
}

bool Menu::onTouchBegan(Touch* touch, Event* /*event*/) {
    if (_state != TouchState::WAITING || !_visible) return false;
    const Camera* camera = Camera::getVisitingCamera();
    if (!camera || !_enabled) return false;
    for (Node* ancestor = _parent; ancestor; ancestor = ancestor->getParent())
        if (!ancestor->isVisible()) return false;
    _selectedItem = getItemForTouch(touch, camera);
    if (!_selectedItem) return false;
    _state = TouchState::TRACKING_TOUCH;
    _selectedWithCamera = camera;
    _selectedItem->selected();
    return true;
}

void Menu::onTouchMoved(Touch* touch, Event* /*event*/) {
    _selectedWithCamera = liveTouchCamera(_selectedWithCamera);
    MenuItem* item = getItemForTouch(touch, _selectedWithCamera);
    if (item == _selectedItem) return;
    if (_selectedItem) _selectedItem->unselected();
    _selectedItem = item;
    if (_selectedItem) _selectedItem->selected();
}

void Menu::onTouchEnded(Touch* /*touch*/, Event* /*event*/) {
    retain(); // an activated item's callback may let the menu go
    if (_selectedItem) {
        _selectedItem->unselected();
        _selectedItem->activate();
    }
    _state = TouchState::WAITING;
    _selectedWithCamera = nullptr;
    release();
}

void Menu::onTouchCancelled(Touch* /*touch*/, Event* /*event*/) {
    retain();
    if (_selectedItem) _selectedItem->unselected();
    _state = TouchState::WAITING;
    release();
}

MenuItem* Menu::getItemForTouch(Touch* touch, const Camera* camera) {
    if (!touch || !camera) return nullptr;
    const Vec2 point = touch->getLocation();
    for (ssize_t i = _children.size() - 1; i >= 0; --i) {
        auto* item = dynamic_cast<MenuItem*>(_children.at(i));
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        const Size size = item->getContentSize();
        const Rect rect(0.0f, 0.0f, size.width, size.height);
        if (isScreenPointInRect(point, camera, item->getWorldToNodeTransform(), rect, nullptr)) return item;
    }
    return nullptr;
}

void Menu::alignItemsVertically() { alignItemsVerticallyWithPadding(5.0f); }

void Menu::alignItemsVerticallyWithPadding(float padding) {
    float height = -padding;
    for (Node* child : _children) height += child->getContentSize().height * child->getScaleY() + padding;
    float y = height / 2.0f;
    for (Node* child : _children) {
        const float extent = child->getContentSize().height * child->getScaleY();
        child->setPosition(0.0f, y - extent / 2.0f);
        y -= extent + padding;
    }
}

void Menu::alignItemsHorizontally() { alignItemsHorizontallyWithPadding(5.0f); }

void Menu::alignItemsHorizontallyWithPadding(float padding) {
    float width = -padding;
    for (Node* child : _children) width += child->getContentSize().width * child->getScaleX() + padding;
    float x = -width / 2.0f;
    for (Node* child : _children) {
        const float extent = child->getContentSize().width * child->getScaleX();
        child->setPosition(x + extent / 2.0f, 0.0f);
        x += extent + padding;
    }
}

void Menu::alignItemsInColumnsWithArray(const ValueVector& rows) {
    // Summed in 64 bits: rows of the largest extents would overflow an int.
    int64_t height = -5;
    size_t row = 0;
    unsigned int rowHeight = 0;
    int columnsOccupied = 0;
    for (Node* child : _children) {
        if (row >= rows.size()) break;
        const int rowColumns = menuLayoutCount(rows, row);
        rowHeight = menuLargerExtent(rowHeight, child->getContentSize().height);
        ++columnsOccupied;
        if (columnsOccupied >= rowColumns) {
            height += static_cast<int64_t>(rowHeight) + 5;
            columnsOccupied = 0;
            rowHeight = 0;
            ++row;
        }
    }

    const Size win = Director::getInstance()->getWinSize();
    row = 0;
    rowHeight = 0;
    int rowColumns = 0;
    float w = 0.0f;
    float x = 0.0f;
    float y = static_cast<float>(height / 2);
    for (Node* child : _children) {
        if (rowColumns == 0) {
            if (row >= rows.size()) break;
            rowColumns = menuLayoutCount(rows, row);
            // Summed wide: a count saturated at the int's end still has one more.
            w = win.width / static_cast<float>(static_cast<int64_t>(rowColumns) + 1);
            x = w;
        }
        const float childHeight = child->getContentSize().height;
        rowHeight = menuLargerExtent(rowHeight, childHeight);
        child->setPosition(x - win.width / 2, y - childHeight / 2);
        x += w;
        ++columnsOccupied;
        if (columnsOccupied >= rowColumns) {
            y -= static_cast<float>(rowHeight) + 5.0f;
            columnsOccupied = 0;
            rowColumns = 0;
            rowHeight = 0;
            ++row;
        }
    }
}

void Menu::alignItemsInRowsWithArray(const ValueVector& columns) {
    std::vector<int64_t> columnWidths;
    std::vector<int64_t> columnHeights;
    // Summed in 64 bits: columns of the largest extents would overflow an int.
    int64_t width = -10;
    int64_t columnHeight = -5;
    unsigned int columnWidth = 0;
    int rowsOccupied = 0;
    size_t column = 0;
    for (Node* child : _children) {
        if (column >= columns.size()) break;
        const int columnRows = menuLayoutCount(columns, column);
        columnWidth = menuLargerExtent(columnWidth, child->getContentSize().width);
        columnHeight += saturatedInt(child->getContentSize().height + 5);
        ++rowsOccupied;
        if (rowsOccupied >= columnRows) {
            columnWidths.push_back(columnWidth);
            columnHeights.push_back(columnHeight);
            width += static_cast<int64_t>(columnWidth) + 10;
            rowsOccupied = 0;
            columnWidth = 0;
            columnHeight = -5;
            ++column;
        }
    }

    const Size win = Director::getInstance()->getWinSize();
    column = 0;
    columnWidth = 0;
    int columnRows = 0;
    float x = static_cast<float>(-(width / 2));
    float y = 0.0f;
    for (Node* child : _children) {
        if (columnRows == 0) {
            // Only measured columns are placed: a column the list or the children left short is not.
            if (column >= columnHeights.size() || column >= columns.size()) break;
            columnRows = menuLayoutCount(columns, column);
            y = static_cast<float>(columnHeights[column]);
        }
        columnWidth = menuLargerExtent(columnWidth, child->getContentSize().width);
        child->setPosition(x + static_cast<float>(columnWidths[column] / 2), y - win.height / 2);
        y -= child->getContentSize().height + 10;
        ++rowsOccupied;
        if (rowsOccupied >= columnRows) {
            x += static_cast<float>(columnWidth) + 5.0f;
            rowsOccupied = 0;
            columnRows = 0;
            columnWidth = 0;
            ++column;
        }
    }
}

std::string Menu::getDescription() const { return StringUtils::format("<Menu | Tag = %d>", _tag); }

} // namespace talvik2d
