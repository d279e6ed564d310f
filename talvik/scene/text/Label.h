#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "device/FontDefinition.h"
#include "renderer/BlendFunc.h"
#include "renderer/CustomCommand.h"
#include "renderer/QuadCommand.h"
#include "runtime/KeptListener.h"
#include "runtime/Rgba8Color.h"
#include "runtime/RgbaFloatColor.h"
#include "scene/graph/BlendProtocol.h"
#include "scene/graph/Node.h"
#include "scene/text/TTFConfig.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

class DrawNode;
class EventListenerCustom;
class FontAtlas;
class Sprite;
class SpriteBatchNode;
class Texture2D;

enum class LabelSource : int32_t { TRUETYPE = 0, BITMAP_FONT = 1, CHAR_MAP = 2, SYSTEM_FONT = 3 };
enum class LabelEffectType : int32_t {
    NORMAL = 0,
    OUTLINE = 1,
    SHADOW = 2,
    GLOW = 3,
    ITALICS = 4,
    BOLD = 5,
    UNDERLINE = 6,
    STRIKETHROUGH = 7,
    ALL = 8
};

// Where the layout put one UTF-16 unit of the text.
struct LetterPlacement {
    char16_t code = 0;
    bool drawn = false;
    float x = 0, y = 0; // top-left of the glyph box, y from the top of the first line
    int32_t quadIndex = 0;
    int32_t line = 0;
};

// The text node: TrueType, bitmap-font and char-map text laid out letter by letter from a shared atlas and
// drawn from one batch of quads per atlas texture; system-font text rendered whole by the platform.
class Label : public Node, public BlendProtocol {
public:
    enum class Overflow : int32_t { NONE = 0, CLAMP = 1, SHRINK = 2, RESIZE_HEIGHT = 3 };

    static Label* create();
    static Label* createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                                const Size& dimensions = Size(0, 0), TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithTTF(const TTFConfig& ttfConfig, const std::string& text,
                                TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0);
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size(0, 0),
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithBMFont(const std::string& bmfontFilePath, const std::string& text,
                                   TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0,
                                   const Vec2& imageOffset = Vec2());
    static Label* createWithCharMap(const std::string& plistFile);
    static Label* createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    static Label* createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    explicit Label(TextHAlignment hAlignment = TextHAlignment::LEFT, TextVAlignment vAlignment = TextVAlignment::TOP);
    ~Label() override;

    bool initWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                     const Size& dimensions = Size(0, 0));
    bool initWithTTF(const TTFConfig& ttfConfig, const std::string& text, TextHAlignment hAlignment, int maxLineWidth);

    // Font sources; false (and the label reset to an empty system-font label) when the font is unusable.
    virtual bool setTTFConfig(const TTFConfig& ttfConfig);
    virtual const TTFConfig& getTTFConfig() const { return _ttfConfig; }
    virtual bool setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset = Vec2(),
                                   float fontSize = 0);
    const std::string& getBMFontFilePath() const { return _bmFontPath; }
    virtual bool setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(const std::string& plistFile);
    virtual void setSystemFontName(const std::string& font);
    virtual const std::string& getSystemFontName() const { return _systemFont; }
    virtual void setSystemFontSize(float fontSize);
    virtual float getSystemFontSize() const { return _systemFontSize; }
    virtual void requestSystemFontRefresh() { _systemFontDirty = true; }
    virtual void setFontDefinition(const FontDefinition& textDefinition);
    FontDefinition getFontDefinition() const { return systemFontDefinition(); }
    LabelSource getLabelType() const { return _currentLabelType; }
    FontAtlas* getFontAtlas() const { return _fontAtlas; }

    virtual void setString(const std::string& text);
    virtual const std::string& getString() const { return _utf8Text; }
    int getStringLength();
    int getStringNumLines();
    virtual void updateContent();

    // Layout
    void setAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    TextHAlignment getTextAlignment() const { return _hAlignment; }
    void setHorizontalAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    void setVerticalAlignment(TextVAlignment vAlignment) { setAlignment(_hAlignment, vAlignment); }
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }
    void setLineBreakWithoutSpace(bool breakWithoutSpace);
    void setMaxLineWidth(float maxLineWidth);
    float getMaxLineWidth() const { return _maxLineWidth; }
    void setWidth(float width) { setDimensions(width, _labelHeight); }
    float getWidth() const { return _labelWidth; }
    void setHeight(float height) { setDimensions(_labelWidth, height); }
    float getHeight() const { return _labelHeight; }
    void setDimensions(float width, float height);
    const Size& getDimensions() const { return _labelDimensions; }
    void enableWrap(bool enable);
    bool isWrapEnabled() const { return _enableWrap; }
    void setOverflow(Overflow overflow);
    Overflow getOverflow() const { return _overflow; }
    void setLineHeight(float height);
    float getLineHeight() const;
    void setLineSpacing(float height);
    float getLineSpacing() const { return _lineSpacing; }
    void setAdditionalKerning(float space);
    float getAdditionalKerning() const { return _additionalKerning; }
    void setBMFontSize(float fontSize);
    float getBMFontSize() const { return _bmFontSize; }
    void setClipMarginEnabled(bool clipEnabled) { _clipEnabled = clipEnabled; }
    bool isClipMarginEnabled() const { return _clipEnabled; }

    // Effects
    virtual void setTextColor(const Rgba8Color& color);
    const Rgba8Color& getTextColor() const { return _textColor; }
    virtual void enableShadow(const Rgba8Color& shadowColor = Rgba8Color(0, 0, 0, 255),
                              const Size& offset = Size(2, -2), int blurRadius = 0);
    virtual void enableOutline(const Rgba8Color& outlineColor, int outlineSize = -1);
    virtual void enableGlow(const Rgba8Color& glowColor);
    void enableItalics();
    void enableBold();
    void enableUnderline();
    void enableStrikethrough();
    virtual void disableEffect();
    virtual void disableEffect(LabelEffectType effect);
    LabelEffectType getLabelEffectType() const { return _currLabelEffect; }
    const RgbaFloatColor& getEffectColor() const { return _effectColorF; }
    const RgbaFloatColor& getShadowColor() const { return _shadowColor4F; }
    const Size& getShadowOffset() const { return _shadowOffset; }
    bool isShadowEnabled() const { return _shadowEnabled; }
    float getShadowBlurRadius() const { return _shadowBlurRadius; }
    int getOutlineSize() const { return saturatedInt(_outlineSize); }
    bool isBoldEnabled() const { return _boldEnabled; }

    // Letters as sprites
    virtual Sprite* getLetter(int lettetIndex);

    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }

    const std::vector<LetterPlacement>& getLetterPlacements() const { return _lettersInfo; }
    const std::vector<float>& getLineWidths() const { return _linesWidth; }
    // A label kept only to measure text, never drawn: its layout sets its size, lines and letter places but
    // builds no letter quads (the larger part of laying out). Turning it off lays the text out in full again.
    void setMeasuringOnly(bool measuringOnly) {
        if (_measuringOnly == measuringOnly) return;
        _measuringOnly = measuringOnly;
        _contentDirty = true;
    }
    bool isMeasuringOnly() const { return _measuringOnly; }
    // Where the pen stands after the last letter of the last line, spaces included (the content width ends at
    // the last letter's right edge, so trailing spaces add nothing to it); 0 for system-font text.
    float getLastLineAdvance() const { return _lastLineAdvance; }
    const std::vector<SpriteBatchNode*>& getPageBatches() const { return _batchNodes; }
    Sprite* getSystemTextSprite() const { return _textSprite; }
    Sprite* getSystemShadowSprite() const { return _shadowNode; }
    DrawNode* getUnderlineNode() const { return _underlineNode; }

    std::string getDescription() const override;
    void setGlobalZOrder(float globalZOrder) override;
    const Size& getContentSize() const override;
    Rect getBoundingBox() const override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void updateDisplayedColor(const Rgb8Color& parentColor) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;

protected:
    void updateColor() override;
    virtual bool setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled = false, bool useA8Shader = false);
    virtual bool alignText();
    virtual void updateShaderProgram();
    void reset();
    bool setTTFConfigInternal(const TTFConfig& ttfConfig);
    bool setCharMapAtlas(FontAtlas* atlas);
    FontDefinition systemFontDefinition() const;
    void createSpriteForSystemFont(const FontDefinition& fontDef);
    void createShadowSpriteForSystemFont(const FontDefinition& fontDef);
    void drawTextSprite(Renderer* renderer, uint32_t parentFlags);
    void drawWithCommand(const Mat4& transform);
    void drawShadow(const RgbaFloatColor& color);
    void drawAllBatches();
    void updateUnderline();
    void onAtlasPurged(FontAtlas* atlas);
    void onAtlasReset(FontAtlas* atlas);

    // Layout steps
    int tokenLength(const std::u16string& text, int start, int length, bool byWord) const;
    void wrapLines(bool byWord);
    void wrapText() { wrapLines(_maxLineWidth > 0 && !_lineBreakWithoutSpace); }
    void computeLineOffsets();
    bool buildLetterQuads();
    bool textStillTooWide() const;
    void shrinkToFit(bool horizontal);
    float currentFontSize() const;
    void applyShrinkFontSize(float fontSize);
    void restoreBaseFontSize();
    bool setFontSizeOfSource(float fontSize);
    void rescaleToBaseFontSize();
    void recordLetter(int index, char16_t code, bool drawn, float x, float y, int line);
    void recordPlaceholder(int index, char16_t code);
    void refreshLetterSprites();
    void updateLetterSpriteScale(Sprite* sprite);

    bool _contentDirty = false;
    bool _measuringOnly = false;
    std::u16string _utf16Text;
    std::string _utf8Text;
    int _numberOfLines = 0;
    std::string _bmFontPath;
    TTFConfig _ttfConfig;
    std::string _customGlyphs; // what _ttfConfig.customGlyphs points at
    float _outlineSize = 0;
    bool _systemFontDirty = false;
    std::string _systemFont;
    float _systemFontSize = 12;
    Sprite* _textSprite = nullptr;
    Sprite* _shadowNode = nullptr;
    FontAtlas* _fontAtlas = nullptr;
    std::vector<SpriteBatchNode*> _batchNodes;
    std::vector<LetterPlacement> _lettersInfo;
    Sprite* _reusedLetter = nullptr;
    Rect _reusedRect;
    int _lengthOfString = 0;
    float _lineHeight = 0;
    float _lineSpacing = 0;
    float _additionalKerning = 0;
    int* _horizontalKernings = nullptr;
    bool _lineBreakWithoutSpace = false;
    float _maxLineWidth = 0;
    Size _labelDimensions;
    float _labelWidth = 0;
    float _labelHeight = 0;
    TextHAlignment _hAlignment = TextHAlignment::LEFT;
    TextVAlignment _vAlignment = TextVAlignment::TOP;
    float _textDesiredHeight = 0;
    std::vector<float> _linesWidth;
    float _lastLineAdvance = 0;
    std::vector<float> _linesOffsetX;
    float _letterOffsetY = 0;
    float _tailoredTopY = 0;
    float _tailoredBottomY = 0;
    LabelEffectType _currLabelEffect = LabelEffectType::NORMAL;
    RgbaFloatColor _effectColorF{0, 0, 0, 1};
    Rgba8Color _textColor{255, 255, 255, 255};
    RgbaFloatColor _textColorF{1, 1, 1, 1};
    QuadCommand _quadCommand;
    CustomCommand _customCommand;
    Mat4 _shadowTransform;
    int _uniformEffectColor = -1;
    int _uniformTextColor = -1;
    bool _useDistanceField = false;
    bool _useA8Shader = false;
    bool _shadowDirty = false;
    bool _shadowEnabled = false;
    Size _shadowOffset;
    Rgb8Color _shadowColor3B;
    uint8_t _shadowOpacity = 0;
    RgbaFloatColor _shadowColor4F;
    float _shadowBlurRadius = 0;
    bool _clipEnabled = false;
    bool _blendFuncDirty = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _insideBounds = true;
    bool _isOpacityModifyRGB = false;
    std::map<int, Sprite*> _letters;
    KeptListener<EventListenerCustom> _purgeTextureListener;
    KeptListener<EventListenerCustom> _resetTextureListener;
    bool _enableWrap = true;
    float _bmFontSize = -1;
    float _bmfontScale = 1;
    Overflow _overflow = Overflow::NONE;
    float _originalFontSize = 0;
    bool _boldEnabled = false;
    DrawNode* _underlineNode = nullptr;
    bool _strikethroughEnabled = false;
    LabelSource _currentLabelType = LabelSource::SYSTEM_FONT;
};

} // namespace talvik2d
