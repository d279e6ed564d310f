#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mesh3d/Ray.h"
#include "renderer/CustomCommand.h"
#include "renderer/RenderState.h"
#include "runtime/Size.h"
#include "runtime/Vec2.h"
#include "scene/graph/AABB.h"
#include "scene/graph/Node.h"

namespace talvik2d {

class Camera;
class Image;
class Terrain;
class TerrainQuadTree;
class Texture2D;

// One detail texture and its tiling.
struct DetailMap {
    DetailMap() = default;
    DetailMap(std::string detailFile, float detailSize = 35.0f) : file(std::move(detailFile)), size(detailSize) {}
    std::string file;
    float size = 35.0f;
};

// What a terrain is built from.
struct TerrainData {
    static constexpr int kMaxDetailMaps = 4;

    TerrainData() = default;
    // One detail map, no alpha map.
    TerrainData(const std::string& heightMapSrc, const std::string& textureSrc, const Size& chunk = Size(32, 32),
                float height = 2.0f, float scale = 0.1f)
        : chunkSize(chunk), heightMap(heightMapSrc), mapHeight(height), mapScale(scale), detailMapAmount(1) {
        detailMaps[0].file = textureSrc;
    }

    Size chunkSize;
    std::string heightMap;
    std::string alphaMap; // empty: a single detail texture
    DetailMap detailMaps[kMaxDetailMaps];
    float mapHeight = 2.0f; // a sample v gives (v / 255 - 0.5) * mapHeight
    float mapScale = 0.1f;  // world distance between two neighbouring samples
    int detailMapAmount = 1;
    float skirtHeightRatio = 1.0f;
};

// How cracks between chunks of different detail are hidden.
enum class CrackFixMode : int {
    Skirts = 0,        // vertical strips below every chunk edge
    EdgeStitching = 1, // a finer chunk matches its edge to a coarser neighbour
};

// The vertex-buffer layout: 32 bytes.
struct TerrainVertex {
    Vec3 position;
    Vec2 texCoord;
    Vec3 normal;
};

struct TerrainTriangle {
    Vec3 p1, p2, p3;
    // Two-sided; hits behind the origin count.
    bool intersectRay(const Ray& ray, Vec3* point) const;
};

struct ChunkIndexBuffer {
    unsigned int buffer = 0;
    uint16_t count = 0;
};

// A chunk's vertices read from the terrain's grid, which is the one store of samples: the (cw + 1) x (ch + 1)
// samples the chunk covers, row by row (a 2^n map repeats its last row or column for the far edge it lacks),
// then, with skirts, four strips of edge samples lowered by the skirt depth (right, front, left, back).
class TerrainChunkVertices {
public:
    TerrainChunkVertices() = default;
    TerrainChunkVertices(const Terrain* terrain, int firstRow, int firstColumn, int cellsAcross, int cellsDown,
                         bool skirts, float skirtDepth);

    size_t size() const { return _count; }
    bool empty() const { return _count == 0; }
    TerrainVertex operator[](size_t index) const;
    // All of them in a row, as a vertex buffer takes them.
    void copyTo(std::vector<TerrainVertex>& out) const;

private:
    const TerrainVertex& sample(int row, int column) const {
        row = row < _gridHeight ? row : _gridHeight - 1;
        column = column < _gridWidth ? column : _gridWidth - 1;
        return _grid[static_cast<size_t>(row) * _gridWidth + column];
    }

    const TerrainVertex* _grid = nullptr;
    int _gridWidth = 0, _gridHeight = 0;
    int _firstRow = 0, _firstColumn = 0;
    int _across = 0, _down = 0;
    float _skirtDepth = 0.0f;
    size_t _count = 0;
};

// A square of the vertex grid drawn with the index list of its level of detail.
class TerrainChunk {
public:
    TerrainChunk(Terrain* terrain, const Size& size, int row, int column);
    ~TerrainChunk();
    TerrainChunk(const TerrainChunk&) = delete;
    TerrainChunk& operator=(const TerrainChunk&) = delete;

    void generate(int imageWidth, int imageHeight);
    void uploadVertices();
    void draw();
    // In node space.
    bool intersectRay(const Ray& ray, Vec3* point) const;

    void buildSkirtIndices();
    void buildStitchedIndices();
    void smoothVerticesForLod();

    TerrainChunkVertices baseVertices;
    unsigned int vertexBuffer = 0;
    ChunkIndexBuffer indices;
    std::vector<uint16_t> lodIndexLists[4];
    AABB aabb;
    int currentLod = 0;
    int recordedLod = -1;
    int recordedNeighbourLods[4] = {-1, -1, -1, -1};
    TerrainChunk* left = nullptr;
    TerrainChunk* right = nullptr;
    TerrainChunk* front = nullptr;
    TerrainChunk* back = nullptr;
    TerrainQuadTree* quadNode = nullptr;
    int column = 0;
    int row = 0;
    Terrain* terrain = nullptr;
    Size size;
    float slope = 0.0f;

private:
    // From the chunk's vertices in a row.
    void computeAabb(const std::vector<TerrainVertex>& vertices);
    void computeSlope(const std::vector<TerrainVertex>& vertices);
};

// The culling tree over the chunks: every chunk is one leaf.
class TerrainQuadTree {
public:
    TerrainQuadTree(int x, int y, int width, int height, Terrain* terrain);
    ~TerrainQuadTree();
    TerrainQuadTree(const TerrainQuadTree&) = delete;
    TerrainQuadTree& operator=(const TerrainQuadTree&) = delete;

    void draw();
    void cull(const Camera* camera);
    void setNeedDraw(bool need);
    void updateWorldAabbs(const Mat4& matrix);

    TerrainQuadTree* topLeft = nullptr;
    TerrainQuadTree* topRight = nullptr;
    TerrainQuadTree* bottomLeft = nullptr;
    TerrainQuadTree* bottomRight = nullptr;
    bool isLeaf = false;
    TerrainChunk* chunk = nullptr;
    int x = 0, y = 0, height = 0, width = 0;
    TerrainQuadTree* parent = nullptr;
    AABB localAabb;
    AABB worldAabb;
    Terrain* terrain = nullptr;
    bool needDraw = true;
};

// A landscape from a grey-scale height map: a vertex grid cut into chunks under a quad tree, each chunk
// drawn at a level of detail chosen from its distance to the camera, textured by detail maps (blended by
// an alpha map when there is one) and lit by a direction and an optional light map.
class Terrain : public Node {
public:
    // Limits of the chunk grid and of 16-bit chunk indices.
    static constexpr int kMaxChunksPerAxis = 256;
    static constexpr int kMaxChunkElements = 65535;
    // Samples a height map may hold: 32 bytes each in the grid, which the chunks read and do not copy.
    static constexpr int64_t kMaxMapSamples = int64_t(1025) * 1025;

    // Autoreleased; null when the height map is refused.
    static Terrain* create(const TerrainData& data, CrackFixMode mode = CrackFixMode::EdgeStitching);

    bool initWithTerrainData(const TerrainData& data, CrackFixMode mode);
    // The description alone (no height map, textures or program): what initWithTerrainData starts with.
    void setDescription(const TerrainData& data, CrackFixMode mode);
    // Refused (false) for a map that does not load, a size that is neither 2^n nor 2^n + 1 on both axes,
    // and, with a log line, for pixel formats other than one, three or four bytes a pixel, chunk sizes that
    // are no powers of two, chunk grids that are not square with 2^k chunks a side up to 256, chunks
    // past 65,535 vertices or indices, and maps past kMaxMapSamples.
    bool initHeightMap(const std::string& heightMapPath);
    // The same for an image decoded elsewhere (retained).
    bool initHeightMapImage(Image* image);
    bool initTextures();
    bool initProperties();
    // Replaces the height map; a refused one leaves a terrain that draws and answers nothing.
    bool resetHeightMap(const std::string& heightMapPath);
    // Makes the GL objects again after the context was recreated; the old ones are deleted.
    void reload();

    void setSkirtHeightRatio(float ratio) { _skirtRatio = ratio; }
    void setLODDistance(float lod1, float lod2, float lod3);
    Size getTerrainSize() const { return Size(static_cast<float>(_imageWidth), static_cast<float>(_imageHeight)); }
    float getMinHeight() const { return _minHeight; }
    float getMaxHeight() const { return _maxHeight; }

    void setLightMap(const std::string& path);
    void setAlphaMap(Texture2D* texture);
    void setLightDir(const Vec3& direction) { _lightDir = direction; }
    void setDrawWire(bool wire) { _drawWire = wire; }
    void setIsEnableFrustumCull(bool enabled) { _frustumCullEnabled = enabled; }
    // Clamped to the detail textures that were made.
    void setMaxDetailMapAmount(int count);
    int getMaxDetailMapAmount() const { return _maxDetailMapAmount; }
    void setDetailMap(unsigned int index, const DetailMap& detailMap);

    // Queries: heights times the node's y scale.
    float getHeight(float x, float z, Vec3* normal = nullptr) const;
    float getHeight(const Vec2& pos, Vec3* normal = nullptr) const { return getHeight(pos.x, pos.y, normal); }
    // Coordinates are clamped into the map.
    float getImageHeight(int pixelX, int pixelY) const;
    Vec3 getNormal(int pixelX, int pixelY) const;
    Vec2 convertToTerrainSpace(const Vec2& worldXZ) const;
    bool getIntersectionPoint(const Ray& ray, Vec3& intersectionPoint) const;
    Vec3 getIntersectionPoint(const Ray& ray) const;
    std::vector<float> getHeightData() const;

    void onEnter() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // Read by the chunks, and by tests.
    CrackFixMode getCrackFixMode() const { return _crackFixMode; }
    int getChunkRows() const { return _chunkRows; }
    int getChunkColumns() const { return _chunkColumns; }
    TerrainChunk* getChunk(int row, int column) const;
    TerrainQuadTree* getQuadRoot() const { return _quadRoot; }
    const std::vector<TerrainVertex>& getVertices() const { return _vertices; }
    const Size& getChunkSize() const { return _chunkSize; }
    const TerrainData& getTerrainData() const { return _terrainData; }
    int getMaxLod() const { return _maxLod; }
    bool isCameraViewChanged() const { return _cameraViewChanged; }
    const int* getSkirtOffsets() const { return _skirtOffsets; }
    float getSkirtRatio() const { return _skirtRatio; }
    size_t getLodIndexSetSize() const { return _lodIndexSet.size(); }
    size_t getSkirtIndexSetSize() const { return _skirtIndexSet.size(); }
    Texture2D* getDetailTexture(int index) const { return index >= 0 && index < 4 ? _detailTextures[index] : nullptr; }
    Texture2D* getAlphaTexture() const { return _alphaTexture; }
    Texture2D* getLightTexture() const { return _lightTexture; }
    // LOD selection from a camera position, as a draw does when the camera moved.
    void selectChunkLods(const Vec3& cameraPosition);

    ChunkIndexBuffer findLodIndices(const int* neighbourLods, int ownLod, bool* found) const;
    ChunkIndexBuffer storeLodIndices(const int* neighbourLods, int ownLod, const uint16_t* indices, int count);
    ChunkIndexBuffer findSkirtIndices(int ownLod, bool* found) const;
    ChunkIndexBuffer storeSkirtIndices(int ownLod, const uint16_t* indices, int count);

    Terrain();
    ~Terrain() override;

protected:
    friend class TerrainChunk; // chunks write the skirt offsets they share

    struct LodIndexEntry {
        int neighbourLods[4];
        int ownLod;
        ChunkIndexBuffer indices;
    };
    struct SkirtIndexEntry {
        int ownLod;
        ChunkIndexBuffer indices;
    };

    void onDraw(const Mat4& transform, uint32_t flags);
    void cacheShaderLocations();
    void buildVertices();
    void computeNormals();
    // Height of a sample at a pixel inside the map, unscaled.
    double sampleHeight(int x, int y) const;
    void releaseChunks();
    void releaseTextures();
    void releaseIndexSets();

    std::vector<LodIndexEntry> _lodIndexSet;
    std::vector<SkirtIndexEntry> _skirtIndexSet;
    Mat4 _lastCameraView;
    bool _cameraViewChanged = true;
    TerrainData _terrainData;
    bool _drawWire = false;
    const unsigned char* _heightData = nullptr;
    int _bytesPerPixel = 1;
    float _lodDistances[3] = {64, 128, 196};
    Texture2D* _detailTextures[4] = {nullptr, nullptr, nullptr, nullptr};
    Texture2D* _alphaTexture = nullptr;
    Texture2D* _lightTexture = nullptr;
    Vec3 _lightDir{0.0f, -1.0f, 0.0f};
    CustomCommand _customCommand;
    TerrainQuadTree* _quadRoot = nullptr;
    std::vector<TerrainChunk*> _chunks; // rows x columns, row-major
    int _chunkRows = 0;
    int _chunkColumns = 0;
    std::vector<TerrainVertex> _vertices;
    std::vector<TerrainVertex> _chunkUpload; // one chunk's vertices on their way to its buffer
    int _imageWidth = 0;
    int _imageHeight = 0;
    Size _chunkSize;
    bool _frustumCullEnabled = true;
    int _maxDetailMapAmount = 0;
    int _detailTexturesMade = 0;
    Image* _heightMapImage = nullptr;
    Mat4 _modelMatrix;
    int _positionLocation = -1;
    int _texCoordLocation = -1;
    int _normalLocation = -1;
    float _maxHeight = -99999.0f;
    float _minHeight = 99999.0f;
    CrackFixMode _crackFixMode = CrackFixMode::EdgeStitching;
    float _skirtRatio = 1.0f;
    int _skirtOffsets[4] = {0, 0, 0, 0};
    int _maxLod = 3;
    int _uniformLocations[13];
    RenderState::StateBlock* _stateBlock = nullptr;
};

} // namespace talvik2d
