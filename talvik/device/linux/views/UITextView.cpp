#include "device/linux/views/UITextView.h"

#include <algorithm>
#include <cmath>

#include "device/linux/TextInputUnits.h"
#include "device/linux/views/UIKeyboard.h"
#include "device/linux/views/UIWindow.h"
#include "device/linux/views/ViewOverlay.h"

namespace talvik2d {
namespace viewkit {

UITextView::UITextView(const Rect& frame) : UIView(frame) {
    setBackgroundColor(UIColor::white());
    setClipsToBounds(true);
    _label = UILabel::make();
    _label->setUserInteractionEnabled(false);
    _label->setNumberOfLines(0);
}

size_t UITextView::length() const { return textunits::utf16Length(_text); }

size_t UITextView::byteOffset(size_t units) const { return textunits::prefixOfUtf16Units(_text, units).size(); }

void UITextView::setText(const std::string& text) {
    _text = textunits::isValidUtf8(text) ? text : std::string();
    _selection = {length(), 0};
}

void UITextView::setSelectedRange(const Range& range) {
    const size_t total = length();
    // Snapped to whole characters.
    const size_t start = textunits::utf16Length(_text.substr(0, byteOffset(std::min(range.location, total))));
    const size_t end =
        textunits::utf16Length(_text.substr(0, byteOffset(std::min(range.location + range.length, total))));
    _selection = {start, end >= start ? end - start : 0};
}

std::string UITextView::textInRange(const Range& range) const {
    const size_t from = byteOffset(range.location), to = byteOffset(range.location + range.length);
    return to > from ? _text.substr(from, to - from) : std::string();
}

void UITextView::replaceRange(const Range& range, const std::string& utf8) {
    if (!textunits::isValidUtf8(utf8)) return;
    const size_t from = byteOffset(range.location), to = std::max(from, byteOffset(range.location + range.length));
    _text = _text.substr(0, from) + utf8 + _text.substr(to);
    _selection = {textunits::utf16Length(_text.substr(0, from)) + textunits::utf16Length(utf8), 0};
}

void UITextView::change(const Range& range, const std::string& replacement) {
    if (shouldChangeText && !shouldChangeText(this, range, replacement)) return;
    replaceRange(range, replacement);
    if (didChange) didChange(this);
}

void UITextView::insertText(const std::string& utf8) { change(_selection, utf8); }

void UITextView::deleteBackward() {
    if (_selection.length > 0) return change(_selection, "");
    if (_selection.location == 0) return;
    const std::string before = _text.substr(0, byteOffset(_selection.location));
    const size_t bytes = textunits::lastCharacterBytes(before);
    const size_t units = textunits::utf16Length(before.substr(before.size() - bytes));
    change({_selection.location - units, units}, "");
}

void UITextView::unmarkText() {
    const std::string composed = _marked;
    _marked.clear();
    if (!composed.empty()) insertText(composed);
}

bool UITextView::becomeFirstResponder() {
    UIWindow* w = window();
    if (!w) return false;
    if (w->firstResponder.lock().get() == this) return true;
    if (shouldBeginEditing && !shouldBeginEditing(this)) return false;
    w->firstResponder = shared_from_this();
    ViewOverlay::textInputChanged();
    UIKeyboard::show(w, inputView);
    return true;
}

bool UITextView::resignFirstResponder() {
    UIWindow* w = window();
    if (!w || w->firstResponder.lock().get() != this) return false;
    unmarkText();
    w->firstResponder.reset();
    ViewOverlay::textInputChanged();
    UIKeyboard::hide();
    if (didEndEditing) didEndEditing(this);
    return true;
}

bool UITextView::isFirstResponder() const {
    UIWindow* w = const_cast<UITextView*>(this)->window();
    return w && w->firstResponder.lock().get() == this;
}

void UITextView::reloadInputViews() {
    if (isFirstResponder()) UIKeyboard::show(window(), inputView);
}

float UITextView::usedTextHeight() const {
    const float line = _font.lineHeight();
    const float width = std::max(1.0f, frame().size.width);
    const float height = measureText(_text, _font, width).height;
    const int lines = std::max(1, static_cast<int>(std::lround(height / std::max(1.0f, line))));
    return static_cast<float>(lines) * line + static_cast<float>(lines - 1) * _lineSpacing;
}

void UITextView::scrollRangeToVisible() {
    const float used = usedTextHeight(), shown = frame().size.height;
    setBoundsOrigin(Vec2(0, used > shown ? used - shown : 0));
}

void UITextView::layoutSubviews() {
    if (!_label->superview()) addSubview(_label);
    const bool empty = _text.empty() && _marked.empty();
    if (empty) {
        _label->setText(_placeholder);
        _label->setTextColor(_placeholderColor);
    } else {
        const size_t at = byteOffset(_selection.location);
        _label->setText(_text.substr(0, at) + _marked + _text.substr(at));
        _label->setTextColor(_textColor);
    }
    _label->setFont(_font);
    const float width = frame().size.width;
    _label->setFrame(Rect(0, 0, width, empty ? _font.lineHeight() : std::max(usedTextHeight(), _font.lineHeight())));
}

void UITextView::touchesEnded(const Vec2& point) {
    if (pointInside(convertFromScreen(point))) becomeFirstResponder();
}

} // namespace viewkit
} // namespace talvik2d
