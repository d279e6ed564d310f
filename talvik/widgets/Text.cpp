#include "widgets/Text.h"

#include <new>

#include "device/FileUtils.h"
#include "scene/text/Label.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {
namespace ui {

namespace {
uint8_t channel(float value) {
    const float scaled = value * 255.0f;
    if (!(scaled > 0)) return 0;
    return scaled >= 255.0f ? 255 : saturatedByte(scaled);
}
Rgba8Color toBytes(const RgbaFloatColor& c) {
    return Rgba8Color(channel(c.r), channel(c.g), channel(c.b), channel(c.a));
}
} // namespace

Text* Text::create() {
    auto* text = new (std::nothrow) Text();
    if (text && text->init()) {
        text->autorelease();
        return text;
    }
    delete text;
    return nullptr;
}

Text* Text::create(const std::string& textContent, const std::string& fontName, float fontSize) {
    auto* text = new (std::nothrow) Text();
    if (text && text->init(textContent, fontName, fontSize)) {
        text->autorelease();
        return text;
    }
    delete text;
    return nullptr;
}

bool Text::init(const std::string& textContent, const std::string& fontName, float fontSize) {
    if (!Widget::init()) return false;
    setFontName(fontName);
    setFontSize(fontSize);
    setString(textContent);
    return true;
}

void Text::initRenderer() {
    _labelRenderer = Label::create();
    addProtectedChild(_labelRenderer, -1, -1);
}

Widget* Text::createCloneInstance() { return Text::create(); }

void Text::updateContentSizeWithTextureSize() {
    fitContentSizeToTexture(_labelRenderer->getContentSize());
    _labelRendererAdaptDirty = true;
}

void Text::setString(const std::string& text) {
    if (text == _labelRenderer->getString()) return;
    _labelRenderer->setString(text);
    updateContentSizeWithTextureSize();
}

const std::string& Text::getString() const { return _labelRenderer->getString(); }

ssize_t Text::getStringLength() const { return _labelRenderer->getStringLength(); }

void Text::setFontSize(float size) {
    if (_type == Type::TTF) {
        TTFConfig config = _labelRenderer->getTTFConfig();
        config.fontSize = size;
        _labelRenderer->setTTFConfig(config);
    } else {
        _labelRenderer->setSystemFontSize(size);
    }
    _fontSize = size;
    updateContentSizeWithTextureSize();
}

void Text::setFontName(const std::string& name) {
    if (FileUtils::getInstance()->isFileExist(name)) {
        TTFConfig config = _labelRenderer->getTTFConfig();
        config.fontFilePath = name;
        config.fontSize = _fontSize;
        _labelRenderer->setTTFConfig(config);
        _type = Type::TTF;
    } else {
        _labelRenderer->setSystemFontName(name);
        if (_type == Type::TTF) _labelRenderer->requestSystemFontRefresh();
        _type = Type::SYSTEM;
    }
    _fontName = name;
    updateContentSizeWithTextureSize();
}

void Text::setTextAreaSize(const Size& size) {
    _labelRenderer->setDimensions(size.width, size.height);
    if (!_ignoreSize) _customSize = size;
    updateContentSizeWithTextureSize();
}

const Size& Text::getTextAreaSize() const { return _labelRenderer->getDimensions(); }

void Text::setTextHorizontalAlignment(TextHAlignment alignment) {
    _labelRenderer->setAlignment(alignment, _labelRenderer->getVerticalAlignment());
}
TextHAlignment Text::getTextHorizontalAlignment() const { return _labelRenderer->getHorizontalAlignment(); }
void Text::setTextVerticalAlignment(TextVAlignment alignment) {
    _labelRenderer->setAlignment(_labelRenderer->getHorizontalAlignment(), alignment);
}
TextVAlignment Text::getTextVerticalAlignment() const { return _labelRenderer->getVerticalAlignment(); }
void Text::setTextColor(const Rgba8Color& color) { _labelRenderer->setTextColor(color); }
const Rgba8Color& Text::getTextColor() const { return _labelRenderer->getTextColor(); }

void Text::enableShadow(const Rgba8Color& shadowColor, const Size& offset, int blurRadius) {
    _labelRenderer->enableShadow(shadowColor, offset, blurRadius);
}

void Text::enableOutline(const Rgba8Color& outlineColor, int outlineSize) {
    _labelRenderer->enableOutline(outlineColor, outlineSize);
    updateContentSizeWithTextureSize();
}

void Text::enableGlow(const Rgba8Color& glowColor) {
    if (_type == Type::TTF) _labelRenderer->enableGlow(glowColor);
}

void Text::disableEffect() {
    _labelRenderer->disableEffect();
    updateContentSizeWithTextureSize();
}

void Text::disableEffect(LabelEffectType effect) {
    _labelRenderer->disableEffect(effect);
    if (effect == LabelEffectType::OUTLINE) updateContentSizeWithTextureSize();
}

bool Text::isShadowEnabled() const { return _labelRenderer->isShadowEnabled(); }
Size Text::getShadowOffset() const { return _labelRenderer->getShadowOffset(); }
float Text::getShadowBlurRadius() const { return _labelRenderer->getShadowBlurRadius(); }
Rgba8Color Text::getShadowColor() const { return toBytes(_labelRenderer->getShadowColor()); }
int Text::getOutlineSize() const { return _labelRenderer->getOutlineSize(); }
LabelEffectType Text::getLabelEffectType() const { return _labelRenderer->getLabelEffectType(); }
Rgba8Color Text::getEffectColor() const { return toBytes(_labelRenderer->getEffectColor()); }

Size Text::getAutoRenderSize() {
    Size size = _labelRenderer->getContentSize();
    if (!_ignoreSize) {
        _labelRenderer->setDimensions(0, 0);
        size = _labelRenderer->getContentSize();
        _labelRenderer->setDimensions(_contentSize.width, _contentSize.height);
    }
    return size;
}

Node* Text::getVirtualRenderer() { return _labelRenderer; }

Size Text::getVirtualRendererSize() const { return _labelRenderer ? _labelRenderer->getContentSize() : Size(); }

void Text::onPressStateChangedToNormal() {
    if (!_touchScaleChangeEnabled) return;
    _labelRenderer->setScaleX(_normalScaleValueX);
    _labelRenderer->setScaleY(_normalScaleValueY);
}

void Text::onPressStateChangedToPressed() {
    if (!_touchScaleChangeEnabled) return;
    _labelRenderer->setScaleX(_normalScaleValueX + _onSelectedScaleOffset);
    _labelRenderer->setScaleY(_normalScaleValueY + _onSelectedScaleOffset);
}

void Text::onSizeChanged() {
    Widget::onSizeChanged();
    _labelRendererAdaptDirty = true;
}

void Text::adaptRenderers() {
    if (!_labelRendererAdaptDirty) return;
    labelScaleChangedWithSize();
    _labelRendererAdaptDirty = false;
}

void Text::labelScaleChangedWithSize() {
    if (_ignoreSize) {
        _labelRenderer->setScale(1.0f);
        _normalScaleValueX = _normalScaleValueY = 1.0f;
    } else {
        _labelRenderer->setDimensions(_contentSize.width, _contentSize.height);
        const Size textSize = _labelRenderer->getContentSize();
        if (textSize.width <= 0 || textSize.height <= 0) {
            _labelRenderer->setScale(1.0f);
            return;
        }
        _normalScaleValueX = _contentSize.width / textSize.width;
        _normalScaleValueY = _contentSize.height / textSize.height;
        _labelRenderer->setScaleX(_normalScaleValueX);
        _labelRenderer->setScaleY(_normalScaleValueY);
    }
    _labelRenderer->setPosition(Vec2(_contentSize.width * 0.5f, _contentSize.height * 0.5f));
}

void Text::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<Text*>(widget);
    if (!model) return;
    setFontName(model->_fontName);
    setFontSize(model->_fontSize);
    _labelRenderer->setTextColor(model->_labelRenderer->getTextColor());
    setString(model->_labelRenderer->getString());
    setTouchScaleChangeEnabled(model->_touchScaleChangeEnabled);
    setTextHorizontalAlignment(model->_labelRenderer->getHorizontalAlignment());
    setTextVerticalAlignment(model->_labelRenderer->getVerticalAlignment());
    setTextAreaSize(model->_labelRenderer->getDimensions());
    setContentSize(model->getContentSize());
    Label* from = model->_labelRenderer;
    switch (from->getLabelEffectType()) {
    case LabelEffectType::OUTLINE:
        _labelRenderer->enableOutline(toBytes(from->getEffectColor()), from->getOutlineSize());
        updateContentSizeWithTextureSize();
        break;
    case LabelEffectType::GLOW:
        if (_type == Type::TTF) _labelRenderer->enableGlow(toBytes(from->getEffectColor()));
        break;
    default:
        break;
    }
    if (from->isShadowEnabled()) {
        const float blur = from->getShadowBlurRadius();
        const int radius = blur == blur && blur > -2147483648.0f && blur < 2147483647.0f ? saturatedInt(blur) : 0;
        _labelRenderer->enableShadow(toBytes(from->getShadowColor()), from->getShadowOffset(), radius);
    }
}

} // namespace ui
} // namespace talvik2d
