#include "scene/text/LabelTTF.h"

#include <new>

#include "device/LoadReport.h"
#include "device/linux/SystemFontLocator.h"
#include "runtime/StringUtils.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

LabelTTF* LabelTTF::create() {
    auto* node = new (std::nothrow) LabelTTF();
    if (node) node->autorelease();
    return node;
}

LabelTTF* LabelTTF::create(const std::string& string, const std::string& fontName, float fontSize,
                           const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    LabelTTF* node = create();
    if (node) node->initWithString(string, fontName, fontSize, dimensions, hAlignment, vAlignment);
    return node;
}

LabelTTF::~LabelTTF() { _renderLabel->release(); }

LabelTTF* LabelTTF::createWithFontDefinition(const std::string& string, const FontDefinition& textDefinition) {
    LabelTTF* node = create();
    if (node) node->initWithStringAndTextDefinition(string, textDefinition);
    return node;
}

LabelTTF::LabelTTF() {
    _renderLabel = Label::create();
    _renderLabel->retain();
    _renderLabel->setAnchorPoint(Vec2(0, 0));
    addChild(_renderLabel);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
}

namespace {

// A name with a font file's extension is a file of the game's: one the search paths do not find is named (the
// label then shows the system's font).
void checkFontFile(const std::string& fontName) {
    if (SystemFontLocator::isFontFileName(fontName)) LoadReport::present("LabelTTF", fontName);
}

} // namespace

bool LabelTTF::initWithString(const std::string& string, const std::string& fontName, float fontSize,
                              const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    _renderLabel->setString(string);
    _renderLabel->setSystemFontSize(fontSize);
    _renderLabel->setDimensions(dimensions.width, dimensions.height);
    _renderLabel->setAlignment(hAlignment, vAlignment);
    checkFontFile(fontName);
    _renderLabel->setSystemFontName(fontName);
    _contentDirty = true;
    return true;
}

bool LabelTTF::initWithStringAndTextDefinition(const std::string& string, const FontDefinition& textDefinition) {
    _renderLabel->setFontDefinition(textDefinition);
    _renderLabel->setString(string);
    _contentDirty = true;
    return true;
}

void LabelTTF::setString(const std::string& text) {
    _renderLabel->setString(text);
    _contentDirty = true;
}

void LabelTTF::setTextDefinition(const FontDefinition& theDefinition) {
    _renderLabel->setFontDefinition(theDefinition);
    _contentDirty = true;
}

const FontDefinition& LabelTTF::getTextDefinition() {
    _fontDef = _renderLabel->getFontDefinition();
    return _fontDef;
}

void LabelTTF::setFontName(const std::string& fontName) {
    checkFontFile(fontName);
    _renderLabel->setSystemFontName(fontName);
    _contentDirty = true;
}

void LabelTTF::setFontSize(float fontSize) {
    _renderLabel->setSystemFontSize(fontSize);
    _contentDirty = true;
}

void LabelTTF::setDimensions(const Size& dimensions) {
    _renderLabel->setDimensions(dimensions.width, dimensions.height);
    _contentDirty = true;
}

void LabelTTF::setHorizontalAlignment(TextHAlignment alignment) {
    _renderLabel->setAlignment(alignment, _renderLabel->getVerticalAlignment());
    _contentDirty = true;
}

void LabelTTF::setVerticalAlignment(TextVAlignment verticalAlignment) {
    _renderLabel->setAlignment(_renderLabel->getHorizontalAlignment(), verticalAlignment);
    _contentDirty = true;
}

void LabelTTF::enableShadow(const Size& shadowOffset, float shadowOpacity, float shadowBlur, bool) {
    _renderLabel->enableShadow(Rgba8Color(0, 0, 0, saturatedByte(shadowOpacity * 255)), shadowOffset,
                               saturatedInt(shadowBlur));
    _contentDirty = true;
}

void LabelTTF::disableShadow(bool) {
    _renderLabel->disableEffect();
    _contentDirty = true;
}

void LabelTTF::enableStroke(const Rgb8Color& strokeColor, float strokeSize, bool) {
    _renderLabel->enableOutline(Rgba8Color(strokeColor.r, strokeColor.g, strokeColor.b, 255), saturatedInt(strokeSize));
    _contentDirty = true;
}

void LabelTTF::disableStroke(bool) {
    _renderLabel->disableEffect();
    _contentDirty = true;
}

void LabelTTF::setFontFillColor(const Rgb8Color& tintColor, bool) {
    _renderLabel->setTextColor(Rgba8Color(tintColor.r, tintColor.g, tintColor.b, 255));
}

void LabelTTF::setFlippedX(bool flippedX) {
    _renderLabel->setScaleX(flippedX ? -1.0f : 1.0f);
    _contentDirty = true;
}

void LabelTTF::setFlippedY(bool flippedY) {
    _renderLabel->setScaleY(flippedY ? -1.0f : 1.0f);
    _contentDirty = true;
}

void LabelTTF::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (_contentDirty) {
        setContentSize(_renderLabel->getContentSize());
        _contentDirty = false;
    }
    Node::visit(renderer, parentTransform, parentFlags);
}

const Size& LabelTTF::getContentSize() const {
    const_cast<LabelTTF*>(this)->setContentSize(_renderLabel->getContentSize());
    return _contentSize;
}

Rect LabelTTF::getBoundingBox() const {
    const_cast<LabelTTF*>(this)->setContentSize(_renderLabel->getContentSize());
    return Node::getBoundingBox();
}

std::string LabelTTF::getDescription() const {
    return StringUtils::format(
        "<LabelTTF | FontName = %s, FontSize = %f, Label = '%s'>", _renderLabel->getSystemFontName().c_str(),
        static_cast<double>(_renderLabel->getSystemFontSize()), _renderLabel->getString().c_str());
}

} // namespace talvik2d
