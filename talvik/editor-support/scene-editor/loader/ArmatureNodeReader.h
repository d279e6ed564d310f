#pragma once

#include <string>

#include "editor-support/scene-editor/loader/NodeReaderSingleton.h"

namespace talvikstudio {

// Armature nodes of the binary export: the armature file is registered, the armature named after the
// file is built and its animation started or shown paused at its first frame.
class ArmatureNodeReader : public NodeReaderSingleton<ArmatureNodeReader> {
public:
    flatbuffers::Offset<flatbuffers::Table> buildOptions(const tinyxml2::XMLElement* element,
                                                         flatbuffers::FlatBufferBuilder* builder) override;
    void applyOptions(talvik2d::Node* node, const flatbuffers::Table* options) override;
    talvik2d::Node* createNodeFromOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override;

    // The file name between the last separator ("/" or "\") and the last dot after it.
    static std::string getArmatureName(const std::string& path);
};

// Bone nodes of the timeline runtime with their rack length and blend function.
class BoneNodeReader : public NodeReaderSingleton<BoneNodeReader> {
public:
    flatbuffers::Offset<flatbuffers::Table> buildOptions(const tinyxml2::XMLElement* element,
                                                         flatbuffers::FlatBufferBuilder* builder) override;
    void applyOptions(talvik2d::Node* node, const flatbuffers::Table* options) override;
    talvik2d::Node* createNodeFromOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override;

protected:
    virtual talvik2d::Node* createBoneNode() const;
};

// The root of a bone tree: a bone node reader that makes skeleton nodes.
class SkeletonNodeReader : public BoneNodeReader {
public:
    static SkeletonNodeReader* getInstance() {
        static SkeletonNodeReader* instance = new (std::nothrow) SkeletonNodeReader();
        return instance;
    }
    static talvik2d::Ref* createInstance() { return getInstance(); }

protected:
    talvik2d::Node* createBoneNode() const override;
};

} // namespace talvikstudio
