#include "scene/extras/TiledGrid3D.h"

#include <cstring>
#include <new>

#include "renderer/Grabber.h"
#include "renderer/Texture2D.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

namespace {
template <class Init> TiledGrid3D* tiledGridMake(Init&& init) {
    TiledGrid3D* grid = new (std::nothrow) TiledGrid3D();
    if (grid && init(grid)) {
        grid->autorelease();
        return grid;
    }
    delete grid;
    return nullptr;
}

Quad3 tiledGridQuadAt(const std::vector<float>& floats, int index) {
    if (index < 0) return Quad3();
    const float* f = &floats[index];
    return Quad3{Vec3(f[0], f[1], f[2]), Vec3(f[3], f[4], f[5]), Vec3(f[6], f[7], f[8]), Vec3(f[9], f[10], f[11])};
}
} // namespace

TiledGrid3D* TiledGrid3D::create(const Size& gridSize) {
    return tiledGridMake([&](TiledGrid3D* g) { return g->initWithSize(gridSize); });
}
TiledGrid3D* TiledGrid3D::create(const Size& gridSize, const Rect& rect) {
    return tiledGridMake([&](TiledGrid3D* g) { return g->initWithSize(gridSize, rect); });
}
TiledGrid3D* TiledGrid3D::create(const Size& gridSize, Texture2D* texture, bool flipped) {
    return tiledGridMake([&](TiledGrid3D* g) { return g->initWithSize(gridSize, texture, flipped); });
}
TiledGrid3D* TiledGrid3D::create(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect) {
    return tiledGridMake([&](TiledGrid3D* g) { return g->initWithSize(gridSize, texture, flipped, rect); });
}

bool TiledGrid3D::acceptsGridSize(const Size& gridSize) const {
    return static_cast<double>(gridSize.width) * static_cast<double>(gridSize.height) <= kMaxTiles;
}

int TiledGrid3D::tileIndex(const Vec2& position) const {
    // Without a mesh the stored size (any value a script set) describes nothing.
    if (_vertices.empty()) return -1;
    const int w = saturatedInt(_gridSize.width), h = saturatedInt(_gridSize.height);
    if (!(position.x >= 0 && position.y >= 0 && position.x < w && position.y < h)) return -1;
    const int index = saturatedInt((h * position.x + position.y) * 4 * 3);
    return index + 12 <= static_cast<int>(_vertices.size()) ? index : -1;
}

Quad3 TiledGrid3D::getTile(const Vec2& position) const { return tiledGridQuadAt(_vertices, tileIndex(position)); }

Quad3 TiledGrid3D::getOriginalTile(const Vec2& position) const {
    return tiledGridQuadAt(_originalVertices, tileIndex(position));
}

void TiledGrid3D::setTile(const Vec2& position, const Quad3& coords) {
    const int index = tileIndex(position);
    if (index < 0) return;
    float* f = &_vertices[index];
    for (const Vec3* corner : {&coords.bl, &coords.br, &coords.tl, &coords.tr}) {
        *f++ = corner->x;
        *f++ = corner->y;
        *f++ = corner->z;
    }
}

void TiledGrid3D::calculateVertexPoints() {
    if (!_texture) return;
    const int w = saturatedInt(_gridSize.width), h = saturatedInt(_gridSize.height);
    const float width = static_cast<float>(_texture->getPixelsWide());
    const float height = static_cast<float>(_texture->getPixelsHigh());
    const float imageH = _texture->getContentSizeInPixels().height;
    const size_t tiles = static_cast<size_t>(w) * h;
    _vertices.assign(tiles * 12, 0.0f);
    _texCoordinates.assign(tiles * 8, 0.0f);
    _indices.assign(tiles * 6, 0);
    size_t v = 0, t = 0;
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            const float x1 = x * _step.x + _gridRect.origin.x, x2 = x1 + _step.x;
            const float y1 = y * _step.y + _gridRect.origin.y, y2 = y1 + _step.y;
            const float xs[4] = {x1, x2, x1, x2}, ys[4] = {y1, y1, y2, y2};
            for (int k = 0; k < 4; ++k) {
                _vertices[v++] = xs[k];
                _vertices[v++] = ys[k];
                _vertices[v++] = 0.0f;
                _texCoordinates[t++] = xs[k] / width;
                _texCoordinates[t++] = (_isTextureFlipped ? imageH - ys[k] : ys[k]) / height;
            }
        }
    }
    for (size_t n = 0; n < tiles; ++n) {
        const unsigned short base = static_cast<unsigned short>(n * 4);
        const unsigned short tile[6] = {base,
                                        static_cast<unsigned short>(base + 1),
                                        static_cast<unsigned short>(base + 2),
                                        static_cast<unsigned short>(base + 1),
                                        static_cast<unsigned short>(base + 2),
                                        static_cast<unsigned short>(base + 3)};
        std::memcpy(&_indices[n * 6], tile, sizeof(tile));
    }
    _originalVertices = _vertices;
}

void TiledGrid3D::blit() {
    if (!_texture || !_shaderProgram) return;
    Grabber::drawMesh(_shaderProgram, _texture, _vertices.data(), _texCoordinates.data(), _indices.data(),
                      static_cast<int>(_indices.size()), false);
}

void TiledGrid3D::reuse() {
    if (_reuseGrid <= 0) return;
    _originalVertices = _vertices;
    --_reuseGrid;
}

} // namespace talvik2d
