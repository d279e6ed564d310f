#include "editor-support/scene-editor/widget-readers/TextAtlasReader.h"

#include <tinyxml2.h>

#include <cmath>
#include <cstring>

#include "WidgetTables_generated.h"
#include "device/FileUtils.h"
#include "editor-support/scene-editor/legacy/GUIReader.h"
#include "editor-support/scene-editor/legacy/JsonValueHelper.h"
#include "editor-support/scene-editor/loader/EditorXml.h"
#include "editor-support/scene-editor/loader/ResourceOptions.h"
#include "widgets/TextAtlas.h"

namespace talvikstudio {

using namespace talvik2d;
using namespace talvik2d::sceneexport;

void TextAtlasReader::applyJsonProperties(ui::Widget* widget, const JsonValue& options) {
    auto* atlas = dynamic_cast<ui::TextAtlas*>(widget);
    if (!atlas) return;
    const JsonValueHelper* json = JsonValueHelper::getInstance();
    WidgetReader::applyJsonProperties(widget, options);
    const JsonValue& file = json->getMember(options, "charMapFileData");
    if (json->getInt(file, "resourceType") == 0) {
        GUIReader* reader = GUIReader::getInstance();
        const std::string image =
            (reader ? reader->getFileDirectory() : std::string()) + json->getString(file, "path", "");
        atlas->setProperty(json->getString(options, "stringValue", "12345678"), image,
                           json->getInt(options, "itemWidth", 24), json->getInt(options, "itemHeight", 32),
                           json->getString(options, "startCharMap", ""));
    }
    applyJsonColorProperties(widget, options);
}

void TextAtlasReader::applyBinaryJsonProperties(ui::Widget* widget, BinaryJsonLoader* loader,
                                                const BinaryJsonNode* options) {
    auto* atlas = dynamic_cast<ui::TextAtlas*>(widget);
    if (!atlas) return;
    beginPendingProperties(widget);
    std::string text, image, startChar;
    // Without cell members the cells are those of the JSON form.
    float itemWidth = 24, itemHeight = 32;
    bool haveImage = false;
    int type = 0;
    forEachBinaryJsonChild(loader, options,
                           [&](const BinaryJsonNode* child, const std::string& key, const char* value) {
                               if (applyCommonKey(widget, loader, child, key, value)) return;
                               if (key == "stringValue") {
                                   text = value;
                               } else if (key == "charMapFileData") {
                                   type = binaryJsonResource(loader, child, &image);
                                   haveImage = true;
                               } else if (key == "itemWidth") {
                                   itemWidth = floatFromText(value);
                               } else if (key == "itemHeight") {
                                   itemHeight = floatFromText(value);
                               } else if (key == "startCharMap") {
                                   startChar = value;
                               }
                           });
    if (haveImage && type == 0)
        atlas->setProperty(text, image, truncatedInt(itemWidth), truncatedInt(itemHeight), startChar);
    applyPendingProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> TextAtlasReader::buildOptions(const tinyxml2::XMLElement* element,
                                                                      flatbuffers::FlatBufferBuilder* builder) {
    auto widgetOptions = WidgetReader::getInstance()->buildOptions(element, builder);
    std::string text = "0123456789", startChar;
    int width = 0, height = 0;
    ResourceFields file;
    for (const tinyxml2::XMLAttribute* attr = element->FirstAttribute(); attr; attr = attr->Next()) {
        if (std::strcmp(attr->Name(), "LabelText") == 0)
            text = attr->Value();
        else if (std::strcmp(attr->Name(), "StartChar") == 0)
            startChar = attr->Value();
        else if (std::strcmp(attr->Name(), "CharWidth") == 0)
            width = xmlInt(attr->Value());
        else if (std::strcmp(attr->Name(), "CharHeight") == 0)
            height = xmlInt(attr->Value());
    }
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        if (std::strcmp(child->Name(), "LabelAtlasFileImage_CNB") == 0) readPlainResourceElement(child, &file);
    auto fileData = writeResource(builder, file);
    auto textOffset = builder->CreateString(text);
    auto startOffset = builder->CreateString(startChar);
    return tableOffset(CreateTextAtlasOptions(*builder, flatbuffers::Offset<WidgetOptions>(widgetOptions.o), fileData,
                                              textOffset, startOffset, width, height));
}

void TextAtlasReader::applyOptions(Node* node, const flatbuffers::Table* table) {
    auto* atlas = dynamic_cast<ui::TextAtlas*>(node);
    const auto* options = optionsAs<TextAtlasOptions>(table);
    if (!atlas || !options) return;
    const ResourceData* file = options->charMapFileData();
    if (file && file->resourceType() == 0) {
        const std::string path = resourcePath(file);
        if (!path.empty() && FileUtils::getInstance()->isFileExist(path))
            atlas->setProperty(fieldText(options->stringValue()), path, options->itemWidth(), options->itemHeight(),
                               fieldText(options->startCharMap()));
    }
    WidgetReader::applyOptions(atlas, tableOf(options->widgetOptions()));
    atlas->ignoreContentAdaptWithSize(true);
}

Node* TextAtlasReader::createNodeFromOptions(const flatbuffers::Table* options) {
    ui::TextAtlas* atlas = ui::TextAtlas::create();
    if (atlas) applyOptions(atlas, options);
    return atlas;
}

bool TextAtlasReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const {
    return verifyTableAs<TextAtlasOptions>(verifier, options);
}

} // namespace talvikstudio
