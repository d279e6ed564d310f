#pragma once

#include <functional>
#include <string>

#include "device/linux/views/CountDownButton.h"
#include "device/linux/views/UIButton.h"
#include "device/linux/views/UITextField.h"
#include "publisher/channel/screens/FormKit.h"

namespace talvik2d {
namespace publisher {

// "13812345678" -> "138****5678": the first three characters, four asterisks, the characters from the
// eighth on.
std::string maskedPhoneNumber(const std::string& number);

// Binding a phone number to the account.
class XWSuBangView : public formkit::FormPage {
public:
    static std::shared_ptr<XWSuBangView> make();
    XWSuBangView();
    void doSendCode(viewkit::CountDownButton* button);
    void doCommit();
    void doClose();

    std::shared_ptr<viewkit::UITextField> numF, codeF;
    std::shared_ptr<viewkit::CountDownButton> codeBtn;
    std::shared_ptr<viewkit::UIButton> commitBtn, closeBtn;
    std::function<void(const std::string& maskedNumber)> backBlock;
};

// Unbinding the account's phone number.
class XWSuJieView : public formkit::FormPage {
public:
    static std::shared_ptr<XWSuJieView> make();
    XWSuJieView();
    void doGetCode(viewkit::CountDownButton* button);
    void doCommit();
    void doClose();

    std::shared_ptr<viewkit::UITextField> codeF;
    std::shared_ptr<viewkit::CountDownButton> codeBtn;
    std::shared_ptr<viewkit::UIButton> commitBtn, closeBtn;
    std::function<void()> backBlock;
};

// A new password with an SMS code sent to the bound phone; also the sign-in window's forgotten password.
class XWSuForgetView : public formkit::FormPage {
public:
    static std::shared_ptr<XWSuForgetView> make();
    XWSuForgetView();
    void doSendCode(viewkit::CountDownButton* button);
    void showPwdOrHide(viewkit::UIButton* button);
    void doCommit();
    void doClose();

    std::shared_ptr<viewkit::UITextField> numF, pwdF, codeF;
    std::shared_ptr<viewkit::CountDownButton> codeBtn;
    std::shared_ptr<viewkit::UIButton> showBtn, commitBtn, closeBtn;
    // On a cover that goes with it.
    bool isShowCover = false;
};

} // namespace publisher
} // namespace talvik2d
