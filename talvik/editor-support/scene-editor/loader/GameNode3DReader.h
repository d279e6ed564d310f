#pragma once

#include "editor-support/scene-editor/loader/NodeReaderSingleton.h"

#include <string>

namespace talvik2d {
class CameraBackgroundSkyBoxBrush;
}

namespace talvikstudio {

// The root of a 3D scene: its name, custom property and the sky box cameras fall back to.
class GameNode3DReader : public NodeReaderSingleton<GameNode3DReader> {
public:
    flatbuffers::Offset<flatbuffers::Table> buildOptions(const tinyxml2::XMLElement* element,
                                                         flatbuffers::FlatBufferBuilder* builder) override;
    void applyOptions(talvik2d::Node* node, const flatbuffers::Table* options) override;
    talvik2d::Node* createNodeFromOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override;

    // The sky box of the last 3D scene root applied, or null.
    static talvik2d::CameraBackgroundSkyBoxBrush* getDefaultSkyBoxBrush();
    static void setDefaultSkyBoxBrush(talvik2d::CameraBackgroundSkyBoxBrush* brush);
    int getResourceType(const std::string& word) const;

    // The six sky-box faces in the order left, right, up, down, forward, back, as the scene root and the
    // cameras read them.
    static const char* const kFaceElements[6];
    // A brush from the six face paths when all six files exist, else null.
    static talvik2d::CameraBackgroundSkyBoxBrush* brushFromFaces(const std::string (&paths)[6]);
};

} // namespace talvikstudio
