#include "editor-support/scene-editor/widget-readers/SliderReader.h"

#include <tinyxml2.h>

#include <cstring>

#include "WidgetTables_generated.h"
#include "editor-support/scene-editor/legacy/JsonValueHelper.h"
#include "editor-support/scene-editor/loader/EditorXml.h"
#include "editor-support/scene-editor/loader/ResourceOptions.h"
#include "widgets/Slider.h"

namespace talvikstudio {

using namespace talvik2d;
using namespace talvik2d::sceneexport;

namespace {

// The five images in field order: the member and element names and the loader of each.
struct SliderImage {
    const char* key;
    const char* element;
};
const SliderImage kSliderImages[] = {
    {"barFileNameData", "BackGroundData"},  {"ballNormalData", "BallNormalData"},
    {"ballPressedData", "BallPressedData"}, {"ballDisabledData", "BallDisabledData"},
    {"progressBarData", "ProgressBarData"},
};

// The loader of the image at that index of the table above.
void loadSliderImage(ui::Slider* slider, int index, const std::string& name, TextureType type) {
    switch (index) {
    case 0:
        slider->loadBarTexture(name, type);
        break;
    case 1:
        slider->loadSlidBallTextureNormal(name, type);
        break;
    case 2:
        slider->loadSlidBallTexturePressed(name, type);
        break;
    case 3:
        slider->loadSlidBallTextureDisabled(name, type);
        break;
    default:
        slider->loadProgressBarTexture(name, type);
        break;
    }
}

} // namespace

void SliderReader::applyJsonProperties(ui::Widget* widget, const JsonValue& options) {
    auto* slider = dynamic_cast<ui::Slider*>(widget);
    if (!slider) return;
    const JsonValueHelper* json = JsonValueHelper::getInstance();
    WidgetReader::applyJsonProperties(widget, options);
    const bool scale9 = json->getBool(options, "scale9Enable");
    slider->setScale9Enabled(scale9);
    slider->setPercent(json->getInt(options, "percent"));
    const float length = json->getFloat(options, "length", 290);
    for (int i = 0; i < 5; ++i) {
        std::string name;
        const int type = jsonResource(options, kSliderImages[i].key, &name);
        loadSliderImage(slider, i, name, static_cast<TextureType>(type));
        // The bar's length follows the bar image.
        if (i == 0 && scale9) slider->setContentSize(Size(length, slider->getContentSize().height));
    }
    applyJsonColorProperties(widget, options);
}

void SliderReader::applyBinaryJsonProperties(ui::Widget* widget, BinaryJsonLoader* loader,
                                             const BinaryJsonNode* options) {
    auto* slider = dynamic_cast<ui::Slider*>(widget);
    if (!slider) return;
    beginPendingProperties(widget);
    int percent = slider->getPercent();
    float length = 0;
    forEachBinaryJsonChild(loader, options,
                           [&](const BinaryJsonNode* child, const std::string& key, const char* value) {
                               if (applyCommonKey(widget, loader, child, key, value)) return;
                               if (key == "scale9Enable") {
                                   slider->setScale9Enabled(boolFromText(value));
                               } else if (key == "percent") {
                                   percent = intFromText(value);
                               } else if (key == "length") {
                                   length = floatFromText(value);
                               } else {
                                   for (int i = 0; i < 5; ++i) {
                                       if (key != kSliderImages[i].key) continue;
                                       std::string name;
                                       const int type = binaryJsonResource(loader, child, &name);
                                       loadSliderImage(slider, i, name, static_cast<TextureType>(type));
                                       return;
                                   }
                               }
                           });
    if (slider->isScale9Enabled()) slider->setContentSize(Size(length, slider->getContentSize().height));
    slider->setPercent(percent);
    applyPendingProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> SliderReader::buildOptions(const tinyxml2::XMLElement* element,
                                                                   flatbuffers::FlatBufferBuilder* builder) {
    auto widgetOptions = WidgetReader::getInstance()->buildOptions(element, builder);
    ResourceFields files[5];
    int percent = 0;
    bool displayState = true;
    for (const tinyxml2::XMLAttribute* attr = element->FirstAttribute(); attr; attr = attr->Next()) {
        if (std::strcmp(attr->Name(), "PercentInfo") == 0)
            percent = xmlInt(attr->Value());
        else if (std::strcmp(attr->Name(), "DisplayState") == 0)
            displayState = xmlFlag(attr->Value());
    }
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        for (int i = 0; i < 5; ++i)
            if (std::strcmp(child->Name(), kSliderImages[i].element) == 0) readResourceElement(child, &files[i]);
    }
    flatbuffers::Offset<ResourceData> data[5];
    for (int i = 0; i < 5; ++i) data[i] = writeResource(builder, files[i]);
    return tableOffset(CreateSliderOptions(*builder, flatbuffers::Offset<WidgetOptions>(widgetOptions.o), data[0],
                                           data[1], data[2], data[3], data[4], percent, displayState));
}

void SliderReader::applyOptions(Node* node, const flatbuffers::Table* table) {
    auto* slider = dynamic_cast<ui::Slider*>(node);
    const auto* options = optionsAs<SliderOptions>(table);
    if (!slider || !options) return;
    const int percent = options->percent();
    const ResourceData* data[5] = {options->barFileNameData(), options->ballNormalData(), options->ballPressedData(),
                                   options->ballDisabledData(), options->progressBarData()};
    for (int i = 0; i < 5; ++i) {
        std::string path;
        int type = 0;
        if (loadableResource(data[i], &path, &type)) loadSliderImage(slider, i, path, static_cast<TextureType>(type));
    }
    slider->setBright(options->displayState());
    slider->setEnabled(options->displayState());
    WidgetReader::applyOptions(slider, tableOf(options->widgetOptions()));
    slider->setPercent(percent);
}

Node* SliderReader::createNodeFromOptions(const flatbuffers::Table* options) {
    ui::Slider* slider = ui::Slider::create();
    if (slider) applyOptions(slider, options);
    return slider;
}

bool SliderReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const {
    return verifyTableAs<SliderOptions>(verifier, options);
}

} // namespace talvikstudio
