#pragma once

#include "editor-support/scene-editor/loader/NodeReaderSingleton.h"

#include <string>

namespace talvikstudio {

// Perspective cameras with their field of view, clipping planes, flag and background.
class UserCameraReader : public NodeReaderSingleton<UserCameraReader> {
public:
    flatbuffers::Offset<flatbuffers::Table> buildOptions(const tinyxml2::XMLElement* element,
                                                         flatbuffers::FlatBufferBuilder* builder) override;
    void applyOptions(talvik2d::Node* node, const flatbuffers::Table* options) override;
    talvik2d::Node* createNodeFromOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override;

    int getResourceType(const std::string& word) const;
    // The aspect ratio of the window, 1 while it has no height (headless, before a view exists).
    static float windowAspectRatio();
};

} // namespace talvikstudio
