#pragma once

#include <vector>

#include "runtime/Vec3.h"
#include "scene/extras/GridBase.h"

namespace talvik2d {

// The four corners of a tile: bottom left, bottom right, top left, top right.
struct Quad3 {
    Vec3 bl;
    Vec3 br;
    Vec3 tl;
    Vec3 tr;
};

// A mesh of w x h independent tiles of four vertices each over the grid rectangle.
class TiledGrid3D : public GridBase {
public:
    // Four vertices a tile, addressed by 16-bit indices.
    static constexpr double kMaxTiles = 16384.0;

    static TiledGrid3D* create(const Size& gridSize);
    static TiledGrid3D* create(const Size& gridSize, const Rect& rect);
    static TiledGrid3D* create(const Size& gridSize, Texture2D* texture, bool flipped);
    static TiledGrid3D* create(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect);
    TiledGrid3D() = default;

    // Tile (x, y) with 0 <= x < w, 0 <= y < h; others read as zero quads and are not written.
    Quad3 getTile(const Vec2& position) const;
    Quad3 getOriginalTile(const Vec2& position) const;
    void setTile(const Vec2& position, const Quad3& coords);

    void blit() override;
    void reuse() override;
    void calculateVertexPoints() override;

    const std::vector<float>& getVertices() const { return _vertices; }
    const std::vector<unsigned short>& getIndices() const { return _indices; }

protected:
    bool acceptsGridSize(const Size& gridSize) const override;
    // The float index of tile (x, y), or -1 outside the grid.
    int tileIndex(const Vec2& position) const;

    std::vector<float> _texCoordinates;
    std::vector<float> _vertices;
    std::vector<float> _originalVertices;
    std::vector<unsigned short> _indices;
};

} // namespace talvik2d
