#include "editor-support/scene-editor/widget-readers/LayoutReader.h"

#include <tinyxml2.h>

#include <cstring>

#include "WidgetTables_generated.h"
#include "editor-support/scene-editor/legacy/JsonValueHelper.h"
#include "editor-support/scene-editor/loader/EditorXml.h"
#include "runtime/Director.h"
#include "widgets/PageView.h"

namespace talvikstudio {

using namespace talvik2d;
using namespace talvik2d::sceneexport;

namespace {

// A colour type outside the three draws no background colour.
ui::Layout::BackGroundColorType colorType(int value) {
    return value >= 0 && value <= 2 ? static_cast<ui::Layout::BackGroundColorType>(value)
                                    : ui::Layout::BackGroundColorType::NONE;
}

// A type outside the four kinds lays the panel out as absolute.
ui::Layout::Type layoutType(int value) {
    return value >= 0 && value <= 3 ? static_cast<ui::Layout::Type>(value) : ui::Layout::Type::ABSOLUTE;
}

struct JsonColorDefaults {
    Rgb8Color solid, start, end;
};

// The editor gave each panel kind its own background colours; a page view is also a list view, and a
// list view a scroll view, so the most derived kind is tested first.
JsonColorDefaults jsonColorDefaults(ui::Widget* widget) {
    if (dynamic_cast<ui::PageView*>(widget)) return {{150, 150, 100}, {255, 255, 255}, {255, 150, 100}};
    if (dynamic_cast<ui::ListView*>(widget)) return {{150, 150, 255}, {255, 255, 255}, {150, 150, 255}};
    if (dynamic_cast<ui::ScrollView*>(widget)) return {{255, 150, 100}, {255, 255, 255}, {255, 150, 100}};
    return {{150, 200, 255}, {255, 255, 255}, {150, 200, 255}};
}

Rgb8Color rgb(const ColorStruct* color) {
    return color ? Rgb8Color(color->r(), color->g(), color->b()) : Rgb8Color(255, 255, 255);
}

} // namespace

void LayoutReader::applyJsonProperties(ui::Widget* widget, const JsonValue& options) {
    auto* layout = dynamic_cast<ui::Layout*>(widget);
    if (!layout) return;
    const JsonValueHelper* json = JsonValueHelper::getInstance();
    WidgetReader::applyJsonProperties(widget, options);
    Size size(json->getFloat(options, "width"), json->getFloat(options, "height"));
    if (json->hasMember(options, "adaptScreen") && json->getBool(options, "adaptScreen"))
        size = Director::getInstance()->getWinSize();
    layout->setContentSize(size);
    layout->setClippingEnabled(json->getBool(options, "clipAble"));
    const bool scale9 = json->getBool(options, "backGroundScale9Enable");
    layout->setBackGroundImageScale9Enabled(scale9);
    const JsonColorDefaults defaults = jsonColorDefaults(widget);
    auto color = [&](const char* r, const char* g, const char* b, const Rgb8Color& fallback) {
        return Rgb8Color(static_cast<uint8_t>(json->getInt(options, r, fallback.r)),
                         static_cast<uint8_t>(json->getInt(options, g, fallback.g)),
                         static_cast<uint8_t>(json->getInt(options, b, fallback.b)));
    };
    const Rgb8Color solid = color("bgColorR", "bgColorG", "bgColorB", defaults.solid);
    const Rgb8Color start = color("bgStartColorR", "bgStartColorG", "bgStartColorB", defaults.start);
    const Rgb8Color end = color("bgEndColorR", "bgEndColorG", "bgEndColorB", defaults.end);
    layout->setBackGroundColorVector(
        Vec2(json->getFloat(options, "vectorX"), json->getFloat(options, "vectorY", -0.5f)));
    const uint8_t opacity = static_cast<uint8_t>(json->getInt(options, "bgColorOpacity", 100));
    layout->setBackGroundColorType(colorType(json->getInt(options, "colorType", 1)));
    layout->setBackGroundColor(start, end);
    layout->setBackGroundColor(solid);
    layout->setBackGroundColorOpacity(opacity);
    std::string image;
    const int type = jsonResource(options, "backGroundImageData", &image);
    layout->setBackGroundImage(image, static_cast<TextureType>(type));
    if (scale9) layout->setBackGroundImageCapInsets(jsonCapInsets(options, 1));
    if (json->hasMember(options, "layoutType")) layout->setLayoutType(layoutType(json->getInt(options, "layoutType")));
    layout->setBackGroundImageColor(Rgb8Color(static_cast<uint8_t>(json->getInt(options, "colorR", 255)),
                                              static_cast<uint8_t>(json->getInt(options, "colorG", 255)),
                                              static_cast<uint8_t>(json->getInt(options, "colorB", 255))));
    layout->setBackGroundImageOpacity(static_cast<uint8_t>(json->getInt(options, "opacity", 255)));
    applyJsonColorProperties(widget, options);
}

void LayoutReader::applyBinaryJsonProperties(ui::Widget* widget, BinaryJsonLoader* loader,
                                             const BinaryJsonNode* options) {
    auto* layout = dynamic_cast<ui::Layout*>(widget);
    if (!layout) return;
    WidgetReader::applyBinaryJsonProperties(widget, loader, options);
    beginPendingProperties(widget);
    int opacity = layout->getBackGroundColorOpacity();
    Rgb8Color solid(0, 0, 0), start(0, 0, 0), end(0, 0, 0);
    Vec2 vector(0, 0);
    Rect insets(0, 0, 0, 0);
    int type = 0;
    auto channel = [&](const char* value) { return static_cast<uint8_t>(intFromText(value) & 0xff); };
    forEachBinaryJsonChild(loader, options,
                           [&](const BinaryJsonNode* child, const std::string& key, const char* value) {
                               if (applyCommonKey(widget, loader, child, key, value)) return;
                               if (key == "adaptScreen")
                                   pendingAdaptScreen = boolFromText(value);
                               else if (key == "clipAble")
                                   layout->setClippingEnabled(boolFromText(value));
                               else if (key == "backGroundScale9Enable")
                                   layout->setBackGroundImageScale9Enabled(boolFromText(value));
                               else if (key == "bgColorR")
                                   solid.r = channel(value);
                               else if (key == "bgColorG")
                                   solid.g = channel(value);
                               else if (key == "bgColorB")
                                   solid.b = channel(value);
                               else if (key == "bgStartColorR")
                                   start.r = channel(value);
                               else if (key == "bgStartColorG")
                                   start.g = channel(value);
                               else if (key == "bgStartColorB")
                                   start.b = channel(value);
                               else if (key == "bgEndColorR")
                                   end.r = channel(value);
                               else if (key == "bgEndColorG")
                                   end.g = channel(value);
                               else if (key == "bgEndColorB")
                                   end.b = channel(value);
                               else if (key == "vectorX")
                                   vector.x = floatFromText(value);
                               else if (key == "vectorY")
                                   vector.y = floatFromText(value);
                               else if (key == "bgColorOpacity")
                                   opacity = intFromText(value) & 0xff;
                               else if (key == "colorType")
                                   layout->setBackGroundColorType(colorType(intFromText(value)));
                               else if (key == "backGroundImageData") {
                                   std::string image;
                                   const int imageType = binaryJsonResource(loader, child, &image);
                                   layout->setBackGroundImage(image, static_cast<TextureType>(imageType));
                               } else if (key == "layoutType") {
                                   type = intFromText(value);
                               } else {
                                   capInsetKey(key, value, &insets);
                               }
                           });
    layout->setBackGroundColor(start, end);
    layout->setBackGroundColor(solid);
    layout->setBackGroundColorVector(vector);
    layout->setBackGroundColorOpacity(static_cast<uint8_t>(opacity));
    layout->setBackGroundImageColor(pendingColor);
    layout->setBackGroundImageOpacity(static_cast<uint8_t>(pendingOpacity & 0xff));
    if (layout->isBackGroundImageScale9Enabled()) layout->setBackGroundImageCapInsets(insets);
    layout->setLayoutType(layoutType(type));
    applyPendingProperties(widget);
}

bool LayoutReader::readPanelAttribute(const char* name, const char* value, PanelFields* fields) {
    if (isWord(name, "ClipAble"))
        fields->clip = xmlFlag(value);
    else if (isWord(name, "ComboBoxIndex"))
        fields->colorType = xmlInt(value);
    else if (isWord(name, "BackColorAlpha"))
        fields->opacity = static_cast<uint8_t>(xmlInt(value));
    else if (isWord(name, "Scale9Enable"))
        fields->scale9 = xmlFlag(value);
    else
        return xmlCapInsetAttribute(name, value, &fields->capInsets);
    return true;
}

bool LayoutReader::readPanelChild(const tinyxml2::XMLElement* child, PanelFields* fields) {
    const char* name = child->Name();
    ColorFields* color = nullptr;
    if (isWord(name, "Size")) {
        if (fields->scale9) {
            fields->scale9Size.width = xmlFloat(xmlAttribute(child, "X", "0"));
            fields->scale9Size.height = xmlFloat(xmlAttribute(child, "Y", "0"));
        }
        return true;
    }
    if (isWord(name, "SingleColor"))
        color = &fields->solid;
    else if (isWord(name, "FirstColor"))
        color = &fields->start;
    else if (isWord(name, "EndColor"))
        color = &fields->end;
    if (color) {
        // The alpha of the three colours is always written opaque.
        readColorElement(child, color);
        color->a = 255;
        return true;
    }
    if (isWord(name, "ColorVector")) {
        fields->colorVector.x = xmlFloat(xmlAttribute(child, "ScaleX", "0"));
        fields->colorVector.y = xmlFloat(xmlAttribute(child, "ScaleY", "0"));
        return true;
    }
    if (isWord(name, "FileData")) {
        readResourceElement(child, &fields->file);
        return true;
    }
    return false;
}

flatbuffers::Offset<flatbuffers::Table> LayoutReader::buildOptions(const tinyxml2::XMLElement* element,
                                                                   flatbuffers::FlatBufferBuilder* builder) {
    return buildPanelTable<PanelOptionsBuilder>(element, builder);
}

void LayoutReader::applyBackground(ui::Layout* layout, const PanelOptions* options) {
    layout->setClippingEnabled(options->clipAble());
    layout->setBackGroundImageScale9Enabled(options->backGroundScale9Enable());
    if (const Vec2Struct* vector = options->colorVector())
        layout->setBackGroundColorVector(Vec2(vector->x(), vector->y()));
    layout->setBackGroundColorType(colorType(options->colorType()));
    layout->setBackGroundColor(rgb(options->bgStartColor()), rgb(options->bgEndColor()));
    layout->setBackGroundColor(rgb(options->bgColor()));
    layout->setBackGroundColorOpacity(options->bgColorOpacity());
    std::string path;
    int type = 0;
    if (loadableResource(options->backGroundImageData(), &path, &type))
        layout->setBackGroundImage(path, static_cast<TextureType>(type));
    if (const WidgetOptions* common = options->widgetOptions()) {
        if (const ColorStruct* color = common->color()) layout->setColor(rgb(color));
        layout->setOpacity(common->alpha());
    }
}

void LayoutReader::applySizeStep(ui::Layout* layout, const PanelOptions* options) {
    if (options->backGroundScale9Enable()) {
        if (const RectStruct* insets = options->capInsets())
            layout->setBackGroundImageCapInsets(Rect(insets->x(), insets->y(), insets->width(), insets->height()));
        if (const Vec2Struct* size = options->scale9Size()) layout->setContentSize(Size(size->x(), size->y()));
    } else if (!layout->isIgnoreContentAdaptWithSize()) {
        const WidgetOptions* common = options->widgetOptions();
        if (common && common->size()) layout->setContentSize(Size(common->size()->x(), common->size()->y()));
    }
}

void LayoutReader::applyOptions(Node* node, const flatbuffers::Table* table) {
    auto* layout = dynamic_cast<ui::Layout*>(node);
    const auto* options = optionsAs<PanelOptions>(table);
    if (!layout || !options) return;
    applyBackground(layout, options);
    WidgetReader::applyOptions(layout, tableOf(options->widgetOptions()));
    applySizeStep(layout, options);
}

Node* LayoutReader::createNodeFromOptions(const flatbuffers::Table* options) {
    ui::Layout* layout = ui::Layout::create();
    if (layout) applyOptions(layout, options);
    return layout;
}

bool LayoutReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const {
    return verifyTableAs<PanelOptions>(verifier, options);
}

} // namespace talvikstudio
