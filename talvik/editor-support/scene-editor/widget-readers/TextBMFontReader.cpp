#include "editor-support/scene-editor/widget-readers/TextBMFontReader.h"

#include <tinyxml2.h>

#include <cstring>

#include "WidgetTables_generated.h"
#include "device/FileUtils.h"
#include "editor-support/scene-editor/legacy/GUIReader.h"
#include "editor-support/scene-editor/legacy/JsonValueHelper.h"
#include "editor-support/scene-editor/loader/EditorXml.h"
#include "editor-support/scene-editor/loader/LocalizationManager.h"
#include "editor-support/scene-editor/loader/ResourceOptions.h"
#include "scene/text/FontAtlas.h"
#include "scene/text/FontAtlasRegistry.h"
#include "widgets/TextBMFont.h"

namespace talvikstudio {

using namespace talvik2d;
using namespace talvik2d::sceneexport;

namespace {

// Sets the font when an atlas can be had for it. A cached atlas is only looked at (no reference taken); one
// built here is handed to the widget first and the build's reference given back after, so the atlas lives
// as long as its widgets and each font file is built once for them.
void setFontIfUsable(ui::TextBMFont* label, const std::string& path) {
    FontAtlas* built = nullptr;
    if (!FontAtlasRegistry::findCached(FontAtlasRegistry::keyForFNT(path, Vec2(0, 0)))) {
        built = FontAtlasRegistry::getFontAtlasFNT(path, Vec2(0, 0));
        if (!built) return;
    }
    label->setFntFile(path);
    if (built) FontAtlasRegistry::releaseFontAtlas(built);
}

} // namespace

void TextBMFontReader::applyJsonProperties(ui::Widget* widget, const JsonValue& options) {
    auto* label = dynamic_cast<ui::TextBMFont*>(widget);
    if (!label) return;
    const JsonValueHelper* json = JsonValueHelper::getInstance();
    WidgetReader::applyJsonProperties(widget, options);
    const JsonValue& file = json->getMember(options, "fileNameData");
    if (json->getInt(file, "resourceType") == 0) {
        GUIReader* reader = GUIReader::getInstance();
        label->setFntFile((reader ? reader->getFileDirectory() : std::string()) + json->getString(file, "path", ""));
    }
    label->setString(json->getString(options, "text", "Text Label"));
    applyJsonColorProperties(widget, options);
}

void TextBMFontReader::applyBinaryJsonProperties(ui::Widget* widget, BinaryJsonLoader* loader,
                                                 const BinaryJsonNode* options) {
    auto* label = dynamic_cast<ui::TextBMFont*>(widget);
    if (!label) return;
    beginPendingProperties(widget);
    forEachBinaryJsonChild(loader, options,
                           [&](const BinaryJsonNode* child, const std::string& key, const char* value) {
                               if (applyCommonKey(widget, loader, child, key, value)) return;
                               if (key == "fileNameData") {
                                   std::string name;
                                   if (binaryJsonResource(loader, child, &name) == 0) label->setFntFile(name);
                               } else if (key == "text") {
                                   label->setString(value);
                               }
                           });
    applyPendingProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> TextBMFontReader::buildOptions(const tinyxml2::XMLElement* element,
                                                                       flatbuffers::FlatBufferBuilder* builder) {
    auto widgetOptions = WidgetReader::getInstance()->buildOptions(element, builder);
    std::string text = "Fnt Text Label";
    bool localized = false;
    ResourceFields file;
    for (const tinyxml2::XMLAttribute* attr = element->FirstAttribute(); attr; attr = attr->Next()) {
        if (std::strcmp(attr->Name(), "LabelText") == 0)
            text = attr->Value();
        else if (std::strcmp(attr->Name(), "IsLocalized") == 0)
            localized = xmlFlag(attr->Value());
    }
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        if (std::strcmp(child->Name(), "LabelBMFontFile_CNB") == 0) readPlainResourceElement(child, &file);
    auto fileData = writeResource(builder, file);
    auto textOffset = builder->CreateString(text);
    return tableOffset(CreateTextBMFontOptions(*builder, flatbuffers::Offset<WidgetOptions>(widgetOptions.o), fileData,
                                               textOffset, localized));
}

void TextBMFontReader::applyOptions(Node* node, const flatbuffers::Table* table) {
    auto* label = dynamic_cast<ui::TextBMFont*>(node);
    const auto* options = optionsAs<TextBMFontOptions>(table);
    if (!label || !options) return;
    const ResourceData* file = options->fileNameData();
    const std::string path = resourcePath(file);
    if ((!file || file->resourceType() == 0) && !path.empty() && FileUtils::getInstance()->isFileExist(path))
        setFontIfUsable(label, path);
    const std::string text = fieldText(options->text());
    ILocalizationManager* manager = options->isLocalized() ? currentLocalizationManager() : nullptr;
    label->setString(manager ? manager->getLocalizedText(text) : text);
    WidgetReader::applyOptions(label, tableOf(options->widgetOptions()));
    label->ignoreContentAdaptWithSize(true);
}

Node* TextBMFontReader::createNodeFromOptions(const flatbuffers::Table* options) {
    ui::TextBMFont* label = ui::TextBMFont::create();
    if (label) applyOptions(label, options);
    return label;
}

bool TextBMFontReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const {
    return verifyTableAs<TextBMFontOptions>(verifier, options);
}

} // namespace talvikstudio
