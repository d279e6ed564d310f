#pragma once

#include <functional>
#include <map>
#include <vector>

#include "device/linux/views/UILabel.h"
#include "device/linux/views/UIScrollView.h"

namespace talvik2d {
namespace viewkit {

class UITableView;

// A row of a table, reused for other rows once it scrolls out.
class UITableViewCell : public UIView {
public:
    explicit UITableViewCell(const std::string& reuseIdentifier);
    const std::string& reuseIdentifier() const { return _reuseIdentifier; }
    // The row the cell shows now (-1 while in the reuse pool).
    long row = -1;
    // Called before the cell shows another row.
    virtual void prepareForReuse() {}
    void touchesBegan(const Vec2&) override {}
    void touchesEnded(const Vec2& point) override;

private:
    std::string _reuseIdentifier;
};

using CellPtr = std::shared_ptr<UITableViewCell>;

// Rows of one section, laid out from the top; only the rows in view have cells, which come from the data
// source and go back to a pool per reuse identifier when they leave the view.
class UITableView : public UIScrollView {
public:
    static std::shared_ptr<UITableView> make(const Rect& frame = Rect()) {
        return std::make_shared<UITableView>(frame);
    }
    explicit UITableView(const Rect& frame = Rect());

    std::function<long()> numberOfRows;
    std::function<float(long row)> heightForRow; // rowHeight when none
    std::function<CellPtr(UITableView*, long row)> cellForRow;
    std::function<void(UITableView*, long row)> didSelectRow;
    float rowHeight = 44;

    // Cells of a reuse identifier are made by the factory when the pool has none.
    void registerCell(const std::string& identifier, const std::function<CellPtr()>& factory);
    CellPtr dequeueReusableCell(const std::string& identifier);
    void reloadData();
    // A view above the first row, as wide as the table; the rows start under it.
    void setTableHeaderView(const ViewPtr& header);
    ViewPtr tableHeaderView() const { return _header; }
    // The cell showing the row now, none when it is out of view.
    CellPtr cellForRowAtIndex(long row) const;
    std::vector<CellPtr> visibleCells() const;
    // Rect of the row in the content.
    Rect rectForRow(long row) const;
    // Made since the table was created (tests of reuse).
    int cellsMade() const { return _made; }

    void layoutSubviews() override;
    void selectRow(long row);

private:
    void computeRows();
    float headerHeight() const { return _header ? _header->frame().size.height : 0; }
    ViewPtr _header;
    std::map<std::string, std::function<CellPtr()>> _factories;
    std::map<std::string, std::vector<CellPtr>> _pool;
    std::map<long, CellPtr> _visible;
    std::vector<float> _tops;
    long _rows = 0;
    bool _needsReload = true;
    int _made = 0;
};

} // namespace viewkit
} // namespace talvik2d
