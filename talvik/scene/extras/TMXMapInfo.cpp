#include "scene/extras/TMXMapInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "device/FileUtils.h"
#include "device/LoadReport.h"
#include "device/SAXParser.h"
#include "runtime/Base64.h"
#include "runtime/CompressionUtils.h"
#include "runtime/Director.h"
#include "runtime/Log.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

namespace {

// Keeps a reference inside its folder: no absolute paths, no ".." that climbs above it.
bool tmxReferenceStaysInside(const std::string& source) {
    if (source.empty() || source[0] == '/' || source[0] == '\\') return false;
    int depth = 0;
    size_t start = 0;
    while (start <= source.size()) {
        size_t end = source.find_first_of("/\\", start);
        if (end == std::string::npos) end = source.size();
        const std::string part = source.substr(start, end - start);
        if (part == "..") {
            if (--depth < 0) return false;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return true;
}

float tmxFloat(const ValueMap& attributes, const char* key) {
    auto it = attributes.find(key);
    if (it == attributes.end()) return 0.0f;
    const float v = it->second.asFloat();
    return std::isfinite(v) ? v : 0.0f;
}

int tmxInt(const ValueMap& attributes, const char* key) {
    auto it = attributes.find(key);
    return it == attributes.end() ? 0 : it->second.asInt();
}

std::string tmxString(const ValueMap& attributes, const char* key) {
    auto it = attributes.find(key);
    return it == attributes.end() ? std::string() : it->second.asString();
}

// Point coordinates: the sum in 64 bits, saturated to the int range.
int tmxPointCoordinate(const std::string& text, float offset) {
    const double o = offset >= -2147483648.0f && offset <= 2147483647.0f ? std::trunc(offset) : 0.0;
    return saturatedInt(static_cast<double>(std::atoi(text.c_str())) + o);
}

// The low 32 bits of a decimal word, as written.
uint32_t tmxTileWord(const std::string& text) {
    return static_cast<uint32_t>(std::strtoull(text.c_str(), nullptr, 10));
}

} // namespace

TMXMapInfo* TMXMapInfo::create(const std::string& tmxFile) {
    auto* info = new TMXMapInfo();
    if (info->initWithTMXFile(tmxFile)) return static_cast<TMXMapInfo*>(info->autorelease());
    info->release();
    return nullptr;
}

TMXMapInfo* TMXMapInfo::createWithXML(const std::string& tmxString, const std::string& resourcePath) {
    auto* info = new TMXMapInfo();
    if (info->initWithXML(tmxString, resourcePath)) return static_cast<TMXMapInfo*>(info->autorelease());
    info->release();
    return nullptr;
}

TMXMapInfo::~TMXMapInfo() = default;

void TMXMapInfo::internalInit(const std::string& tmxFileName, const std::string& resourcePath) {
    if (!tmxFileName.empty()) _TMXFileName = FileUtils::getInstance()->fullPathForFilename(tmxFileName);
    if (!resourcePath.empty()) _resources = resourcePath;
    _currentString.clear();
    _storingCharacters = false;
    _layerAttribs = TMXLayerAttribNone;
    _parentElement = TMXPropertyNone;
    _currentFirstGID = -1;
}

bool TMXMapInfo::initWithTMXFile(const std::string& tmxFile) {
    LoadReport report("TMXMapInfo");
    internalInit(tmxFile, "");
    if (parseXMLFile(_TMXFileName)) return true;
    report.failed(tmxFile);
    return false;
}

bool TMXMapInfo::initWithXML(const std::string& tmxString, const std::string& resourcePath) {
    internalInit("", resourcePath);
    return parseXMLString(tmxString);
}

bool TMXMapInfo::parseXMLString(const std::string& xmlString) {
    if (xmlString.empty()) return false;
    SAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(this);
    return parser.parse(xmlString.c_str(), xmlString.size());
}

bool TMXMapInfo::parseXMLFile(const std::string& xmlFilename) {
    SAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(this);
    return parser.parse(FileUtils::getInstance()->fullPathForFilename(xmlFilename));
}

std::string TMXMapInfo::referenceDirectory() const {
    const size_t slash = _TMXFileName.rfind('/');
    if (slash != std::string::npos) return _TMXFileName.substr(0, slash + 1);
    // A bare resource path gets its separator; an empty one adds none (it would make the path absolute).
    return _resources.empty() ? std::string() : _resources + "/";
}

void TMXMapInfo::startElement(void* /*ctx*/, const char* name, const char** atts) {
    ValueMap attributes;
    for (const char** a = atts; a && a[0] && a[1]; a += 2) attributes.emplace(a[0], Value(a[1]));
    const std::string element = name ? name : "";

    if (element == "map") {
        const std::string orientation = tmxString(attributes, "orientation");
        if (orientation == "orthogonal")
            _orientation = TMXOrientationOrtho;
        else if (orientation == "isometric")
            _orientation = TMXOrientationIso;
        else if (orientation == "hexagonal")
            _orientation = TMXOrientationHex;
        else if (orientation == "staggered")
            _orientation = TMXOrientationStaggered;
        _mapSize = Size(tmxFloat(attributes, "width"), tmxFloat(attributes, "height"));
        _tileSize = Size(tmxFloat(attributes, "tilewidth"), tmxFloat(attributes, "tileheight"));
        _parentElement = TMXPropertyMap;
    } else if (element == "tileset") {
        startTileset(attributes);
    } else if (element == "tile") {
        if (_parentElement == TMXPropertyLayer) {
            TMXLayerInfo* layer = _dataLayer;
            if (!layer || !layer->_tiles) return;
            if (_xmlTileIndex < layer->getCellCount())
                layer->_tiles[_xmlTileIndex++] = tmxTileWord(tmxString(attributes, "gid"));
        } else {
            if (_tilesets.empty()) {
                log("TMXMapInfo: <tile> outside a tileset ignored");
                return;
            }
            TMXTilesetInfo* tileset = _tilesets.back();
            _parentGID = static_cast<int>(tileset->_firstGid + static_cast<uint32_t>(tmxInt(attributes, "id")));
            _tileProperties[_parentGID] = Value(ValueMap());
            _parentElement = TMXPropertyTile;
        }
    } else if (element == "layer") {
        auto* layer = new TMXLayerInfo();
        layer->_name = tmxString(attributes, "name");
        layer->_layerSize = Size(tmxFloat(attributes, "width"), tmxFloat(attributes, "height"));
        auto visible = attributes.find("visible");
        layer->_visible = visible == attributes.end() || visible->second.asBool();
        auto opacity = attributes.find("opacity");
        if (opacity != attributes.end()) {
            const float o = opacity->second.asFloat() * 255.0f;
            layer->_opacity = saturatedByte(o > 0.0f ? (o < 255.0f ? o : 255.0f) : 0.0f);
        }
        layer->_offset = Vec2(tmxFloat(attributes, "x"), tmxFloat(attributes, "y"));
        _layers.pushBack(layer);
        layer->release();
        _parentElement = TMXPropertyLayer;
    } else if (element == "objectgroup") {
        auto* group = new TMXObjectGroup();
        group->setGroupName(tmxString(attributes, "name"));
        group->setPositionOffset(
            Vec2(tmxFloat(attributes, "x") * _tileSize.width, tmxFloat(attributes, "y") * _tileSize.height));
        _objectGroups.pushBack(group);
        group->release();
        _parentElement = TMXPropertyObjectGroup;
        _inObjectGroup = true;
    } else if (element == "image") {
        if (_tilesets.empty()) {
            log("TMXMapInfo: <image> outside a tileset ignored");
            return;
        }
        TMXTilesetInfo* tileset = _tilesets.back();
        const std::string source = tmxString(attributes, "source");
        tileset->_originSourceImage = source;
        if (!tmxReferenceStaysInside(source)) {
            log("TMXMapInfo: image \"%s\" leaves the map's folder; ignored", source.c_str());
            tileset->_sourceImage.clear();
            return;
        }
        tileset->_sourceImage = referenceDirectory() + source;
    } else if (element == "data") {
        startData(attributes);
    } else if (element == "object") {
        startObject(attributes);
    } else if (element == "property") {
        startProperty(attributes);
    } else if (element == "polygon") {
        startPoints(attributes, "points");
    } else if (element == "polyline") {
        startPoints(attributes, "polylinePoints");
    }
}

void TMXMapInfo::startTileset(const ValueMap& attributes) {
    const std::string source = tmxString(attributes, "source");
    if (!source.empty()) {
        if (_externalDepth > 0) {
            log("TMXMapInfo: tileset \"%s\" inside an external tileset not followed", source.c_str());
            return;
        }
        _externalTilesetFilename = source;
        if (!tmxReferenceStaysInside(source)) {
            log("TMXMapInfo: tileset \"%s\" leaves the map's folder; ignored", source.c_str());
            return;
        }
        const std::string path = FileUtils::getInstance()->fullPathForFilename(referenceDirectory() + source);
        _currentFirstGID = std::max(tmxInt(attributes, "firstgid"), 0);
        _recordFirstGID = false;
        // The nested parse keeps the outer one's element state; only the tileset's own elements change it.
        const int savedParent = _parentElement;
        ++_externalDepth;
        if (!parseXMLFile(path)) log("TMXMapInfo: external tileset \"%s\" not read", source.c_str());
        --_externalDepth;
        _parentElement = savedParent;
        _recordFirstGID = true;
        return;
    }
    auto* tileset = new TMXTilesetInfo();
    tileset->_name = tmxString(attributes, "name");
    if (_recordFirstGID) {
        tileset->_firstGid = static_cast<uint32_t>(std::max(tmxInt(attributes, "firstgid"), 0));
    } else {
        tileset->_firstGid = static_cast<uint32_t>(std::max(_currentFirstGID, 0));
        _currentFirstGID = 0;
    }
    tileset->_spacing = tmxInt(attributes, "spacing");
    tileset->_margin = tmxInt(attributes, "margin");
    tileset->_tileSize = Size(tmxFloat(attributes, "tilewidth"), tmxFloat(attributes, "tileheight"));
    _tilesets.pushBack(tileset);
    tileset->release();
}

void TMXMapInfo::startData(const ValueMap& attributes) {
    if (_parentElement != TMXPropertyLayer || _layers.empty()) {
        log("TMXMapInfo: <data> outside a layer ignored");
        _dataLayer = nullptr;
        return;
    }
    TMXLayerInfo* layer = _layers.back();
    _dataLayer = layer;
    const std::string encoding = tmxString(attributes, "encoding");
    const std::string compression = tmxString(attributes, "compression");
    _currentString.clear();
    _xmlTileIndex = 0;
    // Flags belong to this data element only.
    _layerAttribs = 0;
    if (encoding.empty()) {
        _layerAttribs = TMXLayerAttribNone;
        const size_t cells = layer->getCellCount();
        if (cells == 0 && layer->_layerSize.width * layer->_layerSize.height >= 1.0f)
            log("TMXMapInfo: layer \"%s\" is too large; left without tiles", layer->_name.c_str());
        std::free(layer->_tiles);
        layer->_tiles = cells ? static_cast<uint32_t*>(std::calloc(cells, sizeof(uint32_t))) : nullptr;
    } else if (encoding == "base64") {
        _layerAttribs = TMXLayerAttribBase64;
        _storingCharacters = true;
        if (compression == "gzip")
            _layerAttribs |= TMXLayerAttribGzip;
        else if (compression == "zlib")
            _layerAttribs |= TMXLayerAttribZlib;
    } else if (encoding == "csv") {
        _layerAttribs = TMXLayerAttribCSV;
        _storingCharacters = true;
    } else {
        log("TMXMapInfo: tile data encoding \"%s\" not decoded", encoding.c_str());
    }
}

void TMXMapInfo::startObject(const ValueMap& attributes) {
    if (_objectGroups.empty() || !_inObjectGroup) {
        log("TMXMapInfo: <object> outside an object group ignored");
        return;
    }
    TMXObjectGroup* group = _objectGroups.back();
    ValueMap dict;
    for (const char* key : {"name", "type", "width", "height", "gid"}) {
        auto it = attributes.find(key);
        dict[key] = it != attributes.end() ? it->second : Value();
    }
    const float s = Director::getInstance()->getContentScaleFactor();
    const int x = tmxInt(attributes, "x"), y = tmxInt(attributes, "y");
    const int w = tmxInt(attributes, "width"), h = tmxInt(attributes, "height");
    const Vec2& offset = group->getPositionOffset();
    dict["x"] = Value((offset.x + static_cast<float>(x)) / s);
    dict["y"] =
        Value((_mapSize.height * _tileSize.height - static_cast<float>(y) - offset.y - static_cast<float>(h)) / s);
    dict["width"] = Value(static_cast<float>(w) / s);
    dict["height"] = Value(static_cast<float>(h) / s);
    group->getObjects().push_back(Value(std::move(dict)));
    _parentElement = TMXPropertyObject;
}

void TMXMapInfo::startProperty(const ValueMap& attributes) {
    const std::string name = tmxString(attributes, "name");
    auto valueIt = attributes.find("value");
    const Value value = valueIt != attributes.end() ? valueIt->second : Value();
    switch (_parentElement) {
    case TMXPropertyMap:
        _properties.emplace(name, value);
        break;
    case TMXPropertyLayer:
        if (!_layers.empty()) _layers.back()->getProperties().emplace(name, value);
        break;
    case TMXPropertyObjectGroup:
        if (!_objectGroups.empty()) _objectGroups.back()->getProperties().emplace(name, value);
        break;
    case TMXPropertyObject: {
        if (_objectGroups.empty() || _objectGroups.back()->getObjects().empty()) break;
        Value& object = _objectGroups.back()->getObjects().back();
        object.asValueMap()[name] = value;
        break;
    }
    case TMXPropertyTile: {
        Value& tile = _tileProperties[_parentGID];
        if (tile.getType() != Value::Type::MAP) tile = Value(ValueMap());
        tile.asValueMap()[name] = value;
        break;
    }
    default:
        break;
    }
}

void TMXMapInfo::startPoints(const ValueMap& attributes, const char* key) {
    if (_parentElement != TMXPropertyObject || _objectGroups.empty() || _objectGroups.back()->getObjects().empty()) {
        log("TMXMapInfo: points outside an object ignored");
        return;
    }
    const std::string points = tmxString(attributes, "points");
    if (points.empty()) return;
    TMXObjectGroup* group = _objectGroups.back();
    const float ox = group->getPositionOffset().x;
    const float oy = group->getPositionOffset().y;
    ValueVector list;
    size_t start = 0;
    while (start < points.size()) {
        size_t end = points.find(' ', start);
        if (end == std::string::npos) end = points.size();
        const std::string pair = points.substr(start, end - start);
        start = end + 1;
        if (pair.empty()) continue;
        ValueMap point;
        const size_t comma = pair.find(',');
        const std::string xText = pair.substr(0, comma);
        if (!xText.empty()) point["x"] = Value(tmxPointCoordinate(xText, ox));
        if (comma != std::string::npos) {
            const size_t comma2 = pair.find(',', comma + 1);
            const std::string yText =
                pair.substr(comma + 1, comma2 == std::string::npos ? std::string::npos : comma2 - comma - 1);
            if (!yText.empty()) point["y"] = Value(tmxPointCoordinate(yText, oy));
        }
        list.push_back(Value(std::move(point)));
    }
    _objectGroups.back()->getObjects().back().asValueMap()[key] = Value(std::move(list));
}

void TMXMapInfo::endElement(void* /*ctx*/, const char* name) {
    const std::string element = name ? name : "";
    if (element == "data") {
        endData();
    } else if (element == "map" || element == "layer" || element == "objectgroup" || element == "object") {
        _parentElement = TMXPropertyNone;
        if (element == "layer") _dataLayer = nullptr;
        if (element == "objectgroup" || element == "map") _inObjectGroup = false;
    } else if (element == "tileset") {
        if (_externalDepth == 0) _recordFirstGID = true;
    }
}

void TMXMapInfo::endData() {
    TMXLayerInfo* layer = _dataLayer;
    if (!layer) return;
    if (_layerAttribs & TMXLayerAttribBase64) {
        _storingCharacters = false;
        const size_t cells = layer->getCellCount();
        unsigned char* decoded = nullptr;
        const int decodedLen = base64Decode(reinterpret_cast<const unsigned char*>(_currentString.data()),
                                            static_cast<unsigned int>(_currentString.size()), &decoded);
        if (!decoded || decodedLen <= 0) {
            std::free(decoded);
            return;
        }
        unsigned char* bytes = decoded;
        size_t length = static_cast<size_t>(decodedLen);
        if (_layerAttribs & (TMXLayerAttribGzip | TMXLayerAttribZlib)) {
            unsigned char* inflated = nullptr;
            const ssize_t hint = cells ? static_cast<ssize_t>(cells * 4) : CompressionUtils::kDefaultInflateHint;
            const ssize_t inflatedLen = CompressionUtils::inflateMemoryWithHint(decoded, decodedLen, &inflated, hint);
            std::free(decoded);
            if (!inflated || inflatedLen <= 0) {
                std::free(inflated);
                log("TMXMapInfo: tile data of layer \"%s\" does not inflate", layer->_name.c_str());
                return;
            }
            bytes = inflated;
            length = static_cast<size_t>(inflatedLen);
        }
        std::free(layer->_tiles);
        layer->_tiles = nullptr;
        if (cells) {
            // Whole words only; short data is padded with empty tiles, long data cut to the grid.
            layer->_tiles = static_cast<uint32_t*>(std::calloc(cells, sizeof(uint32_t)));
            const size_t have = length / 4;
            if (have < cells)
                log("TMXMapInfo: layer \"%s\" holds %zu of %zu tiles; the rest are empty", layer->_name.c_str(), have,
                    cells);
            if (layer->_tiles) {
                for (size_t i = 0; i < cells && i < have; ++i) {
                    const unsigned char* p = bytes + i * 4;
                    layer->_tiles[i] = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                       (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
                }
            }
        }
        std::free(bytes);
        _currentString.clear();
    } else if (_layerAttribs & TMXLayerAttribCSV) {
        _storingCharacters = false;
        decodeCSV(layer);
        _currentString.clear();
    } else if (_layerAttribs & TMXLayerAttribNone) {
        if (layer->_tiles && _xmlTileIndex < layer->getCellCount() && _xmlTileIndex > 0)
            log("TMXMapInfo: layer \"%s\" lists %zu of %zu tiles", layer->_name.c_str(), _xmlTileIndex,
                layer->getCellCount());
        _xmlTileIndex = 0;
    }
    _dataLayer = nullptr;
}

void TMXMapInfo::decodeCSV(TMXLayerInfo* layer) {
    const size_t cells = layer->getCellCount();
    std::free(layer->_tiles);
    layer->_tiles = cells ? static_cast<uint32_t*>(std::calloc(cells, sizeof(uint32_t))) : nullptr;
    if (!layer->_tiles) return;
    size_t count = 0;
    const char* p = _currentString.c_str();
    while (*p && count < cells) {
        while (*p && (*p < '0' || *p > '9')) ++p;
        if (!*p) break;
        char* end = nullptr;
        layer->_tiles[count++] = static_cast<uint32_t>(std::strtoull(p, &end, 10));
        p = end;
    }
    if (count < cells)
        log("TMXMapInfo: layer \"%s\" holds %zu of %zu tiles; the rest are empty", layer->_name.c_str(), count, cells);
}

void TMXMapInfo::textHandler(void* /*ctx*/, const char* ch, size_t len) {
    if (_storingCharacters && ch) _currentString.append(ch, len);
}

} // namespace talvik2d
