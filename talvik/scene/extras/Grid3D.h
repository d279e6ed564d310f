#pragma once

#include <vector>

#include "runtime/Vec3.h"
#include "scene/extras/GridBase.h"

namespace talvik2d {

// A continuous mesh of (w + 1) x (h + 1) shared vertices over the grid rectangle.
class Grid3D : public GridBase {
public:
    // Addressed by 16-bit indices.
    static constexpr double kMaxVertices = 65536.0;

    static Grid3D* create(const Size& gridSize);
    static Grid3D* create(const Size& gridSize, const Rect& rect);
    static Grid3D* create(const Size& gridSize, Texture2D* texture, bool flipped);
    static Grid3D* create(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect);

    // Vertex (i, j) with 0 <= i <= w, 0 <= j <= h; others read as (0, 0, 0) and are not written.
    Vec3 getVertex(const Vec2& position) const;
    Vec3 getOriginalVertex(const Vec2& position) const;
    void setVertex(const Vec2& position, const Vec3& vertex);

    void beforeBlit() override;
    void afterBlit() override;
    void blit() override;
    void reuse() override;
    void calculateVertexPoints() override;

    void setNeedDepthTestForBlit(bool need) { _needDepthTestForBlit = need; }
    bool getNeedDepthTestForBlit() const { return _needDepthTestForBlit; }

    const std::vector<float>& getVertices() const { return _vertices; }
    const std::vector<unsigned short>& getIndices() const { return _indices; }
    const std::vector<float>& getTexCoordinates() const { return _texCoordinates; }

    Grid3D() = default;

protected:
    bool acceptsGridSize(const Size& gridSize) const override;
    // The float index of vertex (i, j), or -1 outside the grid.
    int vertexIndex(const Vec2& position) const;

    std::vector<float> _texCoordinates;
    std::vector<float> _vertices;
    std::vector<float> _originalVertices;
    std::vector<unsigned short> _indices;
    bool _needDepthTestForBlit = false;
};

} // namespace talvik2d
