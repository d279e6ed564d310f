#pragma once

#include <functional>
#include <optional>
#include <string>

#include "runtime/Value.h"

#include "device/linux/views/CountDownButton.h"
#include "device/linux/views/UIButton.h"
#include "device/linux/views/UITextField.h"

namespace talvik2d {
namespace publisher {

// What the sign-in pages share: field and button looks, text lengths as the platform counts them, and the
// two agreement links.
namespace formkit {

// The text form of a reply value; none when it is missing.
std::optional<std::string> textOf(const Value& value);

// UTF-16 code units (a character outside the basic plane counts 2).
size_t utf16Length(const std::string& utf8);

std::shared_ptr<viewkit::UITextField> field(const Rect& frame, const std::string& placeholder, bool secure = false);
std::shared_ptr<viewkit::UIButton> primaryButton(const Rect& frame, const std::string& title);
// A check box: selected means accepted; a tap toggles it.
std::shared_ptr<viewkit::UIButton> checkBox(const Rect& frame);
std::shared_ptr<viewkit::UIButton> link(const Rect& frame, const std::string& title, int tag);

// The agreement (tag 10) or the privacy policy (any other tag): (URL, title).
std::pair<std::string, std::string> agreementFor(int tag);

// Asks for an SMS code. Sent: the platform's text as a toast on the page and a 30-second count-down on
// the button ("剩余%d秒", then "重新获取"); refused or failed: the message and the button ready again.
void requestSmsCode(const viewkit::ViewPtr& page, viewkit::CountDownButton* button, const std::string& phone,
                    const std::string& name, const std::string& type);

// The base of the sign-in pages: a touch on the background ends editing; the return key moves from the
// first field to the second and ends editing there.
class FormPage : public viewkit::UIView {
public:
    explicit FormPage(const Rect& frame);
    void touchesBegan(const Vec2&) override {}
    void touchesEnded(const Vec2& point) override;
    void chainFields(const std::shared_ptr<viewkit::UITextField>& first,
                     const std::shared_ptr<viewkit::UITextField>& second);
    void endEditing();
    // The agreement links' action.
    void goToWebVc(viewkit::UIButton* sender);
    std::function<void(const std::string& url, const std::string& title)> protocolBlock;
};

} // namespace formkit
} // namespace publisher
} // namespace talvik2d
