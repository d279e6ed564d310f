#pragma once

#include <string>
#include <vector>

#include "device/linux/views/UIButton.h"
#include "device/linux/views/UIImageView.h"
#include "publisher/channel/screens/XWShowLabel.h"
#include "publisher/usercenter/XWRefreshViewController.h"

namespace talvik2d {
namespace publisher {

// One discount coupon, claimable (the coupon centre) or held (my coupons).
struct XWSuCouponModel {
    std::string gamename, time, coupon_money, pay_money, is_get, end_time;
    int64_t cid = 0;
    static XWSuCouponModel fromReply(const Value& record);
    bool isGot() const;
};

class XWSuCouponCell : public viewkit::UITableViewCell {
public:
    static constexpr const char* kIdentifier = "XWSuCouponCell";
    XWSuCouponCell();
    void setModel(const XWSuCouponModel& model);
    void layoutSubviews() override;

    XWSuCouponModel model;
    std::shared_ptr<viewkit::UIImageView> bgPic;
    std::shared_ptr<viewkit::UILabel> moneyL, manL, showL, timeL;
};

// "抵扣券领取": the coupons the player may claim for this game and sub-account; a row claims one, a button
// claims all.
class XWSuCouponVC : public XWRefreshViewController {
public:
    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewDidAppear() override;
    void tableViewDidTriggerHeaderRefresh() override;
    long numberOfRows() override { return static_cast<long>(models.size()); }
    float heightForRow(long row) override;
    viewkit::CellPtr cellForRow(viewkit::UITableView* table, long row) override;
    void didSelectRow(long row) override;
    void getAllCoupons();
    void goToBox();
    void goToMyCouponVC();
    std::shared_ptr<viewkit::UIButton> navBtn();

    std::vector<XWSuCouponModel> models;
    std::shared_ptr<viewkit::UIButton> allBtn, boxBtn;
    std::shared_ptr<viewkit::UIView> topBand, bottomBand;

private:
    void placeViews();
    std::shared_ptr<viewkit::UIButton> _navBtn;
};

class XWSuMyCouponCell : public viewkit::UITableViewCell {
public:
    static constexpr const char* kIdentifier = "XWSuMyCouponCell";
    XWSuMyCouponCell();
    void setModel(const XWSuCouponModel& model);
    void setStatus(const std::string& status);
    void layoutSubviews() override;

    XWSuCouponModel model;
    std::string status;
    // The background picture's name: usable coupons have their own.
    std::string bgName;
    AttributedText money;
    std::shared_ptr<viewkit::UIImageView> bgPic;
    std::shared_ptr<viewkit::UILabel> moneyL, manL, showL, nameL, timeL;
};

// "我的抵扣券": the player's coupons by state (usable, used, not usable), page by page.
class XWSuMyCouponVC : public XWRefreshViewController {
public:
    static constexpr int kFirstTab = 10;

    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewDidAppear() override;
    void tableViewDidTriggerHeaderRefresh() override;
    void tableViewDidTriggerFooterRefresh() override;
    long numberOfRows() override { return static_cast<long>(models.size()); }
    viewkit::CellPtr cellForRow(viewkit::UITableView* table, long row) override;
    void btnClick(viewkit::UIButton* button);
    std::shared_ptr<viewkit::UIView> topView();

    std::string status = "1";
    const std::vector<std::string> statusArr{"1", "2", "0"};
    std::vector<XWSuCouponModel> models;
    std::weak_ptr<viewkit::UIView> indicator;
    std::weak_ptr<viewkit::UIButton> nowBtn;

private:
    ValueMap parameters(int pagecode) const;
    void placeViews();
    std::shared_ptr<viewkit::UIView> _topView;
};

} // namespace publisher
} // namespace talvik2d
