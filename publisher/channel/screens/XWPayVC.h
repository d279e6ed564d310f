#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/linux/views/UIButton.h"
#include "device/linux/views/UILabel.h"
#include "device/linux/views/UITableView.h"
#include "publisher/channel/screens/XWBaseVC.h"
#include "publisher/channel/screens/XWPayPlug.h"
#include "runtime/Value.h"

namespace talvik2d {
namespace publisher {

struct XWCouponsModel;

// The game's order while a pay window is open (one payment at a time). Amounts are yuan texts.
struct PayOrderState {
    using Success = std::function<void(const std::string& status, const std::string& money)>;
    using Failed = std::function<void(const std::string& message, const std::string& code, const std::string& money)>;
    std::string roleId, serverId, money, couponMoney, realMoney, cpExtend, productName, productDesc;
    std::optional<std::string> cid;
    Success success;
    Failed faild;
};

// Money of the pay screens in whole units, from yuan texts read exactly as hundredths: coins are tenths of
// a yuan. Rounded up for what is charged, so 0.10 yuan is 1 coin, never 2.
namespace paymoney {
int64_t coinsUp(const std::string& yuan);
int64_t coinsNearest(const std::string& yuan);
int64_t yuanUp(const std::string& yuan);
// "%f" of a factor, as the decimal arithmetic takes it.
std::string factorText(double factor);
} // namespace paymoney

// The checkout: pay ways and balances from the platform, subsidy and coupon, the amount due, and the
// payment by balance, app pay or web pay, ending in the order's success or failure callback.
class XWPayVC : public XWBaseVC {
public:
    using Success = PayOrderState::Success;
    using Failed = PayOrderState::Failed;

    static PayOrderState& order();
    // Stores the order and opens the window; false (a toast, no window, no callback) when the amount is
    // not a number.
    static bool loadToPayVCWithroleid(const std::string& roleId, const std::string& serviceId,
                                      const std::string& aliPayMoney, const std::string& cpExtend,
                                      const std::string& productName, const std::string& productDesc,
                                      const Success& success, const Failed& faild);
    // The window now open, none when none.
    static std::shared_ptr<XWPayVC> current();

    ~XWPayVC() override;
    void loadView() override;
    void viewDidLoad() override;
    bool shouldAutorotate() const override { return false; }
    void popAction() override;

    void requestPayWays();
    void fillLabels();
    void selectRow(long row);
    void applyPayWay();
    void doBillionBtnClick();
    void goToCoupons();
    void chooseCoupon(const XWCouponsModel& coupon);
    // The coin row's recharge: the coin page pushed over the checkout; the balance it reads comes back
    // into the coin row.
    void goToRecharge();
    // The platform-coin balance is below what the coin way charges.
    bool coinsShort() const;
    void doPay();
    void loadTimer();
    void pause();
    // Either notice button: close, then the order's callback; the second also opens the box app.
    void noticeDone(const std::optional<PayError>& error, const std::string& status, bool apply);
    void showNotice();

    std::vector<ValueMap> dataSource;
    long selectedIndex = -1;
    unsigned payStyle = 0;
    double djq = 0, ptb = 0, xin = 0;
    double discount = 1.0, billionDiscount = 1.0, finalDiscount = 1.0;
    bool isBillionSupportCoupon = false, isShowCoupon = true;
    uint64_t timer = 0;
    int pollCounter = 0;
    int pollsSent = 0;
    std::shared_ptr<std::function<void()>> pollTick;
    std::shared_ptr<XWPayNoticeView> noticeView;
    std::shared_ptr<viewkit::UIView> coverView;
    std::shared_ptr<viewkit::UIViewController> couponsVC;

    std::shared_ptr<viewkit::UIView> panel;
    std::shared_ptr<viewkit::UITableView> tableView;
    std::shared_ptr<viewkit::UILabel> productNameL, moneyL, realMoneyL, discountL, billionShowL;
    std::shared_ptr<viewkit::UIView> moneyStrike, billionView;
    std::shared_ptr<viewkit::UIButton> couponBtn, payBtn, billionBtn;

private:
    std::shared_ptr<XWPayNoticeView> notice();
    std::shared_ptr<viewkit::UIView> cover();
    bool subsidyAllowedForSelection() const;
    void layoutPanel();
    void setMoneyText(const std::string& text);
    void showCoinShortfall();
    void orderPaid(const std::string& message);
    void balanceFailed(const std::string& message, const std::string& code);
    void outsideFailed(const std::string& message);
    void outsidePaidInFull();
};

} // namespace publisher
} // namespace talvik2d
