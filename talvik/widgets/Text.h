#pragma once

#include <string>

#include "device/TextAlignment.h"
#include "runtime/Rgba8Color.h"
#include "widgets/Widget.h"

namespace talvik2d {

class Label;
enum class LabelEffectType : int32_t;

namespace ui {

// System-font or TrueType text with alignment, a text area and effects.
class Text : public Widget {
public:
    enum class Type { SYSTEM = 0, TTF = 1 };

    static Text* create();
    static Text* create(const std::string& textContent, const std::string& fontName, float fontSize);
    ~Text() override = default;

    void setString(const std::string& text);
    const std::string& getString() const;
    ssize_t getStringLength() const;
    void setFontSize(float size);
    float getFontSize() const { return _fontSize; }
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    Type getType() const { return _type; }
    void setTouchScaleChangeEnabled(bool enabled) { _touchScaleChangeEnabled = enabled; }
    bool isTouchScaleChangeEnabled() const { return _touchScaleChangeEnabled; }
    void setTextAreaSize(const Size& size);
    const Size& getTextAreaSize() const;
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const;
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const;
    void setTextColor(const Rgba8Color& color);
    const Rgba8Color& getTextColor() const;
    void enableShadow(const Rgba8Color& shadowColor = Rgba8Color(0, 0, 0, 255), const Size& offset = Size(2, -2),
                      int blurRadius = 0);
    void enableOutline(const Rgba8Color& outlineColor, int outlineSize = 1);
    void enableGlow(const Rgba8Color& glowColor);
    void disableEffect();
    void disableEffect(LabelEffectType effect);
    bool isShadowEnabled() const;
    Size getShadowOffset() const;
    float getShadowBlurRadius() const;
    Rgba8Color getShadowColor() const;
    int getOutlineSize() const;
    LabelEffectType getLabelEffectType() const;
    Rgba8Color getEffectColor() const;
    Label* getLabelRenderer() const { return _labelRenderer; }

    virtual Size getAutoRenderSize();
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    std::string getDescription() const override { return "Label"; }
    bool init() override { return Widget::init(); }
    virtual bool init(const std::string& textContent, const std::string& fontName, float fontSize);

protected:
    Text() = default;

    void initRenderer() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override {}
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void updateContentSizeWithTextureSize();
    void labelScaleChangedWithSize();

    bool _touchScaleChangeEnabled = false;
    float _normalScaleValueX = 1.0f;
    float _normalScaleValueY = 1.0f;
    std::string _fontName = "Thonburi";
    float _fontSize = 10.0f;
    float _onSelectedScaleOffset = 0.5f;
    Label* _labelRenderer = nullptr;
    bool _labelRendererAdaptDirty = true;
    Type _type = Type::SYSTEM;
};

} // namespace ui
} // namespace talvik2d
