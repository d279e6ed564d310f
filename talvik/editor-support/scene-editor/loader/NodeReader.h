#pragma once

#include "editor-support/scene-editor/loader/NodeReaderSingleton.h"

namespace talvik2d::sceneexport {
struct WidgetOptions;
}

namespace talvikstudio {

// The common options every node of the binary export carries: name, tags, transform, colour,
// visibility, content size and layout settings. Plain nodes are made here; the other readers nest its
// table as their first field.
class NodeReader : public NodeReaderSingleton<NodeReader> {
public:
    flatbuffers::Offset<flatbuffers::Table> buildOptions(const tinyxml2::XMLElement* element,
                                                         flatbuffers::FlatBufferBuilder* builder) override;
    void applyOptions(talvik2d::Node* node, const flatbuffers::Table* options) override;
    talvik2d::Node* createNodeFromOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override;

    static void applyLayoutComponentOptions(talvik2d::Node* node, const flatbuffers::Table* options);
    // Attaches a fresh extension-data component (replacing one already there) holding the two values.
    static void attachExtensionData(talvik2d::Node* node, int actionTag, const char* customProperty);

    // Widgets also carry their editor callback ("CallBackType", "CallBackName"); plain nodes do not.
    flatbuffers::Offset<talvik2d::sceneexport::WidgetOptions>
    buildWidgetOptions(const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder,
                       bool withCallback = false);
};

} // namespace talvikstudio
