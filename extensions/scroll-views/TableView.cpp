#include "extensions/scroll-views/TableView.h"

#include <algorithm>
#include <new>

#include "runtime/Limits.h"
#include "runtime/Touch.h"
#include "scene/graph/NodeLinks.h"

namespace talvik2d {
namespace extension {

TableView* TableView::create(TableViewDataSource* dataSource, Size size, Node* container) {
    auto* table = new (std::nothrow) TableView();
    if (!table) return nullptr;
    table->setDataSource(dataSource);
    if (!table->initWithViewSize(size, container)) {
        delete table;
        return nullptr;
    }
    table->autorelease();
    table->reloadData();
    return table;
}

// The index set exists from construction: a table used before its initialisation has one to read.
TableView::TableView() : _usedIndices(new std::set<int64_t>()) {}

TableView::~TableView() = default;

bool TableView::initWithViewSize(Size size, Node* container) {
    if (!ScrollView::initWithViewSize(size, container)) return false;
    _usedIndices.reset(new std::set<int64_t>());
    _verticalFillOrder = VerticalFillOrder::BottomUp;
    setDirection(ScrollDirection::Vertical);
    ScrollView::setDelegate(this);
    return true;
}

int64_t TableView::cellCount() {
    if (!_dataSource) return 0;
    // A negative count from a script or a buggy source is an empty table.
    const int64_t count = std::max<int64_t>(0, _dataSource->numberOfCellsInTableView(this));
    if (count <= limits::TABLE_CELLS) return count;
    // So is a count past the limit; the count is asked for at every scroll, the refusal logged once.
    if (count != _refusedCount) withinLimit("TableView", "cells", static_cast<double>(count), limits::TABLE_CELLS);
    _refusedCount = count;
    return 0;
}

// Positions are read only where the last rebuild made them: the count may have changed since.
float TableView::cellPosition(int64_t index) const {
    if (index < 0 || _cellPositions.empty()) return 0;
    const size_t at = std::min(static_cast<size_t>(index), _cellPositions.size() - 1);
    return _cellPositions[at];
}

void TableView::setVerticalFillOrder(VerticalFillOrder order) {
    if (_verticalFillOrder == order) return;
    _verticalFillOrder = order;
    if (!_usedCells.empty()) reloadData();
}

void TableView::reloadData() {
    _lastDirection = ScrollDirection::None;
    for (TableViewCell* cell : _usedCells) {
        if (_tableDelegate) _tableDelegate->tableCellWillRecycle(this, cell);
        _freeCells.pushBack(cell);
        if (cell == _touchedCell) _touchedCell = nullptr;
        cell->reset();
        if (cell->getParent() == getContainer()) getContainer()->removeChild(cell, true);
    }
    _usedIndices->clear();
    _usedCells.clear();
    rebuildCellPositions();
    _updateContentSize();
    if (cellCount() > 0) scrollViewDidScroll(this);
}

TableViewCell* TableView::cellAtIndex(int64_t idx) {
    if (_usedIndices->find(idx) == _usedIndices->end()) return nullptr;
    for (TableViewCell* cell : _usedCells)
        if (cell->getIdx() == idx) return cell;
    return nullptr;
}

void TableView::updateCellAtIndex(int64_t idx) {
    if (idx < 0) return;
    const int64_t count = cellCount();
    if (count == 0 || idx >= count || !_dataSource) return;
    if (TableViewCell* shown = cellAtIndex(idx)) recycleCell(shown);
    TableViewCell* cell = sourceCell(idx);
    if (!cell) return;
    placeCellAtIndex(idx, cell);
    adoptCell(cell);
}

void TableView::sortUsedCells() {
    if (!_usedCellsUnsorted) return;
    _usedCellsUnsorted = false;
    std::vector<TableViewCell*> sorted(_usedCells.begin(), _usedCells.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](TableViewCell* a, TableViewCell* b) { return a->getIdx() < b->getIdx(); });
    for (ssize_t i = 0; i < static_cast<ssize_t>(sorted.size()); ++i) _usedCells.replace(i, sorted[i]);
}

// Every old index goes before any new one is entered: moving one by one, a cell would take the entry of
// its neighbour off the index set.
void TableView::shiftCellsFrom(int64_t first, int64_t by) {
    std::vector<TableViewCell*> moved;
    for (TableViewCell* cell : _usedCells)
        if (cell->getIdx() >= first) moved.push_back(cell);
    for (TableViewCell* cell : moved) _usedIndices->erase(cell->getIdx());
    for (TableViewCell* cell : moved) {
        cell->setIdx(cell->getIdx() + by);
        _usedIndices->insert(cell->getIdx());
    }
}

// The content size follows the positions, and a top-down table places its cells from the content's
// height: both are rebuilt before any cell is placed, and every cell in use is placed anew.
void TableView::relayoutCells() {
    rebuildCellPositions();
    _updateContentSize();
    for (TableViewCell* cell : _usedCells) placeCellAtIndex(cell->getIdx(), cell);
}

void TableView::insertCellAtIndex(int64_t idx) {
    if (idx < 0) return;
    const int64_t count = cellCount();
    if (count == 0 || idx >= count || !_dataSource) return;
    // The rows at the index and behind it move down one, shown or not.
    shiftCellsFrom(idx, 1);
    relayoutCells();
    if (TableViewCell* cell = sourceCell(idx)) {
        placeCellAtIndex(idx, cell);
        adoptCell(cell);
    }
}

void TableView::removeCellAtIndex(int64_t idx) {
    if (idx < 0) return;
    // The data source already counts one row less: the last row's index is the count.
    if (idx > cellCount()) return;
    if (TableViewCell* cell = cellAtIndex(idx)) recycleCell(cell);
    _usedIndices->erase(idx);
    // The rows behind move up one, shown or not.
    shiftCellsFrom(idx + 1, -1);
    relayoutCells();
}

TableViewCell* TableView::dequeueCell() {
    if (_freeCells.empty()) return nullptr;
    TableViewCell* cell = _freeCells.front();
    cell->retain();
    _freeCells.erase(0);
    cell->autorelease();
    return cell;
}

TableViewCell* TableView::sourceCell(int64_t idx) {
    TableViewCell* cell = _dataSource->tableCellAtIndex(this, idx);
    return cell && canTakeIntoTree(getContainer(), cell, "TableView::tableCellAtIndex") ? cell : nullptr;
}

void TableView::adoptCell(TableViewCell* cell) {
    if (cell->getParent() != getContainer()) getContainer()->addChild(cell);
    _usedCells.pushBack(cell);
    _usedIndices->insert(cell->getIdx());
    _usedCellsUnsorted = true;
}

void TableView::_updateContentSize() {
    Size size;
    const int64_t count = cellCount();
    if (count > 0) {
        const float end = cellPosition(count);
        if (_direction == ScrollDirection::Horizontal)
            size = Size(end, _viewSize.height);
        else
            size = Size(_viewSize.width, end);
    }
    setContentSize(size);
    if (_lastDirection != _direction) {
        if (_direction == ScrollDirection::Horizontal)
            setContentOffset(Vec2(0, 0));
        else
            setContentOffset(Vec2(0, minContainerOffset().y));
        _lastDirection = _direction;
    }
}

Vec2 TableView::cellOffsetForIndex(int64_t index) {
    Vec2 offset =
        _direction == ScrollDirection::Horizontal ? Vec2(cellPosition(index), 0) : Vec2(0, cellPosition(index));
    const Size cellSize = _dataSource ? _dataSource->tableCellSizeForIndex(this, index) : Size();
    if (_verticalFillOrder == VerticalFillOrder::TopDown)
        offset.y = getContainer()->getContentSize().height - offset.y - cellSize.height;
    return offset;
}

int64_t TableView::cellIndexAtOffset(Vec2 offset) {
    const int64_t count = cellCount();
    const int64_t built = static_cast<int64_t>(_cellPositions.size()) - 1;
    const int64_t maxIdx = std::min(count, std::max<int64_t>(built, 0)) - 1;
    if (_verticalFillOrder == VerticalFillOrder::TopDown) offset.y = getContainer()->getContentSize().height - offset.y;
    int64_t index = 0;
    if (maxIdx >= 0) {
        int64_t low = 0, high = maxIdx;
        const float search = _direction == ScrollDirection::Horizontal ? offset.x : offset.y;
        index = -2;
        while (high >= low) {
            const int64_t mid = low + (high - low) / 2;
            const float start = _cellPositions[static_cast<size_t>(mid)];
            const float end = _cellPositions[static_cast<size_t>(mid + 1)];
            if (search >= start && search <= end) {
                index = mid;
                break;
            }
            if (search < start)
                high = mid - 1;
            else
                low = mid + 1;
        }
        if (index == -2) index = low <= 0 ? 0 : -1;
    }
    if (index != -1) {
        index = std::max<int64_t>(0, index);
        if (index >= count) index = -1;
    }
    return index;
}

void TableView::recycleCell(TableViewCell* cell) {
    if (_tableDelegate) _tableDelegate->tableCellWillRecycle(this, cell);
    _freeCells.pushBack(cell);
    _usedCells.eraseObject(cell);
    _usedCellsUnsorted = true;
    _usedIndices->erase(cell->getIdx());
    // A recycled cell is no longer the one under the finger.
    if (cell == _touchedCell) _touchedCell = nullptr;
    cell->reset();
    if (cell->getParent() == getContainer()) getContainer()->removeChild(cell, true);
}

void TableView::placeCellAtIndex(int64_t index, TableViewCell* cell) {
    cell->setAnchorPoint(Vec2(0, 0));
    cell->setPosition(cellOffsetForIndex(index));
    cell->setIdx(index);
}

void TableView::rebuildCellPositions() {
    const int64_t count = cellCount();
    _cellPositions.assign(static_cast<size_t>(count) + 1, 0.0f);
    if (count > 0 && _dataSource) {
        float position = 0;
        for (int64_t i = 0; i < count; ++i) {
            _cellPositions[static_cast<size_t>(i)] = position;
            const Size cellSize = _dataSource->tableCellSizeForIndex(this, i);
            position += _direction == ScrollDirection::Horizontal ? cellSize.width : cellSize.height;
        }
        _cellPositions[static_cast<size_t>(count)] = position;
    }
}

void TableView::scrollViewDidScroll(ScrollView*) {
    const int64_t count = cellCount();
    if (count == 0) return;
    sortUsedCells();
    if (_tableDelegate) _tableDelegate->scrollViewDidScroll(this);

    const int64_t maxIdx = std::max<int64_t>(count - 1, 0);
    Vec2 offset = getContentOffset() * -1;
    const float scaleX = getContainer()->getScaleX();
    const float scaleY = getContainer()->getScaleY();
    if (_verticalFillOrder == VerticalFillOrder::TopDown) offset.y = offset.y + _viewSize.height / scaleY;
    int64_t startIdx = cellIndexAtOffset(offset);
    if (startIdx == -1) startIdx = count - 1;
    if (_verticalFillOrder == VerticalFillOrder::TopDown)
        offset.y -= _viewSize.height / scaleY;
    else
        offset.y += _viewSize.height / scaleY;
    offset.x += _viewSize.width / scaleX;
    int64_t endIdx = cellIndexAtOffset(offset);
    if (endIdx == -1) endIdx = count - 1;

    while (!_usedCells.empty() && _usedCells.at(0)->getIdx() < startIdx) recycleCell(_usedCells.at(0));
    while (!_usedCells.empty()) {
        TableViewCell* last = _usedCells.back();
        if (last->getIdx() > maxIdx || last->getIdx() <= endIdx) break;
        recycleCell(last);
    }
    for (int64_t i = startIdx; i <= endIdx; ++i) {
        if (_usedIndices->find(i) != _usedIndices->end()) continue;
        updateCellAtIndex(i);
    }
}

bool TableView::onTouchBegan(Touch* touch, Event* event) {
    const RefPtr<TableView> keep(this); // the delegate may close the table
    for (Node* c = this; c; c = c->getParent())
        if (!c->isVisible()) return false;
    const bool touchResult = ScrollView::onTouchBegan(touch, event);
    if (_touches.size() == 1) {
        const Vec2 point = getContainer()->convertTouchToNodeSpace(touch);
        const int64_t index = cellIndexAtOffset(point);
        _touchedCell = index == -1 ? nullptr : cellAtIndex(index);
        if (_touchedCell && _tableDelegate) _tableDelegate->tableCellHighlight(this, _touchedCell);
    } else if (_touchedCell) {
        if (_tableDelegate) _tableDelegate->tableCellUnhighlight(this, _touchedCell);
        _touchedCell = nullptr;
    }
    return touchResult;
}

void TableView::onTouchMoved(Touch* touch, Event* event) {
    const RefPtr<TableView> keep(this); // the delegate may close the table
    ScrollView::onTouchMoved(touch, event);
    if (_touchedCell && isTouchMoved()) {
        if (_tableDelegate) _tableDelegate->tableCellUnhighlight(this, _touchedCell);
        _touchedCell = nullptr;
    }
}

void TableView::onTouchEnded(Touch* touch, Event* event) {
    const RefPtr<TableView> keep(this); // the delegate may close the table
    if (isVisible() && _touchedCell) {
        Rect bb = getBoundingBox();
        if (_parent) bb.origin = _parent->convertToWorldSpace(bb.origin);
        if (bb.containsPoint(touch->getLocation()) && _tableDelegate) {
            const RefPtr<TableViewCell> cell = _touchedCell; // the first call may reload the table
            _tableDelegate->tableCellUnhighlight(this, cell);
            if (_tableDelegate) _tableDelegate->tableCellTouched(this, cell);
        }
    }
    _touchedCell = nullptr;
    ScrollView::onTouchEnded(touch, event);
}

void TableView::onTouchCancelled(Touch* touch, Event* event) {
    const RefPtr<TableView> keep(this); // the delegate may close the table
    ScrollView::onTouchCancelled(touch, event);
    if (_touchedCell) {
        if (_tableDelegate) _tableDelegate->tableCellUnhighlight(this, _touchedCell);
        _touchedCell = nullptr;
    }
}

} // namespace extension
} // namespace talvik2d
