#include "publisher/usercenter/XWSuAccountForms.h"

#include "device/linux/views/ViewAnimation.h"
#include "publisher/channel/NetWorkManager.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/RequestHelpers.h"
#include "publisher/channel/UrlTable.h"
#include "publisher/channel/ZezerOduz.h"
#include "publisher/channel/screens/UIViewExtension.h"
#include "publisher/channel/screens/ZVNMessage.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;
using formkit::utf16Length;

namespace {

// The UTF-8 text cut into characters, so a mask never splits one.
std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        out.push_back(text.substr(i, length));
        i += length;
    }
    return out;
}

template <class Form> std::function<void(UIButton*)> formAction(Form* form, void (Form::*action)()) {
    std::weak_ptr<UIView> weak = form->weak_from_this();
    return [weak, action](UIButton*) {
        if (auto f = std::static_pointer_cast<Form>(weak.lock())) ((*f).*action)();
    };
}

template <class Form> std::function<void(UIButton*)> codeAction(Form* form, void (Form::*action)(CountDownButton*)) {
    std::weak_ptr<UIView> weak = form->weak_from_this();
    return [weak, action](UIButton* b) {
        if (auto f = std::static_pointer_cast<Form>(weak.lock())) ((*f).*action)(static_cast<CountDownButton*>(b));
    };
}

std::shared_ptr<CountDownButton> codeButton(const Rect& frame) {
    auto button = CountDownButton::make(frame);
    button->setTitle("获取验证码");
    button->setTitleFont(UIFont::system(13));
    button->setTitleColor(colorWithHexString("#6137E7"));
    return button;
}

struct CodeRow {
    std::shared_ptr<UITextField> codeF;
    std::shared_ptr<CountDownButton> codeBtn;
    std::shared_ptr<UIButton> commitBtn, closeBtn;
};

// What every form ends with: the code field and its button at y, the commit button under them, the close
// button in the corner.
CodeRow addCodeRow(UIView& form, float y, const std::string& commitTitle) {
    CodeRow row;
    row.codeF = formkit::field(Rect(20, y, 160, 40), "请输入验证码");
    form.addSubview(row.codeF);
    row.codeBtn = codeButton(Rect(185, y, 95, 40));
    form.addSubview(row.codeBtn);
    row.commitBtn = formkit::primaryButton(Rect(20, y + 60, 260, 40), commitTitle);
    form.addSubview(row.commitBtn);
    row.closeBtn = UIButton::make(Rect(260, 5, 35, 30));
    row.closeBtn->setTitle("×");
    row.closeBtn->setTitleColor(colorWithHexString("#999999"));
    form.addSubview(row.closeBtn);
    return row;
}

// The request of a form: refused replies and transport failures show as toasts on it.
void postForm(const std::shared_ptr<UIView>& form, int path, const ValueMap& fields,
              const std::function<void(const Value* reply)>& accepted, bool toastEveryReply) {
    std::weak_ptr<UIView> weak = form;
    NetWorkManager::sharedInstance()->PostCouponURL(
        UrlTable::entry(path), fields,
        [weak, accepted, toastEveryReply](const Value* reply) {
            auto f = weak.lock();
            if (!f) return;
            const bool ok = replyStatus(reply, "a") == 1;
            if (!ok || toastEveryReply) ZVNMessage::showMessage(replyText(reply, "b"), f);
            if (ok) accepted(reply);
        },
        [weak](const std::string&) {
            if (auto f = weak.lock()) ZVNMessage::showMessage(std::string(kServerErrorText), f);
        });
}

void removeWithCover(UIView& form, bool withCover) {
    const auto keep = form.shared_from_this();
    if (withCover) {
        if (auto cover = form.superview()) cover->removeFromSuperview();
    }
    form.removeFromSuperview();
}

} // namespace

std::string maskedPhoneNumber(const std::string& number) {
    const std::vector<std::string> chars = characters(number);
    std::string head, tail;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (i < 3) head += chars[i];
        if (i >= 7) tail += chars[i];
    }
    return head + "****" + tail;
}

// ---- bind ----

std::shared_ptr<XWSuBangView> XWSuBangView::make() {
    auto form = std::make_shared<XWSuBangView>();
    form->codeBtn->onTap = codeAction(form.get(), &XWSuBangView::doSendCode);
    form->commitBtn->onTap = formAction(form.get(), &XWSuBangView::doCommit);
    form->closeBtn->onTap = formAction(form.get(), &XWSuBangView::doClose);
    form->chainFields(form->numF, form->codeF);
    return form;
}

XWSuBangView::XWSuBangView() : FormPage(Rect(0, 0, 300, 220)) {
    setCornerRadius(8);
    numF = formkit::field(Rect(20, 50, 260, 40), "请输入手机号");
    addSubview(numF);
    CodeRow row = addCodeRow(*this, 100, "绑定");
    codeF = row.codeF;
    codeBtn = row.codeBtn;
    commitBtn = row.commitBtn;
    closeBtn = row.closeBtn;
}

void XWSuBangView::doSendCode(CountDownButton* button) {
    formkit::requestSmsCode(shared_from_this(), button, numF->text(), "", "4");
}

void XWSuBangView::doCommit() {
    const std::string number = numF->text(), code = codeF->text();
    if (utf16Length(number) != 11) {
        ZVNMessage::showMessage(std::string("请输入正确的手机号"), shared_from_this());
        return;
    }
    if (code.empty()) {
        ZVNMessage::showMessage(std::string("请输入验证码"), shared_from_this());
        return;
    }
    endEditing();
    ZezerOduz* state = ZezerOduz::sharedInstance();
    ValueMap p;
    putText(p, "username", state->userName());
    p["tel"] = Value(number);
    p["newcode"] = Value(code);
    putText(p, "cpsId", state->chanelid());
    putText(p, "appid", state->appID());
    std::weak_ptr<UIView> weak = weak_from_this();
    postForm(
        shared_from_this(), UrlTable::kBindPhone, p,
        [weak, number](const Value*) {
            auto form = std::static_pointer_cast<XWSuBangView>(weak.lock());
            if (!form) return;
            if (form->backBlock) form->backBlock(maskedPhoneNumber(number));
            form->doClose();
        },
        false);
}

void XWSuBangView::doClose() {
    numF->setText("");
    codeF->setText("");
    removeWithCover(*this, true);
}

// ---- unbind ----

std::shared_ptr<XWSuJieView> XWSuJieView::make() {
    auto form = std::make_shared<XWSuJieView>();
    form->codeBtn->onTap = codeAction(form.get(), &XWSuJieView::doGetCode);
    form->commitBtn->onTap = formAction(form.get(), &XWSuJieView::doCommit);
    form->closeBtn->onTap = formAction(form.get(), &XWSuJieView::doClose);
    std::weak_ptr<UITextField> code = form->codeF;
    form->codeF->onReturn = [code](UITextField*) {
        if (auto f = code.lock()) f->resignFirstResponder();
    };
    return form;
}

XWSuJieView::XWSuJieView() : FormPage(Rect(0, 0, 300, 170)) {
    setCornerRadius(8);
    CodeRow row = addCodeRow(*this, 50, "解绑");
    codeF = row.codeF;
    codeBtn = row.codeBtn;
    commitBtn = row.commitBtn;
    closeBtn = row.closeBtn;
}

void XWSuJieView::doGetCode(CountDownButton* button) {
    formkit::requestSmsCode(shared_from_this(), button, "", ZezerOduz::sharedInstance()->userName().value_or(""), "7");
}

void XWSuJieView::doCommit() {
    const std::string code = codeF->text();
    if (code.empty()) {
        ZVNMessage::showMessage(std::string("请输入验证码"), shared_from_this());
        return;
    }
    endEditing();
    ZezerOduz* state = ZezerOduz::sharedInstance();
    ValueMap p;
    p["code"] = Value(code);
    putText(p, "username", state->userName());
    putText(p, "cpsId", state->chanelid());
    putText(p, "appid", state->appID());
    std::weak_ptr<UIView> weak = weak_from_this();
    postForm(
        shared_from_this(), UrlTable::kUnbindPhone, p,
        [weak](const Value*) {
            auto form = std::static_pointer_cast<XWSuJieView>(weak.lock());
            if (!form) return;
            if (form->backBlock) form->backBlock();
            form->doClose();
        },
        false);
}

void XWSuJieView::doClose() {
    codeF->setText("");
    removeWithCover(*this, true);
}

// ---- new password ----

std::shared_ptr<XWSuForgetView> XWSuForgetView::make() {
    auto form = std::make_shared<XWSuForgetView>();
    form->codeBtn->onTap = codeAction(form.get(), &XWSuForgetView::doSendCode);
    form->commitBtn->onTap = formAction(form.get(), &XWSuForgetView::doCommit);
    form->closeBtn->onTap = formAction(form.get(), &XWSuForgetView::doClose);
    std::weak_ptr<UIView> weak = form;
    form->showBtn->onTap = [weak](UIButton* b) {
        if (auto f = std::static_pointer_cast<XWSuForgetView>(weak.lock())) f->showPwdOrHide(b);
    };
    form->chainFields(form->pwdF, form->codeF);
    std::weak_ptr<UITextField> num = form->numF, pwd = form->pwdF;
    form->numF->onReturn = [num, pwd](UITextField*) {
        if (auto f = num.lock()) f->resignFirstResponder();
        if (auto p = pwd.lock()) p->becomeFirstResponder();
    };
    return form;
}

XWSuForgetView::XWSuForgetView() : FormPage(Rect(0, 0, 300, 270)) {
    setCornerRadius(8);
    numF = formkit::field(Rect(20, 50, 260, 40), "请输入绑定的手机号");
    addSubview(numF);
    pwdF = formkit::field(Rect(20, 100, 210, 40), "请输入新密码", true);
    addSubview(pwdF);
    showBtn = UIButton::make(Rect(235, 100, 45, 40));
    showBtn->setTitle("显示");
    showBtn->setSelectedTitle("隐藏");
    showBtn->setTitleColor(colorWithHexString("#999999"));
    addSubview(showBtn);
    CodeRow row = addCodeRow(*this, 150, "确定");
    codeF = row.codeF;
    codeBtn = row.codeBtn;
    commitBtn = row.commitBtn;
    closeBtn = row.closeBtn;
}

void XWSuForgetView::doSendCode(CountDownButton* button) {
    formkit::requestSmsCode(shared_from_this(), button, numF->text(), "", "5");
}

void XWSuForgetView::showPwdOrHide(UIButton* button) {
    if (!button) return;
    button->setSelected(!button->isSelected());
    pwdF->setSecureTextEntry(!button->isSelected());
}

void XWSuForgetView::doCommit() {
    const std::string number = numF->text(), password = pwdF->text(), code = codeF->text();
    const char* refusal = utf16Length(number) != 11   ? "请输入正确的手机号"
                          : utf16Length(password) < 6 ? "密码不少于6位"
                          : code.empty()              ? "请输入验证码"
                                                      : nullptr;
    if (refusal) {
        ZVNMessage::showMessage(std::string(refusal), shared_from_this());
        return;
    }
    ValueMap p;
    p["phone"] = Value(number);
    p["yzm"] = Value(code);
    p["password"] = Value(password);
    std::weak_ptr<UIView> weak = weak_from_this();
    postForm(
        shared_from_this(), UrlTable::kForgetPassword, p,
        [weak](const Value*) {
            ViewAnimation::after(0.5f, [weak] {
                if (auto form = std::static_pointer_cast<XWSuForgetView>(weak.lock())) form->doClose();
            });
        },
        true);
}

void XWSuForgetView::doClose() {
    numF->setText("");
    pwdF->setText("");
    codeF->setText("");
    removeWithCover(*this, isShowCover);
}

} // namespace publisher
} // namespace talvik2d
