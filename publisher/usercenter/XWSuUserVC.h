#pragma once

#include <functional>
#include <memory>

#include "device/linux/views/UIButton.h"
#include "device/linux/views/UIImageView.h"
#include "device/linux/views/UILabel.h"
#include "device/linux/views/UIScrollView.h"
#include "device/linux/views/UIViewController.h"
#include "runtime/Value.h"

namespace talvik2d {
namespace publisher {

class XWSuBangView;
class XWSuJieView;
class XWSuForgetView;
class XWLoginRzView;
class XWLoginWebView;

// The account tab: the account, its balances and statuses from one request, and the way to every account
// function (phone, identity, password, messages, customer service, the two switches, sign-out).
class XWSuUserVC : public viewkit::UIViewController {
public:
    static constexpr const char* kVersion = "3";

    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewWillDisappear() override;
    void viewDidLayoutSubviews();

    void loadData();
    void setUpUI();
    void setIsBang(bool value);
    void setIsRz(bool value);

    void goBack();
    void doLogout();
    void doCopy();
    void doAutoLoginBtnClick(viewkit::UIButton* button);
    void doShowOrHideSuspenBtn(viewkit::UIButton* button);
    void showBangView();
    void goToRz();
    void showForgetView();
    void goToOtherVC(viewkit::UIButton* button);
    void goToWebVc();
    void goToPtbVc();
    void goToBillVc();
    void goToStarsVc();
    void goToCouponVc();
    void goToSubNameVC();

    ValueMap dic;
    bool isBang = false, isRz = false, isLayout = false, isFirst = false;
    std::function<void()> logoutBlock;
    // The title badge's left edge from the nickname's: 60 beside a VIP badge, 5 without.
    float payPicLeft = 5;

    std::shared_ptr<viewkit::UIScrollView> scrollView;
    std::shared_ptr<viewkit::UIImageView> onePic, iconView, vipPic, payPic;
    std::shared_ptr<viewkit::UIView> userView, couponView, btnsView, infoView, setView;
    std::shared_ptr<viewkit::UILabel> nickL, nameL, xiaohao_nickL, ptbL, djqL, xinL, couponMoneyL, couponNumL, msgNumL,
        mobileTitleL, mobileL, rzL, versionL;
    std::shared_ptr<viewkit::UIButton> backBtn, copyBtn, logoutBtn, suspendStatusBtn, autoLoginBtn, mobileRow, rzRow,
        forgetRow, ptbBtn, billBtn, starsBtn, couponBtn, subNameBtn, rechargeBtn;

    std::shared_ptr<viewkit::UIView> coverView();
    std::shared_ptr<XWSuBangView> bangView();
    std::shared_ptr<XWSuJieView> jieView();
    std::shared_ptr<XWSuForgetView> forgetView();
    std::shared_ptr<XWLoginRzView> rzView();
    std::shared_ptr<XWLoginWebView> webView();

private:
    void buildScene();
    void pushBill(bool ptb, bool stars);
    // The platform-coin recharge page, opened from the coin balance's "充值".
    void goToRecharge();
    void showDialog(const std::shared_ptr<viewkit::UIView>& dialog);
    std::shared_ptr<viewkit::UIView> _cover;
    std::shared_ptr<XWSuBangView> _bang;
    std::shared_ptr<XWSuJieView> _jie;
    std::shared_ptr<XWSuForgetView> _forget;
    std::shared_ptr<XWLoginRzView> _rz;
    std::shared_ptr<XWLoginWebView> _web;
};

} // namespace publisher
} // namespace talvik2d
