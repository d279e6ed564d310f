#pragma once

#include <tinyxml2.h>

#include "WidgetTables_generated.h"
#include "editor-support/scene-editor/loader/ResourceOptions.h"
#include "editor-support/scene-editor/widget-readers/WidgetReader.h"
#include "runtime/Rect.h"

namespace talvik2d {
namespace sceneexport {
struct PanelOptions;
}
namespace ui {
class Layout;
}
} // namespace talvik2d

namespace talvikstudio {

// Panels: clipping, background colours, gradient, image with nine-slice, layout type and size.
// The scroll, list and page view readers start from it.
class LayoutReader : public WidgetReaderSingleton<LayoutReader, WidgetReader> {
public:
    void applyJsonProperties(talvik2d::ui::Widget* widget, const talvik2d::JsonValue& options) override;
    void applyBinaryJsonProperties(talvik2d::ui::Widget* widget, talvik2d::BinaryJsonLoader* loader,
                                   const talvik2d::BinaryJsonNode* options) override;
    flatbuffers::Offset<flatbuffers::Table> buildOptions(const tinyxml2::XMLElement* element,
                                                         flatbuffers::FlatBufferBuilder* builder) override;
    void applyOptions(talvik2d::Node* node, const flatbuffers::Table* options) override;
    talvik2d::Node* createNodeFromOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override;

    // The background of a panel as the converter gathers it; the scroll, list and page views share it.
    struct PanelFields {
        bool clip = false;
        int colorType = 0;
        uint8_t opacity = 255;
        bool scale9 = false;
        talvik2d::Rect capInsets;
        talvik2d::Size scale9Size;
        ColorFields solid{255, 0, 0, 0}, start{255, 0, 0, 0}, end{255, 0, 0, 0};
        talvik2d::Vec2 colorVector{0, -0.5f};
        ResourceFields file;
    };
    // True when the attribute or child element is one of the background's (and was read).
    static bool readPanelAttribute(const char* name, const char* value, PanelFields* fields);
    static bool readPanelChild(const tinyxml2::XMLElement* child, PanelFields* fields);
    // A table of the panel's twelve fields alone (the panel's and the page view's).
    template <class TableBuilder>
    static flatbuffers::Offset<flatbuffers::Table> buildPanelTable(const tinyxml2::XMLElement* element,
                                                                   flatbuffers::FlatBufferBuilder* builder);
    // The views' tables open with the panel's twelve fields, so each is read through the panel's table.
    static void applyBackground(talvik2d::ui::Layout* layout, const talvik2d::sceneexport::PanelOptions* options);
    static void applySizeStep(talvik2d::ui::Layout* layout, const talvik2d::sceneexport::PanelOptions* options);
};

// Writes the panel's twelve fields into any of the four tables' builders.
template <class Builder, class Fields>
void addPanelFields(Builder& builder, flatbuffers::Offset<flatbuffers::Table> widgetOptions,
                    flatbuffers::Offset<talvik2d::sceneexport::ResourceData> file, const Fields& fields) {
    using namespace talvik2d::sceneexport;
    builder.add_widgetOptions(flatbuffers::Offset<WidgetOptions>(widgetOptions.o));
    builder.add_backGroundImageData(file);
    builder.add_clipAble(fields.clip);
    const ColorStruct solid(255, fields.solid.r, fields.solid.g, fields.solid.b);
    const ColorStruct start(255, fields.start.r, fields.start.g, fields.start.b);
    const ColorStruct end(255, fields.end.r, fields.end.g, fields.end.b);
    builder.add_bgColor(&solid);
    builder.add_bgStartColor(&start);
    builder.add_bgEndColor(&end);
    builder.add_colorType(fields.colorType);
    builder.add_bgColorOpacity(fields.opacity);
    const Vec2Struct vector(fields.colorVector.x, fields.colorVector.y);
    builder.add_colorVector(&vector);
    const RectStruct insets(fields.capInsets.origin.x, fields.capInsets.origin.y, fields.capInsets.size.width,
                            fields.capInsets.size.height);
    builder.add_capInsets(&insets);
    const Vec2Struct size(fields.scale9Size.width, fields.scale9Size.height);
    builder.add_scale9Size(&size);
    builder.add_backGroundScale9Enable(fields.scale9);
}

template <class TableBuilder>
flatbuffers::Offset<flatbuffers::Table> LayoutReader::buildPanelTable(const tinyxml2::XMLElement* element,
                                                                      flatbuffers::FlatBufferBuilder* builder) {
    auto widgetOptions = WidgetReader::getInstance()->buildOptions(element, builder);
    PanelFields fields;
    for (const tinyxml2::XMLAttribute* attr = element->FirstAttribute(); attr; attr = attr->Next())
        readPanelAttribute(attr->Name(), attr->Value(), &fields);
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        readPanelChild(child, &fields);
    auto file = writeResource(builder, fields.file);
    TableBuilder table(*builder);
    addPanelFields(table, widgetOptions, file, fields);
    return flatbuffers::Offset<flatbuffers::Table>(table.Finish().o);
}

} // namespace talvikstudio
