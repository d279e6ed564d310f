#pragma once

#include <string>

#include "editor-support/scene-editor/loader/NodeReaderSingleton.h"

namespace talvik2d {
class TMXMapInfo;
}

namespace talvikstudio {

// Tile maps from a TMX file whose gids fit its tilesets; otherwise a plain node showing which layer is wrong.
class GameMapReader : public NodeReaderSingleton<GameMapReader> {
public:
    flatbuffers::Offset<flatbuffers::Table> buildOptions(const tinyxml2::XMLElement* element,
                                                         flatbuffers::FlatBufferBuilder* builder) override;
    void applyOptions(talvik2d::Node* node, const flatbuffers::Table* options) override;
    talvik2d::Node* createNodeFromOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override;

    // True when every visible layer holds a tile some tileset covers; otherwise false with the name of the
    // first failing layer (empty when the map has no layers). A layer without tile data fails.
    static bool checkGids(talvik2d::TMXMapInfo* info, std::string* failingLayer);
    static std::string gidErrorText(const std::string& layerName);
};

} // namespace talvikstudio
