#include "device/linux/views/UITableView.h"

#include <algorithm>

namespace talvik2d {
namespace viewkit {

UITableViewCell::UITableViewCell(const std::string& reuseIdentifier) : _reuseIdentifier(reuseIdentifier) {
    setBackgroundColor(UIColor::white());
}

void UITableViewCell::touchesEnded(const Vec2& point) {
    if (!pointInside(convertFromScreen(point))) return;
    if (auto table = std::dynamic_pointer_cast<UITableView>(superview())) table->selectRow(row);
}

UITableView::UITableView(const Rect& frame) : UIScrollView(frame) { setBackgroundColor(UIColor::white()); }

void UITableView::registerCell(const std::string& identifier, const std::function<CellPtr()>& factory) {
    _factories[identifier] = factory;
}

CellPtr UITableView::dequeueReusableCell(const std::string& identifier) {
    auto& pool = _pool[identifier];
    if (!pool.empty()) {
        CellPtr cell = pool.back();
        pool.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    const auto factory = _factories.find(identifier);
    CellPtr cell = factory != _factories.end() && factory->second ? factory->second()
                                                                  : std::make_shared<UITableViewCell>(identifier);
    if (cell) ++_made;
    return cell;
}

void UITableView::reloadData() {
    _needsReload = true;
    computeRows();
}

void UITableView::setTableHeaderView(const ViewPtr& header) {
    if (_header == header) return;
    if (_header) _header->removeFromSuperview();
    _header = header;
    if (_header) {
        _header->setFrame(Rect(0, 0, frame().size.width, _header->frame().size.height));
        addSubview(_header);
    }
    reloadData();
}

void UITableView::computeRows() {
    _rows = numberOfRows ? std::max(0L, numberOfRows()) : 0;
    _tops.assign(static_cast<size_t>(_rows) + 1, headerHeight());
    for (long i = 0; i < _rows; ++i) {
        const float h = heightForRow ? heightForRow(i) : rowHeight;
        _tops[static_cast<size_t>(i) + 1] = _tops[static_cast<size_t>(i)] + std::max(0.0f, h);
    }
    setContentSize(Size(frame().size.width, _tops.back()));
    // Every cell goes back to its pool; the layout asks for the rows again.
    for (auto& entry : _visible) {
        entry.second->removeFromSuperview();
        entry.second->row = -1;
        _pool[entry.second->reuseIdentifier()].push_back(entry.second);
    }
    _visible.clear();
    setContentOffset(contentOffset());
    _needsReload = false;
}

Rect UITableView::rectForRow(long row) const {
    if (row < 0 || row >= _rows) return Rect();
    const size_t i = static_cast<size_t>(row);
    return Rect(0, _tops[i], frame().size.width, _tops[i + 1] - _tops[i]);
}

CellPtr UITableView::cellForRowAtIndex(long row) const {
    const auto found = _visible.find(row);
    return found == _visible.end() ? nullptr : found->second;
}

std::vector<CellPtr> UITableView::visibleCells() const {
    std::vector<CellPtr> cells;
    for (const auto& entry : _visible) cells.push_back(entry.second);
    return cells;
}

void UITableView::layoutSubviews() {
    if (_needsReload) computeRows();
    const float top = contentOffset().y, bottom = top + frame().size.height;
    // Rows out of view give their cells back.
    for (auto it = _visible.begin(); it != _visible.end();) {
        const Rect r = rectForRow(it->first);
        if (r.getMaxY() <= top || r.getMinY() >= bottom || it->first >= _rows) {
            it->second->removeFromSuperview();
            it->second->row = -1;
            _pool[it->second->reuseIdentifier()].push_back(it->second);
            it = _visible.erase(it);
        } else {
            ++it;
        }
    }
    if (!cellForRow) return;
    const auto first = std::upper_bound(_tops.begin(), _tops.end(), top);
    long row = std::max(0L, static_cast<long>(first - _tops.begin()) - 1);
    for (; row < _rows && _tops[static_cast<size_t>(row)] < bottom; ++row) {
        if (_visible.count(row)) continue;
        const Rect r = rectForRow(row);
        if (r.size.height <= 0) continue;
        CellPtr cell = cellForRow(this, row);
        if (!cell) continue;
        cell->row = row;
        cell->setFrame(r);
        addSubview(cell);
        _visible[row] = cell;
    }
}

void UITableView::selectRow(long row) {
    if (row < 0 || row >= _rows || !didSelectRow) return;
    const std::shared_ptr<UIView> keep = shared_from_this();
    didSelectRow(this, row);
}

} // namespace viewkit
} // namespace talvik2d
