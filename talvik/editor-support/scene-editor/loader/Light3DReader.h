#pragma once

#include "editor-support/scene-editor/loader/NodeReaderSingleton.h"

namespace talvikstudio {

// Directional, point, spot and ambient lights, each inside a plain container node.
class Light3DReader : public NodeReaderSingleton<Light3DReader> {
public:
    flatbuffers::Offset<flatbuffers::Table> buildOptions(const tinyxml2::XMLElement* element,
                                                         flatbuffers::FlatBufferBuilder* builder) override;
    void applyOptions(talvik2d::Node* node, const flatbuffers::Table* options) override;
    talvik2d::Node* createNodeFromOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override;
};

} // namespace talvikstudio
