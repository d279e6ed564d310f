#include "scene/text/LabelBMFont.h"

#include <new>

#include "runtime/StringUtils.h"

namespace talvik2d {

LabelBMFont* LabelBMFont::create() {
    auto* node = new (std::nothrow) LabelBMFont();
    if (node) node->autorelease();
    return node;
}

LabelBMFont* LabelBMFont::create(const std::string& str, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Vec2& imageOffset) {
    auto* node = new (std::nothrow) LabelBMFont();
    if (!node) return nullptr;
    if (!node->initWithString(str, fntFile, width, alignment, imageOffset)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

LabelBMFont::LabelBMFont() {
    _label = Label::create();
    _label->retain();
    _label->setAnchorPoint(Vec2(0, 0));
    addChild(_label);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setCascadeOpacityEnabled(true);
}

LabelBMFont::~LabelBMFont() { _label->release(); }

bool LabelBMFont::initWithString(const std::string& str, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Vec2& imageOffset) {
    if (!_label->setBMFontFilePath(fntFile, imageOffset, 0)) return false;
    _fntFile = fntFile;
    _label->setMaxLineWidth(width);
    _label->setAlignment(alignment, _label->getVerticalAlignment());
    _label->setString(str);
    updateSizeFromLabel();
    return true;
}

void LabelBMFont::setString(const std::string& newString) {
    _label->setString(newString);
    updateSizeFromLabel();
}

void LabelBMFont::setAlignment(TextHAlignment alignment) {
    _label->setAlignment(alignment, _label->getVerticalAlignment());
    updateSizeFromLabel();
}

void LabelBMFont::setWidth(float width) {
    _label->setMaxLineWidth(width);
    updateSizeFromLabel();
}

void LabelBMFont::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    _label->setLineBreakWithoutSpace(breakWithoutSpace);
    updateSizeFromLabel();
}

void LabelBMFont::setFntFile(const std::string& fntFile, const Vec2& imageOffset) {
    if (fntFile == _fntFile) return;
    _fntFile = fntFile;
    _label->setBMFontFilePath(fntFile, imageOffset, 0);
}

void LabelBMFont::setOpacityModifyRGB(bool isOpacityModifyRGB) {
    _label->setOpacityModifyRGB(isOpacityModifyRGB);
    for (ssize_t i = 0; i < _children.size(); ++i) _children.at(i)->setOpacityModifyRGB(isOpacityModifyRGB);
}

const Size& LabelBMFont::getContentSize() const {
    const_cast<LabelBMFont*>(this)->updateSizeFromLabel();
    return Node::getContentSize();
}

std::string LabelBMFont::getDescription() const {
    return StringUtils::format("<LabelBMFont | Tag = %d, Label = '%s'>", getTag(), _label->getString().c_str());
}

} // namespace talvik2d
