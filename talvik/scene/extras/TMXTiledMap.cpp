#include "scene/extras/TMXTiledMap.h"

#include <algorithm>

#include "device/LoadReport.h"
#include "runtime/StringUtils.h"
#include "scene/extras/TMXLayer.h"
#include "scene/extras/TMXLayerInfo.h"
#include "scene/extras/TMXMapInfo.h"
#include "scene/extras/TMXTilesetInfo.h"

namespace talvik2d {

TMXTiledMap* TMXTiledMap::create(const std::string& tmxFile) {
    auto* map = new TMXTiledMap();
    if (map->initWithTMXFile(tmxFile)) return static_cast<TMXTiledMap*>(map->autorelease());
    map->release();
    return nullptr;
}

TMXTiledMap* TMXTiledMap::createWithXML(const std::string& tmxString, const std::string& resourcePath) {
    auto* map = new TMXTiledMap();
    if (map->initWithXML(tmxString, resourcePath)) return static_cast<TMXTiledMap*>(map->autorelease());
    map->release();
    return nullptr;
}

TMXTiledMap::~TMXTiledMap() = default;

bool TMXTiledMap::initWithTMXFile(const std::string& tmxFile) {
    LoadReport report("TMXTiledMap"); // the map's file, or the first tileset image that is not there
    _tmxFile = tmxFile;
    setContentSize(Size(0, 0));
    TMXMapInfo* info = TMXMapInfo::create(tmxFile);
    if (!info) return false;
    buildWithMapInfo(info);
    return true;
}

bool TMXTiledMap::initWithXML(const std::string& tmxString, const std::string& resourcePath) {
    LoadReport report("TMXTiledMap");
    _tmxFile = tmxString;
    setContentSize(Size(0, 0));
    TMXMapInfo* info = TMXMapInfo::createWithXML(tmxString, resourcePath);
    if (!info) return false;
    buildWithMapInfo(info);
    return true;
}

TMXTilesetInfo* TMXTiledMap::tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) const {
    Vector<TMXTilesetInfo*>& tilesets = mapInfo->getTilesets();
    if (tilesets.empty() || !layerInfo->_tiles) return nullptr;
    const size_t cells = layerInfo->getCellCount();
    for (ssize_t t = tilesets.size() - 1; t >= 0; --t) {
        TMXTilesetInfo* tileset = tilesets.at(t);
        for (size_t i = 0; i < cells; ++i) {
            const uint32_t word = layerInfo->_tiles[i];
            if (word != 0 && (word & kTMXFlippedMask) >= tileset->_firstGid) return tileset;
        }
    }
    return nullptr;
}

void TMXTiledMap::buildWithMapInfo(TMXMapInfo* mapInfo) {
    _mapSize = mapInfo->getMapSize();
    _tileSize = mapInfo->getTileSize();
    _mapOrientation = mapInfo->getOrientation();
    _objectGroups = mapInfo->getObjectGroups();
    _properties = mapInfo->getProperties();
    _tileProperties = mapInfo->getTileProperties();
    int idx = 0;
    for (TMXLayerInfo* layerInfo : mapInfo->getLayers()) {
        if (!layerInfo->_visible) continue;
        if (TMXTilesetInfo* tileset = tilesetForLayer(layerInfo, mapInfo)) {
            if (TMXLayer* layer = TMXLayer::create(tileset, layerInfo, mapInfo)) {
                layer->setupTiles();
                addChild(layer, idx, idx);
                const Size& child = layer->getContentSize();
                const Size& current = getContentSize();
                setContentSize(Size(std::max(current.width, child.width), std::max(current.height, child.height)));
            }
        }
        ++idx;
    }
    _layerCount = idx;
}

TMXLayer* TMXTiledMap::getLayer(const std::string& layerName) const {
    for (Node* child : _children) {
        auto* layer = dynamic_cast<TMXLayer*>(child);
        if (layer && layer->getLayerName() == layerName) return layer;
    }
    return nullptr;
}

TMXObjectGroup* TMXTiledMap::getObjectGroup(const std::string& groupName) const {
    for (TMXObjectGroup* group : _objectGroups)
        if (group && group->getGroupName() == groupName) return group;
    return nullptr;
}

Value TMXTiledMap::getProperty(const std::string& propertyName) const {
    auto it = _properties.find(propertyName);
    return it != _properties.end() ? it->second : Value();
}

Value TMXTiledMap::getPropertiesForGID(int gid) const {
    auto it = _tileProperties.find(gid);
    return it != _tileProperties.end() ? it->second : Value();
}

bool TMXTiledMap::getPropertiesForGID(int gid, Value** value) {
    auto it = _tileProperties.find(gid);
    if (it == _tileProperties.end()) return false;
    *value = &it->second;
    return true;
}

std::string TMXTiledMap::getDescription() const {
    return StringUtils::format("<TMXTiledMap | Tag = %d, Layers = %d", _tag, static_cast<int>(_children.size()));
}

} // namespace talvik2d
