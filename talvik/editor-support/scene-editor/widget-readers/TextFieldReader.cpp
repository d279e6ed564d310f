#include "editor-support/scene-editor/widget-readers/TextFieldReader.h"

#include <tinyxml2.h>

#include <cstring>

#include "WidgetTables_generated.h"
#include "device/FileUtils.h"
#include "editor-support/scene-editor/legacy/JsonValueHelper.h"
#include "editor-support/scene-editor/loader/EditorXml.h"
#include "editor-support/scene-editor/loader/LocalizationManager.h"
#include "editor-support/scene-editor/loader/ResourceOptions.h"
#include "scene/text/Label.h"
#include "widgets/TextField.h"

namespace talvikstudio {

using namespace talvik2d;
using namespace talvik2d::sceneexport;

void TextFieldReader::applyJsonProperties(ui::Widget* widget, const JsonValue& options) {
    auto* field = dynamic_cast<ui::TextField*>(widget);
    if (!field) return;
    const JsonValueHelper* json = JsonValueHelper::getInstance();
    WidgetReader::applyJsonProperties(widget, options);
    if (const char* placeHolder = json->getString(options, "placeHolder")) field->setPlaceHolder(placeHolder);
    // Spelt as the editor's files have always had it.
    field->setString(json->getString(options, "text", "Text Tield"));
    field->setFontSize(json->getInt(options, "fontSize", 20));
    field->setFontName(fontInFileDirectory(json->getString(options, "fontName", "")));
    if (json->hasMember(options, "touchSizeWidth") && json->hasMember(options, "touchSizeHeight"))
        field->setTouchSize(
            Size(json->getFloat(options, "touchSizeWidth"), json->getFloat(options, "touchSizeHeight")));
    const bool maxLengthEnabled = json->getBool(options, "maxLengthEnable");
    field->setMaxLengthEnabled(maxLengthEnabled);
    if (maxLengthEnabled) field->setMaxLength(json->getInt(options, "maxLength", 10));
    const bool password = json->getBool(options, "passwordEnable");
    field->setPasswordEnabled(password);
    if (password) field->setPasswordStyleText(json->getString(options, "passwordStyleText", "*"));
    applyJsonColorProperties(widget, options);
}

void TextFieldReader::applyBinaryJsonProperties(ui::Widget* widget, BinaryJsonLoader* loader,
                                                const BinaryJsonNode* options) {
    auto* field = dynamic_cast<ui::TextField*>(widget);
    if (!field) return;
    beginPendingProperties(widget);
    forEachBinaryJsonChild(loader, options,
                           [&](const BinaryJsonNode* child, const std::string& key, const char* value) {
                               if (applyCommonKey(widget, loader, child, key, value)) return;
                               if (key == "placeHolder")
                                   field->setPlaceHolder(value);
                               else if (key == "text")
                                   field->setString(value);
                               else if (key == "fontSize")
                                   field->setFontSize(intFromText(value));
                               else if (key == "fontName")
                                   field->setFontName(value);
                               else if (key == "touchSizeWidth")
                                   field->setTouchSize(Size(floatFromText(value), field->getTouchSize().height));
                               else if (key == "touchSizeHeight")
                                   field->setTouchSize(Size(field->getTouchSize().width, floatFromText(value)));
                               else if (key == "maxLengthEnable")
                                   field->setMaxLengthEnabled(boolFromText(value));
                               else if (key == "maxLength")
                                   field->setMaxLength(intFromText(value));
                               else if (key == "passwordEnable")
                                   field->setPasswordEnabled(boolFromText(value));
                               else if (key == "passwordStyleText")
                                   field->setPasswordStyleText(value);
                           });
    applyPendingProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> TextFieldReader::buildOptions(const tinyxml2::XMLElement* element,
                                                                      flatbuffers::FlatBufferBuilder* builder) {
    auto widgetOptions = WidgetReader::getInstance()->buildOptions(element, builder);
    std::string placeHolder = "Text Field", text, fontName, passwordStyle = "*";
    int fontSize = 20, maxLength = 10;
    bool localized = false, maxLengthEnabled = false, password = false, customSize = false;
    ResourceFields font;
    for (const tinyxml2::XMLAttribute* attr = element->FirstAttribute(); attr; attr = attr->Next()) {
        const char* key = attr->Name();
        const char* value = attr->Value();
        if (isWord(key, "PlaceHolderText"))
            placeHolder = value;
        else if (isWord(key, "LabelText"))
            text = value;
        else if (isWord(key, "FontName"))
            fontName = value;
        else if (isWord(key, "PasswordStyleText"))
            passwordStyle = value;
        else if (isWord(key, "FontSize"))
            fontSize = xmlInt(value);
        else if (isWord(key, "MaxLengthText"))
            maxLength = xmlInt(value);
        else if (isWord(key, "IsLocalized"))
            localized = xmlFlag(value);
        else if (isWord(key, "MaxLengthEnable"))
            maxLengthEnabled = xmlFlag(value);
        else if (isWord(key, "PasswordEnable"))
            password = xmlFlag(value);
        else if (isWord(key, "IsCustomSize"))
            customSize = xmlFlag(value);
    }
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        if (isWord(child->Name(), "FontResource")) readPlainResourceElement(child, &font);
    auto fontData = writeResource(builder, font);
    auto fontNameOffset = builder->CreateString(fontName);
    auto textOffset = builder->CreateString(text);
    auto placeHolderOffset = builder->CreateString(placeHolder);
    auto passwordOffset = builder->CreateString(passwordStyle);
    return tableOffset(CreateTextFieldOptions(
        *builder, flatbuffers::Offset<WidgetOptions>(widgetOptions.o), fontData, fontNameOffset, fontSize, textOffset,
        placeHolderOffset, password, passwordOffset, maxLengthEnabled, maxLength, 0, 0, customSize, localized));
}

void TextFieldReader::applyOptions(Node* node, const flatbuffers::Table* table) {
    auto* field = dynamic_cast<ui::TextField*>(node);
    const auto* options = optionsAs<TextFieldOptions>(table);
    if (!field || !options) return;
    field->setPlaceHolder(fieldText(options->placeHolder()));
    std::string text = fieldText(options->text());
    if (options->isLocalized()) {
        if (ILocalizationManager* manager = currentLocalizationManager()) text = manager->getLocalizedText(text);
        // A field holds one line: a translation keeps what comes before its first line break.
        const size_t lineBreak = text.find('\n');
        if (lineBreak != std::string::npos) text.erase(lineBreak);
    }
    field->setString(text);
    field->setFontSize(options->fontSize());
    field->setFontName(fieldText(options->fontName()));
    field->setMaxLengthEnabled(options->maxLengthEnabled());
    if (options->maxLengthEnabled()) field->setMaxLength(options->maxLength());
    field->setPasswordEnabled(options->passwordEnabled());
    if (options->passwordEnabled()) field->setPasswordStyleText(fieldText(options->passwordStyleText()).c_str());
    const std::string fontPath = resourcePath(options->fontResource());
    if (!fontPath.empty() && FileUtils::getInstance()->isFileExist(fontPath)) field->setFontName(fontPath);
    WidgetReader::applyOptions(field, tableOf(options->widgetOptions()));
    field->setUnifySizeEnabled(false);
    field->ignoreContentAdaptWithSize(false);
    if (!field->isIgnoreContentAdaptWithSize()) {
        if (auto* label = dynamic_cast<Label*>(field->getVirtualRenderer())) label->setLineBreakWithoutSpace(true);
        const WidgetOptions* common = options->widgetOptions();
        if (common && common->size()) field->setContentSize(Size(common->size()->x(), common->size()->y()));
    }
}

Node* TextFieldReader::createNodeFromOptions(const flatbuffers::Table* options) {
    ui::TextField* field = ui::TextField::create();
    if (field) applyOptions(field, options);
    return field;
}

bool TextFieldReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const {
    return verifyTableAs<TextFieldOptions>(verifier, options);
}

} // namespace talvikstudio
