#pragma once

#include <functional>
#include <memory>

#include "device/linux/views/UIScrollView.h"
#include "device/linux/views/UIWindow.h"
#include "publisher/channel/ResultModels.h"
#include "publisher/channel/screens/XWBaseVC.h"

namespace talvik2d {
namespace publisher {

class XWPhoneLoginView;
class XWPwdLoginView;
class XWRandomLoginView;
class XWLoginRzView;
class XWSubView;
class XWLoginWebView;
class XWNoticeVC;
struct XWSubViewModel;

// The sign-in window, in a window of its own above the game: three pages (phone, password, quick
// registration), automatic sign-in with the stored account, then the identity form when asked, the notice
// and the sub-account choice; only a chosen sub-account ends it with success.
class XWLoginVC : public XWBaseVC {
public:
    using Success = std::function<void(const std::string& loginTime, const std::string& userName,
                                       const std::string& sign, const std::string& identityStatus)>;
    using Failed = std::function<void(const std::string& message, const std::string& code)>;

    static void loadAlterLoginVCResultSuccess(const Success& success, const Failed& failed);
    // The window open now, none when none.
    static std::shared_ptr<XWLoginVC> current();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewDidAppear() override;
    bool shouldAutorotate() const override { return false; }

    void doTypeBtnClick(viewkit::UIButton* button);
    void scrollViewDidEndDecelerating();
    void pwdLoginWithName(const std::string& name, const std::string& pwd);
    void phoneLoginWithNumber(const std::string& number, const std::string& code);
    void doRegisterWithName(const std::string& name, const std::string& pwd);
    void quickLogin();
    void goToProtocalVcWithName(const std::string& title, const std::string& url);
    void goToDetailWebVc();
    void ShowOrHideNotice();
    void goToSuNameVC();
    void callBackLoginWithModel(const XWSubViewModel& model);

    Success SuccessBlock;
    Failed FailedBlock;
    viewkit::WindowPtr keyWindow;
    viewkit::ViewPtr loginView, btnsView, indicator;
    std::shared_ptr<viewkit::UIScrollView> scrollView;
    std::shared_ptr<viewkit::UIButton> oneBtn, nowBtn;
    std::shared_ptr<LoginResult> loginData;
    std::string name, pwd;
    std::shared_ptr<XWPhoneLoginView> phoneView();
    std::shared_ptr<XWPwdLoginView> pwdView();
    std::shared_ptr<XWRandomLoginView> randomView();
    std::shared_ptr<XWLoginRzView> rzView();
    std::shared_ptr<XWSubView> subNameView();
    std::shared_ptr<XWLoginWebView> webView();
    std::shared_ptr<XWNoticeVC> noticeVC;

private:
    void initUI();
    void initScrollView();
    void initGameView();
    void loginSucceeded(const LoginResult& r);
    void loginFailedMessage(const std::string& message, const std::string& code);
    void loginSuccess(const std::string& loginTime, const std::string& userName, const std::string& sign);
    void goBackToPreviousWindow();
    void afterRegistration(bool saved);

    std::shared_ptr<XWPhoneLoginView> _phoneView;
    std::shared_ptr<XWPwdLoginView> _pwdView;
    std::shared_ptr<XWRandomLoginView> _randomView;
    std::shared_ptr<XWLoginRzView> _rzView;
    std::shared_ptr<XWSubView> _subNameView;
    std::shared_ptr<XWLoginWebView> _webView;
};

} // namespace publisher
} // namespace talvik2d
