#include "publisher/channel/screens/XWPwdLoginView.h"

#include "publisher/channel/NetWorkManager.h"
#include "publisher/channel/screens/ButtonAction.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/RequestHelpers.h"
#include "publisher/channel/UrlTable.h"
#include "publisher/channel/XWLoginAPI.h"
#include "publisher/channel/ZezerOduz.h"
#include "publisher/channel/screens/ZVNMessage.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;
using namespace formkit;

namespace {
const Rect kPageFrame(0, 0, 300, 270);

// The check box, the two links and the main button along the bottom of a page.
void addFooter(FormPage* page, std::shared_ptr<UIButton>& box, std::shared_ptr<UIButton>& agreement,
               std::shared_ptr<UIButton>& privacy, std::shared_ptr<UIButton>& main, const std::string& title) {
    box = checkBox(Rect(20, 172, 18, 18));
    page->addSubview(box);
    agreement = link(Rect(44, 166, 110, 30), "《用户协议》", 10);
    privacy = link(Rect(160, 166, 110, 30), "《隐私协议》", 11);
    std::weak_ptr<UIView> self = page->weak_from_this();
    for (const auto& l : {agreement, privacy}) {
        l->onTap = [self](UIButton* sender) {
            if (auto p = std::static_pointer_cast<FormPage>(self.lock())) p->goToWebVc(sender);
        };
        page->addSubview(l);
    }
    main = primaryButton(Rect(20, 206, 260, 44), title);
    page->addSubview(main);
}

} // namespace

// ---- password page ----

std::shared_ptr<XWPwdLoginView> XWPwdLoginView::make() {
    auto page = std::make_shared<XWPwdLoginView>();
    page->awakeFromNib();
    return page;
}

XWPwdLoginView::XWPwdLoginView() : FormPage(kPageFrame) {}

void XWPwdLoginView::awakeFromNib() {
    nameF = field(Rect(20, 20, 260, 44), "请输入用户名");
    pwdF = field(Rect(20, 76, 260, 44), "请输入密码", true);
    addSubview(nameF);
    addSubview(pwdF);
    chainFields(nameF, pwdF);
    forgetBtn = link(Rect(200, 126, 80, 30), "忘记密码?", 0);
    forgetBtn->onTap = action(this, &XWPwdLoginView::forgetPwd);
    addSubview(forgetBtn);
    addFooter(this, protocolBtn, agreementLink, privacyLink, loginBtn, "登录");
    loginBtn->onTap = action(this, &XWPwdLoginView::loginBtnClick);
    const auto stored = ZezerOduz::sharedInstance()->userName();
    if (stored && !stored->empty()) nameF->setText(*stored);
}

bool XWPwdLoginView::isOK() {
    const ViewPtr self = shared_from_this();
    if (utf16Length(nameF->text()) <= 5) {
        ZVNMessage::showMessage(std::string("用户名不少于6位"), self);
        return false;
    }
    if (pwdF->text().empty()) {
        ZVNMessage::showMessage(std::string("请输入密码"), self);
        return false;
    }
    if (!protocolBtn->isSelected()) {
        ZVNMessage::showMessage(std::string("请确认用户协议"), self);
        return false;
    }
    return true;
}

void XWPwdLoginView::loginBtnClick() {
    endEditing();
    if (isOK() && loginBlock) loginBlock(nameF->text(), pwdF->text());
}

void XWPwdLoginView::forgetPwd() {
    const ViewPtr panel = loginView.lock();
    if (!panel) return;
    if (!forgetView && makeForgetView) forgetView = makeForgetView();
    if (!forgetView) return;
    forgetView->setFrame(Rect(0, 0, 300, 310));
    panel->addSubview(forgetView);
}

// ---- phone page ----

std::shared_ptr<XWPhoneLoginView> XWPhoneLoginView::make() {
    auto page = std::make_shared<XWPhoneLoginView>();
    page->awakeFromNib();
    return page;
}

XWPhoneLoginView::XWPhoneLoginView() : FormPage(kPageFrame) {}

void XWPhoneLoginView::awakeFromNib() {
    phoneF = field(Rect(20, 20, 260, 44), "请输入手机号");
    codeF = field(Rect(20, 76, 160, 44), "请输入验证码");
    addSubview(phoneF);
    addSubview(codeF);
    chainFields(phoneF, codeF);
    codeBtn = CountDownButton::make(Rect(188, 76, 92, 44));
    codeBtn->setTitle("获取验证码");
    codeBtn->setTitleColor(UIColor::white());
    codeBtn->setTitleFont(UIFont::system(13));
    codeBtn->setBackgroundColor(UIColor::rgb(255, 126, 0));
    codeBtn->setCornerRadius(4);
    std::weak_ptr<UIView> self = weak_from_this();
    codeBtn->onTap = [self](UIButton* b) {
        if (auto p = std::static_pointer_cast<XWPhoneLoginView>(self.lock()))
            p->getCode(static_cast<CountDownButton*>(b));
    };
    addSubview(codeBtn);
    addFooter(this, protocolBtn, agreementLink, privacyLink, loginBtn, "登录");
    loginBtn->onTap = action(this, &XWPhoneLoginView::loginBtnClick);
}

bool XWPhoneLoginView::isOK() {
    const ViewPtr self = shared_from_this();
    if (!protocolBtn->isSelected()) {
        ZVNMessage::showMessage(std::string("请确认用户协议"), self);
        return false;
    }
    if (utf16Length(phoneF->text()) != 11) {
        ZVNMessage::showMessage(std::string("请检查手机号"), self);
        return false;
    }
    if (codeF->text().empty()) {
        ZVNMessage::showMessage(std::string("输入验证码"), self);
        return false;
    }
    return true;
}

void XWPhoneLoginView::loginBtnClick() {
    endEditing();
    if (isOK() && loginBlock) loginBlock(phoneF->text(), codeF->text());
}

void XWPhoneLoginView::getCode(CountDownButton* sender) {
    if (!sender) return;
    const ViewPtr self = shared_from_this();
    if (utf16Length(phoneF->text()) != 11) {
        ZVNMessage::showMessage(std::string("请检查手机号"), self);
        return;
    }
    requestSmsCode(self, sender, phoneF->text(), "", "8");
}

// ---- registration page ----

std::shared_ptr<XWRandomLoginView> XWRandomLoginView::make() {
    auto page = std::make_shared<XWRandomLoginView>();
    page->awakeFromNib();
    return page;
}

XWRandomLoginView::XWRandomLoginView() : FormPage(Rect(600, 0, 300, 270)) {}

void XWRandomLoginView::awakeFromNib() {
    setFrame(kPageFrame);
    nameF = field(Rect(20, 20, 260, 44), "请输入用户名");
    pwdF = field(Rect(20, 76, 216, 44), "请输入密码", true);
    addSubview(nameF);
    addSubview(pwdF);
    chainFields(nameF, pwdF);
    eyeBtn = UIButton::make(Rect(240, 76, 40, 44));
    eyeBtn->setTitle("显示");
    eyeBtn->setSelectedTitle("隐藏");
    eyeBtn->setTitleColor(UIColor::rgb(153, 153, 153));
    eyeBtn->setTitleFont(UIFont::system(12));
    eyeBtn->onTap = action(this, &XWRandomLoginView::showOrHidePwd);
    addSubview(eyeBtn);
    addFooter(this, protocolBtn, agreementLink, privacyLink, loginBtn, "注册");
    loginBtn->onTap = action(this, &XWRandomLoginView::doLoginBtnClick);

    ValueMap p;
    putText(p, "z", ZezerOduz::sharedInstance()->appID());
    std::weak_ptr<UIView> self = weak_from_this();
    NetWorkManager::sharedInstance()->PostCouponURL(
        UrlTable::entry(UrlTable::kOneRegister), p,
        [self](const Value* reply) {
            auto page = std::static_pointer_cast<XWRandomLoginView>(self.lock());
            if (!page || replyStatus(reply, "z") != 1) return;
            if (const auto name = replyText(reply, "b")) page->nameF->setText(*name);
        },
        nullptr);
}

bool XWRandomLoginView::isOK() {
    const ViewPtr self = shared_from_this();
    if (!protocolBtn->isSelected()) {
        ZVNMessage::showMessage(std::string("请确认用户协议"), self);
        return false;
    }
    if (utf16Length(nameF->text()) <= 5) {
        ZVNMessage::showMessage(std::string("用户名不少于6位"), self);
        return false;
    }
    if (utf16Length(pwdF->text()) <= 5) {
        ZVNMessage::showMessage(std::string("密码不能少于6位"), self);
        return false;
    }
    return true;
}

void XWRandomLoginView::doLoginBtnClick() {
    endEditing();
    if (isOK() && loginBlock) loginBlock(nameF->text(), pwdF->text());
}

void XWRandomLoginView::showOrHidePwd() {
    eyeBtn->setSelected(!eyeBtn->isSelected());
    pwdF->setSecureTextEntry(!eyeBtn->isSelected());
}

} // namespace publisher
} // namespace talvik2d
