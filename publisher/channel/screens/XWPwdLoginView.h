#pragma once

#include "device/linux/views/CountDownButton.h"
#include "publisher/channel/screens/FormKit.h"

namespace talvik2d {
namespace publisher {

// The password sign-in page: name, password, the agreement check box, and the forgotten-password form.
class XWPwdLoginView : public formkit::FormPage {
public:
    static std::shared_ptr<XWPwdLoginView> make();
    XWPwdLoginView();
    // Builds the page (the interface file's work) and fills a stored user name.
    void awakeFromNib();
    bool isOK();
    void loginBtnClick();
    void forgetPwd();

    std::shared_ptr<viewkit::UITextField> nameF, pwdF;
    std::shared_ptr<viewkit::UIButton> protocolBtn, loginBtn, forgetBtn, agreementLink, privacyLink;
    std::function<void(const std::string& name, const std::string& pwd)> loginBlock;
    std::weak_ptr<viewkit::UIView> loginView;
    // Set by whoever builds the forgotten-password form; none: the link does nothing.
    std::function<viewkit::ViewPtr()> makeForgetView;
    viewkit::ViewPtr forgetView;
};

// The phone sign-in page: number, SMS code with its count-down button, the agreement check box.
class XWPhoneLoginView : public formkit::FormPage {
public:
    static std::shared_ptr<XWPhoneLoginView> make();
    XWPhoneLoginView();
    void awakeFromNib();
    bool isOK();
    void loginBtnClick();
    void getCode(viewkit::CountDownButton* sender);

    std::shared_ptr<viewkit::UITextField> phoneF, codeF;
    std::shared_ptr<viewkit::UIButton> protocolBtn, loginBtn, agreementLink, privacyLink;
    std::shared_ptr<viewkit::CountDownButton> codeBtn;
    std::function<void(const std::string& number, const std::string& code)> loginBlock;
};

// The quick registration page: a proposed name, a password with an eye button, the agreement check box.
class XWRandomLoginView : public formkit::FormPage {
public:
    static std::shared_ptr<XWRandomLoginView> make();
    XWRandomLoginView();
    // Builds the page and asks the platform to propose a name.
    void awakeFromNib();
    bool isOK();
    void doLoginBtnClick();
    void showOrHidePwd();

    std::shared_ptr<viewkit::UITextField> nameF, pwdF;
    std::shared_ptr<viewkit::UIButton> protocolBtn, loginBtn, eyeBtn, agreementLink, privacyLink;
    std::function<void(const std::string& name, const std::string& pwd)> loginBlock;
};

} // namespace publisher
} // namespace talvik2d
