#include "editor-support/scene-editor/widget-readers/ListViewReader.h"

#include <tinyxml2.h>

#include <cstring>

#include "WidgetTables_generated.h"
#include "editor-support/scene-editor/legacy/JsonValueHelper.h"
#include "editor-support/scene-editor/loader/EditorXml.h"
#include "widgets/ListView.h"

namespace talvikstudio {

using namespace talvik2d;
using namespace talvik2d::sceneexport;

namespace {

// A gravity outside the six leaves the list's own.
void setGravity(ui::ListView* list, int value) {
    if (value >= 0 && value <= 5) list->setGravity(static_cast<ui::ListView::Gravity>(value));
}

} // namespace

void ListViewReader::applyJsonProperties(ui::Widget* widget, const JsonValue& options) {
    auto* list = dynamic_cast<ui::ListView*>(widget);
    if (!list) return;
    const JsonValueHelper* json = JsonValueHelper::getInstance();
    ScrollViewReader::applyJsonProperties(widget, options);
    list->setDirection(scrollDirection(truncatedInt(json->getFloat(options, "direction", 2))));
    setGravity(list, json->getInt(options, "gravity", 3));
    list->setItemsMargin(json->getFloat(options, "itemMargin"));
}

void ListViewReader::applyBinaryJsonProperties(ui::Widget* widget, BinaryJsonLoader* loader,
                                               const BinaryJsonNode* options) {
    auto* list = dynamic_cast<ui::ListView*>(widget);
    if (!list) return;
    ScrollViewReader::applyBinaryJsonProperties(widget, loader, options);
    forEachBinaryJsonChild(loader, options, [&](const BinaryJsonNode*, const std::string& key, const char* value) {
        if (key == "direction")
            list->setDirection(scrollDirection(intFromText(value)));
        else if (key == "gravity")
            setGravity(list, intFromText(value));
        else if (key == "itemMargin")
            list->setItemsMargin(floatFromText(value));
    });
}

flatbuffers::Offset<flatbuffers::Table> ListViewReader::buildOptions(const tinyxml2::XMLElement* element,
                                                                     flatbuffers::FlatBufferBuilder* builder) {
    auto widgetOptions = WidgetReader::getInstance()->buildOptions(element, builder);
    PanelFields fields;
    std::string directionType, horizontalType, verticalType;
    bool bounce = false;
    int itemMargin = 0;
    Size inner(200, 300);
    for (const tinyxml2::XMLAttribute* attr = element->FirstAttribute(); attr; attr = attr->Next()) {
        const char* name = attr->Name();
        const char* value = attr->Value();
        if (readPanelAttribute(name, value, &fields)) continue;
        if (isWord(name, "DirectionType"))
            directionType = value;
        else if (isWord(name, "HorizontalType"))
            horizontalType = value;
        else if (isWord(name, "VerticalType"))
            verticalType = value;
        else if (isWord(name, "IsBounceEnabled"))
            bounce = xmlFlag(value);
        else if (isWord(name, "ItemMargin"))
            itemMargin = xmlInt(value);
    }
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (readPanelChild(child, &fields)) continue;
        if (isWord(child->Name(), "InnerNodeSize")) {
            inner.width = xmlFloat(xmlAttribute(child, "Width", "0"));
            inner.height = xmlFloat(xmlAttribute(child, "Height", "0"));
        }
    }
    auto file = writeResource(builder, fields.file);
    auto directionOffset = builder->CreateString(directionType);
    auto horizontalOffset = builder->CreateString(horizontalType);
    auto verticalOffset = builder->CreateString(verticalType);
    ListViewOptionsBuilder table(*builder);
    addPanelFields(table, widgetOptions, file, fields);
    const Vec2Struct innerStruct(inner.width, inner.height);
    table.add_innerSize(&innerStruct);
    table.add_direction(0);
    table.add_bounceEnable(bounce);
    table.add_itemMargin(itemMargin);
    table.add_directionType(directionOffset);
    table.add_horizontalType(horizontalOffset);
    table.add_verticalType(verticalOffset);
    return tableOffset(table.Finish());
}

void ListViewReader::applyOptions(Node* node, const flatbuffers::Table* table) {
    auto* list = dynamic_cast<ui::ListView*>(node);
    const auto* options = optionsAs<ListViewOptions>(table);
    if (!list || !options) return;
    const auto* panel = optionsAs<PanelOptions>(table);
    applyBackground(list, panel);
    if (const Vec2Struct* inner = options->innerSize()) list->setInnerContainerSize(Size(inner->x(), inner->y()));
    list->setBounceEnabled(options->bounceEnable());
    const std::string direction = fieldText(options->directionType());
    const std::string horizontal = fieldText(options->horizontalType());
    const std::string vertical = fieldText(options->verticalType());
    if (direction.empty()) {
        list->setDirection(ui::ScrollView::Direction::HORIZONTAL);
        if (vertical.empty())
            setGravity(list, 3);
        else if (vertical == "Align_Bottom")
            setGravity(list, 4);
        else if (vertical == "Align_VerticalCenter")
            setGravity(list, 5);
    } else if (direction == "Vertical") {
        list->setDirection(ui::ScrollView::Direction::VERTICAL);
        if (horizontal.empty())
            setGravity(list, 0);
        else if (horizontal == "Align_Right")
            setGravity(list, 1);
        else if (horizontal == "Align_HorizontalCenter")
            setGravity(list, 2);
    }
    list->setItemsMargin(static_cast<float>(options->itemMargin()));
    WidgetReader::applyOptions(list, tableOf(options->widgetOptions()));
    applySizeStep(list, panel);
}

Node* ListViewReader::createNodeFromOptions(const flatbuffers::Table* options) {
    ui::ListView* list = ui::ListView::create();
    if (list) applyOptions(list, options);
    return list;
}

bool ListViewReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const {
    return verifyTableAs<ListViewOptions>(verifier, options);
}

} // namespace talvikstudio
