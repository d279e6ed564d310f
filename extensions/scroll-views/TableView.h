#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "extensions/scroll-views/ScrollView.h"
#include "extensions/scroll-views/TableViewCell.h"
#include "runtime/Vector.h"

namespace talvik2d {
namespace extension {

class TableView;

class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual void tableCellTouched(TableView* table, TableViewCell* cell) = 0;
    virtual void tableCellHighlight(TableView* /*table*/, TableViewCell* /*cell*/) {}
    virtual void tableCellUnhighlight(TableView* /*table*/, TableViewCell* /*cell*/) {}
    virtual void tableCellWillRecycle(TableView* /*table*/, TableViewCell* /*cell*/) {}
};

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() {}
    virtual Size tableCellSizeForIndex(TableView* table, int64_t /*idx*/) { return cellSizeForTable(table); }
    virtual Size cellSizeForTable(TableView* /*table*/) { return Size(); }
    virtual TableViewCell* tableCellAtIndex(TableView* table, int64_t idx) = 0;
    virtual int64_t numberOfCellsInTableView(TableView* table) = 0;
};

// A scroll view showing a list of cells along one axis; only the cells in view exist as nodes, and cells
// that leave the view wait in a free list for the data source to take again.
class TableView : public ScrollView, public ScrollViewDelegate {
public:
    enum class VerticalFillOrder { TopDown = 0, BottomUp = 1 };

    static TableView* create(TableViewDataSource* dataSource, Size size, Node* container = nullptr);

    TableView();
    ~TableView() override;

    bool initWithViewSize(Size size, Node* container = nullptr);

    TableViewDataSource* getDataSource() { return _dataSource; }
    void setDataSource(TableViewDataSource* source) { _dataSource = source; }
    TableViewDelegate* getDelegate() { return _tableDelegate; }
    void setDelegate(TableViewDelegate* delegate) { _tableDelegate = delegate; }

    void setVerticalFillOrder(VerticalFillOrder order);
    VerticalFillOrder getVerticalFillOrder() const { return _verticalFillOrder; }

    void updateCellAtIndex(int64_t idx);
    void insertCellAtIndex(int64_t idx);
    void removeCellAtIndex(int64_t idx);
    void reloadData();
    TableViewCell* dequeueCell();
    TableViewCell* cellAtIndex(int64_t idx);
    void _updateContentSize();

    void scrollViewDidScroll(ScrollView* view) override;
    void scrollViewDidZoom(ScrollView* /*view*/) override {}

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    // The cells in use and waiting (for tests).
    const Vector<TableViewCell*>& usedCells() const { return _usedCells; }
    const Vector<TableViewCell*>& freeCells() const { return _freeCells; }

protected:
    int64_t cellIndexAtOffset(Vec2 offset);
    Vec2 cellOffsetForIndex(int64_t index);
    void recycleCell(TableViewCell* cell);
    void placeCellAtIndex(int64_t index, TableViewCell* cell);
    void adoptCell(TableViewCell* cell);
    // The data source's cell for a row; null for none and for one the container cannot take (a node above
    // the table, or one shown elsewhere: placed and listed, it would be moved and held, not shown).
    TableViewCell* sourceCell(int64_t idx);
    void rebuildCellPositions();
    void shiftCellsFrom(int64_t first, int64_t by);
    void relayoutCells();
    void sortUsedCells();
    int64_t cellCount();
    float cellPosition(int64_t index) const;

    // Held: the delegate's callbacks may reload the table and let the cell go.
    RefPtr<TableViewCell> _touchedCell;
    VerticalFillOrder _verticalFillOrder = VerticalFillOrder::BottomUp;
    std::unique_ptr<std::set<int64_t>> _usedIndices;
    std::vector<float> _cellPositions;
    Vector<TableViewCell*> _usedCells;
    Vector<TableViewCell*> _freeCells;
    TableViewDataSource* _dataSource = nullptr;
    TableViewDelegate* _tableDelegate = nullptr;
    ScrollDirection _lastDirection = ScrollDirection::None;
    bool _usedCellsUnsorted = false;
    int64_t _refusedCount = -1;
};

} // namespace extension
} // namespace talvik2d
