#pragma once

#include <string>
#include <vector>

#include "device/linux/views/DropDownMenu.h"
#include "publisher/usercenter/XWRefreshViewController.h"

namespace talvik2d {
namespace publisher {

// One ledger row: time, remark and the amount signed by the tab (income "+", spending "-").
class XWSuBillCell : public viewkit::UITableViewCell {
public:
    static constexpr const char* kIdentifier = "XWSuBillCell";
    XWSuBillCell();
    void setDic(const Value& record);
    void setIsGet(bool get);
    void layoutSubviews() override;

    Value dic;
    bool isGet = false;
    std::shared_ptr<viewkit::UILabel> timeL, extL, numL;
};

// The ledger of one balance (platform coins, vouchers or star coins): income and spending tabs, and for
// some a filter of the record's origin, sent as "screen".
class XWSuBillVC : public XWRefreshViewController {
public:
    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewDidAppear() override;
    void tableViewDidTriggerHeaderRefresh() override;
    void tableViewDidTriggerFooterRefresh() override;
    long numberOfRows() override { return static_cast<long>(dataSource.size()); }
    viewkit::CellPtr cellForRow(viewkit::UITableView* table, long row) override;
    void doTypeBtnClick(viewkit::UIButton* button);
    void chooseOption(long index);
    bool firstTabSelected() const;
    std::shared_ptr<viewkit::DropDownMenu> menu();

    bool isPtb = false, isStars = false;
    std::string url;
    int64_t flag = 0;
    std::vector<std::string> menuArr;
    std::weak_ptr<viewkit::UIButton> nowBtn;
    std::shared_ptr<viewkit::UIButton> oneBtn, twoBtn;
    std::shared_ptr<viewkit::UIView> bgView, indicator;
    std::shared_ptr<viewkit::UILabel> showL;

private:
    ValueMap parameters(int pagecode) const;
    static bool appendRecords(XWSuBillVC& page, const Value& reply);
    void layoutHeader();
    std::shared_ptr<viewkit::DropDownMenu> _menu;
};

} // namespace publisher
} // namespace talvik2d
