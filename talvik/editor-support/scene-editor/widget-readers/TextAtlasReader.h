#pragma once

#include "editor-support/scene-editor/widget-readers/WidgetReader.h"

namespace talvikstudio {

// Char-map texts: the one call that sets string, char-map image, cell size and first character.
class TextAtlasReader : public WidgetReaderSingleton<TextAtlasReader, WidgetReader> {
public:
    void applyJsonProperties(talvik2d::ui::Widget* widget, const talvik2d::JsonValue& options) override;
    void applyBinaryJsonProperties(talvik2d::ui::Widget* widget, talvik2d::BinaryJsonLoader* loader,
                                   const talvik2d::BinaryJsonNode* options) override;
    flatbuffers::Offset<flatbuffers::Table> buildOptions(const tinyxml2::XMLElement* element,
                                                         flatbuffers::FlatBufferBuilder* builder) override;
    void applyOptions(talvik2d::Node* node, const flatbuffers::Table* options) override;
    talvik2d::Node* createNodeFromOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override;
};

} // namespace talvikstudio
