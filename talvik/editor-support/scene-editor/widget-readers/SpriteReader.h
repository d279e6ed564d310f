#pragma once

#include "editor-support/scene-editor/loader/NodeReaderSingleton.h"

namespace talvikstudio {

// Plain sprites: an image file or a frame of a sheet the loader registered, with a blend function.
class SpriteReader : public NodeReaderSingleton<SpriteReader> {
public:
    flatbuffers::Offset<flatbuffers::Table> buildOptions(const tinyxml2::XMLElement* element,
                                                         flatbuffers::FlatBufferBuilder* builder) override;
    void applyOptions(talvik2d::Node* node, const flatbuffers::Table* options) override;
    talvik2d::Node* createNodeFromOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override;
};

} // namespace talvikstudio
