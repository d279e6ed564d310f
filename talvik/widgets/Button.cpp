#include "widgets/Button.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "device/FileUtils.h"
#include "scene/actions/ActionInterval.h"
#include "scene/graph/Sprite.h"
#include "scene/text/Label.h"
#include "widgets/Helper.h"
#include "widgets/TextureLoading.h"
#include "widgets/TitleFont.h"
#include "widgets/Scale9Sprite.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {
namespace ui {

namespace {

void snapScale(Node* node, float scale) {
    node->stopAllActions();
    node->setScale(scale);
}

} // namespace

Button::Button() { setTouchEnabled(true); }

Button* Button::create() {
    auto* button = new (std::nothrow) Button();
    if (button && button->init()) {
        button->autorelease();
        return button;
    }
    delete button;
    return nullptr;
}

Button* Button::create(const std::string& normalImage, const std::string& selectedImage,
                       const std::string& disableImage, TextureResType texType) {
    auto* button = new (std::nothrow) Button();
    if (button && button->init(normalImage, selectedImage, disableImage, texType)) {
        button->autorelease();
        return button;
    }
    delete button;
    return nullptr;
}

bool Button::init() { return Widget::init(); }

bool Button::init(const std::string& normalImage, const std::string& selectedImage, const std::string& disableImage,
                  TextureResType texType) {
    if (!Widget::init()) return false;
    loadTextures(normalImage, selectedImage, disableImage, texType);
    return true;
}

Widget* Button::createCloneInstance() { return Button::create(); }

void Button::initRenderer() {
    _buttonNormalRenderer = Scale9Sprite::create();
    _buttonClickedRenderer = Scale9Sprite::create();
    _buttonDisabledRenderer = Scale9Sprite::create();
    _buttonNormalRenderer->setRenderingType(Scale9Sprite::RenderingType::PLAIN);
    _buttonClickedRenderer->setRenderingType(Scale9Sprite::RenderingType::PLAIN);
    _buttonDisabledRenderer->setRenderingType(Scale9Sprite::RenderingType::PLAIN);
    addProtectedChild(_buttonNormalRenderer, -2, -1);
    addProtectedChild(_buttonClickedRenderer, -2, -1);
    addProtectedChild(_buttonDisabledRenderer, -2, -1);
}

void Button::ensureTitleRenderer() {
    if (_titleRenderer) return;
    _titleRenderer = Label::create();
    _titleRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
    addProtectedChild(_titleRenderer, -1, -1);
}

// ---- images ----

void Button::loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                          TextureResType texType) {
    WidgetLoadReport report(this);
    loadTextureNormal(normal, texType);
    loadTexturePressed(selected, texType);
    loadTextureDisabled(disabled, texType);
}

void Button::loadTextureNormal(const std::string& normal, TextureResType texType) {
    _normalFileName = normal;
    _normalTexType = texType;
    bool loaded = false;
    if (normal.empty()) {
        _buttonNormalRenderer->resetRender();
    } else {
        loadRendererTexture(this, _buttonNormalRenderer, normal, texType);
        loaded = true;
    }
    if (!_ignoreSize && _customSize.equals(Size::ZERO)) _customSize = _buttonNormalRenderer->getContentSize();
    applyNormalTexture(loaded);
}

void Button::applyNormalTexture(bool loaded) {
    _normalTextureSize = _buttonNormalRenderer->getContentSize();
    reapplyColorAndOpacity();
    if (_unifySizeEnabled) {
        if (!_scale9Enabled) fitContentSizeToTexture(measureNormalSize());
    } else {
        fitContentSizeToTexture(_normalTextureSize);
    }
    _normalTextureLoaded = loaded;
    _normalTextureAdaptDirty = true;
}

void Button::loadTexturePressed(const std::string& selected, TextureResType texType) {
    _clickedFileName = selected;
    _pressedTexType = texType;
    bool loaded = false;
    if (selected.empty()) {
        _buttonClickedRenderer->resetRender();
    } else {
        loadRendererTexture(this, _buttonClickedRenderer, selected, texType);
        loaded = true;
    }
    applyPressedTexture(loaded);
}

void Button::applyPressedTexture(bool loaded) {
    _pressedTextureSize = _buttonClickedRenderer->getContentSize();
    reapplyColorAndOpacity();
    _pressedTextureLoaded = loaded;
    _pressedTextureAdaptDirty = true;
}

void Button::loadTextureDisabled(const std::string& disabled, TextureResType texType) {
    _disabledFileName = disabled;
    _disabledTexType = texType;
    bool loaded = false;
    if (disabled.empty()) {
        _buttonDisabledRenderer->resetRender();
    } else {
        loadRendererTexture(this, _buttonDisabledRenderer, disabled, texType);
        loaded = true;
    }
    applyDisabledTexture(loaded);
}

void Button::applyDisabledTexture(bool loaded) {
    _disabledTextureSize = _buttonDisabledRenderer->getContentSize();
    reapplyColorAndOpacity();
    _disabledTextureLoaded = loaded;
    _disabledTextureAdaptDirty = true;
}

void Button::resetNormalRender() {
    _normalFileName.clear();
    _normalTexType = TextureResType::LOCAL;
    _normalTextureSize = Size::ZERO;
    _normalTextureLoaded = false;
    _normalTextureAdaptDirty = false;
    _buttonNormalRenderer->resetRender();
}

void Button::resetPressedRender() {
    _clickedFileName.clear();
    _pressedTexType = TextureResType::LOCAL;
    _pressedTextureSize = Size::ZERO;
    _pressedTextureLoaded = false;
    _pressedTextureAdaptDirty = false;
    _buttonClickedRenderer->resetRender();
}

void Button::resetDisabledRender() {
    _disabledFileName.clear();
    _disabledTexType = TextureResType::LOCAL;
    _disabledTextureSize = Size::ZERO;
    _disabledTextureLoaded = false;
    _disabledTextureAdaptDirty = false;
    _buttonDisabledRenderer->resetRender();
}

ResourceData Button::getNormalFile() const {
    return ResourceData(static_cast<int>(_normalTexType), _normalFileName, "");
}
ResourceData Button::getPressedFile() const {
    return ResourceData(static_cast<int>(_pressedTexType), _clickedFileName, "");
}
ResourceData Button::getDisabledFile() const {
    return ResourceData(static_cast<int>(_disabledTexType), _disabledFileName, "");
}

// ---- nine-slice ----

void Button::setCapInsets(const Rect& capInsets) {
    setCapInsetsNormalRenderer(capInsets);
    setCapInsetsPressedRenderer(capInsets);
    setCapInsetsDisabledRenderer(capInsets);
}

void Button::setCapInsetsNormalRenderer(const Rect& capInsets) {
    _capInsetsNormal = Helper::restrictCapInsetRect(capInsets, _normalTextureSize);
    if (_scale9Enabled) _buttonNormalRenderer->setCapInsets(_capInsetsNormal);
}

void Button::setCapInsetsPressedRenderer(const Rect& capInsets) {
    _capInsetsPressed = Helper::restrictCapInsetRect(capInsets, _pressedTextureSize);
    if (_scale9Enabled) _buttonClickedRenderer->setCapInsets(_capInsetsPressed);
}

void Button::setCapInsetsDisabledRenderer(const Rect& capInsets) {
    _capInsetsDisabled = Helper::restrictCapInsetRect(capInsets, _disabledTextureSize);
    if (_scale9Enabled) _buttonDisabledRenderer->setCapInsets(_capInsetsDisabled);
}

void Button::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) return;
    _scale9Enabled = enabled;
    const auto type = enabled ? Scale9Sprite::RenderingType::SLICED : Scale9Sprite::RenderingType::PLAIN;
    _buttonNormalRenderer->setRenderingType(type);
    _buttonClickedRenderer->setRenderingType(type);
    _buttonDisabledRenderer->setRenderingType(type);
    applyNineSliceSizeModel(enabled, _prevIgnoreSize);
    setCapInsetsNormalRenderer(_capInsetsNormal);
    setCapInsetsPressedRenderer(_capInsetsPressed);
    setCapInsetsDisabledRenderer(_capInsetsDisabled);
    _brightStyle = BrightStyle::NONE;
    setBright(_bright);
    _normalTextureAdaptDirty = true;
    _pressedTextureAdaptDirty = true;
    _disabledTextureAdaptDirty = true;
}

// ---- sizing ----

Size Button::measureNormalSize() const {
    const Size title = _titleRenderer ? _titleRenderer->getContentSize() : Size();
    const Size image = _buttonNormalRenderer ? _buttonNormalRenderer->getContentSize() : Size();
    return Size(title.width > image.width ? title.width : image.width,
                title.height > image.height ? title.height : image.height);
}

Size Button::getVirtualRendererSize() const {
    if (_unifySizeEnabled) return measureNormalSize();
    if (_titleRenderer && !_normalTextureLoaded && !_titleRenderer->getString().empty())
        return _titleRenderer->getContentSize();
    return _normalTextureSize;
}

Node* Button::getVirtualRenderer() {
    if (!_bright) return _buttonDisabledRenderer;
    switch (_brightStyle) {
    case BrightStyle::NORMAL:
        return _buttonNormalRenderer;
    case BrightStyle::HIGHLIGHT:
        return _buttonClickedRenderer;
    case BrightStyle::NONE:
        break;
    }
    return nullptr;
}

void Button::ignoreContentAdaptWithSize(bool ignore) {
    if (_unifySizeEnabled) {
        refreshContentSize();
        return;
    }
    if (_scale9Enabled && ignore) return;
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

void Button::refreshContentSize() {
    if (_unifySizeEnabled) {
        ProtectedNode::setContentSize(_scale9Enabled ? _customSize : measureNormalSize());
        onSizeChanged();
        return;
    }
    if (_ignoreSize) setContentSize(getVirtualRendererSize());
}

void Button::centreTitle() {
    if (_titleRenderer) _titleRenderer->setPosition(Vec2(_contentSize.width / 2, _contentSize.height / 2));
}

void Button::onSizeChanged() {
    Widget::onSizeChanged();
    centreTitle();
    _normalTextureAdaptDirty = true;
    _pressedTextureAdaptDirty = true;
    _disabledTextureAdaptDirty = true;
}

void Button::adaptRenderers() {
    const Vec2 centre(_contentSize.width / 2, _contentSize.height / 2);
    if (_normalTextureAdaptDirty) {
        _buttonNormalRenderer->setPreferredSize(_contentSize);
        _buttonNormalRenderer->setPosition(centre);
        _normalTextureAdaptDirty = false;
    }
    if (_pressedTextureAdaptDirty) {
        _buttonClickedRenderer->setPreferredSize(_contentSize);
        _buttonClickedRenderer->setPosition(centre);
        _pressedTextureAdaptDirty = false;
    }
    if (_disabledTextureAdaptDirty) {
        _buttonDisabledRenderer->setPreferredSize(_contentSize);
        _buttonDisabledRenderer->setPosition(centre);
        _disabledTextureAdaptDirty = false;
    }
}

// ---- looks ----

void Button::onPressStateChangedToNormal() {
    _buttonNormalRenderer->setVisible(true);
    _buttonClickedRenderer->setVisible(false);
    _buttonDisabledRenderer->setVisible(false);
    _buttonNormalRenderer->setState(Scale9Sprite::State::NORMAL);
    if (_pressedTextureLoaded) {
        if (!_pressedActionEnabled) return;
        snapScale(_buttonNormalRenderer, 1.0f);
        snapScale(_buttonClickedRenderer, 1.0f);
        if (_titleRenderer) {
            _titleRenderer->stopAllActions();
            if (_unifySizeEnabled) {
                _titleRenderer->runAction(ScaleTo::create(0.05f, 1.0f, 1.0f));
            } else {
                _titleRenderer->setScaleX(1.0f);
                _titleRenderer->setScaleY(1.0f);
            }
        }
    } else {
        snapScale(_buttonNormalRenderer, 1.0f);
        if (_titleRenderer) {
            _titleRenderer->stopAllActions();
            _titleRenderer->setScaleX(1.0f);
            _titleRenderer->setScaleY(1.0f);
        }
    }
}

void Button::onPressStateChangedToPressed() {
    _buttonNormalRenderer->setState(Scale9Sprite::State::NORMAL);
    const float zoom = 1.0f + _zoomScale;
    if (_pressedTextureLoaded) {
        _buttonNormalRenderer->setVisible(false);
        _buttonClickedRenderer->setVisible(true);
        _buttonDisabledRenderer->setVisible(false);
        if (_pressedActionEnabled) {
            _buttonNormalRenderer->stopAllActions();
            _buttonClickedRenderer->stopAllActions();
            _buttonClickedRenderer->runAction(ScaleTo::create(0.05f, zoom, zoom));
            _buttonNormalRenderer->setScale(zoom, zoom);
            if (_titleRenderer) {
                _titleRenderer->stopAllActions();
                _titleRenderer->runAction(ScaleTo::create(0.05f, zoom, zoom));
            }
        }
    } else {
        _buttonNormalRenderer->setVisible(true);
        _buttonClickedRenderer->setVisible(true);
        _buttonDisabledRenderer->setVisible(false);
        _buttonNormalRenderer->stopAllActions();
        _buttonNormalRenderer->setScale(zoom, zoom);
        if (_titleRenderer) {
            _titleRenderer->stopAllActions();
            _titleRenderer->setScaleX(zoom);
            _titleRenderer->setScaleY(zoom);
        }
    }
}

void Button::onPressStateChangedToDisabled() {
    if (_disabledTextureLoaded) {
        _buttonNormalRenderer->setVisible(false);
        _buttonDisabledRenderer->setVisible(true);
    } else if (_normalTextureLoaded) {
        _buttonNormalRenderer->setState(Scale9Sprite::State::GRAY);
    }
    _buttonClickedRenderer->setVisible(false);
    _buttonNormalRenderer->setScale(1.0f);
    _buttonClickedRenderer->setScale(1.0f);
}

// ---- title ----

void Button::setTitleText(const std::string& text) {
    if (text == getTitleText()) return;
    ensureTitleRenderer();
    _titleRenderer->setString(text);
    setTitleFontSize(static_cast<float>(_fontSize));
    refreshContentSize();
    centreTitle();
}

std::string Button::getTitleText() const { return _titleRenderer ? _titleRenderer->getString() : std::string(); }

void Button::setTitleColor(const Rgb8Color& color) {
    ensureTitleRenderer();
    _titleRenderer->setTextColor(Rgba8Color(color.r, color.g, color.b, 255));
}

Rgb8Color Button::getTitleColor() const {
    if (!_titleRenderer) return Rgb8Color::WHITE;
    const Rgba8Color& c = _titleRenderer->getTextColor();
    return Rgb8Color(c.r, c.g, c.b);
}

void Button::setTitleFontSize(float size) {
    ensureTitleRenderer();
    // Whole points; a NaN or out-of-range size keeps the last one rather than converting undefined.
    if (size == size && size > -2147483648.0f && size < 2147483647.0f) _fontSize = saturatedInt(size);
    resizeTitleFont(_titleRenderer, static_cast<float>(_fontSize), static_cast<TitleFontSource>(_fontType));
    if (_fontType != TitleFontType::BMFONT) refreshContentSize();
}

void Button::setTitleFontName(const std::string& fontName) {
    ensureTitleRenderer();
    _fontType = static_cast<TitleFontType>(static_cast<int>(switchTitleFont(
        _titleRenderer, fontName, static_cast<float>(_fontSize), static_cast<TitleFontSource>(_fontType))));
    _fontName = fontName;
    refreshContentSize();
}

std::string Button::getTitleFontName() const {
    if (!_titleRenderer) return _fontName;
    return titleFontName(_titleRenderer, static_cast<TitleFontSource>(_fontType));
}

void Button::setTitleAlignment(TextHAlignment hAlignment) {
    ensureTitleRenderer();
    _titleRenderer->setAlignment(hAlignment, _titleRenderer->getVerticalAlignment());
}

void Button::setTitleAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    ensureTitleRenderer();
    _titleRenderer->setAlignment(hAlignment, vAlignment);
}

// ---- clone ----

void Button::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<Button*>(widget);
    if (!model) return;
    _prevIgnoreSize = model->_prevIgnoreSize;
    setScale9Enabled(model->_scale9Enabled);
    struct Look {
        Scale9Sprite* from;
        Scale9Sprite* to;
        void (Button::*apply)(bool);
    } looks[] = {{model->_buttonNormalRenderer, _buttonNormalRenderer, &Button::applyNormalTexture},
                 {model->_buttonClickedRenderer, _buttonClickedRenderer, &Button::applyPressedTexture},
                 {model->_buttonDisabledRenderer, _buttonDisabledRenderer, &Button::applyDisabledTexture}};
    for (const Look& look : looks) {
        Sprite* sprite = look.from->getSprite();
        if (!sprite) continue;
        SpriteFrame* frame = sprite->getSpriteFrame();
        look.to->initWithSpriteFrame(frame);
        (this->*look.apply)(frame != nullptr);
    }
    setCapInsetsNormalRenderer(model->_capInsetsNormal);
    setCapInsetsPressedRenderer(model->_capInsetsPressed);
    setCapInsetsDisabledRenderer(model->_capInsetsDisabled);
    if (model->_titleRenderer) {
        setTitleText(model->getTitleText());
        setTitleFontName(model->getTitleFontName());
        setTitleFontSize(static_cast<float>(model->_fontSize));
        setTitleColor(model->getTitleColor());
    }
    _pressedActionEnabled = model->_pressedActionEnabled;
    _zoomScale = model->_zoomScale;
}

} // namespace ui
} // namespace talvik2d
