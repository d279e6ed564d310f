#include "widgets/TextBMFont.h"

#include <new>

#include "device/LoadReport.h"
#include "scene/text/Label.h"
#include "widgets/LabelFitting.h"

namespace talvik2d {
namespace ui {

TextBMFont* TextBMFont::create() {
    auto* text = new (std::nothrow) TextBMFont();
    if (text && text->init()) {
        text->autorelease();
        return text;
    }
    delete text;
    return nullptr;
}

TextBMFont* TextBMFont::create(const std::string& text, const std::string& filename) {
    auto* widget = new (std::nothrow) TextBMFont();
    if (widget && widget->init()) {
        widget->setFntFile(filename);
        widget->setString(text);
        widget->autorelease();
        return widget;
    }
    delete widget;
    return nullptr;
}

void TextBMFont::initRenderer() {
    _labelBMFontRenderer = Label::create();
    addProtectedChild(_labelBMFontRenderer, -1, -1);
}

Widget* TextBMFont::createCloneInstance() { return TextBMFont::create(); }

void TextBMFont::updateContentSizeWithTextureSize() {
    fitContentSizeToTexture(_labelBMFontRenderer->getContentSize());
    _labelBMFontRendererAdaptDirty = true;
}

void TextBMFont::setFntFile(const std::string& fileName) {
    if (fileName.empty()) return;
    _fntFileName = fileName;
    LoadReport report("TextBMFont");
    _labelBMFontRenderer->setBMFontFilePath(fileName, Vec2(), 0);
    updateContentSizeWithTextureSize();
}

void TextBMFont::setString(const std::string& value) {
    if (value == _labelBMFontRenderer->getString()) return;
    _stringValue = value;
    _labelBMFontRenderer->setString(value);
    updateContentSizeWithTextureSize();
}

ssize_t TextBMFont::getStringLength() const { return _labelBMFontRenderer->getStringLength(); }

void TextBMFont::resetRender() {
    removeProtectedChild(_labelBMFontRenderer, true);
    initRenderer();
}

Node* TextBMFont::getVirtualRenderer() { return _labelBMFontRenderer; }

Size TextBMFont::getVirtualRendererSize() const {
    return _labelBMFontRenderer ? _labelBMFontRenderer->getContentSize() : Size();
}

void TextBMFont::onSizeChanged() {
    Widget::onSizeChanged();
    _labelBMFontRendererAdaptDirty = true;
}

void TextBMFont::adaptRenderers() {
    if (!_labelBMFontRendererAdaptDirty) return;
    fitLabelToSize(_labelBMFontRenderer, _ignoreSize, _contentSize);
    _labelBMFontRendererAdaptDirty = false;
}

void TextBMFont::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<TextBMFont*>(widget);
    if (!model) return;
    setFntFile(model->_fntFileName);
    setString(model->_stringValue);
}

} // namespace ui
} // namespace talvik2d
