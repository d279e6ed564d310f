#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/linux/views/RefreshControl.h"
#include "device/linux/views/UILabel.h"
#include "device/linux/views/UITableView.h"
#include "device/linux/views/UIViewController.h"
#include "runtime/Value.h"

namespace talvik2d {
namespace publisher {

// The base of the user centre's paged lists: a plain table of the loaded rows, the page counters and the
// pull-down and load-more controls. Subclasses send the loads and give the rows.
class XWRefreshViewController : public viewkit::UIViewController {
public:
    static constexpr const char* kNoMoreDataText = "已全部加载完毕";

    void viewDidLoad() override;
    // Both lay the page out on the frame it was given.
    void viewWillAppear() override;
    void viewDidAppear() override;
    // The table over the whole page; pages with more than the table place it themselves.
    virtual void viewWillLayoutSubviews();
    std::shared_ptr<viewkit::UITableView> tableView();

    bool showRefreshHeader() const { return static_cast<bool>(_header); }
    bool showRefreshFooter() const { return static_cast<bool>(_footer); }
    void setShowRefreshHeader(bool show);
    void setShowRefreshFooter(bool show);
    std::shared_ptr<viewkit::RefreshHeader> refreshHeader() const { return _header; }
    std::shared_ptr<viewkit::RefreshFooter> refreshFooter() const { return _footer; }

    // Reload from the first page; load the next page. Nothing in the base.
    virtual void tableViewDidTriggerHeaderRefresh() {}
    virtual void tableViewDidTriggerFooterRefresh() {}
    // A load ended (header: it was a first-page load). Runs on the next engine tick, skipped when the page
    // is gone by then.
    void tableViewDidFinishTriggerHeader(bool header, bool reload);

    // Table data: one section, no rows in the base.
    virtual long numberOfRows() { return 0; }
    virtual viewkit::CellPtr cellForRow(viewkit::UITableView* table, long row);
    virtual float heightForRow(long) { return tableView()->rowHeight; }
    virtual void didSelectRow(long) {}

    // What a page does with a load's reply, while the page is still there; true finishes the load with a
    // reload of the table.
    using PageReply = std::function<bool(XWRefreshViewController& page, const Value& reply)>;
    // Page 1 by the plain form client; a failure finishes it without a reload.
    void loadFirstPage(const std::string& path, const ValueMap& fields, const PageReply& apply);
    // The next page: its number is counted before the request, and a failed or refused request (apply gives
    // false) gives it back, so the next pull asks for the same page again instead of skipping it.
    void loadNextPage(const std::string& path, const std::function<ValueMap(int pagecode)>& fields,
                      const PageReply& apply);

    // Loads of a page whose replies hold "lists", "now_page" and "total_page" at the top level, into
    // dataSource: page 1 replaces the rows, sets both counters, installs the load-more control and calls
    // firstPageArrived; a next page appends its rows and sets the page alone.
    void loadListsPage(const std::string& path, bool firstPage, const std::function<ValueMap(int pagecode)>& fields);
    virtual void firstPageArrived(const Value& /*reply*/) {}

    std::shared_ptr<viewkit::UILabel> navTitleL;
    ValueVector dataSource;
    int page = 0, totalPage = 0;
    std::shared_ptr<viewkit::UIView> defaultFooterView;

protected:
    void setNavTitle(const std::string& text);
    // What every list page does last as its view loads: its cells registered, its row height, then the first
    // load.
    template <class Cell> void setUpList(float rowHeight) {
        setUpList(
            Cell::kIdentifier, [] { return std::make_shared<Cell>(); }, rowHeight);
    }
    void setUpList(const std::string& identifier, const std::function<viewkit::CellPtr()>& factory, float rowHeight);

private:
    std::shared_ptr<viewkit::UITableView> _table;
    std::shared_ptr<viewkit::RefreshHeader> _header;
    std::shared_ptr<viewkit::RefreshFooter> _footer;
};

// Pushes a page on the navigation of the user-centre page `from`: with the centre's back button and without
// the tab bar.
void pushPage(const viewkit::UIViewController& from, const viewkit::ControllerPtr& page);

// The fields most user-centre requests start with: the player's name and the game's ids.
ValueMap userCentreFields();

// The integer of a page member that may be a number or a numeric text (0 when missing).
int pageNumberOf(const Value& reply, const char* key);
// A record's member shown as text: texts and numbers as they read; anything else shows nothing.
std::string shownText(const Value& record, const char* key);
// The reply member as a list; anything that is not an array gives none.
const ValueVector* listOf(const Value& reply, const char* key);

// The loads of a page whose replies hold "lists", "now_page" and "total_page" at the top level: page 1
// replaces the page's rows, a next page appends to them; each row is Model::fromReply of an entry.
template <class Page, class Model>
void loadTopLevelLists(Page& page, std::vector<Model> Page::*rows, const std::string& path, bool firstPage,
                       const std::function<ValueMap(int pagecode)>& fields) {
    const auto append = [rows](XWRefreshViewController& base, const Value& reply) {
        auto& list = static_cast<Page&>(base).*rows;
        if (const ValueVector* entries = listOf(reply, "lists"))
            for (const Value& entry : *entries) list.push_back(Model::fromReply(entry));
        base.page = pageNumberOf(reply, "now_page");
    };
    if (!firstPage) {
        page.loadNextPage(path, fields, [append](XWRefreshViewController& base, const Value& reply) {
            append(base, reply);
            return true;
        });
        return;
    }
    page.loadFirstPage(path, fields(1), [append, rows](XWRefreshViewController& base, const Value& reply) {
        (static_cast<Page&>(base).*rows).clear();
        append(base, reply);
        base.totalPage = pageNumberOf(reply, "total_page");
        base.setShowRefreshFooter(true);
        return true;
    });
}

} // namespace publisher
} // namespace talvik2d
