#pragma once

#include "device/linux/views/UIButton.h"
#include "device/linux/views/UITableView.h"
#include "device/linux/views/UIViewController.h"
#include "publisher/channel/screens/XWShowLabel.h"
#include "runtime/Value.h"

namespace talvik2d {
namespace publisher {

// A row of the VIP table: the level (tag 10) and its top-up amount (tag 11); the first row is the header.
class XWWelfareVipCell : public viewkit::UITableViewCell {
public:
    static constexpr const char* kIdentifier = "XWWelfareVipCell";
    XWWelfareVipCell();
    void setDic(const Value& row);
    void setIsFirst(bool first);
    void layoutSubviews() override;

    Value dic;
    bool isFirst = false;
};

// The welfare page: the rebate text with the way to customer service, the VIP levels and the game's
// welfare text, the last two collapsible, all from one request when the page first shows.
class XWWelfareVC : public viewkit::UIViewController {
public:
    static constexpr float kRowHeight = 44;
    static constexpr int kCollapsedRows = 4;

    void viewDidLoad() override;
    void viewWillAppear() override { viewWillLayoutSubviews(); }
    void viewWillLayoutSubviews();
    void loadData();
    // Customer service: the tab bar's last tab.
    void doFanliBtnClick();
    void doVipBtnClick();
    void showFuliOrClose();
    // Three lines of the welfare text, whole points.
    float collapsedFuliHeight() const;

    std::shared_ptr<viewkit::UIScrollView> scrollView;
    std::shared_ptr<viewkit::UIView> fanliView, vipView, fuliView;
    std::shared_ptr<viewkit::UILabel> fanliL;
    std::shared_ptr<XWShowLabel> fuliL;
    std::shared_ptr<viewkit::UIButton> fanliBtn, vipBtn, fuliBtn;
    std::shared_ptr<viewkit::UITableView> tableView;
    // The heights and spaces the cards are laid out by.
    float tableViewH = kRowHeight, tableViewBottom = 36, fuliH = 0, fuliBottom = 40;
    // The header row, then the levels of the reply.
    ValueVector dataSource;
};

} // namespace publisher
} // namespace talvik2d
