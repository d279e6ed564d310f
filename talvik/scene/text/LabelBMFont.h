#pragma once

#include <string>

#include "scene/graph/BlendProtocol.h"
#include "scene/graph/Node.h"
#include "scene/graph/Sprite.h"
#include "scene/text/Label.h"

namespace talvik2d {

// The older bitmap-font text node: a bitmap-font Label as its only own child, sized like it.
class LabelBMFont : public Node, public BlendProtocol {
public:
    static LabelBMFont* create();
    static LabelBMFont* create(const std::string& str, const std::string& fntFile, float width = 0,
                               TextHAlignment alignment = TextHAlignment::LEFT, const Vec2& imageOffset = Vec2());
    LabelBMFont();
    ~LabelBMFont() override;

    bool initWithString(const std::string& str, const std::string& fntFile, float width = 0,
                        TextHAlignment alignment = TextHAlignment::LEFT, const Vec2& imageOffset = Vec2());

    virtual void setString(const std::string& newString);
    virtual const std::string& getString() const { return _label->getString(); }
    virtual void setAlignment(TextHAlignment alignment);
    virtual void setWidth(float width);
    virtual void setLineBreakWithoutSpace(bool breakWithoutSpace);
    void setFntFile(const std::string& fntFile, const Vec2& imageOffset = Vec2());
    const std::string& getFntFile() const { return _fntFile; }
    virtual Sprite* getLetter(int letterIndex) { return _label->getLetter(letterIndex); }
    Label* getLabel() const { return _label; }

    void setBlendFunc(const BlendFunc& blendFunc) override { _label->setBlendFunc(blendFunc); }
    const BlendFunc& getBlendFunc() const override { return _label->getBlendFunc(); }
    void setColor(const Rgb8Color& color) override { _label->setColor(color); }
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    bool isOpacityModifyRGB() const override { return _label->isOpacityModifyRGB(); }
    // Tags address letters, not children.
    Node* getChildByTag(int tag) const override { return _label->getLetter(tag); }
    const Size& getContentSize() const override;
    Rect getBoundingBox() const override { return Node::getBoundingBox(); }
    std::string getDescription() const override;

private:
    void updateSizeFromLabel() { setContentSize(_label->getContentSize()); }

    std::string _fntFile;
    Label* _label = nullptr; // retained: a script may remove it as a child
};

} // namespace talvik2d
