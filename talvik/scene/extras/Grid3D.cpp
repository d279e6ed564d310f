#include "scene/extras/Grid3D.h"

#include <cmath>
#include <new>

#include "renderer/Grabber.h"
#include "renderer/Texture2D.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

namespace {
template <class G, class Init> G* grid3DMake(Init&& init) {
    G* grid = new (std::nothrow) G();
    if (grid && init(grid)) {
        grid->autorelease();
        return grid;
    }
    delete grid;
    return nullptr;
}
} // namespace

Grid3D* Grid3D::create(const Size& gridSize) {
    return grid3DMake<Grid3D>([&](Grid3D* g) { return g->initWithSize(gridSize); });
}
Grid3D* Grid3D::create(const Size& gridSize, const Rect& rect) {
    return grid3DMake<Grid3D>([&](Grid3D* g) { return g->initWithSize(gridSize, rect); });
}
Grid3D* Grid3D::create(const Size& gridSize, Texture2D* texture, bool flipped) {
    return grid3DMake<Grid3D>([&](Grid3D* g) { return g->initWithSize(gridSize, texture, flipped); });
}
Grid3D* Grid3D::create(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect) {
    return grid3DMake<Grid3D>([&](Grid3D* g) { return g->initWithSize(gridSize, texture, flipped, rect); });
}

bool Grid3D::acceptsGridSize(const Size& gridSize) const {
    return (static_cast<double>(gridSize.width) + 1) * (static_cast<double>(gridSize.height) + 1) <= kMaxVertices;
}

int Grid3D::vertexIndex(const Vec2& position) const {
    // Without a mesh the stored size (any value a script set) describes nothing.
    if (_vertices.empty()) return -1;
    const int w = saturatedInt(_gridSize.width), h = saturatedInt(_gridSize.height);
    if (!(position.x >= 0 && position.y >= 0 && position.x <= w && position.y <= h)) return -1;
    const int index = saturatedInt((position.x * (h + 1) + position.y) * 3);
    return index + 2 < static_cast<int>(_vertices.size()) ? index : -1;
}

Vec3 Grid3D::getVertex(const Vec2& position) const {
    const int i = vertexIndex(position);
    return i < 0 ? Vec3() : Vec3(_vertices[i], _vertices[i + 1], _vertices[i + 2]);
}

Vec3 Grid3D::getOriginalVertex(const Vec2& position) const {
    const int i = vertexIndex(position);
    return i < 0 ? Vec3() : Vec3(_originalVertices[i], _originalVertices[i + 1], _originalVertices[i + 2]);
}

void Grid3D::setVertex(const Vec2& position, const Vec3& vertex) {
    const int i = vertexIndex(position);
    if (i < 0) return;
    _vertices[i] = vertex.x;
    _vertices[i + 1] = vertex.y;
    _vertices[i + 2] = vertex.z;
}

void Grid3D::calculateVertexPoints() {
    if (!_texture) return;
    const int w = saturatedInt(_gridSize.width), h = saturatedInt(_gridSize.height);
    const float width = static_cast<float>(_texture->getPixelsWide());
    const float height = static_cast<float>(_texture->getPixelsHigh());
    const float imageH = _texture->getContentSizeInPixels().height;
    const size_t count = static_cast<size_t>(w + 1) * (h + 1);
    _vertices.assign(count * 3, 0.0f);
    _originalVertices.assign(count * 3, 0.0f);
    _texCoordinates.assign(count * 2, 0.0f);
    _indices.assign(static_cast<size_t>(w) * h * 6, 0);
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            const int idx = y * w + x;
            const float x1 = x * _step.x + _gridRect.origin.x, x2 = x1 + _step.x;
            const float y1 = y * _step.y + _gridRect.origin.y, y2 = y1 + _step.y;
            const unsigned short a = static_cast<unsigned short>(x * (h + 1) + y);
            const unsigned short b = static_cast<unsigned short>((x + 1) * (h + 1) + y);
            const unsigned short c = static_cast<unsigned short>((x + 1) * (h + 1) + (y + 1));
            const unsigned short d = static_cast<unsigned short>(x * (h + 1) + (y + 1));
            const unsigned short cell[6] = {a, b, d, b, c, d};
            for (int k = 0; k < 6; ++k) _indices[idx * 6 + k] = cell[k];
            const unsigned short corners[4] = {a, b, c, d};
            const float xs[4] = {x1, x2, x2, x1}, ys[4] = {y1, y1, y2, y2};
            for (int k = 0; k < 4; ++k) {
                _vertices[corners[k] * 3] = xs[k];
                _vertices[corners[k] * 3 + 1] = ys[k];
                _vertices[corners[k] * 3 + 2] = 0.0f;
                _texCoordinates[corners[k] * 2] = xs[k] / width;
                _texCoordinates[corners[k] * 2 + 1] = (_isTextureFlipped ? imageH - ys[k] : ys[k]) / height;
            }
        }
    }
    _originalVertices = _vertices;
}

void Grid3D::beforeBlit() {}
void Grid3D::afterBlit() {}

void Grid3D::blit() {
    if (!_texture || !_shaderProgram) return;
    Grabber::drawMesh(_shaderProgram, _texture, _vertices.data(), _texCoordinates.data(), _indices.data(),
                      static_cast<int>(_indices.size()), _needDepthTestForBlit);
}

void Grid3D::reuse() {
    if (_reuseGrid <= 0) return;
    _originalVertices = _vertices;
    --_reuseGrid;
}

} // namespace talvik2d
