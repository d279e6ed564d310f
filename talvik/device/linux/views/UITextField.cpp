#include "device/linux/views/UITextField.h"

#include "device/linux/views/UIWindow.h"
#include "device/linux/views/ViewOverlay.h"
#include "device/linux/views/ViewSnapshot.h"

namespace talvik2d {
namespace viewkit {

UITextField::UITextField(const Rect& frame) : UIView(frame) {
    setBackgroundColor(UIColor::clear());
    _label = UILabel::make();
    _label->setUserInteractionEnabled(false);
    _label->setFont(UIFont::system(14));
}

void UITextField::setText(const std::string& text) { _text = text; }

std::string UITextField::displayedText() const {
    if (!_secure && !(maskInPictures && ViewSnapshot::capturing())) return _text;
    std::string bullets;
    for (unsigned char c : _text) {
        if ((c & 0xC0) != 0x80) bullets += "\xE2\x80\xA2";
    }
    return bullets;
}

bool UITextField::becomeFirstResponder() {
    UIWindow* w = window();
    if (!w) return false;
    const bool already = w->firstResponder.lock().get() == this;
    w->firstResponder = shared_from_this();
    ViewOverlay::textInputChanged();
    if (!already && onBeginEditing) onBeginEditing(this);
    return true;
}

void UITextField::resignFirstResponder() {
    UIWindow* w = window();
    if (w && w->firstResponder.lock().get() == this) w->firstResponder.reset();
    ViewOverlay::textInputChanged();
}

bool UITextField::isFirstResponder() const {
    UIWindow* w = const_cast<UITextField*>(this)->window();
    return w && w->firstResponder.lock().get() == this;
}

void UITextField::change(const std::string& proposed) {
    if (proposed == _text) return;
    if (shouldChange && !shouldChange(proposed)) return;
    _text = proposed;
    if (onChange) onChange(this);
}

void UITextField::insertText(const std::string& utf8) {
    if (utf8 == "\n" || utf8 == "\r") {
        if (onReturn) onReturn(this);
        return;
    }
    change(_text + utf8);
}

void UITextField::deleteBackward() {
    if (_text.empty()) return;
    size_t cut = _text.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(_text[cut]) & 0xC0) == 0x80) --cut;
    change(_text.substr(0, cut));
}

void UITextField::layoutSubviews() {
    if (!_label->superview()) addSubview(_label);
    const bool empty = _text.empty();
    _label->setText(empty ? _placeholder : displayedText());
    _label->setTextColor(empty ? UIColor::rgb(199, 199, 205) : _textColor);
    _label->setFrame(Rect(4, 0, std::max(0.0f, frame().size.width - 8), frame().size.height));
}

void UITextField::touchesEnded(const Vec2& point) {
    if (pointInside(convertFromScreen(point))) becomeFirstResponder();
}

} // namespace viewkit
} // namespace talvik2d
