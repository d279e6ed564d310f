#pragma once

#include "editor-support/scene-editor/widget-readers/LayoutReader.h"
#include "widgets/ScrollView.h"

namespace talvikstudio {

// Scroll views: a panel with an inner container, a direction, bouncing and scroll-bar settings.
class ScrollViewReader : public WidgetReaderSingleton<ScrollViewReader, LayoutReader> {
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

// A scroll direction from a number; one outside the four scrolls in no direction.
talvik2d::ui::ScrollView::Direction scrollDirection(int value);

} // namespace talvikstudio
