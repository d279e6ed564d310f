#pragma once

#include <cstdint>
#include <string>

#include "device/SAXDelegator.h"
#include "runtime/Ref.h"
#include "runtime/Size.h"
#include "runtime/Value.h"
#include "runtime/Vector.h"
#include "scene/extras/TMXLayerInfo.h"
#include "scene/extras/TMXObjectGroup.h"
#include "scene/extras/TMXTilesetInfo.h"

namespace talvik2d {

enum {
    TMXOrientationOrtho = 0,
    TMXOrientationHex = 1,
    TMXOrientationIso = 2,
    TMXOrientationStaggered = 3,
};

enum {
    TMXLayerAttribNone = 1,
    TMXLayerAttribBase64 = 2,
    TMXLayerAttribGzip = 4,
    TMXLayerAttribZlib = 8,
    TMXLayerAttribCSV = 16,
};

enum {
    TMXPropertyNone = 0,
    TMXPropertyMap = 1,
    TMXPropertyLayer = 2,
    TMXPropertyObjectGroup = 3,
    TMXPropertyObject = 4,
    TMXPropertyTile = 5,
};

enum TMXTileFlags : uint32_t {
    kTMXTileHorizontalFlag = 0x80000000u,
    kTMXTileVerticalFlag = 0x40000000u,
    kTMXTileDiagonalFlag = 0x20000000u,
    kTMXFlipedAll = 0xE0000000u,
    kTMXFlippedMask = 0x1FFFFFFFu,
};

// Reads a TMX map (and its external tilesets) into layer, tileset and object-group records.
class TMXMapInfo : public Ref, public SAXDelegator {
public:
    static TMXMapInfo* create(const std::string& tmxFile);
    static TMXMapInfo* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    TMXMapInfo() = default;
    ~TMXMapInfo() override;

    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);
    bool parseXMLString(const std::string& xmlString);
    bool parseXMLFile(const std::string& xmlFilename);

    void startElement(void* ctx, const char* name, const char** atts) override;
    void endElement(void* ctx, const char* name) override;
    void textHandler(void* ctx, const char* ch, size_t len) override;

    int getOrientation() const { return _orientation; }
    void setOrientation(int orientation) { _orientation = orientation; }
    const Size& getMapSize() const { return _mapSize; }
    void setMapSize(const Size& size) { _mapSize = size; }
    const Size& getTileSize() const { return _tileSize; }
    void setTileSize(const Size& size) { _tileSize = size; }
    Vector<TMXLayerInfo*>& getLayers() { return _layers; }
    void setLayers(const Vector<TMXLayerInfo*>& layers) { _layers = layers; }
    Vector<TMXTilesetInfo*>& getTilesets() { return _tilesets; }
    void setTilesets(const Vector<TMXTilesetInfo*>& tilesets) { _tilesets = tilesets; }
    Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
    void setObjectGroups(const Vector<TMXObjectGroup*>& groups) { _objectGroups = groups; }
    int getParentElement() const { return _parentElement; }
    void setParentElement(int element) { _parentElement = element; }
    int getParentGID() const { return _parentGID; }
    void setParentGID(int gid) { _parentGID = gid; }
    // The encoding flags of the data element read last (they do not carry over to later layers).
    int getLayerAttribs() const { return _layerAttribs; }
    void setLayerAttribs(int attribs) { _layerAttribs = attribs; }
    bool isStoringCharacters() const { return _storingCharacters; }
    void setStoringCharacters(bool storing) { _storingCharacters = storing; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    IntKeyValueMap& getTileProperties() { return _tileProperties; }
    void setTileProperties(const IntKeyValueMap& properties) { _tileProperties = properties; }
    const std::string& getCurrentString() const { return _currentString; }
    void setCurrentString(const std::string& s) { _currentString = s; }
    const std::string& getTMXFileName() const { return _TMXFileName; }
    void setTMXFileName(const std::string& fileName) { _TMXFileName = fileName; }
    const std::string& getExternalTilesetFileName() const { return _externalTilesetFilename; }

private:
    void internalInit(const std::string& tmxFileName, const std::string& resourcePath);
    // The directory that file references resolve against, with its trailing "/" (or empty).
    std::string referenceDirectory() const;
    void startTileset(const ValueMap& attributes);
    void startData(const ValueMap& attributes);
    void startObject(const ValueMap& attributes);
    void startProperty(const ValueMap& attributes);
    void startPoints(const ValueMap& attributes, const char* key);
    void endData();
    void decodeCSV(TMXLayerInfo* layer);

    int _orientation = TMXOrientationOrtho;
    Size _mapSize;
    Size _tileSize;
    Vector<TMXLayerInfo*> _layers;
    Vector<TMXTilesetInfo*> _tilesets;
    Vector<TMXObjectGroup*> _objectGroups;
    int _parentElement = TMXPropertyNone;
    int _parentGID = 0;
    int _layerAttribs = TMXLayerAttribNone;
    bool _storingCharacters = false;
    ValueMap _properties;
    int _currentFirstGID = -1;
    bool _recordFirstGID = true;
    std::string _externalTilesetFilename;
    std::string _TMXFileName;
    std::string _resources;
    std::string _currentString;
    IntKeyValueMap _tileProperties;
    size_t _xmlTileIndex = 0;
    // Nesting of external tileset files being read; their own "source" references are not followed.
    int _externalDepth = 0;
    // The layer that the open data element fills, or null outside a layer's data.
    TMXLayerInfo* _dataLayer = nullptr;
    bool _inObjectGroup = false;
};

} // namespace talvik2d
