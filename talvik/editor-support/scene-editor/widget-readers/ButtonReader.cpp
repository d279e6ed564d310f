#include "editor-support/scene-editor/widget-readers/ButtonReader.h"

#include <tinyxml2.h>

#include <cstring>

#include "WidgetTables_generated.h"
#include "device/FileUtils.h"
#include "editor-support/scene-editor/legacy/JsonValueHelper.h"
#include "editor-support/scene-editor/loader/EditorXml.h"
#include "editor-support/scene-editor/loader/LocalizationManager.h"
#include "editor-support/scene-editor/loader/ResourceOptions.h"
#include "scene/text/Label.h"
#include "widgets/Button.h"

namespace talvikstudio {

using namespace talvik2d;
using namespace talvik2d::sceneexport;

void ButtonReader::applyJsonProperties(ui::Widget* widget, const JsonValue& options) {
    auto* button = dynamic_cast<ui::Button*>(widget);
    if (!button) return;
    const JsonValueHelper* json = JsonValueHelper::getInstance();
    WidgetReader::applyJsonProperties(widget, options);
    const bool scale9 = json->getBool(options, "scale9Enable");
    button->setScale9Enabled(scale9);
    std::string name;
    int type = jsonResource(options, "normalData", &name);
    button->loadTextureNormal(name, static_cast<TextureType>(type));
    type = jsonResource(options, "pressedData", &name);
    button->loadTexturePressed(name, static_cast<TextureType>(type));
    type = jsonResource(options, "disabledData", &name);
    button->loadTextureDisabled(name, static_cast<TextureType>(type));
    if (scale9) {
        button->setCapInsets(jsonCapInsets(options, 0));
        if (json->hasMember(options, "scale9Width") && json->hasMember(options, "scale9Height"))
            button->setContentSize(
                Size(json->getFloat(options, "scale9Width"), json->getFloat(options, "scale9Height")));
    }
    if (const char* text = json->getString(options, "text")) button->setTitleText(text);
    button->setTitleColor(Rgb8Color(static_cast<uint8_t>(json->getInt(options, "textColorR", 255)),
                                    static_cast<uint8_t>(json->getInt(options, "textColorG", 255)),
                                    static_cast<uint8_t>(json->getInt(options, "textColorB", 255))));
    button->setTitleFontSize(static_cast<float>(json->getInt(options, "fontSize", 14)));
    button->setTitleFontName(json->getString(options, "fontName", ""));
    applyJsonColorProperties(widget, options);
}

void ButtonReader::applyBinaryJsonProperties(ui::Widget* widget, BinaryJsonLoader* loader,
                                             const BinaryJsonNode* options) {
    auto* button = dynamic_cast<ui::Button*>(widget);
    if (!button) return;
    WidgetReader::applyBinaryJsonProperties(widget, loader, options);
    beginPendingProperties(widget);
    Rect insets;
    Size scale9Size;
    Rgb8Color titleColor(255, 255, 255);
    forEachBinaryJsonChild(loader, options,
                           [&](const BinaryJsonNode* child, const std::string& key, const char* value) {
                               if (applyCommonKey(widget, loader, child, key, value)) return;
                               std::string name;
                               if (key == "scale9Enable") {
                                   button->setScale9Enabled(boolFromText(value));
                               } else if (key == "normalData") {
                                   const int type = binaryJsonResource(loader, child, &name);
                                   button->loadTextureNormal(name, static_cast<TextureType>(type));
                               } else if (key == "pressedData") {
                                   const int type = binaryJsonResource(loader, child, &name);
                                   button->loadTexturePressed(name, static_cast<TextureType>(type));
                               } else if (key == "disabledData") {
                                   const int type = binaryJsonResource(loader, child, &name);
                                   button->loadTextureDisabled(name, static_cast<TextureType>(type));
                               } else if (key == "text") {
                                   button->setTitleText(value);
                               } else if (capInsetKey(key, value, &insets)) {
                               } else if (key == "scale9Width") {
                                   scale9Size.width = floatFromText(value);
                               } else if (key == "scale9Height") {
                                   scale9Size.height = floatFromText(value);
                               } else if (key == "textColorR") {
                                   titleColor.r = static_cast<uint8_t>(intFromText(value) & 0xff);
                               } else if (key == "textColorG") {
                                   titleColor.g = static_cast<uint8_t>(intFromText(value) & 0xff);
                               } else if (key == "textColorB") {
                                   titleColor.b = static_cast<uint8_t>(intFromText(value) & 0xff);
                               } else if (key == "fontSize") {
                                   button->setTitleFontSize(floatFromText(value));
                               } else if (key == "fontName") {
                                   button->setTitleFontName(value);
                               }
                           });
    applyPendingProperties(widget);
    if (button->isScale9Enabled()) {
        button->setCapInsets(insets);
        button->setContentSize(scale9Size);
    }
    button->setTitleColor(titleColor);
}

flatbuffers::Offset<flatbuffers::Table> ButtonReader::buildOptions(const tinyxml2::XMLElement* element,
                                                                   flatbuffers::FlatBufferBuilder* builder) {
    auto widgetOptions = WidgetReader::getInstance()->buildOptions(element, builder);
    std::string text, fontName;
    ResourceFields normal, pressed, disabled, font;
    int fontSize = 14, outlineSize = 1, shadowBlurRadius = 0;
    ColorFields textColor, outlineColor{255, 0, 0, 0}, shadowColor{255, 0, 0, 0};
    float shadowOffsetX = 2, shadowOffsetY = -2;
    Rect capInsets;
    Size scale9Size;
    bool scale9 = false, displayState = true, outline = false, shadow = false, localized = false;
    for (const tinyxml2::XMLAttribute* attr = element->FirstAttribute(); attr; attr = attr->Next()) {
        const char* key = attr->Name();
        const char* value = attr->Value();
        if (isWord(key, "Scale9Enable")) {
            if (xmlFlag(value)) scale9 = true;
        } else if (xmlCapInsetAttribute(key, value, &capInsets)) {
        } else if (isWord(key, "ButtonText")) {
            text = value;
        } else if (isWord(key, "FontName")) {
            fontName = value;
        } else if (isWord(key, "FontSize")) {
            fontSize = xmlInt(value);
        } else if (isWord(key, "IsLocalized")) {
            localized = xmlFlag(value);
        } else if (isWord(key, "DisplayState")) {
            displayState = xmlFlag(value);
        } else if (isWord(key, "OutlineEnabled")) {
            outline = xmlFlag(value);
        } else if (isWord(key, "ShadowEnabled")) {
            shadow = xmlFlag(value);
        } else if (isWord(key, "OutlineSize")) {
            outlineSize = xmlInt(value);
        } else if (isWord(key, "ShadowBlurRadius")) {
            shadowBlurRadius = xmlInt(value);
        } else if (isWord(key, "ShadowOffsetX")) {
            shadowOffsetX = xmlFloat(value);
        } else if (isWord(key, "ShadowOffsetY")) {
            shadowOffsetY = xmlFloat(value);
        }
    }
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const char* name = child->Name();
        if (isWord(name, "Size")) {
            if (!scale9) continue;
            scale9Size.width = xmlFloat(xmlAttribute(child, "X", "0"));
            scale9Size.height = xmlFloat(xmlAttribute(child, "Y", "0"));
        } else if (isWord(name, "TextColor")) {
            ColorFields color = textColor;
            readColorElement(child, &color);
            textColor = ColorFields{255, color.r, color.g, color.b};
        } else if (isWord(name, "NormalFileData")) {
            readResourceElement(child, &normal);
        } else if (isWord(name, "PressedFileData")) {
            readResourceElement(child, &pressed);
        } else if (isWord(name, "DisabledFileData")) {
            readResourceElement(child, &disabled);
        } else if (isWord(name, "FontResource")) {
            readResourceElement(child, &font, false);
        } else if (isWord(name, "OutlineColor")) {
            readColorElement(child, &outlineColor);
        } else if (isWord(name, "ShadowColor")) {
            readColorElement(child, &shadowColor);
        }
    }
    auto normalData = writeResource(builder, normal);
    auto pressedData = writeResource(builder, pressed);
    auto disabledData = writeResource(builder, disabled);
    auto fontData = writeResource(builder, font);
    auto textOffset = builder->CreateString(text);
    auto fontNameOffset = builder->CreateString(fontName);
    const ColorStruct textColorStruct(textColor.a, textColor.r, textColor.g, textColor.b);
    const ColorStruct outlineStruct(outlineColor.a, outlineColor.r, outlineColor.g, outlineColor.b);
    const ColorStruct shadowStruct(shadowColor.a, shadowColor.r, shadowColor.g, shadowColor.b);
    const RectStruct insetsStruct(capInsets.origin.x, capInsets.origin.y, capInsets.size.width, capInsets.size.height);
    const Vec2Struct sizeStruct(scale9Size.width, scale9Size.height);
    return tableOffset(CreateButtonOptions(*builder, flatbuffers::Offset<WidgetOptions>(widgetOptions.o), normalData,
                                           pressedData, disabledData, fontData, textOffset, fontNameOffset, fontSize,
                                           &textColorStruct, &insetsStruct, &sizeStruct, scale9, displayState, outline,
                                           &outlineStruct, outlineSize, shadow, &shadowStruct, shadowOffsetX,
                                           shadowOffsetY, shadowBlurRadius, localized));
}

void ButtonReader::applyOptions(Node* node, const flatbuffers::Table* table) {
    auto* button = dynamic_cast<ui::Button*>(node);
    const auto* options = optionsAs<ButtonOptions>(table);
    if (!button || !options) return;
    button->setScale9Enabled(options->scale9Enabled());
    std::string path;
    int type = 0;
    if (loadableResource(options->normalData(), &path, &type))
        button->loadTextureNormal(path, static_cast<TextureType>(type));
    if (loadableResource(options->pressedData(), &path, &type))
        button->loadTexturePressed(path, static_cast<TextureType>(type));
    if (loadableResource(options->disabledData(), &path, &type))
        button->loadTextureDisabled(path, static_cast<TextureType>(type));
    const std::string text = fieldText(options->text());
    if (options->isLocalized()) {
        ILocalizationManager* manager = BinLocalizationManager::getInstance();
        button->setTitleText(manager ? manager->getLocalizedText(text) : text);
    } else {
        button->setTitleText(text);
    }
    if (const ColorStruct* color = options->textColor())
        button->setTitleColor(Rgb8Color(color->r(), color->g(), color->b()));
    button->setTitleFontSize(static_cast<float>(options->fontSize()));
    button->setTitleFontName(fieldText(options->fontName()));
    const std::string fontPath = resourcePath(options->fontResource());
    if (!fontPath.empty() && FileUtils::getInstance()->isFileExist(fontPath)) button->setTitleFontName(fontPath);
    button->setBright(options->displayState());
    button->setEnabled(options->displayState());
    Label* title = button->getTitleRenderer();
    if (title && options->outlineEnabled()) {
        if (const ColorStruct* color = options->outlineColor())
            title->enableOutline(Rgba8Color(color->r(), color->g(), color->b(), color->a()), options->outlineSize());
    }
    if (title && options->shadowEnabled()) {
        if (const ColorStruct* color = options->shadowColor())
            title->enableShadow(Rgba8Color(color->r(), color->g(), color->b(), color->a()),
                                Size(options->shadowOffsetX(), options->shadowOffsetY()), options->shadowBlurRadius());
    }
    WidgetReader::applyOptions(button, tableOf(options->widgetOptions()));
    if (options->scale9Enabled()) {
        button->setUnifySizeEnabled(false);
        button->ignoreContentAdaptWithSize(false);
        if (const RectStruct* insets = options->capInsets())
            button->setCapInsets(Rect(insets->x(), insets->y(), insets->width(), insets->height()));
        if (const Vec2Struct* size = options->scale9Size()) button->setContentSize(Size(size->x(), size->y()));
    } else if (const WidgetOptions* common = options->widgetOptions()) {
        if (const Vec2Struct* size = common->size()) button->setContentSize(Size(size->x(), size->y()));
    }
    button->setBright(options->displayState());
}

Node* ButtonReader::createNodeFromOptions(const flatbuffers::Table* options) {
    ui::Button* button = ui::Button::create();
    if (button) applyOptions(button, options);
    return button;
}

bool ButtonReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const {
    return verifyTableAs<ButtonOptions>(verifier, options);
}

} // namespace talvikstudio
