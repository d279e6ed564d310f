#pragma once

#include "editor-support/scene-editor/widget-readers/WidgetReader.h"
#include "widgets/AbstractCheckButton.h"

namespace talvikstudio {

// Check boxes: five images; the binary export adds the selected and display states.
class CheckBoxReader : public WidgetReaderSingleton<CheckBoxReader, WidgetReader> {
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

// The check button's loader of its five images by field order: background, selected background, cross,
// disabled background, disabled cross.
void loadCheckButtonImage(talvik2d::ui::AbstractCheckButton* button, int index, const std::string& name,
                          TextureType type);

} // namespace talvikstudio
