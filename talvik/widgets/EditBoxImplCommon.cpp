#include "widgets/EditBoxImplCommon.h"

#include "device/linux/TextInputUnits.h"
#include "runtime/Limits.h"
#include "runtime/SaturatedInt.h"
#include "scene/text/Label.h"
#include "widgets/Helper.h"
#include "widgets/RetainGuard.h"

namespace talvik2d {
namespace ui {

namespace {
const char* const kMaskCharacter = "\xe2\x97\x8f"; // ●
constexpr int kIdleLabelZOrder = 9999;
} // namespace

EditBoxImplCommon::EditBoxImplCommon(EditBox* editBox) : EditBoxImpl(editBox) {}

EditBoxImplCommon::~EditBoxImplCommon() = default;

bool EditBoxImplCommon::initWithSize(const Size& size) {
    createPlatformControl(Rect(0, 0, size.width, size.height));
    initIdleLabels(size);
    setContentSize(size);
    return true;
}

void EditBoxImplCommon::initIdleLabels(const Size& size) {
    const std::string fontName = getPlatformDefaultFontName();

    _label = Label::create();
    _label->setAnchorPoint(Vec2(0, 0.5f));
    _label->setColor(Rgb8Color(255, 255, 255));
    _label->setVisible(false);
    _editBox->addChild(_label, kIdleLabelZOrder);

    _placeholderLabel = Label::create();
    _placeholderLabel->setAnchorPoint(Vec2(0, 0.5f));
    _placeholderLabel->setColor(Rgb8Color(166, 166, 166));
    _editBox->addChild(_placeholderLabel, kIdleLabelZOrder);

    const int fontSize = defaultFontSize(size.height);
    setFont(fontName, fontSize);
    setPlaceholderFont(fontName, fontSize);
}

int EditBoxImplCommon::defaultFontSize(float height) { return intOrZero(height * 2 / 3); }

void EditBoxImplCommon::setFont(const std::string& name, int size) {
    setPlatformFont(name, intOrZero(static_cast<float>(size) * _label->getNodeToWorldAffineTransform().a));
    if (!name.empty()) _label->setSystemFontName(name);
    if (size > 0) _label->setSystemFontSize(static_cast<float>(size));
}

void EditBoxImplCommon::setPlaceholderFont(const std::string& name, int size) {
    setPlatformPlaceholderFont(name,
                               intOrZero(static_cast<float>(size) * _placeholderLabel->getNodeToWorldAffineTransform().a));
    if (!name.empty()) _placeholderLabel->setSystemFontName(name);
    if (size > 0) _placeholderLabel->setSystemFontSize(static_cast<float>(size));
}

void EditBoxImplCommon::setFontColor(const Rgba8Color& color) {
    setPlatformFontColor(color);
    _label->setTextColor(color);
}

void EditBoxImplCommon::setPlaceholderFontColor(const Rgba8Color& color) {
    setPlatformPlaceholderFontColor(color);
    _placeholderLabel->setTextColor(color);
}

void EditBoxImplCommon::setInputFlag(EditBox::InputFlag flag) {
    _inputFlag = flag;
    setPlatformInputFlag(flag);
}

void EditBoxImplCommon::setMaxLength(int maxLength) {
    _maxLength = maxLength;
    setPlatformMaxLength(maxLength);
}

void EditBoxImplCommon::setText(const std::string& text) {
    // The native control refuses what is no UTF-8; the idle label must not show it either.
    if (!textunits::isValidUtf8(text)) return;
    setPlatformText(text);
    _text = text;
    refreshIdleText();
}

void EditBoxImplCommon::setPlaceHolder(const std::string& text) {
    _placeHolder = text;
    if (!_placeHolder.empty() && _text.empty()) _placeholderLabel->setVisible(true);
    _placeholderLabel->setString(_placeHolder);
    setPlatformPlaceHolder(text);
}

void EditBoxImplCommon::openKeyboard() {
    _label->setVisible(false);
    _placeholderLabel->setVisible(false);
    openPlatformKeyboard();
}

void EditBoxImplCommon::setContentSize(const Size& size) {
    _contentSize = size;
    _label->setPosition(Vec2(5, size.height / 2));
    _placeholderLabel->setPosition(Vec2(5, size.height / 2));
}

void EditBoxImplCommon::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, bool transformChanged) {
    if (transformChanged) updatePlatformFrame(Helper::convertBoundingBoxToScreen(_editBox));
}

void EditBoxImplCommon::onEnter() { setIdleText(getText()); }

std::string EditBoxImplCommon::idleMask(const std::string& text) {
    std::string mask;
    const double bytes = static_cast<double>(text.size()) * 3.0;
    if (!withinLimit("EditBox", "bytes of the idle mask", bytes, limits::REPEATED_TEXT)) return mask;
    mask.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) mask += kMaskCharacter;
    return mask;
}

void EditBoxImplCommon::setIdleText(const std::string& text) {
    if (_inputFlag != EditBox::InputFlag::PASSWORD)
        _label->setString(text);
    else
        _label->setString(idleMask(text));
    const Size& box = _editBox->getContentSize();
    const Size& shown = _label->getContentSize();
    if (shown.width > box.width || shown.height > box.height) _label->setDimensions(box.width, box.height);
}

void EditBoxImplCommon::refreshIdleText() {
    setIdleText(_text);
    _label->setVisible(!_text.empty());
    _placeholderLabel->setVisible(_text.empty());
}

void EditBoxImplCommon::finishEditing(const std::string& text) {
    setPlatformVisible(false);
    if (!text.empty()) {
        _label->setVisible(true);
        _placeholderLabel->setVisible(false);
        setIdleText(text);
    } else {
        _label->setVisible(false);
        _placeholderLabel->setVisible(true);
    }
}

void EditBoxImplCommon::notifyEditingDidBegin() {
    RetainGuard keep(_editBox);
    if (EditBoxDelegate* delegate = _editBox->getDelegate()) delegate->editBoxEditingDidBegin(_editBox);
}

void EditBoxImplCommon::notifyTextChanged(const std::string& text) {
    RetainGuard keep(_editBox);
    _text = text;
    if (EditBoxDelegate* delegate = _editBox->getDelegate()) delegate->editBoxTextChanged(_editBox, text);
}

void EditBoxImplCommon::notifyEditingDidEnd(const std::string& text) {
    RetainGuard keep(_editBox);
    const std::string finalText = text; // the caller's text may change under the delegate
    _text = finalText;
    refreshIdleText();
    if (EditBoxDelegate* delegate = _editBox->getDelegate()) delegate->editBoxEditingDidEnd(_editBox);
    // The first call may have replaced or dropped the delegate.
    if (EditBoxDelegate* delegate = _editBox->getDelegate()) delegate->editBoxReturn(_editBox);
    finishEditing(finalText);
}

} // namespace ui
} // namespace talvik2d
