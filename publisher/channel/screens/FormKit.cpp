#include "publisher/channel/screens/FormKit.h"

#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/UrlTable.h"
#include "publisher/channel/XWLoginAPI.h"
#include "publisher/channel/screens/ZVNMessage.h"
#include "publisher/channel/screens/UIViewExtension.h"
#include "publisher/channel/screens/XWBaseVC.h"

namespace talvik2d {
namespace publisher {
namespace formkit {

using namespace viewkit;

std::optional<std::string> textOf(const Value& value) {
    if (value.getType() == Value::Type::NONE) return std::nullopt;
    return textForm(&value);
}

size_t utf16Length(const std::string& utf8) {
    size_t units = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if ((c & 0xC0) == 0x80) continue;
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

std::shared_ptr<UITextField> field(const Rect& frame, const std::string& placeholder, bool secure) {
    auto f = UITextField::make(frame);
    f->setPlaceholder(placeholder);
    f->setSecureTextEntry(secure);
    f->setBackgroundColor(colorWithHexString("#f5f5f5"));
    f->setBorderWidth(1);
    f->setBorderColor(colorWithHexString("#e5e5e5"));
    f->setCornerRadius(4);
    return f;
}

std::shared_ptr<UIButton> primaryButton(const Rect& frame, const std::string& title) {
    auto b = UIButton::make(frame);
    b->setTitle(title);
    b->setTitleColor(UIColor::white());
    b->setTitleFont(UIFont::boldSystem(16));
    b->setBackgroundColor(colorWithHexString("#ff7e00"));
    b->setCornerRadius(4);
    return b;
}

std::shared_ptr<UIButton> checkBox(const Rect& frame) {
    auto b = UIButton::make(frame);
    b->setBorderWidth(1);
    b->setBorderColor(colorWithHexString("#999999"));
    b->setTitle(" ");
    b->setSelectedTitle("✓");
    b->setTitleColor(colorWithHexString("#ff7e00"));
    b->setSelectedTitleColor(colorWithHexString("#ff7e00"));
    b->onTap = [](UIButton* box) { box->setSelected(!box->isSelected()); };
    return b;
}

std::shared_ptr<UIButton> link(const Rect& frame, const std::string& title, int tag) {
    auto b = UIButton::make(frame);
    b->setTitle(title);
    b->setTitleColor(colorWithHexString("#3a8ee6"));
    b->setTitleFont(UIFont::system(12));
    b->setTag(tag);
    return b;
}

std::pair<std::string, std::string> agreementFor(int tag) {
    const std::string base = UrlTable::entry(UrlTable::kApiBase);
    if (tag == 10) return {base + "Agreement/xieyi", "用户协议"};
    return {base + "User/yinsi", "隐私协议"};
}

FormPage::FormPage(const Rect& frame) : UIView(frame) { setBackgroundColor(UIColor::white()); }

void FormPage::touchesEnded(const Vec2&) { endEditing(); }

void FormPage::endEditing() { endEditingIn(shared_from_this()); }

void FormPage::chainFields(const std::shared_ptr<UITextField>& first, const std::shared_ptr<UITextField>& second) {
    std::weak_ptr<UITextField> a = first, b = second;
    first->onReturn = [a, b](UITextField*) {
        if (auto f = a.lock()) f->resignFirstResponder();
        if (auto s = b.lock()) s->becomeFirstResponder();
    };
    second->onReturn = [b](UITextField*) {
        if (auto s = b.lock()) s->resignFirstResponder();
    };
}

void FormPage::goToWebVc(UIButton* sender) {
    if (!sender) return;
    const auto target = agreementFor(sender->tag());
    if (protocolBlock) protocolBlock(target.first, target.second);
}

void requestSmsCode(const viewkit::ViewPtr& page, viewkit::CountDownButton* button, const std::string& phone,
                    const std::string& name, const std::string& type) {
    using viewkit::CountDownButton;
    if (!page || !button) return;
    std::weak_ptr<viewkit::UIView> weakPage = page;
    std::weak_ptr<viewkit::UIView> weakButton = button->shared_from_this();
    XWLoginAPI::getSdkCodeWithNumber(
        phone, name, type,
        [weakPage, weakButton](const XWBaseResponse& r) {
            const auto p = weakPage.lock();
            const auto b = std::static_pointer_cast<CountDownButton>(weakButton.lock());
            if (!p || !b) return;
            ZVNMessage::showMessage(textForm(&r.mesage), p);
            b->setEnabled(false);
            b->setTitle("剩余30秒");
            b->onChange = [](CountDownButton*, int left) { return "剩余" + std::to_string(left) + "秒"; };
            b->onFinished = [](CountDownButton* finished, int) {
                finished->setEnabled(true);
                return std::string("重新获取");
            };
            b->startCountDown(30);
        },
        [weakPage, weakButton](const Value& message) {
            const auto p = weakPage.lock();
            const auto b = std::static_pointer_cast<CountDownButton>(weakButton.lock());
            if (!p || !b) return;
            ZVNMessage::showMessage(textForm(&message), p);
            b->setEnabled(true);
            b->setTitle("获取验证码");
        });
}

} // namespace formkit
} // namespace publisher
} // namespace talvik2d
