#include "editor-support/scene-editor/widget-readers/ImageViewReader.h"

#include <tinyxml2.h>

#include <cstring>

#include "WidgetTables_generated.h"
#include "editor-support/scene-editor/legacy/JsonValueHelper.h"
#include "editor-support/scene-editor/loader/EditorXml.h"
#include "editor-support/scene-editor/loader/ResourceOptions.h"
#include "widgets/ImageView.h"

namespace talvikstudio {

using namespace talvik2d;
using namespace talvik2d::sceneexport;

void ImageViewReader::applyJsonProperties(ui::Widget* widget, const JsonValue& options) {
    auto* image = dynamic_cast<ui::ImageView*>(widget);
    if (!image) return;
    const JsonValueHelper* json = JsonValueHelper::getInstance();
    WidgetReader::applyJsonProperties(widget, options);
    const JsonValue& file = json->getMember(options, "fileNameData");
    const char* path = json->getString(file, "path", "");
    if (*path) {
        std::string name;
        const int type = jsonResource(options, "fileNameData", &name);
        image->loadTexture(name, static_cast<TextureType>(type));
    }
    const bool scale9 = json->getBool(options, "scale9Enable");
    image->setScale9Enabled(scale9);
    if (scale9) {
        image->setContentSize(
            Size(json->getFloat(options, "scale9Width", 80), json->getFloat(options, "scale9Height", 80)));
        image->setCapInsets(jsonCapInsets(options, 1));
    }
    applyJsonColorProperties(widget, options);
}

void ImageViewReader::applyBinaryJsonProperties(ui::Widget* widget, BinaryJsonLoader* loader,
                                                const BinaryJsonNode* options) {
    auto* image = dynamic_cast<ui::ImageView*>(widget);
    if (!image) return;
    WidgetReader::applyBinaryJsonProperties(widget, loader, options);
    beginPendingProperties(widget);
    Rect insets(0, 0, 0, 0);
    forEachBinaryJsonChild(loader, options,
                           [&](const BinaryJsonNode* child, const std::string& key, const char* value) {
                               if (applyCommonKey(widget, loader, child, key, value)) return;
                               if (key == "scale9Enable") {
                                   image->setScale9Enabled(boolFromText(value));
                               } else if (key == "fileNameData") {
                                   std::string name;
                                   const int type = binaryJsonResource(loader, child, &name);
                                   image->loadTexture(name, static_cast<TextureType>(type));
                               } else if (key == "scale9Width") {
                                   image->setContentSize(Size(floatFromText(value), image->getContentSize().height));
                               } else if (key == "scale9Height") {
                                   image->setContentSize(Size(image->getContentSize().width, floatFromText(value)));
                               } else if (capInsetKey(key, value, &insets)) {
                               }
                           });
    if (image->isScale9Enabled()) image->setCapInsets(insets);
    applyPendingProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> ImageViewReader::buildOptions(const tinyxml2::XMLElement* element,
                                                                      flatbuffers::FlatBufferBuilder* builder) {
    auto widgetOptions = WidgetReader::getInstance()->buildOptions(element, builder);
    ResourceFields file;
    bool scale9 = false;
    Rect insets;
    Size size;
    for (const tinyxml2::XMLAttribute* attr = element->FirstAttribute(); attr; attr = attr->Next()) {
        const char* key = attr->Name();
        if (isWord(key, "Scale9Enable")) {
            if (xmlFlag(attr->Value())) scale9 = true;
        } else if (xmlCapInsetAttribute(key, attr->Value(), &insets)) {
        }
    }
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (isWord(child->Name(), "Size") && scale9) {
            size.width = xmlFloat(xmlAttribute(child, "X", "0"));
            size.height = xmlFloat(xmlAttribute(child, "Y", "0"));
        } else if (isWord(child->Name(), "FileData")) {
            readResourceElement(child, &file);
        }
    }
    auto fileData = writeResource(builder, file);
    const RectStruct insetsStruct(insets.origin.x, insets.origin.y, insets.size.width, insets.size.height);
    const Vec2Struct sizeStruct(size.width, size.height);
    return tableOffset(CreateImageViewOptions(*builder, flatbuffers::Offset<WidgetOptions>(widgetOptions.o), fileData,
                                              &insetsStruct, &sizeStruct, scale9));
}

void ImageViewReader::applyOptions(Node* node, const flatbuffers::Table* table) {
    auto* image = dynamic_cast<ui::ImageView*>(node);
    const auto* options = optionsAs<ImageViewOptions>(table);
    if (!image || !options) return;
    std::string path;
    int type = 0;
    if (loadableResource(options->fileNameData(), &path, &type))
        image->loadTexture(path, static_cast<TextureType>(type));
    image->setScale9Enabled(options->scale9Enabled());
    WidgetReader::applyOptions(image, tableOf(options->widgetOptions()));
    if (options->scale9Enabled()) {
        image->setUnifySizeEnabled(false);
        image->ignoreContentAdaptWithSize(false);
        if (const Vec2Struct* size = options->scale9Size()) image->setContentSize(Size(size->x(), size->y()));
        if (const RectStruct* insets = options->capInsets())
            image->setCapInsets(Rect(insets->x(), insets->y(), insets->width(), insets->height()));
    } else if (const WidgetOptions* common = options->widgetOptions()) {
        if (const Vec2Struct* size = common->size()) image->setContentSize(Size(size->x(), size->y()));
    }
}

Node* ImageViewReader::createNodeFromOptions(const flatbuffers::Table* options) {
    ui::ImageView* image = ui::ImageView::create();
    if (image) applyOptions(image, options);
    return image;
}

bool ImageViewReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const {
    return verifyTableAs<ImageViewOptions>(verifier, options);
}

} // namespace talvikstudio
