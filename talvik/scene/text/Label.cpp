#include "scene/text/Label.h"

#include <cmath>
#include <new>

#include "device/FileUtils.h"
#include "device/LoadReport.h"
#include "renderer/Texture2D.h"
#include "runtime/Director.h"
#include "runtime/EventCustom.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventListenerCustom.h"
#include "runtime/KeptListener.h"
#include "runtime/Limits.h"
#include "runtime/Log.h"
#include "runtime/StringUtils.h"
#include "scene/graph/Sprite.h"
#include "scene/graph/SpriteBatchNode.h"
#include "scene/text/FontAtlas.h"
#include "scene/text/FontAtlasRegistry.h"
#include "scene/text/FontFNT.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

namespace {
const char* const kLabelDefaultSystemFont = "Courier-Bold";

template <class Configure> Label* makeLabel(TextHAlignment h, TextVAlignment v, Configure configure) {
    auto* label = new (std::nothrow) Label(h, v);
    if (!label) return nullptr;
    if (!configure(label)) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

float labelScaleFactor() {
    Director* director = Director::getInstance();
    return director ? director->getContentScaleFactor() : 1.0f;
}
} // namespace

Label* Label::create() {
    return makeLabel(TextHAlignment::LEFT, TextVAlignment::TOP, [](Label*) { return true; });
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    return makeLabel(hAlignment, vAlignment,
                     [&](Label* label) { return label->initWithTTF(text, fontFilePath, fontSize, dimensions); });
}

Label* Label::createWithTTF(const TTFConfig& ttfConfig, const std::string& text, TextHAlignment hAlignment,
                            int maxLineWidth) {
    return makeLabel(hAlignment, TextVAlignment::TOP,
                     [&](Label* label) { return label->initWithTTF(ttfConfig, text, hAlignment, maxLineWidth); });
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    return makeLabel(hAlignment, vAlignment, [&](Label* label) {
        label->setSystemFontName(font);
        label->setSystemFontSize(fontSize);
        label->setDimensions(dimensions.width, dimensions.height);
        label->setString(text);
        return true;
    });
}

Label* Label::createWithBMFont(const std::string& bmfontFilePath, const std::string& text, TextHAlignment hAlignment,
                               int maxLineWidth, const Vec2& imageOffset) {
    return makeLabel(hAlignment, TextVAlignment::TOP, [&](Label* label) {
        if (!label->setBMFontFilePath(bmfontFilePath, imageOffset, 0)) return false;
        label->setMaxLineWidth(static_cast<float>(maxLineWidth));
        label->setString(text);
        return true;
    });
}

Label* Label::createWithCharMap(const std::string& plistFile) {
    return makeLabel(TextHAlignment::LEFT, TextVAlignment::TOP,
                     [&](Label* label) { return label->setCharMap(plistFile); });
}

Label* Label::createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    return makeLabel(TextHAlignment::LEFT, TextVAlignment::TOP,
                     [&](Label* label) { return label->setCharMap(charMapFile, itemWidth, itemHeight, startCharMap); });
}

Label* Label::createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    return makeLabel(TextHAlignment::LEFT, TextVAlignment::TOP,
                     [&](Label* label) { return label->setCharMap(texture, itemWidth, itemHeight, startCharMap); });
}

Label::Label(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    reset();
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;
    // Kept while the label lives: the dispatcher lets go of its listeners when the game resets or a script removes
    // them all, and a freed one's address, taken by a new listener, would be what the destructor removes.
    EventDispatcher* dispatcher = _services->eventDispatcher;
    _purgeTextureListener.keep(dispatcher,
                               EventListenerCustom::create(FontAtlas::CMD_PURGE_FONTATLAS, [this](EventCustom* event) {
                                   onAtlasPurged(static_cast<FontAtlas*>(event->getUserData()));
                               }));
    _resetTextureListener.keep(dispatcher,
                               EventListenerCustom::create(FontAtlas::CMD_RESET_FONTATLAS, [this](EventCustom* event) {
                                   onAtlasReset(static_cast<FontAtlas*>(event->getUserData()));
                               }));
    if (dispatcher) {
        dispatcher->addEventListenerWithFixedPriority(_purgeTextureListener.get(), 1);
        dispatcher->addEventListenerWithFixedPriority(_resetTextureListener.get(), 2);
    }
}

Label::~Label() {
    delete[] _horizontalKernings;
    if (_fontAtlas) {
        Node::removeAllChildrenWithCleanup(true);
        if (_reusedLetter) _reusedLetter->release();
        _reusedLetter = nullptr;
        for (SpriteBatchNode* batch : _batchNodes) batch->release();
        _batchNodes.clear();
        FontAtlasRegistry::releaseFontAtlas(_fontAtlas);
    }
    if (_reusedLetter) _reusedLetter->release();
    _purgeTextureListener.reset();
    _resetTextureListener.reset();
    if (_textSprite) _textSprite->release();
    if (_shadowNode) _shadowNode->release();
}

void Label::reset() {
    if (_textSprite) _textSprite->release();
    if (_shadowNode) _shadowNode->release();
    _textSprite = _shadowNode = nullptr;
    Node::removeAllChildrenWithCleanup(true);
    _underlineNode = nullptr; // a child, gone with the others
    if (_reusedLetter) _reusedLetter->release();
    _reusedLetter = nullptr;
    _letters.clear();
    for (SpriteBatchNode* batch : _batchNodes) batch->release();
    _batchNodes.clear();
    _lettersInfo.clear();
    if (_fontAtlas) FontAtlasRegistry::releaseFontAtlas(_fontAtlas);
    _fontAtlas = nullptr;

    _currentLabelType = LabelSource::SYSTEM_FONT;
    _currLabelEffect = LabelEffectType::NORMAL;
    _contentDirty = false;
    _numberOfLines = 0;
    _lengthOfString = 0;
    _utf16Text.clear();
    _utf8Text.clear();

    _ttfConfig = TTFConfig();
    _outlineSize = 0;
    _bmFontPath.clear();
    _systemFontDirty = false;
    _systemFont = kLabelDefaultSystemFont;
    _systemFontSize = 12;

    delete[] _horizontalKernings;
    _horizontalKernings = nullptr;
    _additionalKerning = _lineHeight = _lineSpacing = 0;
    _lineBreakWithoutSpace = false;
    _maxLineWidth = 0;
    _labelDimensions = Size(0, 0);
    _labelWidth = _labelHeight = 0;
    _hAlignment = TextHAlignment::LEFT;
    _vAlignment = TextVAlignment::TOP;

    _effectColorF = RgbaFloatColor(0, 0, 0, 1);
    _textColor = Rgba8Color(255, 255, 255, 255);
    _textColorF = RgbaFloatColor(1, 1, 1, 1);
    setColor(Rgb8Color::WHITE);

    _shadowBlurRadius = 0;
    _clipEnabled = _blendFuncDirty = _useDistanceField = _useA8Shader = _shadowDirty = _shadowEnabled = false;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _insideBounds = true;
    _isOpacityModifyRGB = false;
    _enableWrap = true;
    _bmFontSize = -1;
    _bmfontScale = 1;
    _overflow = Overflow::NONE;
    _originalFontSize = 0;
    _boldEnabled = false;
    _strikethroughEnabled = false;
    setRotationSkewX(0);
}

bool Label::initWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                        const Size& dimensions) {
    if (!FileUtils::getInstance()->isFileExist(fontFilePath)) {
        LoadReport::cannotLoad("Label", fontFilePath);
        return false;
    }
    TTFConfig config(fontFilePath, fontSize);
    if (setTTFConfig(config)) {
        setDimensions(dimensions.width, dimensions.height);
        setString(text);
    } else {
        // Scripts keep the label; it shows nothing, and this says why.
        log("Label: the font \"%s\" cannot be used; the label shows nothing", fontFilePath.c_str());
    }
    return true;
}

bool Label::initWithTTF(const TTFConfig& ttfConfig, const std::string& text, TextHAlignment, int maxLineWidth) {
    if (!FileUtils::getInstance()->isFileExist(ttfConfig.fontFilePath)) {
        LoadReport::cannotLoad("Label", ttfConfig.fontFilePath);
        return false;
    }
    if (!setTTFConfig(ttfConfig)) return false;
    setMaxLineWidth(static_cast<float>(maxLineWidth));
    setString(text);
    return true;
}

bool Label::setTTFConfig(const TTFConfig& ttfConfig) {
    _originalFontSize = ttfConfig.fontSize;
    return setTTFConfigInternal(ttfConfig);
}

bool Label::setTTFConfigInternal(const TTFConfig& ttfConfig) {
    FontAtlas* atlas = FontAtlasRegistry::getFontAtlasTTF(&ttfConfig);
    if (!atlas) {
        reset();
        return false;
    }
    _currentLabelType = LabelSource::TRUETYPE;
    setFontAtlas(atlas, ttfConfig.distanceFieldEnable, true);
    _ttfConfig = ttfConfig;
    // The caller's glyph text need not outlive the call; the config is used again when effects change.
    if (ttfConfig.customGlyphs && ttfConfig.customGlyphs != _customGlyphs.c_str()) {
        _customGlyphs = ttfConfig.customGlyphs;
    }
    if (ttfConfig.customGlyphs) _ttfConfig.customGlyphs = _customGlyphs.c_str();
    if (_ttfConfig.outlineSize > 0) {
        _ttfConfig.distanceFieldEnable = false;
        _useDistanceField = false;
        _useA8Shader = false;
        _currLabelEffect = LabelEffectType::OUTLINE;
    } else {
        _currLabelEffect = LabelEffectType::NORMAL;
    }
    updateShaderProgram();
    if (_ttfConfig.italicsOn) enableItalics();
    if (_ttfConfig.boldOn) enableBold();
    if (_ttfConfig.underlineOn) enableUnderline();
    if (_ttfConfig.strikethroughOn) enableStrikethrough();
    return true;
}

bool Label::setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset, float fontSize) {
    LoadReport report("Label"); // the description, or the page image it names
    FontAtlas* atlas = FontAtlasRegistry::getFontAtlasFNT(bmfontFilePath, imageOffset);
    if (!atlas) {
        report.failed(bmfontFilePath);
        reset();
        return false;
    }
    if (std::fabs(fontSize) < 1.1920929e-7f) {
        // A description of size 0 gives no size to scale by: the letters keep theirs.
        auto* font = dynamic_cast<FontFNT*>(atlas->getFont());
        if (font && font->descriptionFontSize() != 0)
            _bmFontSize = static_cast<float>(font->descriptionFontSize()) / labelScaleFactor();
    }
    if (fontSize > 0) _bmFontSize = fontSize;
    _bmFontPath = bmfontFilePath;
    _currentLabelType = LabelSource::BITMAP_FONT;
    setFontAtlas(atlas, false, false);
    return true;
}

bool Label::setCharMapAtlas(FontAtlas* atlas) {
    if (!atlas) {
        reset();
        return false;
    }
    _currentLabelType = LabelSource::CHAR_MAP;
    setFontAtlas(atlas, false, false);
    return true;
}

bool Label::setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    LoadReport report("Label");
    return setCharMapAtlas(FontAtlasRegistry::getFontAtlasCharMap(charMapFile, itemWidth, itemHeight, startCharMap));
}

bool Label::setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    return setCharMapAtlas(FontAtlasRegistry::getFontAtlasCharMap(texture, itemWidth, itemHeight, startCharMap));
}

bool Label::setCharMap(const std::string& plistFile) {
    LoadReport report("Label"); // the description, or the image it names
    FontAtlas* atlas = FontAtlasRegistry::getFontAtlasCharMap(plistFile);
    if (!atlas) report.failed(plistFile);
    return setCharMapAtlas(atlas);
}

bool Label::setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled, bool useA8Shader) {
    if (atlas == _fontAtlas) {
        FontAtlasRegistry::releaseFontAtlas(atlas);
        return true;
    }
    if (_fontAtlas) {
        for (SpriteBatchNode* batch : _batchNodes) batch->release();
        _batchNodes.clear();
        FontAtlasRegistry::releaseFontAtlas(_fontAtlas);
    }
    _fontAtlas = atlas;
    if (!_reusedLetter) {
        _reusedLetter = Sprite::create();
        if (_reusedLetter) {
            _reusedLetter->setOpacityModifyRGB(_isOpacityModifyRGB);
            _reusedLetter->retain();
            _reusedLetter->setAnchorPoint(Vec2(0, 1));
        }
    }
    if (_fontAtlas) {
        _lineHeight = _fontAtlas->getLineHeight();
        _contentDirty = true;
        _systemFontDirty = false;
    }
    _useDistanceField = distanceFieldEnabled;
    _useA8Shader = useA8Shader;
    if (_currentLabelType != LabelSource::TRUETYPE) {
        _currLabelEffect = LabelEffectType::NORMAL;
        updateShaderProgram();
    }
    return true;
}

void Label::setSystemFontName(const std::string& font) {
    if (font == _systemFont) return;
    _systemFont = font;
    _systemFontDirty = true;
}

void Label::setSystemFontSize(float fontSize) {
    if (_systemFontSize == fontSize) return;
    _systemFontSize = _originalFontSize = fontSize;
    _systemFontDirty = true;
}

void Label::setString(const std::string& text) {
    if (text == _utf8Text) return;
    if (!withinLimit("Label", "bytes of text", static_cast<double>(text.size()), limits::LABEL_TEXT)) return;
    _utf8Text = text;
    _contentDirty = true;
    std::u16string utf16;
    if (StringUtils::convertUtf8ToUtf16(_utf8Text, utf16)) _utf16Text = utf16;
}

int Label::getStringLength() {
    _lengthOfString = static_cast<int>(_utf16Text.length());
    return _lengthOfString;
}

int Label::getStringNumLines() {
    if (_contentDirty) updateContent();
    if (_currentLabelType == LabelSource::SYSTEM_FONT) {
        int lines = 0;
        if (!_utf16Text.empty()) {
            lines = 1;
            for (size_t i = 0; i + 1 < _utf16Text.size(); ++i)
                if (_utf16Text[i] == u'\n') ++lines;
        }
        _numberOfLines = lines;
    }
    return _numberOfLines;
}

void Label::updateContent() {
    if (_systemFontDirty) {
        if (_fontAtlas) {
            for (SpriteBatchNode* batch : _batchNodes) batch->release();
            _batchNodes.clear();
            FontAtlasRegistry::releaseFontAtlas(_fontAtlas);
            _fontAtlas = nullptr;
        }
        _systemFontDirty = false;
    }
    if (_textSprite) _textSprite->release();
    if (_shadowNode) _shadowNode->release();
    _textSprite = _shadowNode = nullptr;
    _lastLineAdvance = 0;

    bool done = true;
    if (_fontAtlas) {
        std::u16string utf16;
        if (StringUtils::convertUtf8ToUtf16(_utf8Text, utf16)) _utf16Text = utf16;
        delete[] _horizontalKernings;
        _horizontalKernings = nullptr;
        int count = 0;
        _horizontalKernings = _fontAtlas->getFont()->getHorizontalKerning(_utf16Text, count);
        done = alignText();
    } else {
        const FontDefinition definition = systemFontDefinition();
        createSpriteForSystemFont(definition);
        if (_shadowEnabled) createShadowSpriteForSystemFont(definition);
    }
    if (_underlineNode) updateUnderline();
    if (done) _contentDirty = false;
}

void Label::setFontDefinition(const FontDefinition& textDefinition) {
    _systemFont = kLabelDefaultSystemFont;
    _systemFontSize = static_cast<float>(textDefinition.fontSize);
    _hAlignment = textDefinition.textAlign;
    _vAlignment = textDefinition.verticalAlign;
    setDimensions(textDefinition.boundingSize.width, textDefinition.boundingSize.height);
    const Rgb8Color& fill = textDefinition.fillColor;
    setTextColor(Rgba8Color(fill.r, fill.g, fill.b, textDefinition.fillAlpha));
    if (textDefinition.strokeEnabled && textDefinition.lineWidth > 0) {
        const Rgb8Color& stroke = textDefinition.strokeStyle;
        enableOutline(Rgba8Color(stroke.r, stroke.g, stroke.b, textDefinition.strokeAlpha),
                      saturatedInt(textDefinition.lineWidth));
    }
    if (textDefinition.shadowEnabled)
        enableShadow(Rgba8Color(0, 0, 0, saturatedByte(textDefinition.shadowOpacity * 255)),
                     textDefinition.shadowOffset, saturatedInt(textDefinition.shadowBlur));
}

FontDefinition Label::systemFontDefinition() const {
    FontDefinition d;
    d.fontName = _systemFont;
    // A size beyond int's range (or not a number) is no size the renderer can draw.
    const bool drawable = _systemFontSize > -2147483648.0f && _systemFontSize < 2147483648.0f;
    d.fontSize = drawable ? saturated<int32_t>(_systemFontSize) : 0;
    d.textAlign = _hAlignment;
    d.verticalAlign = _vAlignment;
    d.boundingSize = Size(_labelWidth, _labelHeight);
    d.fillColor = Rgb8Color(_textColor.r, _textColor.g, _textColor.b);
    d.fillAlpha = _textColor.a;
    d.shadowEnabled = false;
    if (_currLabelEffect == LabelEffectType::OUTLINE && _outlineSize > 0) {
        d.strokeEnabled = true;
        d.lineWidth = _outlineSize;
        d.strokeStyle = Rgb8Color(saturatedByte(_effectColorF.r * 255), saturatedByte(_effectColorF.g * 255),
                                  saturatedByte(_effectColorF.b * 255));
        d.strokeAlpha = saturatedByte(_effectColorF.a * 255);
    } else {
        d.strokeEnabled = false;
    }
    return d;
}

void Label::createSpriteForSystemFont(const FontDefinition& fontDef) {
    _currentLabelType = LabelSource::SYSTEM_FONT;
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture) return;
    texture->initWithString(_utf8Text.c_str(), fontDef);
    _textSprite = Sprite::createWithTexture(texture);
    texture->release();
    if (!_textSprite) return;
    _textSprite->setCameraMask(getCameraMask());
    _textSprite->setGlobalZOrder(getGlobalZOrder());
    _textSprite->setAnchorPoint(Vec2(0, 0));
    setContentSize(_textSprite->getContentSize());
    if (_blendFuncDirty) _textSprite->setBlendFunc(_blendFunc);
    _textSprite->retain();
    _textSprite->updateDisplayedColor(_displayedColor);
    _textSprite->updateDisplayedOpacity(_displayedOpacity);
}

void Label::createShadowSpriteForSystemFont(const FontDefinition& fontDef) {
    if (!fontDef.strokeEnabled && fontDef.fillColor == _shadowColor3B && fontDef.fillAlpha == _shadowOpacity) {
        _shadowNode = _textSprite ? Sprite::createWithTexture(_textSprite->getTexture()) : nullptr;
    } else {
        FontDefinition shadow = fontDef;
        shadow.fillColor = shadow.strokeStyle = _shadowColor3B;
        shadow.fillAlpha = shadow.strokeAlpha = _shadowOpacity;
        auto* texture = new (std::nothrow) Texture2D();
        if (!texture) return;
        texture->initWithString(_utf8Text.c_str(), shadow);
        _shadowNode = Sprite::createWithTexture(texture);
        texture->release();
    }
    if (!_shadowNode) return;
    if (_blendFuncDirty) _shadowNode->setBlendFunc(_blendFunc);
    _shadowNode->setCameraMask(getCameraMask());
    _shadowNode->setGlobalZOrder(getGlobalZOrder());
    _shadowNode->setAnchorPoint(Vec2(0, 0));
    _shadowNode->setPosition(_shadowOffset.width, _shadowOffset.height);
    _shadowNode->retain();
    _shadowNode->updateDisplayedColor(_displayedColor);
    _shadowNode->updateDisplayedOpacity(_displayedOpacity);
}

const Size& Label::getContentSize() const {
    if (_systemFontDirty || _contentDirty) const_cast<Label*>(this)->updateContent();
    return _contentSize;
}

Rect Label::getBoundingBox() const {
    getContentSize();
    return Node::getBoundingBox();
}

std::string Label::getDescription() const {
    return StringUtils::format("<Label | Tag = %d, Label = >", getTag()) + _utf8Text;
}

void Label::onAtlasPurged(FontAtlas* atlas) {
    if (!_fontAtlas || _currentLabelType != LabelSource::TRUETYPE || atlas != _fontAtlas) return;
    for (auto& letter : _letters) letter.second->setTexture(static_cast<Texture2D*>(nullptr));
    for (SpriteBatchNode* batch : _batchNodes) batch->release();
    _batchNodes.clear();
    FontAtlasRegistry::releaseFontAtlas(_fontAtlas);
}

void Label::onAtlasReset(FontAtlas* atlas) {
    if (!_fontAtlas || _currentLabelType != LabelSource::TRUETYPE || atlas != _fontAtlas) return;
    _fontAtlas = nullptr;
    setTTFConfig(_ttfConfig);
    for (auto& letter : _letters) getLetter(letter.first);
}

} // namespace talvik2d
