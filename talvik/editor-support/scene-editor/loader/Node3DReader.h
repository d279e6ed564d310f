#pragma once

#include "editor-support/scene-editor/loader/NodeReaderSingleton.h"

#include "runtime/Vec3.h"

namespace talvik2d::sceneexport {
struct Node3DOptions;
struct WidgetOptions;
} // namespace talvik2d::sceneexport

namespace talvikstudio {

// The options every 3D node carries: 3D position, rotation and scale, a camera mask and the common options.
class Node3DReader : public NodeReaderSingleton<Node3DReader> {
public:
    flatbuffers::Offset<flatbuffers::Table> buildOptions(const tinyxml2::XMLElement* element,
                                                         flatbuffers::FlatBufferBuilder* builder) override;
    void applyOptions(talvik2d::Node* node, const flatbuffers::Table* options) override;
    talvik2d::Node* createNodeFromOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override;

    flatbuffers::Offset<talvik2d::sceneexport::Node3DOptions>
    buildNode3DOptions(const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder);
    flatbuffers::Offset<talvik2d::sceneexport::WidgetOptions>
    buildCommonOptions(const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder);
    // (0, 0, 0) for an element without attributes, else "X", "Y", "Z" over zeros.
    static talvik2d::Vec3 parseVec3(const tinyxml2::XMLElement* element);
};

} // namespace talvikstudio
