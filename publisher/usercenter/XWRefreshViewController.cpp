#include "publisher/usercenter/XWRefreshViewController.h"

#include "device/linux/views/UINavigationController.h"
#include "device/linux/views/ViewAnimation.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/RequestHelpers.h"
#include "publisher/channel/ZVNZavNetTool.h"
#include "publisher/channel/ZezerOduz.h"
#include "publisher/channel/screens/XWBaseVC.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;

void pushPage(const UIViewController& from, const ControllerPtr& page) {
    const auto nav = from.navigationController();
    if (!nav) return;
    if (auto centre = std::dynamic_pointer_cast<XWNavigationController>(nav))
        centre->push(page, true);
    else
        nav->pushViewController(page, true);
}

ValueMap userCentreFields() {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    ValueMap fields;
    putText(fields, "username", state->userName());
    putText(fields, "gid", state->gameID());
    putText(fields, "cpsId", state->chanelid());
    putText(fields, "appid", state->appID());
    return fields;
}

int pageNumberOf(const Value& reply, const char* key) { return static_cast<int>(integerOf(member(reply, key))); }

const ValueVector* listOf(const Value& reply, const char* key) {
    const Value* list = member(reply, key);
    return list && list->getType() == Value::Type::VECTOR ? &list->asValueVector() : nullptr;
}

// A member shown as text: texts and numbers; anything else shows nothing.
std::string shownText(const Value& record, const char* key) {
    const Value* value = member(record, key);
    if (!value) return "";
    const Value::Type type = value->getType();
    if (type == Value::Type::STRING || type == Value::Type::INTEGER || type == Value::Type::FLOAT ||
        type == Value::Type::DOUBLE)
        return textForm(value);
    return "";
}
void XWRefreshViewController::viewDidLoad() {
    navTitleL = UILabel::make(Rect(0, 0, 0, 30));
    navTitleL->setFont(UIFont::boldSystem(18));
    navTitleL->setTextColor(UIColor::black());
    navTitleL->setTextAlignment(TextAlignment::CENTER);
    titleView = navTitleL;
    page = 0;
    view()->setBackgroundColor(UIColor::white());
    view()->addSubview(tableView());
}

void XWRefreshViewController::viewWillAppear() {
    // The navigation puts the page under its bar: the list fills what it is given.
    viewWillLayoutSubviews();
}

void XWRefreshViewController::viewDidAppear() { viewWillLayoutSubviews(); }

void XWRefreshViewController::viewWillLayoutSubviews() { tableView()->setFrame(view()->bounds()); }

void XWRefreshViewController::setUpList(const std::string& identifier, const std::function<CellPtr()>& factory,
                                        float rowHeight) {
    tableView()->registerCell(identifier, factory);
    tableView()->rowHeight = rowHeight;
    tableViewDidTriggerHeaderRefresh();
}

void XWRefreshViewController::loadListsPage(const std::string& path, bool firstPage,
                                            const std::function<ValueMap(int pagecode)>& fields) {
    const auto append = [](XWRefreshViewController& page, const Value& reply) {
        if (const ValueVector* list = listOf(reply, "lists"))
            page.dataSource.insert(page.dataSource.end(), list->begin(), list->end());
        page.page = pageNumberOf(reply, "now_page");
    };
    if (!firstPage) {
        loadNextPage(path, fields, [append](XWRefreshViewController& page, const Value& reply) {
            append(page, reply);
            return true;
        });
        return;
    }
    loadFirstPage(path, fields(1), [append](XWRefreshViewController& page, const Value& reply) {
        page.dataSource.clear();
        append(page, reply);
        page.totalPage = pageNumberOf(reply, "total_page");
        page.firstPageArrived(reply);
        page.setShowRefreshFooter(true);
        return true;
    });
}

void XWRefreshViewController::setNavTitle(const std::string& text) {
    navTitleL->setText(text);
    navTitleL->sizeToFit();
}

std::shared_ptr<UITableView> XWRefreshViewController::tableView() {
    if (_table) return _table;
    _table = UITableView::make();
    std::weak_ptr<UIViewController> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<XWRefreshViewController>(weak.lock()); };
    _table->numberOfRows = [self] {
        auto page = self();
        return page ? page->numberOfRows() : 0L;
    };
    _table->heightForRow = [self](long row) {
        auto page = self();
        return page ? page->heightForRow(row) : 0.0f;
    };
    _table->cellForRow = [self](UITableView* table, long row) {
        auto page = self();
        return page ? page->cellForRow(table, row) : CellPtr();
    };
    _table->didSelectRow = [self](UITableView*, long row) {
        if (auto page = self()) page->didSelectRow(row);
    };
    defaultFooterView = UIView::make();
    return _table;
}

CellPtr XWRefreshViewController::cellForRow(UITableView* table, long) {
    return table->dequeueReusableCell("UITableViewCell");
}

void XWRefreshViewController::setShowRefreshHeader(bool show) {
    if (show == showRefreshHeader()) return;
    if (!show) {
        _header->detach();
        _header.reset();
        return;
    }
    std::weak_ptr<UIViewController> weak = weak_from_this();
    _header = RefreshHeader::attach(tableView(), [weak] {
        if (auto page = std::static_pointer_cast<XWRefreshViewController>(weak.lock()))
            page->tableViewDidTriggerHeaderRefresh();
    });
    _header->setStateLabelHidden(true);
    _header->accessibilityIdentifier = "refresh_header";
}

void XWRefreshViewController::setShowRefreshFooter(bool show) {
    if (show == showRefreshFooter()) return;
    if (!show) {
        _footer->detach();
        _footer.reset();
        return;
    }
    std::weak_ptr<UIViewController> weak = weak_from_this();
    _footer = RefreshFooter::attach(tableView(), [weak] {
        if (auto page = std::static_pointer_cast<XWRefreshViewController>(weak.lock()))
            page->tableViewDidTriggerFooterRefresh();
    });
    _footer->setNoMoreDataText(kNoMoreDataText);
    _footer->accessibilityIdentifier = "refresh_footer";
}

void XWRefreshViewController::tableViewDidFinishTriggerHeader(bool header, bool reload) {
    std::weak_ptr<UIViewController> weak = weak_from_this();
    ViewAnimation::after(0, [weak, header, reload] {
        auto self = std::static_pointer_cast<XWRefreshViewController>(weak.lock());
        if (!self) return;
        if (reload) self->tableView()->reloadData();
        const bool more = self->totalPage > self->page;
        if (header) {
            if (self->_header) self->_header->endRefreshing();
            // A next page asked for meanwhile (a pull-up in the same tick as this reply) has counted its page
            // already: its own ending sets the footer.
            if (self->_footer && self->_footer->state() != RefreshFooter::State::Refreshing) {
                if (more) {
                    self->_footer->endRefreshing();
                    self->_footer->resetNoMoreData();
                } else {
                    self->_footer->endRefreshingWithNoMoreData();
                }
            }
        } else if (self->_footer) {
            if (more) {
                self->_footer->endRefreshing();
                self->_footer->resetNoMoreData();
            } else {
                self->_footer->endRefreshingWithNoMoreData();
            }
        }
    });
}

void XWRefreshViewController::loadFirstPage(const std::string& path, const ValueMap& fields, const PageReply& apply) {
    std::weak_ptr<UIViewController> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<XWRefreshViewController>(weak.lock()); };
    ZVNZavNetTool::sharedTool()->PostWithURLString(
        path, fields,
        [self, apply](const Value& reply) {
            auto page = self();
            if (page && apply(*page, reply)) page->tableViewDidFinishTriggerHeader(true, true);
        },
        [self](const std::string&) {
            if (auto page = self()) page->tableViewDidFinishTriggerHeader(true, false);
        });
}

void XWRefreshViewController::loadNextPage(const std::string& path, const std::function<ValueMap(int pagecode)>& fields,
                                           const PageReply& apply) {
    const int before = page;
    const int pagecode = ++page;
    std::weak_ptr<UIViewController> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<XWRefreshViewController>(weak.lock()); };
    ZVNZavNetTool::sharedTool()->PostWithURLString(
        path, fields(pagecode),
        [self, apply, before, pagecode](const Value& reply) {
            auto page = self();
            if (!page) return;
            if (apply(*page, reply)) {
                page->tableViewDidFinishTriggerHeader(false, true);
                return;
            }
            // Refused: the page is asked for again next time, and the footer stops turning.
            if (page->page == pagecode) page->page = before;
            page->tableViewDidFinishTriggerHeader(false, false);
        },
        [self, before, pagecode](const std::string&) {
            auto page = self();
            if (!page) return;
            // Only when no other load moved the counter meanwhile.
            if (page->page == pagecode) page->page = before;
            page->tableViewDidFinishTriggerHeader(false, false);
        });
}

} // namespace publisher
} // namespace talvik2d
