#include "widgets/TextField.h"

#include <new>

#include "device/FileUtils.h"
#include "device/linux/TextInputUnits.h"
#include "runtime/Log.h"
#include "runtime/ScriptEngineProtocol.h"
#include "widgets/Helper.h"
#include "widgets/RetainGuard.h"
#include "widgets/UIZQTextField.h"

namespace talvik2d {
namespace ui {

TextField* TextField::create() {
    auto* field = new (std::nothrow) TextField();
    if (field && field->init()) {
        field->autorelease();
        return field;
    }
    delete field;
    return nullptr;
}

TextField* TextField::create(const std::string& placeholder, const std::string& fontName, int fontSize) {
    auto* field = new (std::nothrow) TextField();
    if (!field || !field->init()) {
        delete field;
        return nullptr;
    }
    field->setFontName(fontName);
    field->setFontSize(fontSize);
    field->_textFieldRenderer->setPlaceHolder(placeholder);
    field->_textFieldRendererAdaptDirty = true;
    field->updateRendererSize();
    field->autorelease();
    return field;
}

bool TextField::init() {
    if (!Widget::init()) return false;
    setTouchEnabled(true);
    return true;
}

void TextField::initRenderer() {
    _textFieldRenderer = UIZQTextField::create("input words here", "Thonburi", 20);
    addProtectedChild(_textFieldRenderer, -1, -1);
}

void TextField::onEnter() {
    if (offerToScriptExtended(kNodeOnEnter)) return;
    Widget::onEnter();
    scheduleUpdate();
}

void TextField::updateRendererSize() { fitContentSizeToTexture(_textFieldRenderer->getContentSize()); }

void TextField::setTouchSize(const Size& size) {
    _touchWidth = size.width;
    _touchHeight = size.height;
}

bool TextField::hitTest(const Vec2& pt, const Camera* camera, Vec3* /*p*/) const {
    if (!_touchAreaEnabled) return Widget::hitTest(pt, camera, nullptr);
    const Size& size = _contentSize;
    const Vec2& anchor = _anchorPoint;
    const Rect area(anchor.x * (size.width - _touchWidth), anchor.y * (size.height - _touchHeight), _touchWidth,
                    _touchHeight);
    return isScreenPointInRect(pt, camera, getWorldToNodeTransform(), area, nullptr);
}

bool TextField::onTouchBegan(Touch* touch, Event* unusedEvent) {
    // The touch callback may remove and release this widget.
    RetainGuard keep(this);
    const bool pass = Widget::onTouchBegan(touch, unusedEvent);
    if (_touchHit) {
        if (isFocusEnabled()) requestFocus();
        _textFieldRenderer->attachWithIME();
    } else {
        didNotSelectSelf();
    }
    return pass;
}

void TextField::didNotSelectSelf() { _textFieldRenderer->detachWithIME(); }

void TextField::setPlaceHolder(const std::string& value) {
    _textFieldRenderer->setPlaceHolder(value);
    _textFieldRendererAdaptDirty = true;
    updateRendererSize();
}

const std::string& TextField::getPlaceHolder() const { return _textFieldRenderer->getPlaceHolder(); }

const Rgba8Color& TextField::getPlaceHolderColor() const { return _textFieldRenderer->getColorSpaceHolder(); }

void TextField::setPlaceHolderColor(const Rgb8Color& color) { _textFieldRenderer->setColorSpaceHolder(color); }

void TextField::setPlaceHolderColor(const Rgba8Color& color) { _textFieldRenderer->setColorSpaceHolder(color); }

const Rgba8Color& TextField::getTextColor() const { return _textFieldRenderer->Label::getTextColor(); }

void TextField::setTextColor(const Rgba8Color& textColor) { _textFieldRenderer->setTextColor(textColor); }

void TextField::setFontSize(int size) {
    if (_fontType == Text::Type::TTF) {
        TTFConfig config = _textFieldRenderer->getTTFConfig();
        config.fontSize = static_cast<float>(size);
        _textFieldRenderer->setTTFConfig(config);
    } else {
        _textFieldRenderer->setSystemFontSize(static_cast<float>(size));
    }
    _fontSize = size;
    _textFieldRendererAdaptDirty = true;
    updateRendererSize();
}

void TextField::setFontName(const std::string& name) {
    if (FileUtils::getInstance()->isFileExist(name)) {
        TTFConfig config = _textFieldRenderer->getTTFConfig();
        config.fontFilePath = name;
        config.fontSize = static_cast<float>(_fontSize);
        _textFieldRenderer->setTTFConfig(config);
        _fontType = Text::Type::TTF;
    } else {
        _textFieldRenderer->setSystemFontName(name);
        if (_fontType == Text::Type::TTF) _textFieldRenderer->requestSystemFontRefresh();
        _fontType = Text::Type::SYSTEM;
    }
    _fontName = name;
    _textFieldRendererAdaptDirty = true;
    updateRendererSize();
}

void TextField::setString(const std::string& text) {
    // Text that is no UTF-8 cannot be counted or cut by characters: it is not stored.
    if (!textunits::isValidUtf8(text)) {
        log("TextField: a text that is not UTF-8 is ignored");
        return;
    }
    std::string s = text;
    if (_textFieldRenderer->isMaxLengthEnabled()) {
        const int max = _textFieldRenderer->getMaxLength();
        if (static_cast<long>(textunits::characterCount(text)) > max)
            s = max > 0 ? Helper::getSubStringOfUTF8String(text, 0, static_cast<std::string::size_type>(max))
                        : std::string();
    }
    if (isPasswordEnabled()) {
        _textFieldRenderer->setPasswordText(s);
        _textFieldRenderer->setString("");
        _textFieldRenderer->insertText(s.c_str(), s.size());
    } else {
        _textFieldRenderer->setString(s);
    }
    _textFieldRendererAdaptDirty = true;
    updateRendererSize();
}

const std::string& TextField::getString() const { return _textFieldRenderer->getString(); }

int TextField::getStringLength() const { return _textFieldRenderer->getStringLength(); }

void TextField::setMaxLengthEnabled(bool enable) { _textFieldRenderer->setMaxLengthEnabled(enable); }

bool TextField::isMaxLengthEnabled() const { return _textFieldRenderer->isMaxLengthEnabled(); }

void TextField::setMaxLength(int length) {
    _textFieldRenderer->setMaxLength(length);
    setString(getString());
}

int TextField::getMaxLength() const { return _textFieldRenderer->getMaxLength(); }

void TextField::setPasswordEnabled(bool enable) { _textFieldRenderer->setPasswordEnabled(enable); }

bool TextField::isPasswordEnabled() const { return _textFieldRenderer->isPasswordEnabled(); }

void TextField::setPasswordStyleText(const char* styleText) {
    if (!styleText) return;
    _textFieldRenderer->setPasswordStyleText(styleText);
    setString(getString());
}

std::string TextField::getPasswordStyleText() const { return _textFieldRenderer->getPasswordTextStyle(); }

void TextField::setTextHorizontalAlignment(TextHAlignment alignment) {
    _textFieldRenderer->setAlignment(alignment, _textFieldRenderer->getVerticalAlignment());
}

TextHAlignment TextField::getTextHorizontalAlignment() const { return _textFieldRenderer->getHorizontalAlignment(); }

void TextField::setTextVerticalAlignment(TextVAlignment alignment) {
    _textFieldRenderer->setAlignment(_textFieldRenderer->getHorizontalAlignment(), alignment);
}

TextVAlignment TextField::getTextVerticalAlignment() const { return _textFieldRenderer->getVerticalAlignment(); }

void TextField::attachWithIME() { _textFieldRenderer->attachWithIME(); }

bool TextField::getAttachWithIME() const { return _textFieldRenderer->getAttachWithIME(); }
void TextField::setAttachWithIME(bool attach) { _textFieldRenderer->setAttachWithIME(attach); }
bool TextField::getDetachWithIME() const { return _textFieldRenderer->getDetachWithIME(); }
void TextField::setDetachWithIME(bool detach) { _textFieldRenderer->setDetachWithIME(detach); }
bool TextField::getInsertText() const { return _textFieldRenderer->getInsertText(); }
void TextField::setInsertText(bool insertText) { _textFieldRenderer->setInsertText(insertText); }
bool TextField::getDeleteBackward() const { return _textFieldRenderer->getDeleteBackward(); }
void TextField::setDeleteBackward(bool deleteBackward) { _textFieldRenderer->setDeleteBackward(deleteBackward); }

void TextField::setCursorEnabled(bool enabled) { _textFieldRenderer->setCursorEnabled(enabled); }
void TextField::setCursorChar(char cursor) { _textFieldRenderer->setCursorChar(cursor); }
void TextField::setCursorPosition(size_t cursorPosition) { _textFieldRenderer->setCursorPosition(cursorPosition); }
void TextField::setCursorFromPoint(const Vec2& point, const Camera* camera) {
    _textFieldRenderer->setCursorFromPoint(point, camera);
}

void TextField::update(float /*dt*/) {
    // A callback may remove and release this widget; the rest of the flags are still read.
    RetainGuard keep(this);
    // A script may call the node's update on a widget made by `new` before its init.
    ensureRenderers();
    if (getDetachWithIME()) {
        sendTextFieldEvent(EventType::DETACH_WITH_IME);
        setDetachWithIME(false);
    }
    if (getAttachWithIME()) {
        sendTextFieldEvent(EventType::ATTACH_WITH_IME);
        setAttachWithIME(false);
    }
    if (getDeleteBackward()) {
        _textFieldRendererAdaptDirty = true;
        updateRendererSize();
        sendTextFieldEvent(EventType::DELETE_BACKWARD);
        setDeleteBackward(false);
    }
    if (getInsertText()) {
        _textFieldRendererAdaptDirty = true;
        updateRendererSize();
        sendTextFieldEvent(EventType::INSERT_TEXT);
        setInsertText(false);
    }
}

void TextField::sendTextFieldEvent(EventType type) {
    RetainGuard keep(this);
    if (_eventCallback) _eventCallback(this, type);
    if (_editorEventCallback) _editorEventCallback(this, static_cast<int>(type));
}

void TextField::onSizeChanged() {
    Widget::onSizeChanged();
    _textFieldRendererAdaptDirty = true;
}

void TextField::adaptRenderers() {
    if (!_textFieldRendererAdaptDirty) return;
    textfieldRendererScaleChangedWithSize();
    _textFieldRendererAdaptDirty = false;
}

void TextField::textfieldRendererScaleChangedWithSize() {
    if (!_ignoreSize) _textFieldRenderer->setDimensions(_contentSize.width, _contentSize.height);
    _textFieldRenderer->setPosition(Vec2(_contentSize.width * 0.5f, _contentSize.height * 0.5f));
}

Size TextField::getAutoRenderSize() {
    Size size = _textFieldRenderer->getContentSize();
    if (!_ignoreSize) {
        _textFieldRenderer->setDimensions(0, 0);
        size = _textFieldRenderer->getContentSize();
        _textFieldRenderer->setDimensions(_contentSize.width, _contentSize.height);
    }
    return size;
}

Node* TextField::getVirtualRenderer() { return _textFieldRenderer; }

Size TextField::getVirtualRendererSize() const { return _textFieldRenderer->getContentSize(); }

Widget* TextField::createCloneInstance() { return TextField::create(); }

void TextField::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<TextField*>(widget);
    if (!model) return;
    setString(model->_textFieldRenderer->getString());
    setPlaceHolder(model->getPlaceHolder());
    setFontSize(model->_fontSize);
    setFontName(model->_fontName);
    setMaxLengthEnabled(model->isMaxLengthEnabled());
    setMaxLength(model->getMaxLength());
    setPasswordEnabled(model->isPasswordEnabled());
    setPasswordStyleText(model->getPasswordStyleText().c_str());
    setAttachWithIME(model->getAttachWithIME());
    setDetachWithIME(model->getDetachWithIME());
    setInsertText(model->getInsertText());
    setDeleteBackward(model->getDeleteBackward());
    _eventCallback = model->_eventCallback;
    _editorEventCallback = model->_editorEventCallback;
}

} // namespace ui
} // namespace talvik2d
