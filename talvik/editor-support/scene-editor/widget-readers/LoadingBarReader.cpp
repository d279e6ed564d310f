#include "editor-support/scene-editor/widget-readers/LoadingBarReader.h"

#include <tinyxml2.h>

#include <cmath>
#include <cstring>

#include "WidgetTables_generated.h"
#include "editor-support/scene-editor/legacy/JsonValueHelper.h"
#include "editor-support/scene-editor/loader/EditorXml.h"
#include "editor-support/scene-editor/loader/ResourceOptions.h"
#include "widgets/LoadingBar.h"

namespace talvikstudio {

using namespace talvik2d;
using namespace talvik2d::sceneexport;

namespace {

// The bar knows two directions; any other number fills from the right as the editor's words do.
ui::LoadingBar::Direction barDirection(int value) {
    return value == 0 ? ui::LoadingBar::Direction::LEFT : ui::LoadingBar::Direction::RIGHT;
}

} // namespace

void LoadingBarReader::applyJsonProperties(ui::Widget* widget, const JsonValue& options) {
    auto* bar = dynamic_cast<ui::LoadingBar*>(widget);
    if (!bar) return;
    const JsonValueHelper* json = JsonValueHelper::getInstance();
    WidgetReader::applyJsonProperties(widget, options);
    std::string name;
    const int type = jsonResource(options, "textureData", &name);
    bar->loadTexture(name, static_cast<TextureType>(type));
    const bool scale9 = json->getBool(options, "scale9Enable");
    bar->setScale9Enabled(scale9);
    const Rect insets = jsonCapInsets(options, 1);
    if (scale9) bar->setCapInsets(insets);
    bar->setContentSize(Size(json->getFloat(options, "width"), json->getFloat(options, "height")));
    bar->setDirection(barDirection(json->getInt(options, "direction")));
    bar->setPercent(static_cast<float>(json->getInt(options, "percent", 100)));
    applyJsonColorProperties(widget, options);
}

void LoadingBarReader::applyBinaryJsonProperties(ui::Widget* widget, BinaryJsonLoader* loader,
                                                 const BinaryJsonNode* options) {
    auto* bar = dynamic_cast<ui::LoadingBar*>(widget);
    if (!bar) return;
    WidgetReader::applyBinaryJsonProperties(widget, loader, options);
    beginPendingProperties(widget);
    int percent = truncatedInt(bar->getPercent());
    Rect insets(0, 0, 0, 0);
    forEachBinaryJsonChild(loader, options,
                           [&](const BinaryJsonNode* child, const std::string& key, const char* value) {
                               if (applyCommonKey(widget, loader, child, key, value)) return;
                               if (key == "scale9Enable") {
                                   bar->setScale9Enabled(boolFromText(value));
                               } else if (key == "textureData") {
                                   std::string name;
                                   const int type = binaryJsonResource(loader, child, &name);
                                   bar->loadTexture(name, static_cast<TextureType>(type));
                               } else if (capInsetKey(key, value, &insets)) {
                               } else if (key == "direction") {
                                   bar->setDirection(barDirection(intFromText(value)));
                               } else if (key == "percent") {
                                   percent = intFromText(value);
                               }
                           });
    if (bar->isScale9Enabled()) bar->setCapInsets(insets);
    bar->setPercent(static_cast<float>(percent));
    applyPendingProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> LoadingBarReader::buildOptions(const tinyxml2::XMLElement* element,
                                                                       flatbuffers::FlatBufferBuilder* builder) {
    auto widgetOptions = WidgetReader::getInstance()->buildOptions(element, builder);
    ResourceFields texture;
    int percent = 80, direction = 0;
    for (const tinyxml2::XMLAttribute* attr = element->FirstAttribute(); attr; attr = attr->Next()) {
        if (std::strcmp(attr->Name(), "ProgressType") == 0)
            direction = std::strcmp(attr->Value(), "Left_To_Right") == 0 ? 0 : 1;
        else if (std::strcmp(attr->Name(), "ProgressInfo") == 0)
            percent = xmlInt(attr->Value());
    }
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        if (std::strcmp(child->Name(), "ImageFileData") == 0) readResourceElement(child, &texture);
    auto textureData = writeResource(builder, texture);
    return tableOffset(CreateLoadingBarOptions(*builder, flatbuffers::Offset<WidgetOptions>(widgetOptions.o),
                                               textureData, percent, direction));
}

void LoadingBarReader::applyOptions(Node* node, const flatbuffers::Table* table) {
    auto* bar = dynamic_cast<ui::LoadingBar*>(node);
    const auto* options = optionsAs<LoadingBarOptions>(table);
    if (!bar || !options) return;
    std::string path;
    int type = 0;
    if (loadableResource(options->textureData(), &path, &type)) bar->loadTexture(path, static_cast<TextureType>(type));
    bar->setDirection(barDirection(options->direction()));
    bar->setPercent(static_cast<float>(options->percent()));
    WidgetReader::applyOptions(bar, tableOf(options->widgetOptions()));
}

Node* LoadingBarReader::createNodeFromOptions(const flatbuffers::Table* options) {
    ui::LoadingBar* bar = ui::LoadingBar::create();
    if (bar) applyOptions(bar, options);
    return bar;
}

bool LoadingBarReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const {
    return verifyTableAs<LoadingBarOptions>(verifier, options);
}

} // namespace talvikstudio
