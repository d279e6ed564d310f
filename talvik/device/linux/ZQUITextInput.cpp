#include "device/linux/ZQUITextInput.h"

#include <algorithm>
#include <new>

#include "device/linux/TextInputUnits.h"
#include "device/linux/ZQUITextInputDelegate.h"
#include "runtime/Log.h"

namespace talvik2d {

namespace {
// Keeps the input alive through an entry point whose delegate calls may drop the owner's reference.
class KeepInput {
public:
    explicit KeepInput(Ref* ref) : _ref(ref) { _ref->retain(); }
    ~KeepInput() { _ref->release(); }
    KeepInput(const KeepInput&) = delete;
    KeepInput& operator=(const KeepInput&) = delete;

private:
    Ref* _ref;
};
} // namespace

ZQUITextInput* ZQUITextInput::create(Kind kind, const Rect& frame) {
    auto* input = new (std::nothrow) ZQUITextInput(kind, frame);
    if (input) input->autorelease();
    return input;
}

ZQUITextInput::~ZQUITextInput() {
    if (_superview) {
        _superview->removeTextSubview(this);
        _superview->release();
    }
}

std::string ZQUITextInput::oneLine(const std::string& text) const {
    if (!isSingleLine()) return text;
    std::string line = text;
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::replace(line.begin(), line.end(), '\r', ' ');
    return line;
}

void ZQUITextInput::setText(const std::string& text) {
    if (!textunits::isValidUtf8(text)) {
        log("ZQUITextInput: text that is not UTF-8 is ignored");
        return;
    }
    _hasMarkedText = false;
    _markedText.clear();
    _text = oneLine(text);
    placeholderTextChanged();
}

size_t ZQUITextInput::getTextLength() const { return textunits::utf16Length(_text); }

void ZQUITextInput::setPlaceholder(const std::string& text) {
    if (!textunits::isValidUtf8(text)) return;
    _placeholder = text;
    placeholderTextChanged();
    // A label shown for the first time starts visible when there is no text.
    if (_text.empty() && !_placeholder.empty()) _placeholderAlpha = 1.0f;
}

void ZQUITextInput::setFont(const std::string& name, float size) {
    _fontName = name;
    _fontSize = size;
    _hasFont = true;
}

void ZQUITextInput::setTextColor(const Rgba8Color& color) {
    _textColor = color;
    _hasTextColor = true;
}

Rect ZQUITextInput::textRect(float inset) const {
    const float w = std::max(0.0f, _frame.size.width - 2 * inset);
    const float h = std::max(0.0f, _frame.size.height - 2 * inset);
    return Rect(_frame.origin.x + inset, _frame.origin.y + inset, w, h);
}

void ZQUITextInput::addToView(ZQEAGLView* view) {
    if (!view || view == _superview) return;
    removeFromSuperview();
    view->retain();
    _superview = view;
    view->addTextSubview(this);
}

void ZQUITextInput::removeFromSuperview() {
    if (!_superview) return;
    KeepInput keep(this);
    resignFirstResponder();
    ZQEAGLView* view = _superview;
    if (!view) return; // a handler removed it already
    _superview = nullptr;
    view->removeTextSubview(this);
    view->release();
}

bool ZQUITextInput::becomeFirstResponder() {
    if (_firstResponder) return true;
    if (!_superview) return false;
    KeepInput keep(this);
    if (_delegate && !_delegate->textInputShouldBeginEditing(this)) return false;
    ZQEAGLView* view = _superview;
    if (!view || _firstResponder) return _firstResponder; // the handler moved it
    view->retain();
    view->textSubviewWillBecomeFirstResponder(this);
    _firstResponder = true;
    view->textSubviewDidBecomeFirstResponder(this);
    view->release();
    return _firstResponder;
}

void ZQUITextInput::resignFirstResponder() {
    // A handler may close the keyboard again (the owner leaving the scene): that nested call waits for
    // this one, which ends the edit once.
    if (!_firstResponder || _resigning) return;
    KeepInput keep(this);
    _resigning = true;
    if (_hasMarkedText) unmarkText();
    ZQEAGLView* view = _superview;
    if (view) view->retain(); // the handler may take this input out of the view
    const bool ends = !_delegate || _delegate->textInputShouldEndEditing(this);
    _resigning = false;
    if (ends && _firstResponder) {
        _firstResponder = false;
        if (view) view->textSubviewDidResignFirstResponder(this);
    }
    if (view) view->release();
}

void ZQUITextInput::replaceTail(size_t bytes, const std::string& with) {
    _text.resize(_text.size() - std::min(bytes, _text.size()));
    _text += with;
}

void ZQUITextInput::insertText(const std::string& text) {
    if (!_firstResponder || text.empty()) return;
    KeepInput keep(this);
    if (!textunits::isValidUtf8(text)) {
        log("ZQUITextInput: typed text that is not UTF-8 is dropped");
        return;
    }
    if (isSingleLine() && text == "\n") {
        if (_delegate) _delegate->textInputShouldReturn(this);
        return;
    }
    // A commit of a different final text replaces the composition.
    const bool droppedComposition = _hasMarkedText;
    if (_hasMarkedText) {
        replaceTail(_markedText.size(), "");
        _hasMarkedText = false;
        _markedText.clear();
    }
    const std::string insert = oneLine(text);
    if (_delegate && !_delegate->textInputShouldChangeText(this, getTextLength(), 0, insert)) {
        if (droppedComposition) didChange(); // the removed composition is a change too
        return;
    }
    _text += insert;
    didChange();
}

void ZQUITextInput::deleteBackward() {
    if (!_firstResponder) return;
    KeepInput keep(this);
    if (_hasMarkedText) {
        const size_t k = textunits::lastCharacterBytes(_markedText);
        _markedText.resize(_markedText.size() - k);
        replaceTail(k, "");
        if (_markedText.empty()) _hasMarkedText = false;
        didChange();
        return;
    }
    if (_text.empty()) return;
    const size_t k = textunits::lastCharacterBytes(_text);
    const size_t units = textunits::utf16Length(_text.substr(_text.size() - k));
    if (_delegate && !_delegate->textInputShouldChangeText(this, getTextLength() - units, units, "")) return;
    replaceTail(k, "");
    didChange();
}

void ZQUITextInput::setMarkedText(const std::string& text) {
    if (!_firstResponder) return;
    KeepInput keep(this);
    if (!textunits::isValidUtf8(text)) return;
    const std::string marked = oneLine(text);
    replaceTail(_hasMarkedText ? _markedText.size() : 0, marked);
    _markedText = marked;
    _hasMarkedText = !marked.empty();
    didChange();
}

void ZQUITextInput::unmarkText() {
    if (!_hasMarkedText) return;
    KeepInput keep(this);
    _hasMarkedText = false;
    _markedText.clear();
    didChange();
}

void ZQUITextInput::didChange() {
    placeholderTextChanged();
    if (_delegate) _delegate->textInputDidChange(this);
}

void ZQUITextInput::placeholderTextChanged() {
    if (_kind != Kind::MULTI_LINE || _placeholder.empty()) return;
    _placeholderTarget = _text.empty() ? 1.0f : 0.0f;
}

void ZQUITextInput::advancePlaceholderFade(float dt) {
    if (!(dt > 0.0f)) return;
    const float step = dt / kPlaceholderFade;
    if (_placeholderAlpha < _placeholderTarget)
        _placeholderAlpha = std::min(_placeholderTarget, _placeholderAlpha + step);
    else
        _placeholderAlpha = std::max(_placeholderTarget, _placeholderAlpha - step);
}

} // namespace talvik2d
