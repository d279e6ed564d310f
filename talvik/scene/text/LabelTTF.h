#pragma once

#include <string>

#include "device/FontDefinition.h"
#include "scene/graph/BlendProtocol.h"
#include "scene/graph/Node.h"
#include "scene/text/Label.h"

namespace talvik2d {

// The older system-font text node: a system-font Label as its child, its size refreshed at the next visit.
class LabelTTF : public Node, public BlendProtocol {
public:
    static LabelTTF* create();
    static LabelTTF* create(const std::string& string, const std::string& fontName, float fontSize,
                            const Size& dimensions = Size(0, 0), TextHAlignment hAlignment = TextHAlignment::CENTER,
                            TextVAlignment vAlignment = TextVAlignment::TOP);
    static LabelTTF* createWithFontDefinition(const std::string& string, const FontDefinition& textDefinition);
    LabelTTF();
    ~LabelTTF() override;

    bool initWithString(const std::string& string, const std::string& fontName, float fontSize,
                        const Size& dimensions = Size(0, 0), TextHAlignment hAlignment = TextHAlignment::LEFT,
                        TextVAlignment vAlignment = TextVAlignment::TOP);
    bool initWithStringAndTextDefinition(const std::string& string, const FontDefinition& textDefinition);

    virtual void setString(const std::string& text);
    virtual const std::string& getString() const { return _renderLabel->getString(); }
    void setTextDefinition(const FontDefinition& theDefinition);
    const FontDefinition& getTextDefinition();
    void setFontName(const std::string& fontName);
    const std::string& getFontName() const { return _renderLabel->getSystemFontName(); }
    void setFontSize(float fontSize);
    float getFontSize() const { return _renderLabel->getSystemFontSize(); }
    void setDimensions(const Size& dimensions);
    const Size& getDimensions() const { return _renderLabel->getDimensions(); }
    void setHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getHorizontalAlignment() const { return _renderLabel->getHorizontalAlignment(); }
    void setVerticalAlignment(TextVAlignment verticalAlignment);
    TextVAlignment getVerticalAlignment() const { return _renderLabel->getVerticalAlignment(); }
    void enableShadow(const Size& shadowOffset, float shadowOpacity, float shadowBlur, bool updateTexture = true);
    void disableShadow(bool updateTexture = true);
    void enableStroke(const Rgb8Color& strokeColor, float strokeSize, bool updateTexture = true);
    void disableStroke(bool updateTexture = true);
    void setFontFillColor(const Rgb8Color& tintColor, bool updateTexture = true);
    virtual void setFlippedX(bool flippedX);
    virtual void setFlippedY(bool flippedY);
    Label* getRenderLabel() const { return _renderLabel; }

    void setBlendFunc(const BlendFunc& blendFunc) override { _renderLabel->setBlendFunc(blendFunc); }
    const BlendFunc& getBlendFunc() const override { return _renderLabel->getBlendFunc(); }
    const Size& getContentSize() const override;
    Rect getBoundingBox() const override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    std::string getDescription() const override;

private:
    Label* _renderLabel = nullptr; // retained: a script may remove it as a child
    bool _contentDirty = false;
    FontDefinition _fontDef;
};

} // namespace talvik2d
