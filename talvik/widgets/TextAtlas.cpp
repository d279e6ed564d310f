#include "widgets/TextAtlas.h"

#include <new>

#include "device/LoadReport.h"
#include "scene/text/Label.h"
#include "widgets/LabelFitting.h"

namespace talvik2d {
namespace ui {

TextAtlas* TextAtlas::create() {
    auto* text = new (std::nothrow) TextAtlas();
    if (text && text->init()) {
        text->autorelease();
        return text;
    }
    delete text;
    return nullptr;
}

TextAtlas* TextAtlas::create(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap) {
    TextAtlas* text = create();
    if (text) text->setProperty(stringValue, charMapFile, itemWidth, itemHeight, startCharMap);
    return text;
}

void TextAtlas::initRenderer() {
    _labelAtlasRenderer = Label::create();
    _labelAtlasRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
    addProtectedChild(_labelAtlasRenderer, -1, -1);
}

Widget* TextAtlas::createCloneInstance() { return TextAtlas::create(); }

void TextAtlas::updateContentSizeWithTextureSize() {
    fitContentSizeToTexture(_labelAtlasRenderer->getContentSize());
    _labelAtlasRendererAdaptDirty = true;
}

void TextAtlas::setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                            int itemHeight, const std::string& startCharMap) {
    _stringValue = stringValue;
    _charMapFileName = charMapFile;
    _itemWidth = itemWidth;
    _itemHeight = itemHeight;
    _startCharMap = startCharMap;
    const int first = startCharMap.empty() ? 0 : static_cast<int>(static_cast<signed char>(startCharMap[0]));
    LoadReport report("TextAtlas");
    _labelAtlasRenderer->setCharMap(charMapFile, itemWidth, itemHeight, first);
    _labelAtlasRenderer->setString(stringValue);
    updateContentSizeWithTextureSize();
}

void TextAtlas::setString(const std::string& value) {
    if (value == _labelAtlasRenderer->getString()) return;
    _stringValue = value;
    _labelAtlasRenderer->setString(value);
    updateContentSizeWithTextureSize();
}

const std::string& TextAtlas::getString() const { return _labelAtlasRenderer->getString(); }

ssize_t TextAtlas::getStringLength() const { return _labelAtlasRenderer->getStringLength(); }

Node* TextAtlas::getVirtualRenderer() { return _labelAtlasRenderer; }

Size TextAtlas::getVirtualRendererSize() const {
    return _labelAtlasRenderer ? _labelAtlasRenderer->getContentSize() : Size();
}

void TextAtlas::onSizeChanged() {
    Widget::onSizeChanged();
    _labelAtlasRendererAdaptDirty = true;
}

void TextAtlas::adaptRenderers() {
    if (!_labelAtlasRendererAdaptDirty) return;
    fitLabelToSize(_labelAtlasRenderer, _ignoreSize, _contentSize);
    _labelAtlasRendererAdaptDirty = false;
}

void TextAtlas::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<TextAtlas*>(widget);
    if (!model) return;
    setProperty(model->_stringValue, model->_charMapFileName, model->_itemWidth, model->_itemHeight,
                model->_startCharMap);
}

} // namespace ui
} // namespace talvik2d
