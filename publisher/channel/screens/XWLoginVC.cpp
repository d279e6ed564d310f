#include "publisher/channel/screens/XWLoginVC.h"

#include <cmath>

#include "device/linux/views/ProgressHUD.h"
#include "device/linux/views/UIButton.h"
#include "device/linux/views/ViewAnimation.h"
#include "device/linux/views/ViewSnapshot.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/UrlTable.h"
#include "publisher/channel/XWLoginAPI.h"
#include "publisher/channel/ZezerOduz.h"
#include "publisher/channel/screens/FormKit.h"
#include "publisher/channel/screens/UIViewExtension.h"
#include "publisher/channel/screens/XWLoginRzView.h"
#include "publisher/channel/screens/XWPwdLoginView.h"
#include "publisher/channel/screens/XWSubView.h"
#include "publisher/channel/screens/XWSuWebVC.h"
#include "publisher/channel/screens/ZVNMessage.h"
#include "publisher/usercenter/XWSuAccountForms.h"
#include "publisher/usercenter/ZVNHelperBtn.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;

namespace {
std::weak_ptr<XWLoginVC>& currentLogin() {
    static auto* current = new std::weak_ptr<XWLoginVC>();
    return *current;
}
constexpr float kPanelWidth = 300, kPanelHeight = 314, kRowHeight = 44;
} // namespace

std::shared_ptr<XWLoginVC> XWLoginVC::current() { return currentLogin().lock(); }

void XWLoginVC::loadAlterLoginVCResultSuccess(const Success& success, const Failed& failed) {
    ZVNHelperBtn::hide();
    auto vc = std::make_shared<XWLoginVC>();
    vc->SuccessBlock = success;
    vc->FailedBlock = failed;
    const Rect screen = UIScreen::mainScreen()->bounds();
    vc->keyWindow = UIWindow::make(screen);
    auto nav = XWNavigationController::make(vc);
    vc->keyWindow->setBackgroundColor(UIColor::black(0));
    vc->keyWindow->setRootViewController(nav);
    vc->keyWindow->makeKeyAndVisible();
    currentLogin() = vc;
    const WindowPtr window = vc->keyWindow;
    ViewAnimation::animate(0.5f, 0, [window] { window->setBackgroundColor(UIColor::black(0.5f)); });
}

void XWLoginVC::loadView() {
    setView(UIView::make(UIScreen::mainScreen()->bounds()));
    view()->setBackgroundColor(UIColor::clear());
}

void XWLoginVC::viewDidLoad() {
    XWBaseVC::viewDidLoad();
    initUI();
}

void XWLoginVC::initUI() {
    // Centred on the screen: the view may still be laid out under a navigation bar that goes on appearing.
    const Rect screen = UIScreen::mainScreen()->bounds();
    loginView = UIView::make(Rect((screen.size.width - kPanelWidth) / 2, (screen.size.height - kPanelHeight) / 2,
                                  kPanelWidth, kPanelHeight));
    loginView->setBackgroundColor(UIColor::white());
    view()->addSubview(loginView);
    btnsView = UIView::make(Rect(0, 0, kPanelWidth, kRowHeight));
    btnsView->setBackgroundColor(UIColor::white());
    const char* titles[3] = {"手机登录", "账号登录", "快速注册"};
    std::weak_ptr<UIViewController> self = weak_from_this();
    for (int i = 0; i < 3; ++i) {
        auto button = UIButton::make(Rect(100.0f * static_cast<float>(i), 0, 100, kRowHeight - 4));
        button->setTitle(titles[i]);
        button->setTitleColor(colorWithHexString("#666666"));
        button->setSelectedTitleColor(colorWithHexString("#ff7e00"));
        button->setTag(10 + i);
        button->onTap = [self](UIButton* b) {
            if (auto vc = std::static_pointer_cast<XWLoginVC>(self.lock())) vc->doTypeBtnClick(b);
        };
        btnsView->addSubview(button);
        if (i == 0) oneBtn = button;
    }
    indicator = UIView::make(Rect(0, kRowHeight - 3, 40, 2));
    indicator->setBackgroundColor(colorWithHexString("#ff7e00"));
    btnsView->addSubview(indicator);
    loginView->addSubview(btnsView);

    // 1. Current button and the marker under it.
    nowBtn = oneBtn;
    nowBtn->setSelected(true);
    indicator->setCenter(Vec2(nowBtn->center().x, indicator->center().y));
    // 2. The panel waits above the screen and springs in once shown.
    loginView->setTranslation(Vec2(0, -600));
    loginView->setCornerRadius(8);
    loginView->setClipsToBounds(true);
    // 3. The pages.
    initScrollView();
    // 4. Automatic sign-in with the stored account.
    ZezerOduz* state = ZezerOduz::sharedInstance();
    if (state->loginStyle() == 1 && !state->isNotAutoLogin())
        pwdLoginWithName(state->userName().value_or(""), state->passWord().value_or(""));
}

void XWLoginVC::initScrollView() {
    scrollView = UIScrollView::make(Rect(0, kRowHeight, kPanelWidth, 270));
    scrollView->setContentSize(Size(900, 0));
    scrollView->pagingEnabled = true;
    scrollView->bounces = false;
    scrollView->setBackgroundColor(UIColor::white());
    std::weak_ptr<UIViewController> self = weak_from_this();
    scrollView->onDidEndDecelerating = [self](UIScrollView*) {
        if (auto vc = std::static_pointer_cast<XWLoginVC>(self.lock())) vc->scrollViewDidEndDecelerating();
    };
    auto phone = phoneView();
    phone->setFrame(Rect(0, 0, 300, 270));
    auto password = pwdView();
    password->setFrame(Rect(300, 0, 300, 270));
    auto registration = randomView();
    registration->setFrame(Rect(600, 0, 300, 270));
    scrollView->addSubview(phone);
    scrollView->addSubview(password);
    scrollView->addSubview(registration);
    loginView->addSubview(scrollView);
}

void XWLoginVC::viewWillAppear() {
    XWBaseVC::viewWillAppear();
    hiddenNavBar(true);
}

void XWLoginVC::viewDidAppear() {
    const ViewPtr panel = loginView;
    ViewAnimation::spring(0.5f, 0, 0.6f, 0.8f, [panel] { panel->setTranslation(Vec2()); });
}

std::shared_ptr<XWPhoneLoginView> XWLoginVC::phoneView() {
    if (!_phoneView) {
        _phoneView = ViewFromXibAs<XWPhoneLoginView>("XWPhoneLoginView");
        if (!_phoneView) _phoneView = XWPhoneLoginView::make();
        std::weak_ptr<UIViewController> self = weak_from_this();
        _phoneView->loginBlock = [self](const std::string& number, const std::string& code) {
            if (auto vc = std::static_pointer_cast<XWLoginVC>(self.lock())) vc->phoneLoginWithNumber(number, code);
        };
        _phoneView->protocolBlock = [self](const std::string& url, const std::string& title) {
            if (auto vc = std::static_pointer_cast<XWLoginVC>(self.lock())) vc->goToProtocalVcWithName(title, url);
        };
    }
    return _phoneView;
}

std::shared_ptr<XWPwdLoginView> XWLoginVC::pwdView() {
    if (!_pwdView) {
        _pwdView = ViewFromXibAs<XWPwdLoginView>("XWPwdLoginView");
        if (!_pwdView) _pwdView = XWPwdLoginView::make();
        // The forgotten password: the account's new-password form, on the panel without a cover.
        if (!_pwdView->makeForgetView) _pwdView->makeForgetView = [] { return ViewPtr(XWSuForgetView::make()); };
        std::weak_ptr<UIViewController> self = weak_from_this();
        _pwdView->loginBlock = [self](const std::string& n, const std::string& p) {
            if (auto vc = std::static_pointer_cast<XWLoginVC>(self.lock())) vc->pwdLoginWithName(n, p);
        };
        _pwdView->protocolBlock = [self](const std::string& url, const std::string& title) {
            if (auto vc = std::static_pointer_cast<XWLoginVC>(self.lock())) vc->goToProtocalVcWithName(title, url);
        };
        _pwdView->loginView = loginView;
    }
    return _pwdView;
}

std::shared_ptr<XWRandomLoginView> XWLoginVC::randomView() {
    if (!_randomView) {
        _randomView = ViewFromXibAs<XWRandomLoginView>("XWRandomLoginView");
        if (!_randomView) _randomView = XWRandomLoginView::make();
        std::weak_ptr<UIViewController> self = weak_from_this();
        _randomView->loginBlock = [self](const std::string& n, const std::string& p) {
            if (auto vc = std::static_pointer_cast<XWLoginVC>(self.lock())) vc->doRegisterWithName(n, p);
        };
        _randomView->protocolBlock = [self](const std::string& url, const std::string& title) {
            if (auto vc = std::static_pointer_cast<XWLoginVC>(self.lock())) vc->goToProtocalVcWithName(title, url);
        };
    }
    return _randomView;
}

std::shared_ptr<XWLoginRzView> XWLoginVC::rzView() {
    if (!_rzView) {
        _rzView = ViewFromXibAs<XWLoginRzView>("XWLoginRzView");
        if (!_rzView) _rzView = XWLoginRzView::make();
        _rzView->setFrame(Rect(0, 0, 300, 310));
        std::weak_ptr<UIViewController> self = weak_from_this();
        _rzView->rzBlock = [self] {
            auto vc = std::static_pointer_cast<XWLoginVC>(self.lock());
            if (!vc) return;
            vc->loginView->setHidden(true);
            vc->ShowOrHideNotice();
        };
        _rzView->goToDetail = [self] {
            if (auto vc = std::static_pointer_cast<XWLoginVC>(self.lock())) vc->goToDetailWebVc();
        };
    }
    return _rzView;
}

std::shared_ptr<XWSubView> XWLoginVC::subNameView() {
    if (!_subNameView) {
        _subNameView = ViewFromXibAs<XWSubView>("XWSubView");
        if (!_subNameView) _subNameView = XWSubView::make();
        _subNameView->myVC = weak_from_this();
        std::weak_ptr<UIViewController> self = weak_from_this();
        _subNameView->loginBlock = [self](const XWSubViewModel& model) {
            if (auto vc = std::static_pointer_cast<XWLoginVC>(self.lock())) vc->callBackLoginWithModel(model);
        };
    }
    return _subNameView;
}

std::shared_ptr<XWLoginWebView> XWLoginVC::webView() {
    if (!_webView) {
        _webView = ViewFromXibAs<XWLoginWebView>("XWLoginWebView");
        if (!_webView) _webView = XWLoginWebView::make();
    }
    return _webView;
}

void XWLoginVC::doTypeBtnClick(UIButton* button) {
    if (!button || button == nowBtn.get()) return;
    indicator->setCenter(Vec2(button->center().x, indicator->center().y));
    button->setSelected(true);
    nowBtn->setSelected(false);
    nowBtn = std::static_pointer_cast<UIButton>(button->shared_from_this());
    const Vec2 offset = scrollView->contentOffset();
    scrollView->setContentOffset(
        Vec2(scrollView->frame().size.width * static_cast<float>(button->tag() - 10), offset.y));
}

void XWLoginVC::scrollViewDidEndDecelerating() {
    const float width = scrollView->frame().size.width;
    if (width <= 0) return;
    const int page = static_cast<int>(std::floor(scrollView->contentOffset().x / width));
    if (auto button = std::dynamic_pointer_cast<UIButton>(btnsView->viewWithTag(page + 10)))
        doTypeBtnClick(button.get());
}

void XWLoginVC::pwdLoginWithName(const std::string& userName, const std::string& password) {
    ProgressHUD::showHUDAddedTo(loginView, true);
    std::weak_ptr<UIViewController> self = weak_from_this();
    XWLoginAPI::LonginWithUsername(
        userName, password,
        [self](const LoginResult& r) {
            if (auto vc = std::static_pointer_cast<XWLoginVC>(self.lock())) vc->loginSucceeded(r);
        },
        [self](const Value& message, const Value& code) {
            if (auto vc = std::static_pointer_cast<XWLoginVC>(self.lock()))
                vc->loginFailedMessage(textForm(&message), textForm(&code));
        });
}

void XWLoginVC::phoneLoginWithNumber(const std::string& number, const std::string& code) {
    ProgressHUD::showHUDAddedTo(loginView, true);
    std::weak_ptr<UIViewController> self = weak_from_this();
    XWLoginAPI::doPhoneYzmLoginWithNumber(
        number, code,
        [self](const LoginResult& r) {
            if (auto vc = std::static_pointer_cast<XWLoginVC>(self.lock())) vc->loginSucceeded(r);
        },
        [self](const Value& message, const Value& c) {
            if (auto vc = std::static_pointer_cast<XWLoginVC>(self.lock()))
                vc->loginFailedMessage(textForm(&message), textForm(&c));
        });
}

void XWLoginVC::quickLogin() {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    pwdLoginWithName(state->userName().value_or(""), state->passWord().value_or(""));
}

void XWLoginVC::loginSucceeded(const LoginResult& r) {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    state->setUserName(formkit::textOf(r.userName));
    state->setPassWord(formkit::textOf(r.urserPwd));
    state->setSid(formkit::textOf(r.sid));
    state->setIsRz(formkit::textOf(r.isck));
    state->setLoginStyle(1);
    loginData = std::make_shared<LoginResult>(r);
    initGameView();
}

void XWLoginVC::loginFailedMessage(const std::string& message, const std::string& code) {
    ProgressHUD::hideHUDForView(loginView, true);
    ZVNMessage::showMessage(message, loginView);
    if (FailedBlock) FailedBlock(message, code);
}

void XWLoginVC::initGameView() {
    std::weak_ptr<UIViewController> self = weak_from_this();
    ViewAnimation::after(1, [self] {
        auto vc = std::static_pointer_cast<XWLoginVC>(self.lock());
        if (!vc || !vc->loginData) return;
        const Value* rz = &vc->loginData->rz;
        const bool ask = rz->getType() != Value::Type::NONE && std::atoll(textForm(rz).c_str()) == 1;
        if (ask) {
            auto form = vc->rzView();
            form->setLoginData(vc->loginData);
            vc->loginView->addSubview(form);
        } else {
            vc->ShowOrHideNotice();
        }
    });
}

void XWLoginVC::ShowOrHideNotice() {
    std::weak_ptr<UIViewController> self = weak_from_this();
    XWLoginAPI::GetNoticeWithSuccess(
        [self](const GetNotice& n) {
            auto vc = std::static_pointer_cast<XWLoginVC>(self.lock());
            if (!vc) return;
            vc->loginView->setHidden(true);
            ProgressHUD::hideHUDForView(vc->loginView, true);
            ZezerOduz* state = ZezerOduz::sharedInstance();
            const long s = std::atol(n.status.c_str());
            const std::optional<std::string> id = formkit::textOf(n.noticeId);
            const bool fresh = s == 1 || id != state->noticeId();
            if (!fresh || n.content.getType() == Value::Type::NONE) {
                vc->goToSuNameVC();
                return;
            }
            state->setNoticeId(id);
            auto notice = std::make_shared<XWNoticeVC>();
            std::weak_ptr<UIViewController> weakVc = vc;
            notice->noticeHiddenBlock = [weakVc](XWNoticeVC* page) {
                auto owner = std::static_pointer_cast<XWLoginVC>(weakVc.lock());
                if (!page) return;
                const ControllerPtr keep = page->shared_from_this();
                page->view()->removeFromSuperview();
                page->removeFromParentViewController();
                if (owner) {
                    owner->noticeVC.reset();
                    owner->goToSuNameVC();
                }
            };
            vc->view()->addSubview(notice->view());
            notice->textView->setText(textForm(&n.content));
            vc->addChildViewController(notice);
            vc->noticeVC = notice;
        },
        [self](const Value&, const Value&) {
            auto vc = std::static_pointer_cast<XWLoginVC>(self.lock());
            if (!vc) return;
            ProgressHUD::hideHUDForView(vc->loginView, true);
            vc->goToSuNameVC();
        });
}

void XWLoginVC::goToSuNameVC() {
    auto chooser = subNameView();
    chooser->loadData();
    chooser->setFrame(Rect(0, 0, kPanelWidth, kPanelHeight));
    loginView->addSubview(chooser);
    loginView->setHidden(false);
}

void XWLoginVC::callBackLoginWithModel(const XWSubViewModel& model) {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    state->setSubUserName(model.username);
    state->xiaohao_id = formkit::textOf(model.xiaohao_id);
    const ViewPtr panel = loginView;
    std::weak_ptr<UIViewController> self = weak_from_this();
    const std::string loginTime = model.login_time, userName = model.username, sign = model.sign;
    ViewAnimation::spring(
        0.3f, 0, 0.75f, 0, [panel] { panel->setTranslation(Vec2(0, 600)); },
        [self, loginTime, userName, sign](bool) {
            if (auto vc = std::static_pointer_cast<XWLoginVC>(self.lock())) vc->loginSuccess(loginTime, userName, sign);
        });
}

void XWLoginVC::loginSuccess(const std::string& loginTime, const std::string& userName, const std::string& sign) {
    const ControllerPtr keep = shared_from_this();
    ZezerOduz* state = ZezerOduz::sharedInstance();
    const std::optional<std::string> rzStatus = loginData ? formkit::textOf(loginData->rzStatus) : std::nullopt;
    state->setIsRz(rzStatus);
    if (SuccessBlock) SuccessBlock(loginTime, userName, sign, rzStatus.value_or("(null)"));
    if (!state->isHideSuspend) ZVNHelperBtn::show();
    auto button = ZVNHelperBtn::shared();
    button->FailedBlock = FailedBlock;
    if (loginData) button->loginData = *loginData;
    button->startTimer();
    goBackToPreviousWindow();
}

void XWLoginVC::goBackToPreviousWindow() {
    const WindowPtr window = keyWindow;
    if (!window) return;
    std::weak_ptr<UIViewController> self = weak_from_this();
    ViewAnimation::animate(
        0.3f, 0, [window] { window->setBackgroundColor(UIColor::clear()); },
        [self, window](bool) {
            window->setWindowHidden(true);
            if (auto vc = std::static_pointer_cast<XWLoginVC>(self.lock())) {
                const ControllerPtr keep = vc;
                vc->keyWindow.reset();
                window->setRootViewController(nullptr);
            }
        });
}

void XWLoginVC::goToProtocalVcWithName(const std::string& title, const std::string& url) {
    auto page = std::make_shared<XWSuWebVC>();
    page->name = title;
    page->url = url;
    page->isShowSuperVc = true;
    if (auto nav = std::dynamic_pointer_cast<XWNavigationController>(navigationController())) nav->push(page, true);
}

void XWLoginVC::goToDetailWebVc() {
    auto page = webView();
    page->setName("防沉迷系统详情");
    page->setUrl(UrlTable::entry(UrlTable::kApiBase) + "Agreement/Information2");
    page->setIsShowMore(false);
    rzView()->addSubview(page);
}

void XWLoginVC::doRegisterWithName(const std::string& userName, const std::string& password) {
    ProgressHUD::showHUDAddedTo(loginView, true);
    std::weak_ptr<UIViewController> self = weak_from_this();
    XWLoginAPI::registerNewWithUsername(
        userName, password,
        [self, userName, password](const RegisterResult&) {
            auto vc = std::static_pointer_cast<XWLoginVC>(self.lock());
            if (!vc) return;
            ProgressHUD::hideHUDForView(vc->loginView, true);
            vc->name = userName;
            vc->pwd = password;
            // The picture of the front window goes to the album; the sign-in follows either way.
            const WindowPtr front = ZVNWindowManager::topWindow();
            const bool saved = front && !ViewSnapshot::saveToAlbum(front.get()).empty();
            vc->afterRegistration(saved);
        },
        [self](const Value& message) {
            auto vc = std::static_pointer_cast<XWLoginVC>(self.lock());
            if (!vc) return;
            ProgressHUD::hideHUDForView(vc->loginView, true);
            ZVNMessage::showMessage(textForm(&message), vc->loginView);
            if (vc->FailedBlock) vc->FailedBlock(textForm(&message), "-8");
        });
}

void XWLoginVC::afterRegistration(bool saved) {
    if (!saved) {
        pwdLoginWithName(name, pwd);
        return;
    }
    ZVNMessage::showMessage(std::string("注册成功，已截图"), view());
    std::weak_ptr<UIViewController> self = weak_from_this();
    ViewAnimation::after(1, [self] {
        if (auto vc = std::static_pointer_cast<XWLoginVC>(self.lock())) vc->pwdLoginWithName(vc->name, vc->pwd);
    });
}

} // namespace publisher
} // namespace talvik2d
