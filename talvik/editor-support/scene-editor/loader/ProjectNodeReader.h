#pragma once

#include "editor-support/scene-editor/loader/NodeReaderSingleton.h"

namespace talvikstudio {

// The options of a nested project node. The node itself is built by the loader's nested-project branch,
// so createNodeFromOptions gives null. Not in the factory: the loader and the converter reach it directly.
class ProjectNodeReader : public NodeReaderSingleton<ProjectNodeReader> {
public:
    flatbuffers::Offset<flatbuffers::Table> buildOptions(const tinyxml2::XMLElement* element,
                                                         flatbuffers::FlatBufferBuilder* builder) override;
    void applyOptions(talvik2d::Node* node, const flatbuffers::Table* options) override;
    talvik2d::Node* createNodeFromOptions(const flatbuffers::Table*) override { return nullptr; }
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override;
};

} // namespace talvikstudio
