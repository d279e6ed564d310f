#pragma once

#include <string>

#include "runtime/Rgb8Color.h"
#include "runtime/Value.h"
#include "runtime/Vec2.h"
#include "scene/graph/AtlasNode.h"

namespace talvik2d {

struct ImageTGA;

// A tile grid read from a 24-bit TGA image, one cell per pixel: the red component is the tile index
// (0 = empty), drawn from a tile image of equal items through an atlas node.
class TileMapAtlas : public AtlasNode {
public:
    static TileMapAtlas* create(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight);

    TileMapAtlas() = default;
    ~TileMapAtlas() override;

    bool initWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight);

    // Positions outside the map, and any call after releaseMap, read black and change nothing.
    Rgb8Color getTileAt(const Vec2& position) const;
    void setTile(const Rgb8Color& tile, const Vec2& position);
    void releaseMap();

    ImageTGA* getTGAInfo() const { return _TGAInfo; }
    void setTGAInfo(ImageTGA* info) { _TGAInfo = info; }

protected:
    void updateAtlasValues() override;

private:
    bool loadTGAfile(const std::string& file);
    void calculateItemsToRender();
    void updateAtlasValueAt(const Vec2& pos, const Rgb8Color& value, int index);
    // The byte offset of the cell's pixel, or -1 outside the map or without one.
    int64_t cellOffset(const Vec2& position) const;

    ValueMap _posToAtlasIndex;
    int _itemsToRender = 0;
    ImageTGA* _TGAInfo = nullptr;
};

} // namespace talvik2d
