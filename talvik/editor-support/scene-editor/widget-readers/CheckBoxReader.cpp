#include "editor-support/scene-editor/widget-readers/CheckBoxReader.h"

#include <tinyxml2.h>

#include <cstring>

#include "WidgetTables_generated.h"
#include "editor-support/scene-editor/loader/EditorXml.h"
#include "editor-support/scene-editor/loader/ResourceOptions.h"
#include "widgets/CheckBox.h"

namespace talvikstudio {

using namespace talvik2d;
using namespace talvik2d::sceneexport;

namespace {

// The five images in field order: the member and element names and the loader of each.
struct CheckBoxImage {
    const char* key;
    const char* element;
};
const CheckBoxImage kCheckBoxImages[] = {
    {"backGroundBoxData", "NormalBackFileData"},       {"backGroundBoxSelectedData", "PressedBackFileData"},
    {"frontCrossData", "NodeNormalFileData"},          {"backGroundBoxDisabledData", "DisableBackFileData"},
    {"frontCrossDisabledData", "NodeDisableFileData"},
};

} // namespace

void loadCheckButtonImage(ui::AbstractCheckButton* button, int index, const std::string& name, TextureType type) {
    switch (index) {
    case 0:
        button->loadTextureBackGround(name, type);
        break;
    case 1:
        button->loadTextureBackGroundSelected(name, type);
        break;
    case 2:
        button->loadTextureFrontCross(name, type);
        break;
    case 3:
        button->loadTextureBackGroundDisabled(name, type);
        break;
    default:
        button->loadTextureFrontCrossDisabled(name, type);
        break;
    }
}

void CheckBoxReader::applyJsonProperties(ui::Widget* widget, const JsonValue& options) {
    auto* box = dynamic_cast<ui::CheckBox*>(widget);
    if (!box) return;
    WidgetReader::applyJsonProperties(widget, options);
    for (int i = 0; i < 5; ++i) {
        std::string name;
        const int type = jsonResource(options, kCheckBoxImages[i].key, &name);
        loadCheckButtonImage(box, i, name, static_cast<TextureType>(type));
    }
    applyJsonColorProperties(widget, options);
}

void CheckBoxReader::applyBinaryJsonProperties(ui::Widget* widget, BinaryJsonLoader* loader,
                                               const BinaryJsonNode* options) {
    auto* box = dynamic_cast<ui::CheckBox*>(widget);
    if (!box) return;
    beginPendingProperties(widget);
    forEachBinaryJsonChild(loader, options,
                           [&](const BinaryJsonNode* child, const std::string& key, const char* value) {
                               if (applyCommonKey(widget, loader, child, key, value)) return;
                               for (int i = 0; i < 5; ++i) {
                                   if (key != kCheckBoxImages[i].key) continue;
                                   std::string name;
                                   const int type = binaryJsonResource(loader, child, &name);
                                   loadCheckButtonImage(box, i, name, static_cast<TextureType>(type));
                                   return;
                               }
                           });
    applyPendingProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> CheckBoxReader::buildOptions(const tinyxml2::XMLElement* element,
                                                                     flatbuffers::FlatBufferBuilder* builder) {
    auto widgetOptions = WidgetReader::getInstance()->buildOptions(element, builder);
    ResourceFields files[5];
    bool selected = false, displayState = true;
    for (const tinyxml2::XMLAttribute* attr = element->FirstAttribute(); attr; attr = attr->Next()) {
        if (std::strcmp(attr->Name(), "CheckedState") == 0)
            selected = xmlFlag(attr->Value());
        else if (std::strcmp(attr->Name(), "DisplayState") == 0)
            displayState = xmlFlag(attr->Value());
    }
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        for (int i = 0; i < 5; ++i)
            if (std::strcmp(child->Name(), kCheckBoxImages[i].element) == 0) readResourceElement(child, &files[i]);
    }
    flatbuffers::Offset<ResourceData> data[5];
    for (int i = 0; i < 5; ++i) data[i] = writeResource(builder, files[i]);
    return tableOffset(CreateCheckBoxOptions(*builder, flatbuffers::Offset<WidgetOptions>(widgetOptions.o), data[0],
                                             data[1], data[2], data[3], data[4], selected, displayState));
}

void CheckBoxReader::applyOptions(Node* node, const flatbuffers::Table* table) {
    auto* box = dynamic_cast<ui::CheckBox*>(node);
    const auto* options = optionsAs<CheckBoxOptions>(table);
    if (!box || !options) return;
    const ResourceData* data[5] = {options->backGroundBoxData(), options->backGroundBoxSelectedData(),
                                   options->frontCrossData(), options->backGroundBoxDisabledData(),
                                   options->frontCrossDisabledData()};
    for (int i = 0; i < 5; ++i) {
        std::string path;
        int type = 0;
        if (loadableResource(data[i], &path, &type)) loadCheckButtonImage(box, i, path, static_cast<TextureType>(type));
    }
    box->setSelected(options->selectedState());
    box->setBright(options->displayState());
    box->setEnabled(options->displayState());
    WidgetReader::applyOptions(box, tableOf(options->widgetOptions()));
}

Node* CheckBoxReader::createNodeFromOptions(const flatbuffers::Table* options) {
    ui::CheckBox* box = ui::CheckBox::create();
    if (box) applyOptions(box, options);
    return box;
}

bool CheckBoxReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const {
    return verifyTableAs<CheckBoxOptions>(verifier, options);
}

} // namespace talvikstudio
