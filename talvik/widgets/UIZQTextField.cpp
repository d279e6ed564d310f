#include "widgets/UIZQTextField.h"

#include <new>

#include "device/linux/TextInputUnits.h"
#include "runtime/Limits.h"
#include "runtime/Log.h"
#include "widgets/Helper.h"

namespace talvik2d {
namespace ui {

namespace {
// The first count characters of a text (none for a negative count).
std::string firstCharacters(const std::string& text, int count) {
    if (count <= 0) return std::string();
    return Helper::getSubStringOfUTF8String(text, 0, static_cast<std::string::size_type>(count));
}
} // namespace

UIZQTextField* UIZQTextField::create(const std::string& placeholder, const std::string& fontName, float fontSize) {
    auto* field = new (std::nothrow) UIZQTextField();
    if (!field) return nullptr;
    if (!field->initWithPlaceHolder("", fontName, fontSize)) {
        delete field;
        return nullptr;
    }
    field->autorelease();
    if (!placeholder.empty()) field->setPlaceHolder(placeholder);
    return field;
}

void UIZQTextField::onEnter() {
    TextFieldTTF::onEnter();
    setDelegate(this);
}

void UIZQTextField::insertText(const char* text, size_t length) {
    if (!text) return;
    std::string s(text, length);
    // A byte count that ends inside a character, or bytes that are no UTF-8, would store broken text.
    if (!textunits::isValidUtf8(s)) {
        log("TextField: input that is not UTF-8 is dropped");
        return;
    }
    if (s != "\n" && _maxLengthEnabled) {
        const int current = getCharCount();
        if (current >= _maxLength) {
            if (isSecureTextEntry()) setPasswordText(getString());
            return;
        }
        const int added = static_cast<int>(textunits::characterCount(s));
        if (current + added > _maxLength) s = firstCharacters(s, _maxLength - current);
    }
    TextFieldTTF::insertText(s.c_str(), s.size());
    if (isSecureTextEntry() && getCharCount() != 0) setPasswordText(getString());
}

void UIZQTextField::deleteBackward() {
    TextFieldTTF::deleteBackward();
    if (getCharCount() != 0 && isSecureTextEntry()) setPasswordText(getString());
}

void UIZQTextField::setPasswordText(const std::string& text) {
    long n = static_cast<long>(textunits::characterCount(text));
    if (_maxLengthEnabled && n > _maxLength) n = _maxLength;
    if (n < 0) n = 0; // a negative maximum shows no mask rather than a negative repeat
    const std::string style = getPasswordTextStyle();
    std::string mask;
    const double bytes = static_cast<double>(n) * static_cast<double>(style.size());
    if (withinLimit("TextField", "bytes of password text", bytes, limits::REPEATED_TEXT))
        for (long i = 0; i < n; ++i) mask += style;
    Label::setString(mask);
}

bool UIZQTextField::onTextFieldAttachWithIME(TextFieldTTF* /*sender*/) {
    _attachWithIMEFlag = true;
    return false;
}

bool UIZQTextField::onTextFieldDetachWithIME(TextFieldTTF* /*sender*/) {
    _detachWithIMEFlag = true;
    return false;
}

bool UIZQTextField::onTextFieldInsertText(TextFieldTTF* /*sender*/, const char* text, size_t length) {
    if (length == 1 && text && text[0] == '\n') return false;
    _insertTextFlag = true;
    return _maxLengthEnabled && getCharCount() >= _maxLength;
}

bool UIZQTextField::onTextFieldDeleteBackward(TextFieldTTF* /*sender*/, const char* /*deletedText*/,
                                              size_t /*length*/) {
    _deleteBackwardFlag = true;
    return false;
}

} // namespace ui
} // namespace talvik2d
