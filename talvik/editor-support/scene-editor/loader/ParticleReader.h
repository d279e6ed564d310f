#pragma once

#include <string>

#include "editor-support/scene-editor/loader/NodeReaderSingleton.h"

namespace talvikstudio {

// Particle systems from a plist, with a blend function; a missing file gives a plain node.
class ParticleReader : public NodeReaderSingleton<ParticleReader> {
public:
    flatbuffers::Offset<flatbuffers::Table> buildOptions(const tinyxml2::XMLElement* element,
                                                         flatbuffers::FlatBufferBuilder* builder) override;
    void applyOptions(talvik2d::Node* node, const flatbuffers::Table* options) override;
    talvik2d::Node* createNodeFromOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override;
};

} // namespace talvikstudio
