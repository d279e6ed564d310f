#pragma once

#include <functional>
#include <string>
#include <vector>

#include "device/linux/views/UIButton.h"
#include "device/linux/views/UILabel.h"
#include "device/linux/views/UITableView.h"
#include "device/linux/views/UIViewController.h"
#include "runtime/Value.h"

namespace talvik2d {
namespace publisher {

// A coupon offered for an order.
struct XWCouponsModel {
    std::string gamename, cid, coupon_name, pay_money, coupon_money, av_time, av, gid;
    static XWCouponsModel initWithDictionary(const ValueMap& dic);
};

class XWCouponsCell : public viewkit::UITableViewCell {
public:
    XWCouponsCell();
    void setModel(const XWCouponsModel& model);
    void btnClick();

    XWCouponsModel model;
    std::function<void(const XWCouponsModel&)> couponsBlock;
    std::shared_ptr<viewkit::UILabel> nameL, couponsL, moneyL, timeL, showL;
    std::shared_ptr<viewkit::UIButton> btn;
    std::shared_ptr<viewkit::UIView> bgView;
};

// The sheet of coupons usable for the order's amount; a choice goes back to the pay window.
class XWCouponsVC : public viewkit::UIViewController {
public:
    void loadView() override;
    void viewDidLoad() override;
    bool shouldAutorotate() const override { return false; }
    void loadData();
    void doCancel();
    void goToGameBox();
    void choose(const XWCouponsModel& model);

    std::string money;
    std::function<void(const XWCouponsModel&)> couponsBlock;
    std::vector<XWCouponsModel> dataSource;
    std::shared_ptr<viewkit::UIView> couponsView;
    std::shared_ptr<viewkit::UITableView> tableView;
    float left = 10;
};

} // namespace publisher
} // namespace talvik2d
