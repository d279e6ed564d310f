#include "mesh3d/Terrain.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "device/Image.h"
#include "device/LoadReport.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/TerrainPainter.h"
#include "renderer/Texture2D.h"
#include "runtime/Log.h"
#include "scene/actions/Action.h"
#include "scene/graph/Camera.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

static_assert(sizeof(TerrainVertex) == 32, "the chunk buffers hold 32-byte vertices");

namespace {

constexpr uint32_t kTerrainLinear = 0x2601;
constexpr uint32_t kTerrainMipmapLinear = 0x2703;
constexpr uint32_t kTerrainRepeat = 0x2901;
constexpr uint32_t kTerrainClampToEdge = 0x812F;

bool isPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

int bytesPerPixel(Texture2D::PixelFormat format) {
    switch (format) {
    case Texture2D::PixelFormat::BGRA8888:
    case Texture2D::PixelFormat::RGBA8888:
        return 4;
    case Texture2D::PixelFormat::RGB888:
        return 3;
    case Texture2D::PixelFormat::A8:
    case Texture2D::PixelFormat::I8:
        return 1;
    default:
        return 0; // compressed and two-byte formats carry no plain height byte
    }
}

// A texture from an image file; made (and kept) even when the file does not load.
Texture2D* textureFromFile(const std::string& path, bool mipmaps, const Texture2D::TextureSamplingParams& params) {
    auto* image = new Image();
    const bool decoded = !path.empty() && image->initWithImageFile(LoadReport::present("Terrain", path));
    auto* texture = new Texture2D();
    if (decoded && texture->initWithImage(image)) {
        if (mipmaps) texture->generateMipmap();
        texture->setTexParameters(params);
    }
    image->release();
    return texture;
}

bool byteEqual(const Mat4& a, const Mat4& b) { return std::memcmp(a.m, b.m, sizeof(a.m)) == 0; }

} // namespace

// ---- triangles

bool TerrainTriangle::intersectRay(const Ray& ray, Vec3* point) const {
    const Vec3 e1 = p2 - p1;
    const Vec3 e2 = p3 - p1;
    Vec3 p;
    Vec3::cross(ray._direction, e2, &p);
    float det = Vec3::dot(e1, p);
    Vec3 t;
    if (det > 0) {
        t = ray._origin - p1;
    } else {
        t = p1 - ray._origin;
        det = -det;
    }
    if (!(det >= 0.0001f)) return false;
    const float u = Vec3::dot(t, p);
    if (u < 0.0f || u > det) return false;
    Vec3 q;
    Vec3::cross(t, e1, &q);
    const float v = Vec3::dot(ray._direction, q);
    if (v < 0.0f || u + v > det) return false;
    const float distance = Vec3::dot(e2, q) * (1.0f / det);
    *point = ray._origin + ray._direction * distance;
    return true;
}

// ---- chunks

TerrainChunk::TerrainChunk(Terrain* owner, const Size& chunkSize, int chunkRow, int chunkColumn)
    : column(chunkColumn), row(chunkRow), terrain(owner), size(chunkSize) {}

TerrainChunk::~TerrainChunk() { TerrainPainter::deleteBuffer(vertexBuffer); }

TerrainChunkVertices::TerrainChunkVertices(const Terrain* owner, int firstRow, int firstColumn, int cellsAcross,
                                           int cellsDown, bool skirts, float skirtDepth)
    : _grid(owner->getVertices().data()), _gridWidth(saturatedInt(owner->getTerrainSize().width)),
      _gridHeight(saturatedInt(owner->getTerrainSize().height)), _firstRow(firstRow), _firstColumn(firstColumn),
      _across(cellsAcross), _down(cellsDown), _skirtDepth(skirtDepth) {
    _count = static_cast<size_t>(cellsAcross + 1) * (cellsDown + 1);
    if (skirts) _count += 2 * static_cast<size_t>(cellsAcross + cellsDown + 2);
}

TerrainVertex TerrainChunkVertices::operator[](size_t index) const {
    const size_t across = static_cast<size_t>(_across) + 1;
    const size_t down = static_cast<size_t>(_down) + 1;
    if (index < across * down) {
        return sample(_firstRow + static_cast<int>(index / across), _firstColumn + static_cast<int>(index % across));
    }
    // The strips in their order: right edge (rows), front edge (columns), left edge (rows), back edge (columns).
    size_t i = index - across * down;
    TerrainVertex v;
    if (i < down) {
        v = sample(_firstRow + static_cast<int>(i), _firstColumn + _across);
    } else if ((i -= down) < across) {
        v = sample(_firstRow + _down, _firstColumn + static_cast<int>(i));
    } else if ((i -= across) < down) {
        v = sample(_firstRow + static_cast<int>(i), _firstColumn);
    } else {
        i -= down;
        v = sample(_firstRow, _firstColumn + static_cast<int>(i));
    }
    v.position.y -= _skirtDepth;
    return v;
}

void TerrainChunkVertices::copyTo(std::vector<TerrainVertex>& out) const {
    out.resize(_count);
    size_t i = 0;
    for (int r = 0; r <= _down; ++r) {
        for (int c = 0; c <= _across; ++c) out[i++] = sample(_firstRow + r, _firstColumn + c);
    }
    for (; i < _count; ++i) out[i] = (*this)[i];
}

// The map's size comes with the grid the chunk reads.
void TerrainChunk::generate(int /*imageWidth*/, int /*imageHeight*/) {
    const int cw = saturatedInt(size.width);
    const int ch = saturatedInt(size.height);
    const bool skirts = terrain->getCrackFixMode() == CrackFixMode::Skirts;
    const float depth = terrain->getSkirtRatio() * terrain->getTerrainData().mapScale * 8.0f;
    baseVertices = TerrainChunkVertices(terrain, ch * row, cw * column, cw, ch, skirts, depth);
    if (skirts) {
        int* offsets = terrain->_skirtOffsets;
        offsets[0] = (cw + 1) * (ch + 1);
        offsets[1] = offsets[0] + ch + 1;
        offsets[2] = offsets[1] + cw + 1;
        offsets[3] = offsets[2] + ch + 1;
    }
    uploadVertices();
}

void TerrainChunk::computeAabb(const std::vector<TerrainVertex>& vertices) {
    aabb.reset();
    for (const TerrainVertex& v : vertices) aabb.includePoints(&v.position, 1);
}

void TerrainChunk::computeSlope(const std::vector<TerrainVertex>& vertices) {
    if (vertices.empty()) return;
    const TerrainVertex* lowest = &vertices[0];
    const TerrainVertex* highest = &vertices[0];
    for (const TerrainVertex& v : vertices) {
        if (v.position.y < lowest->position.y) lowest = &v;
        if (v.position.y > highest->position.y) highest = &v;
    }
    const Vec2 a(lowest->position.x, lowest->position.z);
    const Vec2 b(highest->position.x, highest->position.z);
    // A flat chunk gives 0 / 0: not a number, never steep.
    slope = (highest->position.y - lowest->position.y) / a.distance(b);
}

void TerrainChunk::uploadVertices() {
    TerrainPainter::deleteBuffer(vertexBuffer);
    std::vector<TerrainVertex>& upload = terrain->_chunkUpload;
    baseVertices.copyTo(upload);
    vertexBuffer = TerrainPainter::createVertexBuffer(upload.data(), upload.size() * sizeof(TerrainVertex));
    computeAabb(upload);
    computeSlope(upload);
    recordedLod = -1;
    for (int& lod : recordedNeighbourLods) lod = -1;
}

void TerrainChunk::draw() {
    if (terrain->isCameraViewChanged() || recordedLod < 0) {
        if (terrain->getCrackFixMode() == CrackFixMode::EdgeStitching) {
            smoothVerticesForLod();
            buildStitchedIndices();
        } else {
            buildSkirtIndices();
        }
    }
    TerrainPainter::drawChunk(vertexBuffer, indices.buffer, indices.count);
}

void TerrainChunk::buildSkirtIndices() {
    if (currentLod == recordedLod) return;
    recordedLod = currentLod;
    bool found = false;
    indices = terrain->findSkirtIndices(currentLod, &found);
    if (found) return;
    const int cw = saturatedInt(size.width);
    const int ch = saturatedInt(size.height);
    const int R = cw + 1;
    const int s = 1 << currentLod;
    const int* offsets = terrain->getSkirtOffsets();
    std::vector<uint16_t>& list = lodIndexLists[currentLod];
    list.clear();
    list.reserve(static_cast<size_t>(cw / s) * (ch / s) * 6 + static_cast<size_t>(cw + ch) / s * 12);
    auto g = [R](int r, int c) { return static_cast<uint16_t>(r * R + c); };
    auto k = [](int index) { return static_cast<uint16_t>(index); };
    auto tri = [&list](uint16_t a, uint16_t b, uint16_t c) { list.insert(list.end(), {a, b, c}); };
    for (int r = 0; r < ch; r += s) {
        for (int c = 0; c < cw; c += s) {
            tri(g(r, c), g(r + s, c), g(r, c + s));
            tri(g(r, c + s), g(r + s, c), g(r + s, c + s));
        }
    }
    const int B = offsets[0];
    for (int r = 0; r < ch; r += s) {
        tri(g(r, cw), g(r + s, cw), k(B + r));
        tri(k(B + r), g(r + s, cw), k(B + r + s));
    }
    int S = offsets[1];
    for (int c = 0; c < cw; c += s) {
        tri(g(ch, c), k(S + c), g(ch, c + s));
        tri(g(ch, c + s), k(S + c), k(S + c + s));
    }
    S = offsets[2];
    for (int r = 0; r < ch; r += s) {
        tri(g(r, 0), k(S + r), g(r + s, 0));
        tri(g(r + s, 0), k(S + r), k(S + r + s));
    }
    S = offsets[3];
    for (int c = 0; c < cw; c += s) {
        tri(g(0, c + s), k(S + c), g(0, c));
        tri(k(S + c + s), k(S + c), g(0, c + s));
    }
    indices = terrain->storeSkirtIndices(currentLod, list.data(), static_cast<int>(list.size()));
}

void TerrainChunk::smoothVerticesForLod() {
    if (currentLod == recordedLod) return;
    std::vector<TerrainVertex>& upload = terrain->_chunkUpload;
    baseVertices.copyTo(upload);
    const int cw = saturatedInt(size.width);
    const int ch = saturatedInt(size.height);
    const int R = cw + 1;
    const int s = 1 << currentLod;
    if (currentLod >= 2 && std::fabs(static_cast<double>(slope)) > 1.2) {
        const int half = s / 2;
        for (int r = s; r < ch - s; r += s) {
            for (int c = s; c < cw - s; c += s) {
                double sum = 0.0, weights = 0.0;
                for (int rr = r - half; rr <= r + half - 1; ++rr) {
                    for (int cc = c - half; cc <= c + half - 1; ++cc) {
                        const double w = static_cast<double>(half - std::abs(rr - r)) * (half - std::abs(cc - c));
                        sum += w * baseVertices[rr * R + cc].position.y;
                        weights += w;
                    }
                }
                if (weights > 0.0) upload[r * R + c].position.y = static_cast<float>(sum / weights);
            }
        }
    }
    TerrainPainter::uploadVertices(vertexBuffer, upload.data(), upload.size() * sizeof(TerrainVertex));
}

void TerrainChunk::buildStitchedIndices() {
    const TerrainChunk* neighbours[4] = {left, right, back, front};
    int lods[4];
    for (int i = 0; i < 4; ++i) lods[i] = neighbours[i] ? neighbours[i]->currentLod : -1;
    if (currentLod == recordedLod && std::equal(lods, lods + 4, recordedNeighbourLods)) return;
    bool found = false;
    indices = terrain->findLodIndices(lods, currentLod, &found);
    std::copy(lods, lods + 4, recordedNeighbourLods);
    recordedLod = currentLod;
    if (found) return;

    const int cw = saturatedInt(size.width);
    const int ch = saturatedInt(size.height);
    const int R = cw + 1;
    const int s = 1 << currentLod;
    const int n = 2 * s;
    auto coarser = [&](int i) { return lods[i] >= 0 && lods[i] > currentLod; };
    const bool leftCoarser = coarser(0), rightCoarser = coarser(1), backCoarser = coarser(2), frontCoarser = coarser(3);
    std::vector<uint16_t>& list = lodIndexLists[currentLod];
    list.clear();
    list.reserve(static_cast<size_t>(cw / s) * (ch / s) * 6 + static_cast<size_t>(cw + ch) / s * 6);
    auto v = [R](int r, int c) { return static_cast<uint16_t>(r * R + c); };
    auto tri = [&](int r1, int c1, int r2, int c2, int r3, int c3) {
        list.insert(list.end(), {v(r1, c1), v(r2, c2), v(r3, c3)});
    };
    auto cell = [&](int r, int c) {
        tri(r, c, r + s, c, r, c + s);
        tri(r, c + s, r + s, c, r + s, c + s);
    };
    if (!leftCoarser && !rightCoarser && !backCoarser && !frontCoarser) {
        for (int r = 0; r < ch; r += s) {
            for (int c = 0; c < cw; c += s) cell(r, c);
        }
    } else {
        for (int r = s; r < ch - s; r += s) {
            for (int c = s; c < cw - s; c += s) cell(r, c);
        }
        const int start = backCoarser ? s : 0;
        const int end = frontCoarser ? ch - s : ch;
        if (leftCoarser) {
            for (int r = 0; r < ch; r += n) {
                tri(r, s, r, 0, r + n, 0);
                tri(r, s, r + n, 0, r + s, s);
                tri(r + s, s, r + n, 0, r + n, s);
            }
        } else {
            for (int r = start; r < end; r += s) {
                tri(r, s, r, 0, r + s, 0);
                tri(r, s, r + s, 0, r + s, s);
            }
        }
        if (rightCoarser) {
            for (int r = 0; r < ch; r += n) {
                tri(r, cw, r, cw - s, r + s, cw - s);
                tri(r, cw, r + s, cw - s, r + n, cw - s);
                tri(r, cw, r + n, cw - s, r + n, cw);
            }
        } else {
            for (int r = start; r < end; r += s) {
                tri(r, cw, r, cw - s, r + s, cw - s);
                tri(r, cw, r + s, cw - s, r + s, cw);
            }
        }
        if (frontCoarser) {
            for (int c = 0; c < cw; c += n) {
                tri(ch - s, c, ch, c, ch - s, c + s);
                tri(ch - s, c + s, ch, c, ch, c + n);
                tri(ch - s, c + s, ch, c + n, ch - s, c + n);
            }
        } else {
            for (int c = s; c < cw - s; c += s) {
                tri(ch - s, c, ch, c, ch - s, c + s);
                tri(ch - s, c + s, ch, c, ch, c + s);
            }
        }
        if (backCoarser) {
            for (int c = 0; c < cw; c += n) {
                tri(0, c, s, c, s, c + s);
                tri(0, c, s, c + s, 0, c + n);
                tri(0, c + n, s, c + s, s, c + n);
            }
        } else {
            for (int c = s; c < cw - s; c += s) {
                tri(0, c, s, c, s, c + s);
                tri(0, c, s, c + s, 0, c + s);
            }
        }
    }
    indices = terrain->storeLodIndices(lods, currentLod, list.data(), static_cast<int>(list.size()));
}

bool TerrainChunk::intersectRay(const Ray& ray, Vec3* point) const {
    if (!ray.intersects(aabb)) return false;
    const int cw = saturatedInt(size.width);
    const int ch = saturatedInt(size.height);
    const int R = cw + 1;
    float best = FLT_MAX;
    bool hit = false;
    auto test = [&](const TerrainTriangle& triangle) {
        Vec3 p;
        if (!triangle.intersectRay(ray, &p)) return;
        const float distance = ray._origin.distance(p);
        if (distance < best) {
            best = distance;
            *point = p;
            hit = true;
        }
    };
    // Two triangles a cell, made from the grid as they are tested.
    for (int r = 0; r < ch; ++r) {
        for (int c = 0; c < cw; ++c) {
            const int k = r * R + c;
            const Vec3 a = baseVertices[k].position;
            const Vec3 b = baseVertices[k + R].position;
            const Vec3 d = baseVertices[k + 1].position;
            const Vec3 e = baseVertices[k + R + 1].position;
            test({a, b, d});
            test({d, b, e});
        }
    }
    return hit;
}

// ---- quad tree

TerrainQuadTree::TerrainQuadTree(int px, int py, int w, int h, Terrain* owner)
    : x(px), y(py), height(h), width(w), terrain(owner) {
    localAabb.reset();
    worldAabb.reset();
    const Size& chunkSize = terrain->getChunkSize();
    if (w > chunkSize.width && h > chunkSize.height) {
        const int hw = w / 2, hh = h / 2;
        topLeft = new TerrainQuadTree(x, y, hw, hh, terrain);
        topRight = new TerrainQuadTree(x + hw, y, hw, hh, terrain);
        bottomLeft = new TerrainQuadTree(x, y + hh, hw, hh, terrain);
        bottomRight = new TerrainQuadTree(x + hw, y + hh, hw, hh, terrain);
        for (TerrainQuadTree* child : {topLeft, topRight, bottomLeft, bottomRight}) {
            child->parent = this;
            localAabb.merge(child->localAabb);
        }
    } else {
        isLeaf = true;
        chunk = terrain->getChunk(saturatedInt(y / chunkSize.height), saturatedInt(x / chunkSize.width));
        if (chunk) {
            localAabb = chunk->aabb;
            chunk->quadNode = this;
        }
    }
    worldAabb = localAabb;
    worldAabb.transform(terrain->getNodeToWorldTransform());
}

TerrainQuadTree::~TerrainQuadTree() {
    delete topLeft;
    delete topRight;
    delete bottomLeft;
    delete bottomRight;
}

void TerrainQuadTree::draw() {
    if (!needDraw) return;
    if (isLeaf) {
        if (chunk) chunk->draw();
        return;
    }
    topLeft->draw();
    topRight->draw();
    bottomRight->draw();
    bottomLeft->draw();
}

void TerrainQuadTree::cull(const Camera* camera) {
    if (!camera->isVisibleInFrustum(worldAabb)) {
        setNeedDraw(false);
        return;
    }
    if (isLeaf) return;
    for (TerrainQuadTree* child : {topLeft, topRight, bottomLeft, bottomRight}) child->cull(camera);
}

void TerrainQuadTree::setNeedDraw(bool need) {
    needDraw = need;
    if (isLeaf) return;
    for (TerrainQuadTree* child : {topLeft, topRight, bottomLeft, bottomRight}) child->setNeedDraw(need);
}

void TerrainQuadTree::updateWorldAabbs(const Mat4& matrix) {
    worldAabb = localAabb;
    worldAabb.transform(matrix);
    if (isLeaf) return;
    for (TerrainQuadTree* child : {topLeft, topRight, bottomLeft, bottomRight}) child->updateWorldAabbs(matrix);
}

// ---- the terrain model

Terrain* Terrain::create(const TerrainData& data, CrackFixMode mode) {
    auto* terrain = new (std::nothrow) Terrain();
    if (terrain && terrain->initWithTerrainData(data, mode)) {
        terrain->autorelease();
        return terrain;
    }
    delete terrain;
    return nullptr;
}

Terrain::Terrain() {
    for (int& location : _uniformLocations) location = -1;
    _stateBlock = RenderState::StateBlock::create();
    _stateBlock->retain();
    _customCommand.setTransparent(false);
    _customCommand.set3D(true);
}

Terrain::~Terrain() {
    releaseChunks();
    releaseTextures();
    releaseIndexSets();
    safeRelease(_heightMapImage);
    safeRelease(_stateBlock);
}

void Terrain::releaseChunks() {
    delete _quadRoot;
    _quadRoot = nullptr;
    for (TerrainChunk* chunk : _chunks) delete chunk;
    _chunks.clear();
    _chunkRows = _chunkColumns = 0;
}

void Terrain::releaseTextures() {
    for (Texture2D*& texture : _detailTextures) safeRelease(texture);
    safeRelease(_alphaTexture);
    safeRelease(_lightTexture);
    _detailTexturesMade = 0;
}

void Terrain::releaseIndexSets() {
    for (const LodIndexEntry& entry : _lodIndexSet) TerrainPainter::deleteBuffer(entry.indices.buffer);
    for (const SkirtIndexEntry& entry : _skirtIndexSet) TerrainPainter::deleteBuffer(entry.indices.buffer);
    _lodIndexSet.clear();
    _skirtIndexSet.clear();
}

bool Terrain::initWithTerrainData(const TerrainData& data, CrackFixMode mode) {
    LoadReport report("Terrain"); // the height map, or the first other map that is not there
    setDescription(data, mode);
    const bool loaded = initHeightMap(_terrainData.heightMap);
    initTextures();
    initProperties();
    return loaded;
}

void Terrain::setDescription(const TerrainData& data, CrackFixMode mode) {
    _skirtRatio = data.skirtHeightRatio;
    _terrainData = data;
    if (_terrainData.detailMapAmount > TerrainData::kMaxDetailMaps) {
        log("Terrain: %d detail maps asked for, %d used", _terrainData.detailMapAmount, TerrainData::kMaxDetailMaps);
        _terrainData.detailMapAmount = TerrainData::kMaxDetailMaps;
    }
    _terrainData.detailMapAmount = std::max(_terrainData.detailMapAmount, 0);
    _crackFixMode = mode;
    _cameraViewChanged = true;
    _chunkSize = _terrainData.chunkSize;
}

bool Terrain::initHeightMap(const std::string& heightMapPath) {
    auto* image = new Image();
    image->initWithImageFile(LoadReport::present("Terrain", heightMapPath));
    const bool accepted = initHeightMapImage(image);
    image->release();
    return accepted;
}

bool Terrain::initHeightMapImage(Image* image) {
    if (!image) return false;
    replaceRetained(_heightMapImage, image);
    const int w = image->getWidth();
    const int h = image->getHeight();
    _imageWidth = w;
    _imageHeight = h;
    _heightData = nullptr;
    const bool powers = isPowerOfTwo(w) && isPowerOfTwo(h);
    const bool powersPlusOne = w > 1 && h > 1 && isPowerOfTwo(w - 1) && isPowerOfTwo(h - 1);
    if (!powers && !powersPlusOne) return false;
    if (int64_t(w) * h > kMaxMapSamples) {
        log("Terrain: a height map of %d x %d passes the %lld samples a terrain may hold; refused", w, h,
            static_cast<long long>(kMaxMapSamples));
        return false;
    }

    _bytesPerPixel = bytesPerPixel(image->getRenderFormat());
    if (_bytesPerPixel == 0 || image->isCompressed()) {
        log("Terrain: height map format %d is not one, three or four bytes a pixel; refused",
            static_cast<int>(image->getRenderFormat()));
        return false;
    }
    if (!image->getData() || image->getDataLen() < static_cast<ssize_t>(w) * h * _bytesPerPixel) {
        log("Terrain: height map holds fewer bytes than its size; refused");
        return false;
    }
    const int cw = saturatedInt(_chunkSize.width);
    const int ch = saturatedInt(_chunkSize.height);
    if (!(_chunkSize.width == cw && _chunkSize.height == ch) || !isPowerOfTwo(cw) || !isPowerOfTwo(ch)) {
        log("Terrain: chunk size %g x %g is not a power of two; refused", _chunkSize.width, _chunkSize.height);
        return false;
    }
    const int rows = h / ch;
    const int columns = w / cw;
    if (rows < 1 || rows != columns || !isPowerOfTwo(rows) || rows > kMaxChunksPerAxis) {
        log("Terrain: %d x %d chunks of %d x %d; the chunks must form a square of 2^k a side, at most %d; refused",
            columns, rows, cw, ch, kMaxChunksPerAxis);
        return false;
    }
    const int64_t chunkVertices = int64_t(cw + 1) * (ch + 1) + 2 * int64_t(cw + ch + 2);
    const int64_t chunkIndices = 6 * int64_t(cw) * ch + 12 * int64_t(cw + ch);
    if (chunkVertices > kMaxChunkElements || chunkIndices > kMaxChunkElements) {
        log("Terrain: chunks of %d x %d pass 65,535 vertices or indices; refused", cw, ch);
        return false;
    }
    _heightData = image->getData();

    buildVertices();
    computeNormals();
    releaseChunks();
    _chunkRows = rows;
    _chunkColumns = columns;
    _maxLod = 0;
    while (_maxLod < 3 && (2 << _maxLod) <= std::min(cw, ch)) ++_maxLod;
    _chunks.assign(static_cast<size_t>(rows) * columns, nullptr);
    for (int m = 0; m < rows; ++m) {
        for (int n = 0; n < columns; ++n) {
            auto* chunk = new TerrainChunk(this, _chunkSize, m, n);
            _chunks[static_cast<size_t>(m) * columns + n] = chunk;
            chunk->generate(w, h);
        }
    }
    for (int m = 0; m < rows; ++m) {
        for (int n = 0; n < columns; ++n) {
            TerrainChunk* chunk = getChunk(m, n);
            chunk->left = getChunk(m, n - 1);
            chunk->right = getChunk(m, n + 1);
            chunk->back = getChunk(m - 1, n);
            chunk->front = getChunk(m + 1, n);
        }
    }
    // Over the chunks' own extent, so that every chunk is exactly one leaf.
    _quadRoot = new TerrainQuadTree(0, 0, columns * cw, rows * ch, this);
    _lodDistances[0] = _chunkSize.width;
    _lodDistances[1] = 2 * _chunkSize.width;
    _lodDistances[2] = 3 * _chunkSize.width;
    return true;
}

TerrainChunk* Terrain::getChunk(int row, int column) const {
    if (row < 0 || column < 0 || row >= _chunkRows || column >= _chunkColumns) return nullptr;
    return _chunks[static_cast<size_t>(row) * _chunkColumns + column];
}

double Terrain::sampleHeight(int x, int y) const {
    const unsigned char v = _heightData[(static_cast<size_t>(y) * _imageWidth + x) * _bytesPerPixel];
    const double mapHeight = _terrainData.mapHeight;
    return v / 255.0 * mapHeight + mapHeight * -0.5;
}

void Terrain::buildVertices() {
    _vertices.clear();
    _vertices.reserve(static_cast<size_t>(_imageWidth) * _imageHeight);
    _maxHeight = -99999.0f;
    _minHeight = 99999.0f;
    const float scale = _terrainData.mapScale;
    for (int i = 0; i < _imageHeight; ++i) {
        for (int j = 0; j < _imageWidth; ++j) {
            TerrainVertex v;
            const float y = static_cast<float>(sampleHeight(j, i));
            v.position = Vec3(scale * j - scale * (_imageWidth / 2), y, scale * i - scale * (_imageHeight / 2));
            v.texCoord = Vec2(static_cast<float>(static_cast<double>(j) / _imageWidth),
                              static_cast<float>(static_cast<double>(i) / _imageHeight));
            v.normal = Vec3(0, 0, 0);
            _maxHeight = std::max(_maxHeight, y);
            _minHeight = std::min(_minHeight, y);
            _vertices.push_back(v);
        }
    }
}

void Terrain::computeNormals() {
    const size_t w = static_cast<size_t>(_imageWidth);
    auto face = [this](size_t i0, size_t i1, size_t i2) {
        TerrainVertex& a = _vertices[i0];
        TerrainVertex& b = _vertices[i1];
        TerrainVertex& c = _vertices[i2];
        Vec3 n;
        Vec3::cross(b.position - a.position, c.position - a.position, &n);
        n.normalize();
        a.normal = a.normal + n;
        b.normal = b.normal + n;
        c.normal = c.normal + n;
    };
    // Two triangles a cell in grid order, made as they are summed: no index list of the whole map.
    for (int i = 0; i + 1 < _imageHeight; ++i) {
        for (int j = 0; j + 1 < _imageWidth; ++j) {
            const size_t k = static_cast<size_t>(i) * w + j;
            face(k, k + w, k + 1);
            face(k + 1, k + w, k + w + 1);
        }
    }
    for (TerrainVertex& v : _vertices) v.normal.normalize();
}

bool Terrain::resetHeightMap(const std::string& heightMapPath) {
    safeRelease(_heightMapImage);
    _heightData = nullptr;
    _vertices.clear();
    releaseChunks();
    return initHeightMap(heightMapPath);
}

void Terrain::reload() {
    for (TerrainChunk* chunk : _chunks) chunk->uploadVertices();
    initTextures();
    releaseIndexSets();
    for (TerrainChunk* chunk : _chunks) chunk->indices = ChunkIndexBuffer();
}

void Terrain::setLODDistance(float lod1, float lod2, float lod3) {
    _lodDistances[0] = lod1;
    _lodDistances[1] = lod2;
    _lodDistances[2] = lod3;
}

void Terrain::selectChunkLods(const Vec3& cameraPosition) {
    for (TerrainChunk* chunk : _chunks) {
        if (!chunk->quadNode) continue;
        const Vec3 centre = chunk->quadNode->worldAabb.getCenter();
        const float dist = Vec2(centre.x, centre.z).distance(Vec2(cameraPosition.x, cameraPosition.z));
        int lod = 3;
        for (int i = 0; i < 3; ++i) {
            if (dist <= _lodDistances[i]) {
                lod = i;
                break;
            }
        }
        // A chunk has no grid lines coarser than its own size.
        chunk->currentLod = std::min(lod, _maxLod);
    }
}

ChunkIndexBuffer Terrain::findLodIndices(const int* neighbourLods, int ownLod, bool* found) const {
    for (const LodIndexEntry& entry : _lodIndexSet) {
        if (entry.ownLod == ownLod && std::equal(neighbourLods, neighbourLods + 4, entry.neighbourLods)) {
            *found = true;
            return entry.indices;
        }
    }
    *found = false;
    return ChunkIndexBuffer();
}

ChunkIndexBuffer Terrain::storeLodIndices(const int* neighbourLods, int ownLod, const uint16_t* list, int count) {
    LodIndexEntry entry;
    std::copy(neighbourLods, neighbourLods + 4, entry.neighbourLods);
    entry.ownLod = ownLod;
    entry.indices.buffer = TerrainPainter::createIndexBuffer(list, static_cast<size_t>(count));
    entry.indices.count = static_cast<uint16_t>(count);
    _lodIndexSet.push_back(entry);
    return entry.indices;
}

ChunkIndexBuffer Terrain::findSkirtIndices(int ownLod, bool* found) const {
    for (const SkirtIndexEntry& entry : _skirtIndexSet) {
        if (entry.ownLod == ownLod) {
            *found = true;
            return entry.indices;
        }
    }
    *found = false;
    return ChunkIndexBuffer();
}

ChunkIndexBuffer Terrain::storeSkirtIndices(int ownLod, const uint16_t* list, int count) {
    SkirtIndexEntry entry;
    entry.ownLod = ownLod;
    entry.indices.buffer = TerrainPainter::createIndexBuffer(list, static_cast<size_t>(count));
    entry.indices.count = static_cast<uint16_t>(count);
    _skirtIndexSet.push_back(entry);
    return entry.indices;
}

// ---- textures and drawing

bool Terrain::initTextures() {
    // What a reload replaces is let go of first.
    for (Texture2D*& texture : _detailTextures) safeRelease(texture);
    _detailTexturesMade = 0;
    const Texture2D::TextureSamplingParams detail{kTerrainMipmapLinear, kTerrainLinear, kTerrainRepeat, kTerrainRepeat};
    if (_terrainData.alphaMap.empty()) {
        _detailTextures[0] = textureFromFile(_terrainData.detailMaps[0].file, true, detail);
        _detailTexturesMade = 1;
    } else {
        safeRelease(_alphaTexture);
        _alphaTexture = textureFromFile(_terrainData.alphaMap, false,
                                        {kTerrainLinear, kTerrainLinear, kTerrainClampToEdge, kTerrainClampToEdge});
        for (int i = 0; i < _terrainData.detailMapAmount; ++i) {
            _detailTextures[i] = textureFromFile(_terrainData.detailMaps[i].file, true, detail);
        }
        _detailTexturesMade = _terrainData.detailMapAmount;
    }
    _maxDetailMapAmount = _terrainData.detailMapAmount;
    setMaxDetailMapAmount(_maxDetailMapAmount);
    return true;
}

bool Terrain::initProperties() {
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* program = cache ? cache->getGLProgram(GLProgram::SHADER_3D_TERRAIN) : nullptr;
    if (GLProgramState* state = program ? GLProgramState::create(program) : nullptr) setGLProgramState(state);
    _stateBlock->setBlend(false);
    _stateBlock->setDepthWrite(true);
    _stateBlock->setDepthTest(true);
    _stateBlock->setCullFace(true);
    _drawWire = false;
    _frustumCullEnabled = true;
    setAnchorPoint(Vec2(0.0f, 0.0f));
    return true;
}

void Terrain::setMaxDetailMapAmount(int count) {
    _maxDetailMapAmount = std::max(0, std::min(count, _detailTexturesMade));
}

void Terrain::setDetailMap(unsigned int index, const DetailMap& detailMap) {
    if (index >= static_cast<unsigned int>(TerrainData::kMaxDetailMaps)) return;
    _terrainData.detailMaps[index] = detailMap;
    safeRelease(_detailTextures[index]);
    _detailTextures[index] =
        textureFromFile(detailMap.file, true, {kTerrainMipmapLinear, kTerrainLinear, kTerrainRepeat, kTerrainRepeat});
    _detailTexturesMade = std::max(_detailTexturesMade, static_cast<int>(index) + 1);
}

void Terrain::setLightMap(const std::string& path) {
    safeRelease(_lightTexture);
    _lightTexture = textureFromFile(path, false, {kTerrainLinear, kTerrainLinear, kTerrainRepeat, kTerrainRepeat});
}

void Terrain::setAlphaMap(Texture2D* texture) { replaceRetained(_alphaTexture, texture); }

void Terrain::onEnter() {
    Node::onEnter();
    _modelMatrix = getNodeToWorldTransform();
    if (_quadRoot) _quadRoot->updateWorldAabbs(_modelMatrix);
    cacheShaderLocations();
}

void Terrain::cacheShaderLocations() {
    GLProgram* program = getGLProgram();
    if (!program) return;
    _positionLocation = program->getAttribLocation("a_position");
    _texCoordLocation = program->getAttribLocation("a_texCoord");
    _normalLocation = program->getAttribLocation("a_normal");
    for (int slot : {0, 1, 2, 3, 4, 8, 9, 10, 11}) _uniformLocations[slot] = -1;
    _uniformLocations[5] = program->getUniformLocation("u_has_alpha");
    _uniformLocations[6] = program->getUniformLocation("u_has_light_map");
    if (_alphaTexture) {
        for (int i = 0; i < _maxDetailMapAmount; ++i) {
            _uniformLocations[i] = program->getUniformLocation("u_texture" + std::to_string(i));
            _uniformLocations[8 + i] = program->getUniformLocation("u_detailSize[" + std::to_string(i) + "]");
        }
        _uniformLocations[4] = program->getUniformLocation("u_alphaMap");
    } else {
        _uniformLocations[0] = program->getUniformLocation("u_texture0");
    }
    _uniformLocations[7] = program->getUniformLocation("u_lightMap");
    _uniformLocations[12] = program->getUniformLocation("u_lightDir");
}

void Terrain::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!renderer || !_quadRoot || !getGLProgram()) return;
    _customCommand.func = [this, transform, flags] { onDraw(transform, flags); };
    renderer->addCommand(&_customCommand);
}

void Terrain::onDraw(const Mat4& transform, uint32_t /*flags*/) {
    if (!_quadRoot) return;
    const Mat4 world = getNodeToWorldTransform();
    if (!byteEqual(world, _modelMatrix)) {
        _modelMatrix = world;
        _quadRoot->updateWorldAabbs(_modelMatrix);
    }
    GLProgram* program = getGLProgram();
    program->use();
    _stateBlock->bind();
    uint32_t attributes = 0;
    for (int location : {_texCoordLocation, _positionLocation, _normalLocation}) {
        if (location >= 0 && location < 32) attributes |= 1u << location;
    }
    GL::enableVertexAttribs(attributes);
    program->setUniformsForBuiltins(transform);
    if (GLProgramState* state = getGLProgramState()) state->applyUniforms();
    program->setUniformLocationWith3f(_uniformLocations[12], _lightDir.x, _lightDir.y, _lightDir.z);
    if (!_alphaTexture) {
        GL::bindTexture2D(_detailTextures[0] ? _detailTextures[0]->getName() : 0);
        program->setUniformLocationWith1i(_uniformLocations[0], 0);
        program->setUniformLocationWith1i(_uniformLocations[5], 0);
    } else {
        for (int i = 0; i < _maxDetailMapAmount; ++i) {
            GL::bindTexture2DN(i, _detailTextures[i] ? _detailTextures[i]->getName() : 0);
            program->setUniformLocationWith1i(_uniformLocations[i], i);
            program->setUniformLocationWith1f(_uniformLocations[8 + i], _terrainData.detailMaps[i].size);
        }
        program->setUniformLocationWith1i(_uniformLocations[5], 1);
        GL::bindTexture2DN(4, _alphaTexture->getName());
        program->setUniformLocationWith1i(_uniformLocations[4], 4);
    }
    if (_lightTexture) {
        program->setUniformLocationWith1i(_uniformLocations[6], 1);
        GL::bindTexture2DN(5, _lightTexture->getName());
        program->setUniformLocationWith1i(_uniformLocations[7], 5);
    } else {
        program->setUniformLocationWith1i(_uniformLocations[6], 0);
    }
    if (Camera* camera = Camera::getVisitingCamera()) {
        if (!byteEqual(camera->getViewMatrix(), _lastCameraView)) {
            _cameraViewChanged = true;
            _lastCameraView = camera->getViewMatrix();
        }
        if (_cameraViewChanged) {
            selectChunkLods(camera->getNodeToWorldTransform().getTranslation());
            _quadRoot->setNeedDraw(true);
            if (_frustumCullEnabled) _quadRoot->cull(camera);
        }
    }
    _quadRoot->draw();
    _cameraViewChanged = false;
    TerrainPainter::finishPass();
}

// ---- queries

float Terrain::getImageHeight(int pixelX, int pixelY) const {
    if (!_heightData || _imageWidth < 1 || _imageHeight < 1) return 0.0f;
    pixelX = std::max(0, std::min(pixelX, _imageWidth - 1));
    pixelY = std::max(0, std::min(pixelY, _imageHeight - 1));
    return static_cast<float>(sampleHeight(pixelX, pixelY));
}

Vec3 Terrain::getNormal(int pixelX, int pixelY) const {
    if (!_heightData || _imageWidth < 2 || _imageHeight < 2) return Vec3(0, 0, 0);
    pixelX = std::max(0, std::min(pixelX, _imageWidth - 2));
    pixelY = std::max(0, std::min(pixelY, _imageHeight - 2));
    const float scaleY = getScaleY();
    const float a = getImageHeight(pixelX, pixelY) * scaleY;
    const float b = getImageHeight(pixelX, pixelY + 1) * scaleY;
    const float c = getImageHeight(pixelX + 1, pixelY) * scaleY;
    const float d = getImageHeight(pixelX + 1, pixelY + 1) * scaleY;
    Vec3 normal(c - b, 2.0f, d - a);
    normal.normalize();
    return normal;
}

Vec2 Terrain::convertToTerrainSpace(const Vec2& worldXZ) const {
    const Mat4 m = getNodeToWorldTransform();
    const float s = _terrainData.mapScale;
    const float w = static_cast<float>(_imageWidth), h = static_cast<float>(_imageHeight);
    // The first vertex's corner, as the grid places it (an odd width's half rounds down there).
    Vec3 minimum, extent;
    m.transformVector(-s * static_cast<float>(_imageWidth / 2), 0.0f, -s * static_cast<float>(_imageHeight / 2), 1.0f,
                      &minimum);
    m.transformVector(s * w, 0.0f, s * h, 0.0f, &extent);
    return Vec2((worldXZ.x - minimum.x) / extent.x * w, (worldXZ.y - minimum.z) / extent.z * h);
}

float Terrain::getHeight(float x, float z, Vec3* normal) const {
    if (normal) *normal = Vec3(0, 0, 0);
    if (!_heightData) return 0.0f;
    const Vec2 image = convertToTerrainSpace(Vec2(x, z));
    const float ix = image.x, iz = image.y;
    // Also false for a position that is no number.
    if (!(ix >= 0.0f && iz >= 0.0f && ix < _imageWidth - 1 && iz < _imageHeight - 1)) return 0.0f;
    const int i = saturatedInt(ix), j = saturatedInt(iz);
    const float u = ix - i, v = iz - j;
    const float scaleY = getScaleY();
    const float a = getImageHeight(i, j) * scaleY;
    const float b = getImageHeight(i, j + 1) * scaleY;
    const float c = getImageHeight(i + 1, j) * scaleY;
    const float d = getImageHeight(i + 1, j + 1) * scaleY;
    if (normal) {
        normal->set(c - b, 2.0f, d - a);
        normal->normalize();
    }
    return (1 - u) * (1 - v) * a + (1 - u) * v * b + u * (1 - v) * c + u * v * d;
}

bool Terrain::getIntersectionPoint(const Ray& ray, Vec3& intersectionPoint) const {
    if (!_quadRoot || _chunks.empty()) return false;
    // In node space throughout; the hit goes back to world space at the end.
    const Mat4 toWorld = getNodeToWorldTransform();
    const Mat4 toNode = getWorldToNodeTransform();
    Vec3 origin, direction;
    toNode.transformPoint(ray._origin, &origin);
    toNode.transformVector(ray._direction, &direction);
    const Ray local(origin, direction);

    const float s = _terrainData.mapScale;
    Vec2 p((local._origin.x + s * static_cast<float>(_imageWidth / 2)) / s,
           (local._origin.z + s * static_cast<float>(_imageHeight / 2)) / s);
    p.x /= _chunkSize.width;
    p.y /= _chunkSize.height;
    Vec2 step = Vec2(local._direction.x, local._direction.z).getNormalized();
    const float limitX = static_cast<float>(_chunkColumns), limitY = static_cast<float>(_chunkRows);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    if (!std::isfinite(step.x) || !std::isfinite(step.y)) step = Vec2(0, 0);

    // Start where the march enters the chunk grid (with a cell of margin): a far origin costs no steps.
    float enter = 0.0f, leave = FLT_MAX;
    const float lo[2] = {-1.0f, -1.0f}, hi[2] = {limitX + 1.0f, limitY + 1.0f};
    const float from[2] = {p.x, p.y}, by[2] = {step.x, step.y};
    for (int axis = 0; axis < 2; ++axis) {
        if (by[axis] == 0.0f) {
            if (from[axis] < lo[axis] || from[axis] > hi[axis]) return false;
            continue;
        }
        float t0 = (lo[axis] - from[axis]) / by[axis], t1 = (hi[axis] - from[axis]) / by[axis];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
    }
    if (enter > leave) return false;
    p = p + step * std::floor(enter);

    std::vector<bool> visited(_chunks.size(), false);
    float best = FLT_MAX;
    bool hit = false;
    Vec3 bestPoint;
    const int maxSteps = saturatedInt(2 * (limitX + limitY)) + 8;
    for (int i = 0; i < maxSteps; ++i) {
        for (int cx = saturatedInt(std::floor(p.x)); cx <= saturatedInt(std::ceil(p.x)); ++cx) {
            for (int cy = saturatedInt(std::floor(p.y)); cy <= saturatedInt(std::ceil(p.y)); ++cy) {
                TerrainChunk* chunk = getChunk(cy, cx);
                if (!chunk) continue;
                const size_t index = static_cast<size_t>(cy) * _chunkColumns + cx;
                if (visited[index]) continue;
                visited[index] = true;
                Vec3 point;
                if (chunk->intersectRay(local, &point)) {
                    const float distance = local._origin.distanceSquared(point);
                    if (distance < best) {
                        best = distance;
                        bestPoint = point;
                        hit = true;
                    }
                }
            }
        }
        // A vertical ray has tested the cells around its start.
        if (step.x == 0.0f && step.y == 0.0f) break;
        if ((p.x > limitX && step.x > 0) || (p.x < 0 && step.x < 0) || (p.y > limitY && step.y > 0) ||
            (p.y < 0 && step.y < 0))
            break;
        p = p + step;
    }
    if (hit) toWorld.transformPoint(bestPoint, &intersectionPoint);
    return hit;
}

Vec3 Terrain::getIntersectionPoint(const Ray& ray) const {
    Vec3 point(0, 0, 0);
    if (!getIntersectionPoint(ray, point)) return Vec3(0, 0, 0);
    return point;
}

std::vector<float> Terrain::getHeightData() const {
    std::vector<float> heights;
    heights.reserve(_vertices.size());
    for (const TerrainVertex& v : _vertices) heights.push_back(v.position.y);
    return heights;
}

} // namespace talvik2d
