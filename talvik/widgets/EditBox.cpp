#include "widgets/EditBox.h"

#include <algorithm>
#include <new>

#include "device/LoadReport.h"
#include "runtime/AffineTransform.h"
#include "runtime/ScriptEngineProtocol.h"
#include "scene/graph/NodeLinks.h"
#include "device/IMEDispatcher.h"
#include "widgets/EditBoxImpl.h"
#include "widgets/RetainGuard.h"
#include "widgets/Scale9Sprite.h"

namespace talvik2d {
namespace ui {

EditBoxDelegate::~EditBoxDelegate() {
    // Boxes outlive their delegates often enough: none keeps a pointer to this one.
    const std::vector<EditBox*> holders = _holders;
    for (EditBox* box : holders) box->dropDelegate(this);
}

EditBox* EditBox::create(const Size& size, const std::string& normalImage, TextureResType texType) {
    auto* box = new (std::nothrow) EditBox();
    if (box && box->initWithSizeAndBackgroundSprite(size, normalImage, texType)) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

EditBox* EditBox::create(const Size& size, Scale9Sprite* normalSprite) {
    auto* box = new (std::nothrow) EditBox();
    if (box && box->initWithSizeAndBackgroundSprite(size, normalSprite)) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

EditBox::EditBox(const Size& size, Scale9Sprite* normalSprite) { initWithSizeAndBackgroundSprite(size, normalSprite); }

EditBox::EditBox(const Size& size, const std::string& normalImage, TextureResType texType) {
    initWithSizeAndBackgroundSprite(size, normalImage, texType);
}

EditBox::~EditBox() {
    // Unregistered first: ending the native control posts keyboard notifications, and this box must not
    // hear them half destroyed.
    IMEDelegateDispatcher::getInstance()->removeDelegate(this);
    if (_delegate) dropDelegate(_delegate);
    delete _editBoxImpl;
    _editBoxImpl = nullptr;
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, const std::string& normalImage,
                                              TextureResType texType) {
    if (!Widget::init()) return false;
    LoadReport report("EditBox");
    Scale9Sprite* sprite = texType == TextureResType::PLIST ? Scale9Sprite::createWithSpriteFrameName(normalImage)
                                                            : Scale9Sprite::create(normalImage);
    return initWithSize(size, sprite);
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normalSprite) {
    if (!Widget::init()) return false;
    return initWithSize(size, normalSprite);
}

bool EditBox::initWithSize(const Size& size, Scale9Sprite* normalSprite) {
    if (_editBoxImpl) return false; // once only
    _editBoxImpl = createEditBoxImpl(this);
    if (!_editBoxImpl) return false;
    _editBoxImpl->setDelegate(_delegate);
    _editBoxImpl->initWithSize(size);
    _editBoxImpl->setInputMode(InputMode::MULTI_LINE);

    // A background that did not load leaves an empty one: the box still works. So does one that cannot be
    // its child (shown elsewhere, or a node above it): kept only as a child, it would not be held.
    if (!canTakeIntoTree(this, normalSprite, "EditBox::initWithSize")) normalSprite = nullptr;
    _backgroundSprite = normalSprite ? normalSprite : Scale9Sprite::create();
    setContentSize(size);
    setPosition(Vec2(0, 0));
    _backgroundSprite->setPosition(Vec2(_contentSize.width * 0.5f, _contentSize.height * 0.5f));
    _backgroundSprite->setContentSize(size);
    addProtectedChild(_backgroundSprite);

    setTouchEnabled(true);
    addTouchEventListener([this](Ref* sender, TouchEventType type) { openKeyboardOnTouch(sender, type); });
    return true;
}

void EditBox::openKeyboardOnTouch(Ref* /*sender*/, TouchEventType type) {
    if (type == TouchEventType::ENDED && _editBoxImpl) _editBoxImpl->openKeyboard();
}

void EditBox::setDelegate(EditBoxDelegate* delegate) {
    if (_delegate && _delegate != delegate) {
        auto& holders = _delegate->_holders;
        holders.erase(std::remove(holders.begin(), holders.end(), this), holders.end());
    }
    if (delegate && delegate != _delegate) delegate->_holders.push_back(this);
    _delegate = delegate;
    if (_editBoxImpl) _editBoxImpl->setDelegate(delegate);
}

void EditBox::dropDelegate(EditBoxDelegate* delegate) {
    if (_delegate != delegate) return;
    setDelegate(nullptr);
}

void EditBox::setText(const char* text) {
    if (text && _editBoxImpl) _editBoxImpl->setText(text);
}

std::string EditBox::getText() const { return _editBoxImpl ? _editBoxImpl->getText() : std::string(); }

void EditBox::setFont(const char* fontName, int fontSize) {
    _fontName = fontName ? fontName : "";
    _fontSize = fontSize;
    if (fontName && _editBoxImpl) _editBoxImpl->setFont(fontName, fontSize);
}

void EditBox::setFontName(const char* fontName) {
    _fontName = fontName ? fontName : "";
    if (_editBoxImpl) _editBoxImpl->setFont(_fontName, _fontSize);
}

void EditBox::setFontSize(int fontSize) {
    _fontSize = fontSize;
    if (_editBoxImpl) _editBoxImpl->setFont(_fontName, _fontSize);
}

void EditBox::setFontColor(const Rgb8Color& color) { setFontColor(Rgba8Color(color.r, color.g, color.b, 255)); }

void EditBox::setFontColor(const Rgba8Color& color) {
    if (_editBoxImpl) _editBoxImpl->setFontColor(color);
}

void EditBox::setPlaceholderFont(const char* fontName, int fontSize) {
    _placeholderFontName = fontName ? fontName : "";
    _placeholderFontSize = fontSize;
    if (fontName && _editBoxImpl) _editBoxImpl->setPlaceholderFont(fontName, fontSize);
}

void EditBox::setPlaceholderFontName(const char* fontName) {
    _placeholderFontName = fontName ? fontName : "";
    if (_editBoxImpl) _editBoxImpl->setPlaceholderFont(_placeholderFontName, _placeholderFontSize);
}

void EditBox::setPlaceholderFontSize(int fontSize) {
    _placeholderFontSize = fontSize;
    if (_editBoxImpl) _editBoxImpl->setPlaceholderFont(_placeholderFontName, _placeholderFontSize);
}

void EditBox::setPlaceholderFontColor(const Rgb8Color& color) {
    setPlaceholderFontColor(Rgba8Color(color.r, color.g, color.b, 255));
}

void EditBox::setPlaceholderFontColor(const Rgba8Color& color) {
    if (_editBoxImpl) _editBoxImpl->setPlaceholderFontColor(color);
}

void EditBox::setPlaceHolder(const char* text) {
    if (!text) return;
    _placeHolder = text;
    if (_editBoxImpl) _editBoxImpl->setPlaceHolder(text);
}

void EditBox::setInputMode(InputMode mode) {
    if (_editBoxImpl) _editBoxImpl->setInputMode(mode);
}

void EditBox::setInputFlag(InputFlag flag) {
    if (_editBoxImpl) _editBoxImpl->setInputFlag(flag);
}

void EditBox::setReturnType(KeyboardReturnType type) {
    if (_editBoxImpl) _editBoxImpl->setReturnType(type);
}

void EditBox::setMaxLength(int maxLength) {
    _maxLength = maxLength;
    if (_editBoxImpl) _editBoxImpl->setMaxLength(maxLength);
}

void EditBox::openKeyboard() {
    if (_editBoxImpl) _editBoxImpl->openKeyboard();
}

void EditBox::closeKeyboard() {
    if (_editBoxImpl) _editBoxImpl->closeKeyboard();
}

bool EditBox::isEditing() const { return _editBoxImpl && _editBoxImpl->isEditing(); }

void EditBox::setPosition(const Vec2& pos) {
    Widget::setPosition(pos);
    if (_editBoxImpl) _editBoxImpl->setPosition(pos);
}

void EditBox::setAnchorPoint(const Vec2& anchorPoint) {
    Widget::setAnchorPoint(anchorPoint);
    if (_editBoxImpl) _editBoxImpl->setAnchorPoint(anchorPoint);
}

void EditBox::setContentSize(const Size& size) {
    Widget::setContentSize(size);
    if (_editBoxImpl) _editBoxImpl->setContentSize(size);
}

void EditBox::setVisible(bool visible) {
    Widget::setVisible(visible);
    if (_editBoxImpl) _editBoxImpl->setVisible(visible);
}

void EditBox::adaptRenderers() {
    if (_contentSizeDirty && _backgroundSprite) {
        _backgroundSprite->setContentSize(_contentSize);
        _backgroundSprite->setPosition(Vec2(_contentSize.width * 0.5f, _contentSize.height * 0.5f));
    }
}

void EditBox::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Widget::draw(renderer, transform, flags);
    if (_editBoxImpl) _editBoxImpl->draw(renderer, transform, (flags & FLAGS_TRANSFORM_DIRTY) != 0);
}

void EditBox::onEnter() {
    if (offerToScriptExtended(kNodeOnEnter)) return;
    Widget::onEnter();
    if (_editBoxImpl) _editBoxImpl->onEnter();
    schedule([this](float dt) { updatePosition(dt); }, 0.1f, "editbox.refreshPosition");
}

void EditBox::updatePosition(float dt) {
    if (_editBoxImpl) _editBoxImpl->refreshPosition(dt);
}

void EditBox::onExit() {
    if (offerToScriptExtended(kNodeOnExit)) return;
    RetainGuard keep(this);
    Widget::onExit();
    if (_editBoxImpl) _editBoxImpl->closeKeyboard();
}

void EditBox::keyboardWillShow(KeyboardNotificationInfo& info) {
    Rect r = applyAffineTransformToRect(Rect(0, 0, _contentSize.width, _contentSize.height),
                                        getNodeToWorldAffineTransform());
    r.origin.y -= 4;
    if (!r.intersectsRect(info.end)) return;
    _adjustHeight = info.end.getMaxY() - r.getMinY();
    if (_editBoxImpl) _editBoxImpl->doAnimationWhenKeyboardMove(info.duration, _adjustHeight);
}

void EditBox::keyboardWillHide(KeyboardNotificationInfo& info) {
    if (_editBoxImpl) _editBoxImpl->doAnimationWhenKeyboardMove(info.duration, -_adjustHeight);
}

} // namespace ui
} // namespace talvik2d
