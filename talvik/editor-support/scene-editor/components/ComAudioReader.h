#pragma once

#include "editor-support/scene-editor/loader/NodeReaderSingleton.h"

namespace talvik2d {
class ComAudio;
}

namespace talvikstudio {

// The audio holders of an export ("SimpleAudio" nodes): the loader makes a plain node, this reader its
// sound component and the node's common options.
class ComAudioReader : public NodeReaderSingleton<ComAudioReader> {
public:
    flatbuffers::Offset<flatbuffers::Table> buildOptions(const tinyxml2::XMLElement* element,
                                                         flatbuffers::FlatBufferBuilder* builder) override;
    void applyOptions(talvik2d::Node* node, const flatbuffers::Table* options) override;
    // The loader makes the holder node itself.
    talvik2d::Node* createNodeFromOptions(const flatbuffers::Table*) override { return nullptr; }
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override;

    talvik2d::ComAudio* createComAudioFromOptions(const flatbuffers::Table* options);
};

} // namespace talvikstudio
