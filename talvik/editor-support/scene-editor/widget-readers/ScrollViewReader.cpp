#include "editor-support/scene-editor/widget-readers/ScrollViewReader.h"

#include <tinyxml2.h>

#include <cmath>
#include <cstring>

#include "WidgetTables_generated.h"
#include "editor-support/scene-editor/legacy/JsonValueHelper.h"
#include "editor-support/scene-editor/loader/EditorXml.h"
#include "widgets/ScrollView.h"

namespace talvikstudio {

using namespace talvik2d;
using namespace talvik2d::sceneexport;

ui::ScrollView::Direction scrollDirection(int value) {
    return value >= 0 && value <= 3 ? static_cast<ui::ScrollView::Direction>(value) : ui::ScrollView::Direction::NONE;
}

void ScrollViewReader::applyJsonProperties(ui::Widget* widget, const JsonValue& options) {
    auto* scroll = dynamic_cast<ui::ScrollView*>(widget);
    if (!scroll) return;
    const JsonValueHelper* json = JsonValueHelper::getInstance();
    LayoutReader::applyJsonProperties(widget, options);
    scroll->setInnerContainerSize(
        Size(json->getFloat(options, "innerWidth", 200), json->getFloat(options, "innerHeight", 200)));
    scroll->setDirection(scrollDirection(truncatedInt(json->getFloat(options, "direction", 1))));
    scroll->setBounceEnabled(json->getBool(options, "bounceEnable"));
    applyJsonColorProperties(widget, options);
}

void ScrollViewReader::applyBinaryJsonProperties(ui::Widget* widget, BinaryJsonLoader* loader,
                                                 const BinaryJsonNode* options) {
    auto* scroll = dynamic_cast<ui::ScrollView*>(widget);
    if (!scroll) return;
    LayoutReader::applyBinaryJsonProperties(widget, loader, options);
    Size inner(0, 0);
    forEachBinaryJsonChild(loader, options, [&](const BinaryJsonNode*, const std::string& key, const char* value) {
        if (key == "innerWidth")
            inner.width = floatFromText(value);
        else if (key == "innerHeight")
            inner.height = floatFromText(value);
        else if (key == "direction")
            scroll->setDirection(scrollDirection(intFromText(value)));
        else if (key == "bounceEnable")
            scroll->setBounceEnabled(boolFromText(value));
    });
    scroll->setInnerContainerSize(inner);
}

flatbuffers::Offset<flatbuffers::Table> ScrollViewReader::buildOptions(const tinyxml2::XMLElement* element,
                                                                       flatbuffers::FlatBufferBuilder* builder) {
    auto widgetOptions = WidgetReader::getInstance()->buildOptions(element, builder);
    PanelFields fields;
    int direction = 0;
    bool bounce = false, barEnabled = true, barAutoHide = true;
    float barAutoHideTime = 0.2f;
    Size inner(200, 300);
    for (const tinyxml2::XMLAttribute* attr = element->FirstAttribute(); attr; attr = attr->Next()) {
        const char* name = attr->Name();
        const char* value = attr->Value();
        if (readPanelAttribute(name, value, &fields)) continue;
        if (isWord(name, "ScrollDirectionType"))
            direction = isWord(value, "Vertical")              ? 1
                        : isWord(value, "Horizontal")          ? 2
                        : isWord(value, "Vertical_Horizontal") ? 3
                                                               : direction;
        else if (isWord(name, "IsBounceEnabled"))
            bounce = xmlFlag(value);
        else if (isWord(name, "BarEnabled"))
            barEnabled = xmlFlag(value);
        else if (isWord(name, "BarAutoHide"))
            barAutoHide = xmlFlag(value);
        else if (isWord(name, "BarAutoHideTime"))
            barAutoHideTime = xmlFloat(value);
    }
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (readPanelChild(child, &fields)) continue;
        if (isWord(child->Name(), "InnerNodeSize")) {
            inner.width = xmlFloat(xmlAttribute(child, "Width", "0"));
            inner.height = xmlFloat(xmlAttribute(child, "Height", "0"));
        }
    }
    auto file = writeResource(builder, fields.file);
    ScrollViewOptionsBuilder table(*builder);
    addPanelFields(table, widgetOptions, file, fields);
    const Vec2Struct innerStruct(inner.width, inner.height);
    table.add_innerSize(&innerStruct);
    table.add_direction(direction);
    table.add_bounceEnable(bounce);
    table.add_barEnabled(barEnabled);
    table.add_barAutoHide(barAutoHide);
    table.add_barAutoHideTime(barAutoHideTime);
    return tableOffset(table.Finish());
}

void ScrollViewReader::applyOptions(Node* node, const flatbuffers::Table* table) {
    auto* scroll = dynamic_cast<ui::ScrollView*>(node);
    const auto* options = optionsAs<ScrollViewOptions>(table);
    if (!scroll || !options) return;
    const auto* panel = optionsAs<PanelOptions>(table);
    applyBackground(scroll, panel);
    if (const Vec2Struct* inner = options->innerSize()) scroll->setInnerContainerSize(Size(inner->x(), inner->y()));
    scroll->setDirection(scrollDirection(options->direction()));
    scroll->setBounceEnabled(options->bounceEnable());
    scroll->setScrollBarEnabled(options->barEnabled());
    if (options->barEnabled()) {
        scroll->setScrollBarAutoHideEnabled(options->barAutoHide());
        scroll->setScrollBarAutoHideTime(options->barAutoHideTime());
    }
    WidgetReader::applyOptions(scroll, tableOf(options->widgetOptions()));
    applySizeStep(scroll, panel);
}

Node* ScrollViewReader::createNodeFromOptions(const flatbuffers::Table* options) {
    ui::ScrollView* scroll = ui::ScrollView::create();
    if (scroll) applyOptions(scroll, options);
    return scroll;
}

bool ScrollViewReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const {
    return verifyTableAs<ScrollViewOptions>(verifier, options);
}

} // namespace talvikstudio
