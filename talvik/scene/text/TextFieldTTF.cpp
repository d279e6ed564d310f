#include "scene/text/TextFieldTTF.h"

#include <new>

#include "device/FileUtils.h"
#include "device/GLView.h"
#include "runtime/Limits.h"
#include "runtime/Director.h"
#include "scene/graph/Camera.h"
#include "scene/graph/Sprite.h"

namespace talvik2d {

namespace {
bool textFieldIsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

int textFieldCharCount(const std::string& text) {
    int count = 0;
    for (unsigned char byte : text)
        if (!textFieldIsContinuation(byte)) ++count;
    return count;
}

// The byte offset of a character index (the end when the index is past the last character).
size_t textFieldByteOffset(const std::string& text, size_t charIndex) {
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (textFieldIsContinuation(static_cast<unsigned char>(text[i]))) continue;
        if (seen == charIndex) return i;
        ++seen;
    }
    return text.size();
}

// Removes the character at a character index.
void textFieldEraseChar(std::string& text, size_t charIndex) {
    const size_t from = textFieldByteOffset(text, charIndex);
    const size_t to = textFieldByteOffset(text, charIndex + 1);
    if (from < text.size()) text.erase(from, to - from);
}
} // namespace

TextFieldTTF* TextFieldTTF::textFieldWithPlaceHolder(const std::string& placeholder, const Size& dimensions,
                                                     TextHAlignment alignment, const std::string& fontName,
                                                     float fontSize) {
    auto* field = new (std::nothrow) TextFieldTTF();
    if (!field) return nullptr;
    field->initWithPlaceHolder("", dimensions, alignment, fontName, fontSize);
    field->autorelease();
    if (!placeholder.empty()) field->setPlaceHolder(placeholder);
    return field;
}

TextFieldTTF* TextFieldTTF::textFieldWithPlaceHolder(const std::string& placeholder, const std::string& fontName,
                                                     float fontSize) {
    auto* field = new (std::nothrow) TextFieldTTF();
    if (!field) return nullptr;
    field->initWithPlaceHolder("", fontName, fontSize);
    field->autorelease();
    if (!placeholder.empty()) field->setPlaceHolder(placeholder);
    return field;
}

TextFieldTTF::TextFieldTTF() = default;

TextFieldTTF::~TextFieldTTF() = default;

bool TextFieldTTF::initWithPlaceHolder(const std::string& placeholder, const Size& dimensions, TextHAlignment alignment,
                                       const std::string& fontName, float fontSize) {
    Label::setDimensions(dimensions.width, dimensions.height);
    Label::setAlignment(alignment, TextVAlignment::CENTER);
    return initWithPlaceHolder(placeholder, fontName, fontSize);
}

bool TextFieldTTF::initWithPlaceHolder(const std::string& placeholder, const std::string& fontName, float fontSize) {
    _placeHolder = placeholder;
    bool ttf = false;
    if (FileUtils::getInstance()->isFileExist(fontName)) {
        TTFConfig config(fontName, fontSize, GlyphSet::ON_DEMAND, nullptr, false, 0);
        ttf = setTTFConfig(config);
    }
    if (!ttf) {
        Label::setSystemFontName(fontName);
        Label::setSystemFontSize(fontSize);
    }
    Label::setTextColor(_colorSpaceHolder);
    Label::setString(_placeHolder);
    return true;
}

void TextFieldTTF::showKeyboard(bool open) {
    Director* director = Director::getInstance();
    if (GLView* view = director ? director->getOpenGLView() : nullptr) view->setIMEKeyboardState(open);
}

bool TextFieldTTF::attachWithIME() {
    const bool ok = IMEDelegate::attachWithIME();
    if (ok) showKeyboard(true);
    return ok;
}

bool TextFieldTTF::detachWithIME() {
    const bool ok = IMEDelegate::detachWithIME();
    if (ok) showKeyboard(false);
    return ok;
}

bool TextFieldTTF::canAttachWithIME() { return !_delegate || !_delegate->onTextFieldAttachWithIME(this); }

bool TextFieldTTF::canDetachWithIME() { return !_delegate || !_delegate->onTextFieldDetachWithIME(this); }

void TextFieldTTF::didAttachWithIME() {
    if (_isAttachWithIME) return;
    _isAttachWithIME = true;
    if (_cursorEnabled) {
        _cursorPosition = static_cast<size_t>(_charCount);
        _cursorShowingTime = 1.0f;
    }
    setString(_inputText);
}

void TextFieldTTF::didDetachWithIME() {
    if (!_isAttachWithIME) return;
    _isAttachWithIME = false;
    setString(_inputText);
}

void TextFieldTTF::insertText(const char* text, size_t len) {
    std::string insert(text, len);
    bool newline = false;
    const size_t feed = insert.find('\n');
    if (feed != std::string::npos) {
        insert.resize(feed);
        len = feed;
        newline = true;
    }
    if (len > 0) {
        if (_delegate && _delegate->onTextFieldInsertText(this, insert.c_str(), len)) return;
        const int n = textFieldCharCount(insert);
        _charCount += n;
        if (_cursorEnabled) {
            std::string result = _inputText;
            result.insert(textFieldByteOffset(result, _cursorPosition), insert);
            setCursorPosition(_cursorPosition + static_cast<size_t>(n));
            setString(result);
        } else {
            setString(_inputText + insert);
        }
    }
    if (!newline) return;
    if (_delegate && _delegate->onTextFieldInsertText(this, "\n", 1)) return;
    detachWithIME();
}

void TextFieldTTF::deleteBackward() {
    if (_inputText.empty()) return;
    size_t k = 1;
    while (k < _inputText.size() &&
           textFieldIsContinuation(static_cast<unsigned char>(_inputText[_inputText.size() - k])))
        ++k;
    if (_delegate && _delegate->onTextFieldDeleteBackward(this, _inputText.c_str() + _inputText.size() - k, k)) return;
    if (_inputText.size() <= k) {
        _inputText.clear();
        _charCount = 0;
        setCursorPosition(0);
        setString(_inputText);
        return;
    }
    if (!_cursorEnabled) {
        setString(_inputText.substr(0, _inputText.size() - k));
        return;
    }
    if (_cursorPosition == 0) return;
    setCursorPosition(_cursorPosition - 1);
    std::string result = _inputText;
    textFieldEraseChar(result, _cursorPosition);
    _charCount = textFieldCharCount(result);
    setString(result);
}

void TextFieldTTF::makeStringSupportCursor(std::string& displayText) {
    if (!_cursorEnabled || !_isAttachWithIME) return;
    const std::string cursor = std::string("\b") + _cursorChar;
    if (displayText.empty()) {
        displayText = cursor;
        return;
    }
    const size_t chars = static_cast<size_t>(textFieldCharCount(displayText));
    if (_cursorPosition > chars) _cursorPosition = chars;
    displayText.insert(textFieldByteOffset(displayText, _cursorPosition), cursor);
}

void TextFieldTTF::setString(const std::string& text) {
    std::string display;
    int count = 0;
    if (!text.empty()) {
        _inputText = text;
        display = text;
        count = textFieldCharCount(text);
        if (_secureTextEntry) {
            display.clear();
            // Both texts come from scripts: a long style times a long text is no length to build.
            const double bytes = static_cast<double>(count) * static_cast<double>(_passwordStyleText.size());
            if (withinLimit("TextFieldTTF", "bytes of password text", bytes, limits::REPEATED_TEXT))
                for (int i = 0; i < count; ++i) display += _passwordStyleText;
        }
    } else {
        _inputText.clear();
    }
    if (_cursorEnabled) {
        if (count != _charCount) _cursorPosition = static_cast<size_t>(count);
        Label::removeAllChildrenWithCleanup(false);
    }
    if (!_inputText.empty() || (_cursorEnabled && _isAttachWithIME)) {
        makeStringSupportCursor(display);
        Label::setTextColor(_colorText);
        Label::setString(display);
    } else {
        Label::setTextColor(_colorSpaceHolder);
        Label::setString(_placeHolder);
    }
    _charCount = count;
}

void TextFieldTTF::setPlaceHolder(const std::string& text) {
    _placeHolder = text;
    if (_inputText.empty()) {
        Label::setTextColor(_colorSpaceHolder);
        Label::setString(_placeHolder);
    }
}

void TextFieldTTF::setTextColor(const Rgba8Color& color) {
    _colorText = color;
    if (!_inputText.empty()) Label::setTextColor(color);
}

void TextFieldTTF::setColorSpaceHolder(const Rgb8Color& color) {
    setColorSpaceHolder(Rgba8Color(color.r, color.g, color.b, 255));
}

void TextFieldTTF::setColorSpaceHolder(const Rgba8Color& color) {
    _colorSpaceHolder = color;
    if (_inputText.empty()) Label::setTextColor(_colorSpaceHolder);
}

void TextFieldTTF::setSecureTextEntry(bool value) {
    if (_secureTextEntry == value) return;
    _secureTextEntry = value;
    setString(_inputText);
}

void TextFieldTTF::setPasswordTextStyle(const std::string& text) {
    if (text.empty() || text == _passwordStyleText) return;
    _passwordStyleText = text;
    setString(_inputText);
}

void TextFieldTTF::setCursorEnabled(bool enabled) {
    if (getLabelType() != LabelSource::TRUETYPE || _cursorEnabled == enabled) return;
    _cursorEnabled = enabled;
    if (enabled) {
        _cursorPosition = static_cast<size_t>(_charCount);
        scheduleUpdate();
    } else {
        _cursorPosition = 0;
        unscheduleUpdate();
    }
}

void TextFieldTTF::setCursorPosition(size_t cursorPosition) {
    if (_cursorEnabled && cursorPosition <= static_cast<size_t>(_charCount)) {
        _cursorPosition = cursorPosition;
        _cursorShowingTime = 1.0f;
    }
}

void TextFieldTTF::setCursorChar(char cursor) {
    if (_cursorChar == cursor) return;
    _cursorChar = cursor;
    setString(_inputText);
}

void TextFieldTTF::setCursorFromPoint(const Vec2& point, const Camera* camera) {
    if (!_cursorEnabled) return;
    const bool attached = _isAttachWithIME;
    _isAttachWithIME = false;
    setString(_inputText);
    const Size size = getContentSize();
    if (isScreenPointInRect(point, camera, getWorldToNodeTransform(), Rect(0, 0, size.width, size.height), nullptr)) {
        const int letters = getStringLength();
        int hit = -1;
        for (int i = 0; i < letters && hit < 0; ++i) {
            Sprite* letter = getLetter(i);
            if (!letter) continue;
            const Size letterSize = letter->getContentSize();
            if (isScreenPointInRect(point, camera, letter->getWorldToNodeTransform(),
                                    Rect(0, 0, letterSize.width, letterSize.height), nullptr))
                hit = i;
        }
        _cursorPosition = static_cast<size_t>(hit >= 0 ? hit : letters);
    }
    _isAttachWithIME = attached;
    setString(_inputText);
}

void TextFieldTTF::update(float delta) {
    if (!_cursorEnabled || !_isAttachWithIME) return;
    _cursorShowingTime -= delta;
    if (_cursorShowingTime < -0.5f) _cursorShowingTime = 0.5f;
    auto found = _letters.find(static_cast<int>(_cursorPosition) + 1);
    if (found != _letters.end() && found->second) {
        found->second->setOpacity(_cursorShowingTime >= 0 ? 255 : 0);
        found->second->setDirty(true);
    }
}

void TextFieldTTF::onControlKey(int32_t keyCode) {
    if (!_cursorEnabled) return;
    switch (keyCode) {
    case 6:
        detachWithIME();
        break;
    case 21:
    case 36:
        _cursorPosition = 0;
        _cursorShowingTime = 1.0f;
        setString(_inputText);
        break;
    case 24:
        _cursorPosition = static_cast<size_t>(_charCount);
        _cursorShowingTime = 1.0f;
        setString(_inputText);
        break;
    case 26:
        if (_cursorPosition > 0) {
            setCursorPosition(_cursorPosition - 1);
            setString(_inputText);
        }
        break;
    case 27:
        if (_cursorPosition < static_cast<size_t>(_charCount)) {
            _cursorPosition += 1;
            _cursorShowingTime = 1.0f;
            setString(_inputText);
        }
        break;
    case 23:
    case 46:
        if (_cursorPosition < static_cast<size_t>(_charCount)) {
            std::string result = _inputText;
            textFieldEraseChar(result, _cursorPosition);
            _cursorShowingTime = 1.0f;
            _charCount = textFieldCharCount(result);
            setString(result);
        }
        break;
    default:
        break;
    }
}

void TextFieldTTF::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (_delegate && _delegate->onFieldVisit(this, renderer, parentTransform, parentFlags)) return;
    Label::visit(renderer, parentTransform, parentFlags);
}

} // namespace talvik2d
