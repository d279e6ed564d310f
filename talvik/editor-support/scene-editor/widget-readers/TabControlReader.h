#pragma once

#include "editor-support/scene-editor/loader/NodeReaderSingleton.h"

namespace talvikstudio {

// Tab controls: header settings and the tabs, each a header and a container panel stored as a whole node
// tree that the loader builds back.
class TabControlReader : public NodeReaderSingleton<TabControlReader> {
public:
    flatbuffers::Offset<flatbuffers::Table> buildOptions(const tinyxml2::XMLElement* element,
                                                         flatbuffers::FlatBufferBuilder* builder) override;
    void applyOptions(talvik2d::Node* node, const flatbuffers::Table* options) override;
    talvik2d::Node* createNodeFromOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override;
};

// A tab's header: title, font, colour and the five images of a check button. Reached through the control.
class TabHeaderReader : public NodeReaderSingleton<TabHeaderReader> {
public:
    flatbuffers::Offset<flatbuffers::Table> buildOptions(const tinyxml2::XMLElement* element,
                                                         flatbuffers::FlatBufferBuilder* builder) override;
    void applyOptions(talvik2d::Node* node, const flatbuffers::Table* options) override;
    talvik2d::Node* createNodeFromOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override;
};

// Builds one tab from the XML; as a node reader it does nothing.
class TabItemReader : public NodeReaderSingleton<TabItemReader> {
public:
    flatbuffers::Offset<flatbuffers::Table> buildTabItemOption(const tinyxml2::XMLElement* tab,
                                                               flatbuffers::FlatBufferBuilder* builder);
    flatbuffers::Offset<flatbuffers::Table> buildOptions(const tinyxml2::XMLElement*,
                                                         flatbuffers::FlatBufferBuilder*) override {
        return 0;
    }
    void applyOptions(talvik2d::Node*, const flatbuffers::Table*) override {}
    talvik2d::Node* createNodeFromOptions(const flatbuffers::Table*) override { return nullptr; }
    bool verifyOptions(flatbuffers::Verifier&, const flatbuffers::Table*) const override { return true; }
};

} // namespace talvikstudio
