#include "widgets/platform/EditBoxImplLinux.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "device/GLView.h"
#include "device/linux/SystemFontLocator.h"
#include "device/linux/TextInputUnits.h"
#include "device/linux/ZQEAGLView.h"
#include "device/linux/ZQUITextInput.h"
#include "runtime/Director.h"
#include "runtime/SaturatedInt.h"
#include "runtime/EngineTask.h"
#include "runtime/Scheduler.h"
#include "scene/graph/LayerColor.h"
#include "scene/text/Label.h"
#include "widgets/Layout.h"

namespace talvik2d {
namespace ui {

namespace {
const char* const kObjectReplacement = "\xef\xbf\xbc"; // U+FFFC, an attachment's place in the text
const char* const kSecureCharacter = "\xe2\x97\x8f";   // ●
constexpr int kEditingZOrder = 10000;
constexpr float kTextInset = 5.0f; // design units on every side, as the native text rect

// Keyboard types by input mode (1 e-mail, 2 and 5 decimal pad, 3 phone pad, 4 URL).
int keyboardTypeOf(int mode) {
    switch (mode) {
    case 1:
        return 7;
    case 2:
    case 5:
        return 8;
    case 3:
        return 5;
    case 4:
        return 3;
    default:
        return 0;
    }
}

// Return-key types by return type (DONE, SEND, SEARCH, GO).
int returnKeyTypeOf(int type) {
    switch (type) {
    case 1:
        return 9;
    case 2:
        return 7;
    case 3:
        return 6;
    case 4:
        return 1;
    default:
        return 0;
    }
}

float glScaleX() {
    GLView* view = Director::getInstance()->getOpenGLView();
    return view ? view->getScaleX() : 1.0f;
}

float glScaleY() {
    GLView* view = Director::getInstance()->getOpenGLView();
    return view ? view->getScaleY() : 1.0f;
}
} // namespace

EditBoxImpl* createEditBoxImpl(EditBox* editBox) { return new EditBoxImplLinux(editBox); }

EditBoxImplLinux::EditBoxImplLinux(EditBox* editBox) : EditBoxImplCommon(editBox) {}

EditBoxImplLinux::~EditBoxImplLinux() {
    if (_textInput) {
        // The control may outlive this object inside its own entry point: it must not call back here.
        _textInput->setDelegate(nullptr);
        _textInput->removeFromSuperview();
        _textInput->release();
        _textInput = nullptr;
    }
}

ZQEAGLView* EditBoxImplLinux::platformView() {
    GLView* view = Director::getInstance()->getOpenGLView();
    return view ? static_cast<ZQEAGLView*>(view->getEAGLView()) : nullptr;
}

std::string EditBoxImplLinux::getText() const {
    if (!_textInput) return _text;
    std::string text = _textInput->getText();
    for (size_t at = text.find(kObjectReplacement); at != std::string::npos; at = text.find(kObjectReplacement, at))
        text.erase(at, 3);
    return text;
}

// ---- the control ----

bool EditBoxImplLinux::createPlatformControl(const Rect& frame) {
    const float d = Director::getInstance()->getContentScaleFactor();
    _frameRect = Rect(0, 0, frame.size.width * glScaleX() / d, frame.size.height * glScaleY() / d);
    createMultiLineTextField();

    // Clipped to the box, as the native control clips its own text.
    _editingNode = Layout::create();
    _editingNode->setClippingType(Layout::ClippingType::SCISSOR);
    _editingNode->setClippingEnabled(true);
    _editingNode->setAnchorPoint(Vec2());
    _editingNode->setVisible(false);
    _editBox->addChild(_editingNode, kEditingZOrder);
    _editingPlaceholder = Label::create();
    _editingPlaceholder->setTextColor(Rgba8Color(166, 166, 166, 255));
    _editingNode->addChild(_editingPlaceholder);
    _editingLabel = Label::create();
    _editingNode->addChild(_editingLabel);
    _caret = LayerColor::create(Rgba8Color(255, 255, 255, 255), 2, 10);
    _editingNode->addChild(_caret);
    return _textInput != nullptr;
}

void EditBoxImplLinux::setTextInput(ZQUITextInput* input) {
    if (!input || input == _textInput) return;
    input->setHidden(true);
    input->setReturnKeyType(0);
    input->setDelegate(this);

    ZQUITextInput* old = _textInput;
    input->setTextColor(old && old->hasTextColor() ? old->getTextColor() : Rgba8Color(255, 255, 255, 255));
    input->setText(old ? old->getText() : "");
    input->setPlaceholder(old ? old->getPlaceholder() : "");
    if (old && old->hasFont())
        input->setFont(old->getFontName(), old->getFontSize());
    else
        input->setFont("", static_cast<float>(defaultFontSize(_frameRect.size.height)));

    input->retain();
    _textInput = input;
    if (old) {
        old->resignFirstResponder(); // ends an edit in progress through this object
        old->setDelegate(nullptr);
        old->removeFromSuperview();
        old->release();
    }
    applyInputFlag(_dataInputMode);
    applyReturnType(_keyboardReturnType);
}

void EditBoxImplLinux::createSingleLineTextField() {
    setTextInput(ZQUITextInput::create(ZQUITextInput::Kind::SINGLE_LINE, _frameRect));
}

void EditBoxImplLinux::createMultiLineTextField() {
    setTextInput(ZQUITextInput::create(ZQUITextInput::Kind::MULTI_LINE, _frameRect));
}

void EditBoxImplLinux::applyInputMode(int mode) {
    if (mode == static_cast<int>(EditBox::InputMode::MULTI_LINE)) {
        if (_textInput->isSingleLine()) createMultiLineTextField();
        _textInput->setKeyboardType(0);
        return;
    }
    if (!_textInput->isSingleLine()) createSingleLineTextField();
    _textInput->setKeyboardType(keyboardTypeOf(mode));
}

void EditBoxImplLinux::applyInputFlag(int flag) {
    _dataInputMode = flag;
    // One trait per flag; earlier ones stay.
    switch (flag) {
    case 0:
        _textInput->setSecureTextEntry(true);
        break;
    case 1:
        _textInput->setAutocorrectionType(1);
        break;
    case 2:
        _textInput->setAutocapitalizationType(1);
        break;
    case 3:
        _textInput->setAutocapitalizationType(2);
        break;
    case 4:
        _textInput->setAutocapitalizationType(3);
        break;
    default:
        break;
    }
}

void EditBoxImplLinux::applyReturnType(int type) {
    _keyboardReturnType = type;
    _textInput->setReturnKeyType(returnKeyTypeOf(type));
}

// ---- platform operations ----

bool EditBoxImplLinux::nativeFont(const std::string& name, int size, std::string& fontName, float& points) const {
    const ZQEAGLView* view = platformView();
    const float f = view ? view->getContentScaleFactor() : 1.0f;
    points = size == -1 ? static_cast<float>(defaultFontSize(_frameRect.size.height))
                        : static_cast<float>(intOrZero(glScaleX() * static_cast<float>(size) / f));
    if (name.empty()) {
        fontName.clear(); // the system font
        return true;
    }
    if (!SystemFontLocator::find(name).found()) return false;
    fontName = SystemFontLocator::baseName(name);
    return true;
}

void EditBoxImplLinux::setPlatformFont(const std::string& name, int size) {
    std::string fontName;
    float points = 0;
    if (nativeFont(name, size, fontName, points)) _textInput->setFont(fontName, points);
}

void EditBoxImplLinux::setPlatformFontColor(const Rgba8Color& color) { _textInput->setTextColor(color); }

void EditBoxImplLinux::setPlatformInputMode(EditBox::InputMode mode) {
    applyInputMode(static_cast<int>(mode));
    // A changed transform at the next draw places a newly made control.
    const Vec2 p = _editBox->getPosition();
    _editBox->setPosition(p + Vec2(10, 10));
    _editBox->setPosition(p);
}

void EditBoxImplLinux::setPlatformInputFlag(EditBox::InputFlag flag) { applyInputFlag(static_cast<int>(flag)); }

void EditBoxImplLinux::setPlatformReturnType(EditBox::KeyboardReturnType type) {
    applyReturnType(static_cast<int>(type));
}

void EditBoxImplLinux::setPlatformText(const std::string& text) {
    if (text != _textInput->getText()) _textInput->setText(text);
}

void EditBoxImplLinux::setPlatformPlaceHolder(const std::string& text) { _textInput->setPlaceholder(text); }

void EditBoxImplLinux::setPlatformVisible(bool visible) { _textInput->setHidden(!visible); }

void EditBoxImplLinux::updatePlatformFrame(const Rect& rect) {
    const ZQEAGLView* view = platformView();
    const float f = view ? view->getContentScaleFactor() : 1.0f;
    _textInput->setFrame(Rect(rect.origin.x / f, rect.origin.y / f, rect.size.width / f, rect.size.height / f));
}

std::string EditBoxImplLinux::getPlatformDefaultFontName() {
    return _textInput && _textInput->hasFont() ? _textInput->getFontName() : std::string();
}

void EditBoxImplLinux::openPlatformKeyboard() {
    _textInput->setHidden(false);
    if (ZQEAGLView* view = platformView()) _textInput->addToView(view);
    _textInput->becomeFirstResponder();
}

void EditBoxImplLinux::closePlatformKeyboard() {
    ZQUITextInput* input = _textInput;
    input->retain(); // ending the edit may destroy this object
    input->resignFirstResponder();
    input->removeFromSuperview();
    input->release();
}

void EditBoxImplLinux::doAnimationWhenKeyboardMove(float duration, float distance) {
    if (distance >= 0 && !_editState) return;
    if (ZQEAGLView* view = platformView()) view->doAnimationWhenKeyboardMoveWithDuration(duration, distance);
}

// ---- the control's delegate ----

bool EditBoxImplLinux::textInputShouldBeginEditing(ZQUITextInput* /*input*/) {
    _editState = true;
    ZQEAGLView* view = platformView();
    if (view && view->isKeyboardShown()) {
        // The keyboard is up for another box already: this one may need the view moved too.
        view->retain();
        Director::getInstance()->getScheduler()->performFunctionInTalvikThread(
            [view = OwnedRef<ZQEAGLView>(view)] { view->doAnimationWhenAnotherEditBeClicked(); });
    }
    notifyEditingDidBegin();
    return true;
}

bool EditBoxImplLinux::textInputShouldEndEditing(ZQUITextInput* input) {
    _editState = false;
    notifyEditingDidEnd(input->getText()); // may be the last thing this object does
    return true;
}

void EditBoxImplLinux::textInputShouldReturn(ZQUITextInput* input) {
    if (input == _textInput) input->resignFirstResponder();
}

bool EditBoxImplLinux::textInputShouldChangeText(ZQUITextInput* input, size_t location, size_t length,
                                                 const std::string& replacement) {
    const int m = getMaxLength();
    if (m < 0) return true;
    const size_t current = input->getTextLength();
    if (location + length > current) return false;
    return current - length + textunits::utf16Length(replacement) <= static_cast<size_t>(m);
}

void EditBoxImplLinux::textInputDidChange(ZQUITextInput* input) {
    if (input->hasMarkedText()) return; // composing
    const int m = getMaxLength();
    if (m >= 0 && input->getTextLength() > static_cast<size_t>(m))
        input->setText(textunits::prefixOfUtf16Units(input->getText(), static_cast<size_t>(m)));
    notifyTextChanged(getText());
}

// ---- drawing while editing ----

void EditBoxImplLinux::draw(Renderer* renderer, const Mat4& transform, bool transformChanged) {
    EditBoxImplCommon::draw(renderer, transform, transformChanged);
    refreshEditingDisplay();
}

void EditBoxImplLinux::refreshEditingDisplay() {
    if (!_editingNode) return;
    const bool shown = _editState && !_textInput->isHidden();
    _editingNode->setVisible(shown);
    if (!shown) return;

    const ZQEAGLView* view = platformView();
    const float f = view ? view->getContentScaleFactor() : 1.0f;
    const float sx = glScaleX();
    // The control's font is in points; the box draws in design units.
    const float size = _textInput->getFontSize() > 0 ? _textInput->getFontSize() * f / sx : 12.0f;
    const std::string& fontName = _textInput->getFontName();
    _textInput->advancePlaceholderFade(Director::getInstance()->getDeltaTime());

    std::string shownText = _textInput->getText();
    if (_textInput->isSecureTextEntry()) {
        const size_t n = textunits::characterCount(shownText);
        shownText.clear();
        for (size_t i = 0; i < n; ++i) shownText += kSecureCharacter;
    }
    const Size& box = _contentSize;
    const float alpha = _textInput->getPlaceholderAlpha();
    // Laid out again only when something shown changed, not every frame.
    std::string key = shownText;
    key += '\0' + _textInput->getPlaceholder() + '\0' + fontName + '\0' + std::to_string(size) + '\0' +
           std::to_string(alpha) + '\0' + std::to_string(box.width) + 'x' + std::to_string(box.height) +
           (_textInput->isSingleLine() ? "s" : "m");
    const Rgba8Color color = _textInput->hasTextColor() ? _textInput->getTextColor() : Rgba8Color(255, 255, 255, 255);
    key += std::to_string(color.r) + ',' + std::to_string(color.g) + ',' + std::to_string(color.b) + ',' +
           std::to_string(color.a);
    if (key == _shownKey) return;
    _shownKey = key;

    _editingNode->setContentSize(box);
    for (Label* label : {_editingLabel.get(), _editingPlaceholder.get()}) {
        if (!fontName.empty()) label->setSystemFontName(fontName);
        label->setSystemFontSize(size);
    }
    _editingLabel->setTextColor(color);
    _caret->setColor(Rgb8Color(color));
    _caret->setOpacity(color.a);
    _caret->setContentSize(Size(std::max(1.0f, size / 12.0f), size));

    const float width = std::max(0.0f, box.width - 2 * kTextInset);
    const float height = std::max(0.0f, box.height - 2 * kTextInset);
    _editingPlaceholder->setString(_textInput->getPlaceholder());
    if (_textInput->isSingleLine()) {
        _editingPlaceholder->setVisible(shownText.empty());
        _editingPlaceholder->setAnchorPoint(Vec2(0, 0.5f));
        _editingPlaceholder->setPosition(Vec2(kTextInset, box.height / 2));
        layoutSingleLine(shownText, width);
        return;
    }

    // Multi-line: wrapped to the box, top down, the last lines in sight; the placeholder label fades.
    _editingPlaceholder->setVisible(true);
    _editingPlaceholder->setOpacity(saturatedByte(alpha * 255.0f));
    _editingPlaceholder->setDimensions(width, 0);
    _editingPlaceholder->setAnchorPoint(Vec2(0, 1));
    _editingPlaceholder->setPosition(Vec2(kTextInset, box.height - kTextInset));

    // What more than fills the box is never seen: keep a bounded tail (characters are at least a quarter
    // of the font size wide and a font size tall).
    const size_t perLine = saturated<size_t>(width / std::max(1.0f, size * 0.25f)) + 1;
    const size_t lines = saturated<size_t>(height / std::max(1.0f, size)) + 2;
    const size_t most = perLine * lines;
    size_t chars = textunits::characterCount(shownText);
    if (chars > most) {
        size_t at = shownText.size();
        for (size_t kept = 0; kept < most && at > 0;) {
            --at;
            if ((static_cast<unsigned char>(shownText[at]) & 0xC0) != 0x80) ++kept;
        }
        shownText.erase(0, at);
        chars = most;
    }
    _editingLabel->setDimensions(width, 0);
    _editingLabel->setString(shownText);
    const float textHeight = _editingLabel->getContentSize().height;
    const bool overflows = textHeight > height;
    _editingLabel->setAnchorPoint(overflows ? Vec2(0, 0) : Vec2(0, 1));
    _editingLabel->setPosition(overflows ? Vec2(kTextInset, kTextInset) : Vec2(kTextInset, box.height - kTextInset));

    // The caret after the last line: its text unwrapped, folded back into the wrap width.
    const size_t lastBreak = shownText.rfind('\n');
    std::string lastLine = lastBreak == std::string::npos ? shownText : shownText.substr(lastBreak + 1);
    const int lineCount = std::max(1, _editingLabel->getStringNumLines());
    const float lineHeight = shownText.empty() ? size : textHeight / static_cast<float>(lineCount);
    if (lastLine.size() > perLine * 4) lastLine = textunits::prefixOfUtf16Units(lastLine, perLine); // measured folded
    Label* measure = Label::createWithSystemFont(lastLine, _editingLabel->getSystemFontName(), size);
    float x = measure ? measure->getContentSize().width : 0.0f;
    if (width > 0 && x > width) x = std::fmod(x, width);
    const float bottom = overflows ? kTextInset : box.height - kTextInset - static_cast<float>(lineCount) * lineHeight;
    _caret->setPosition(Vec2(kTextInset + x, bottom));
}

void EditBoxImplLinux::layoutSingleLine(const std::string& shown, float width) {
    // The end of a line longer than the box stays in sight: show the longest tail that fits.
    _editingLabel->setDimensions(0, 0);
    _editingLabel->setAnchorPoint(Vec2(0, 0.5f));
    // No character is narrower than a design unit: more than the box's width in characters never shows.
    std::vector<size_t> starts;
    for (size_t i = 0; i < shown.size(); ++i)
        if ((static_cast<unsigned char>(shown[i]) & 0xC0) != 0x80) starts.push_back(i);
    const size_t most = saturated<size_t>(width) + 1;
    if (starts.size() > most) starts.erase(starts.begin(), starts.end() - static_cast<std::ptrdiff_t>(most));
    std::string tail = starts.empty() ? std::string() : shown.substr(starts.front());
    _editingLabel->setString(tail);
    if (_editingLabel->getContentSize().width > width && !starts.empty()) {
        // Binary search over whole characters: a long line costs a few layouts, not one per character.
        size_t lo = 0, hi = starts.size(); // lo: too long, hi: fits (the empty tail)
        while (hi - lo > 1) {
            const size_t mid = (lo + hi) / 2;
            _editingLabel->setString(shown.substr(starts[mid]));
            if (_editingLabel->getContentSize().width > width)
                lo = mid;
            else
                hi = mid;
        }
        tail = hi < starts.size() ? shown.substr(starts[hi]) : std::string();
        _editingLabel->setString(tail);
    }
    const float h = _contentSize.height;
    _editingLabel->setPosition(Vec2(kTextInset, h / 2));
    const float caretHeight = _caret->getContentSize().height;
    _caret->setPosition(Vec2(kTextInset + _editingLabel->getContentSize().width, h / 2 - caretHeight / 2));
}

} // namespace ui
} // namespace talvik2d
