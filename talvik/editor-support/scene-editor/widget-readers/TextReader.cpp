#include "editor-support/scene-editor/widget-readers/TextReader.h"

#include <tinyxml2.h>

#include <cstring>

#include "WidgetTables_generated.h"
#include "device/FileUtils.h"
#include "editor-support/scene-editor/legacy/JsonValueHelper.h"
#include "editor-support/scene-editor/loader/EditorXml.h"
#include "editor-support/scene-editor/loader/LocalizationManager.h"
#include "editor-support/scene-editor/loader/ResourceOptions.h"
#include "widgets/Text.h"

namespace talvikstudio {

using namespace talvik2d;
using namespace talvik2d::sceneexport;

void TextReader::applyJsonProperties(ui::Widget* widget, const JsonValue& options) {
    auto* label = dynamic_cast<ui::Text*>(widget);
    if (!label) return;
    const JsonValueHelper* json = JsonValueHelper::getInstance();
    WidgetReader::applyJsonProperties(widget, options);
    label->setTouchScaleChangeEnabled(json->getBool(options, "touchScaleEnable"));
    label->setString(json->getString(options, "text", "Text Label"));
    label->setFontSize(static_cast<float>(json->getInt(options, "fontSize", 20)));
    label->setFontName(fontInFileDirectory(json->getString(options, "fontName", "")));
    if (json->hasMember(options, "areaWidth") && json->hasMember(options, "areaHeight"))
        label->setTextAreaSize(Size(json->getFloat(options, "areaWidth"), json->getFloat(options, "areaHeight")));
    if (json->hasMember(options, "hAlignment"))
        label->setTextHorizontalAlignment(static_cast<TextHAlignment>(json->getInt(options, "hAlignment")));
    if (json->hasMember(options, "vAlignment"))
        label->setTextVerticalAlignment(static_cast<TextVAlignment>(json->getInt(options, "vAlignment")));
    applyJsonColorProperties(widget, options);
}

void TextReader::applyBinaryJsonProperties(ui::Widget* widget, BinaryJsonLoader* loader,
                                           const BinaryJsonNode* options) {
    auto* label = dynamic_cast<ui::Text*>(widget);
    if (!label) return;
    beginPendingProperties(widget);
    forEachBinaryJsonChild(loader, options,
                           [&](const BinaryJsonNode* child, const std::string& key, const char* value) {
                               if (applyCommonKey(widget, loader, child, key, value)) return;
                               if (key == "touchScaleEnable") {
                                   label->setTouchScaleChangeEnabled(boolFromText(value));
                               } else if (key == "text") {
                                   label->setString(value);
                               } else if (key == "fontSize") {
                                   label->setFontSize(static_cast<float>(intFromText(value)));
                               } else if (key == "fontName") {
                                   label->setFontName(fontInFileDirectory(value));
                               } else if (key == "areaWidth") {
                                   label->setTextAreaSize(Size(floatFromText(value), label->getTextAreaSize().height));
                               } else if (key == "areaHeight") {
                                   label->setTextAreaSize(Size(label->getTextAreaSize().width, floatFromText(value)));
                               } else if (key == "hAlignment") {
                                   label->setTextHorizontalAlignment(static_cast<TextHAlignment>(intFromText(value)));
                               } else if (key == "vAlignment") {
                                   label->setTextVerticalAlignment(static_cast<TextVAlignment>(intFromText(value)));
                               }
                           });
    applyPendingProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> TextReader::buildOptions(const tinyxml2::XMLElement* element,
                                                                 flatbuffers::FlatBufferBuilder* builder) {
    auto widgetOptions = WidgetReader::getInstance()->buildOptions(element, builder);
    std::string fontName, text = "Text Label";
    int fontSize = 20, areaWidth = 0, areaHeight = 0, hAlignment = 0, vAlignment = 0, outlineSize = 1, blur = 0;
    bool touchScale = false, localized = false, customSize = false, outline = false, shadow = false;
    float shadowX = 2, shadowY = -2;
    ColorFields outlineColor{255, 0, 0, 0}, shadowColor{255, 0, 0, 0};
    ResourceFields font;
    for (const tinyxml2::XMLAttribute* attr = element->FirstAttribute(); attr; attr = attr->Next()) {
        const char* key = attr->Name();
        const char* value = attr->Value();
        if (isWord(key, "TouchScaleChangeAble"))
            touchScale = xmlFlag(value);
        else if (isWord(key, "IsLocalized"))
            localized = xmlFlag(value);
        else if (isWord(key, "IsCustomSize"))
            customSize = xmlFlag(value);
        else if (isWord(key, "OutlineEnabled"))
            outline = xmlFlag(value);
        else if (isWord(key, "ShadowEnabled"))
            shadow = xmlFlag(value);
        else if (isWord(key, "LabelText"))
            text = value;
        else if (isWord(key, "FontName"))
            fontName = value;
        else if (isWord(key, "FontSize"))
            fontSize = xmlInt(value);
        else if (isWord(key, "AreaWidth"))
            areaWidth = xmlInt(value);
        else if (isWord(key, "AreaHeight"))
            areaHeight = xmlInt(value);
        else if (isWord(key, "OutlineSize"))
            outlineSize = xmlInt(value);
        else if (isWord(key, "ShadowBlurRadius"))
            blur = xmlInt(value);
        else if (isWord(key, "ShadowOffsetX"))
            shadowX = xmlFloat(value);
        else if (isWord(key, "ShadowOffsetY"))
            shadowY = xmlFloat(value);
        else if (isWord(key, "HorizontalAlignmentType"))
            hAlignment = isWord(value, "HT_Left")     ? 0
                         : isWord(value, "HT_Center") ? 1
                         : isWord(value, "HT_Right")  ? 2
                                                      : hAlignment;
        else if (isWord(key, "VerticalAlignmentType"))
            vAlignment = isWord(value, "VT_Top")      ? 0
                         : isWord(value, "VT_Center") ? 1
                         : isWord(value, "VT_Bottom") ? 2
                                                      : vAlignment;
    }
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (isWord(child->Name(), "FontResource"))
            readPlainResourceElement(child, &font);
        else if (isWord(child->Name(), "OutlineColor"))
            readColorElement(child, &outlineColor);
        else if (isWord(child->Name(), "ShadowColor"))
            readColorElement(child, &shadowColor);
    }
    auto fontData = writeResource(builder, font);
    auto fontNameOffset = builder->CreateString(fontName);
    auto textOffset = builder->CreateString(text);
    const ColorStruct outlineStruct(outlineColor.a, outlineColor.r, outlineColor.g, outlineColor.b);
    const ColorStruct shadowStruct(shadowColor.a, shadowColor.r, shadowColor.g, shadowColor.b);
    return tableOffset(CreateTextOptions(*builder, flatbuffers::Offset<WidgetOptions>(widgetOptions.o), fontData,
                                         fontNameOffset, fontSize, textOffset, areaWidth, areaHeight, hAlignment,
                                         vAlignment, touchScale, customSize, outline, &outlineStruct, outlineSize,
                                         shadow, &shadowStruct, shadowX, shadowY, blur, localized));
}

void TextReader::applyOptions(Node* node, const flatbuffers::Table* table) {
    auto* label = dynamic_cast<ui::Text*>(node);
    const auto* options = optionsAs<TextOptions>(table);
    if (!label || !options) return;
    label->setTouchScaleChangeEnabled(options->touchScaleEnable());
    label->setFontSize(static_cast<float>(options->fontSize()));
    const Size area(static_cast<float>(options->areaWidth()), static_cast<float>(options->areaHeight()));
    if (!area.equals(Size::ZERO)) label->setTextAreaSize(area);
    const std::string fontPath = resourcePath(options->fontResource());
    if (!fontPath.empty() && FileUtils::getInstance()->isFileExist(fontPath))
        label->setFontName(fontPath);
    else
        label->setFontName(fieldText(options->fontName()));
    label->setTextHorizontalAlignment(static_cast<TextHAlignment>(options->hAlignment()));
    label->setTextVerticalAlignment(static_cast<TextVAlignment>(options->vAlignment()));
    if (options->outlineEnabled()) {
        if (const ColorStruct* color = options->outlineColor())
            label->enableOutline(Rgba8Color(color->r(), color->g(), color->b(), color->a()), options->outlineSize());
    }
    if (options->shadowEnabled()) {
        if (const ColorStruct* color = options->shadowColor())
            label->enableShadow(Rgba8Color(color->r(), color->g(), color->b(), color->a()),
                                Size(options->shadowOffsetX(), options->shadowOffsetY()), options->shadowBlurRadius());
    }
    const std::string text = fieldText(options->text());
    ILocalizationManager* manager = options->isLocalized() ? currentLocalizationManager() : nullptr;
    label->setString(manager ? manager->getLocalizedText(text) : text);
    // The editor's colour of a text colours its glyphs, not the node.
    const Rgb8Color nodeColor = label->getColor();
    WidgetReader::applyOptions(label, tableOf(options->widgetOptions()));
    label->setColor(nodeColor);
    const WidgetOptions* common = options->widgetOptions();
    if (const ColorStruct* color = common ? common->color() : nullptr)
        label->setTextColor(Rgba8Color(color->r(), color->g(), color->b(), color->a()));
    label->setUnifySizeEnabled(false);
    label->ignoreContentAdaptWithSize(!options->isCustomSize());
    if (!label->isIgnoreContentAdaptWithSize() && common && common->size())
        label->setContentSize(Size(common->size()->x(), common->size()->y()));
}

Node* TextReader::createNodeFromOptions(const flatbuffers::Table* options) {
    ui::Text* label = ui::Text::create();
    if (label) applyOptions(label, options);
    return label;
}

bool TextReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const {
    return verifyTableAs<TextOptions>(verifier, options);
}

} // namespace talvikstudio
