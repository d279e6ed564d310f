#pragma once

#include <cstdint>
#include <string>

#include "runtime/Size.h"
#include "runtime/Value.h"
#include "runtime/Vec2.h"
#include "runtime/zqCArray.h"
#include "scene/graph/SpriteBatchNode.h"

namespace talvik2d {

class Sprite;
class TMXLayerInfo;
class TMXMapInfo;
class TMXTilesetInfo;

// One tile layer drawn as a sprite batch: every tile is a quad written through one reused sprite.
// Tile positions are (column, row from the top); positions outside the layer are refused.
class TMXLayer : public SpriteBatchNode {
public:
    static TMXLayer* create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    TMXLayer() = default;
    ~TMXLayer() override;

    bool initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    void setupTiles();
    void releaseMap();

    Sprite* getTileAt(const Vec2& tileCoordinate);
    uint32_t getTileGIDAt(const Vec2& tileCoordinate, uint32_t* flags = nullptr);
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate);
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate, uint32_t flags);
    void removeTileAt(const Vec2& tileCoordinate);
    Vec2 getPositionAt(const Vec2& tileCoordinate);
    Value getProperty(const std::string& propertyName) const;

    using SpriteBatchNode::addChild;
    // Tiles join only through the operations above.
    void addChild(Node* child, int zOrder, int tag) override;
    void removeChild(Node* child, bool cleanup) override;

    const std::string& getLayerName() const { return _layerName; }
    void setLayerName(const std::string& name) { _layerName = name; }
    const Size& getLayerSize() const { return _layerSize; }
    // Only the recorded size changes: tile positions stay bounded by the tile words the layer holds.
    void setLayerSize(const Size& size) { _layerSize = size; }
    const Size& getMapTileSize() const { return _mapTileSize; }
    void setMapTileSize(const Size& size) { _mapTileSize = size; }
    uint32_t* getTiles() const { return _tiles; }
    // The number of tile words getTiles() holds (0 before initialisation and after releaseMap).
    size_t getTileCount() const { return _tileCount; }
    // The layer frees the array; count is its number of words.
    void setTiles(uint32_t* tiles, size_t count);
    TMXTilesetInfo* getTileSet() const { return _tileSet; }
    void setTileSet(TMXTilesetInfo* info);
    int getLayerOrientation() const { return _layerOrientation; }
    void setLayerOrientation(int orientation) { _layerOrientation = orientation; }
    const ValueMap& getProperties() const { return _properties; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    int getVertexZForTile(const Vec2& pos) const { return vertexZForPos(pos); }
    bool isAutomaticVertexZ() const { return _useAutomaticVertexZ; }
    const zqCArray* getQuadZList() const { return _atlasIndexArray; }

    std::string getDescription() const override;

private:
    Vec2 calculateLayerOffset(const Vec2& offset) const;
    void parseInternalProperties();
    // The cell index of a position inside the layer, or -1 (with a log line) for one outside it or
    // when the map was released.
    int64_t cellIndex(const Vec2& pos, const char* caller) const;
    // The row-major cell of a position already known to be inside the layer.
    int64_t cellOf(const Vec2& pos) const;
    bool hasQuad(uint32_t word) const;
    Rect tileRectInPoints(uint32_t gid) const;
    Sprite* reusedTileWithRect(const Rect& rect);
    void setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t word);
    void appendTileForGID(uint32_t word, const Vec2& pos);
    void insertTileForGID(uint32_t word, const Vec2& pos);
    void updateTileForGID(uint32_t word, const Vec2& pos);
    int64_t atlasIndexForExistantZ(int64_t z) const;
    int64_t atlasIndexForNewZ(int64_t z) const;
    int vertexZForPos(const Vec2& pos) const;
    void shiftChildAtlasIndexes(ssize_t from, int delta);

    std::string _layerName;
    unsigned char _opacity = 255;
    int _vertexZvalue = 0;
    bool _useAutomaticVertexZ = false;
    Sprite* _reusedTile = nullptr;
    zqCArray* _atlasIndexArray = nullptr;
    float _contentScaleFactor = 1.0f;
    Size _layerSize;
    Size _mapTileSize;
    uint32_t* _tiles = nullptr;
    size_t _tileCount = 0;
    TMXTilesetInfo* _tileSet = nullptr;
    int _layerOrientation = 0;
    ValueMap _properties;
};

} // namespace talvik2d
