// TMX maps read from text: tile data of every encoding, objects and properties. External tileset
// references resolve under a folder that holds none.
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/AutoreleasePool.h"
#include "scene/extras/TMXMapInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string xml(reinterpret_cast<const char*>(data), size);
    if (talvik2d::TMXMapInfo* info = talvik2d::TMXMapInfo::createWithXML(xml, "/tmp/talvik-fuzz-tmx")) {
        size_t cells = 0;
        for (talvik2d::TMXLayerInfo* layer : info->getLayers())
            if (layer->_tiles)
                for (size_t i = 0; i < layer->getCellCount(); ++i) cells += layer->_tiles[i] & 1u;
        for (talvik2d::TMXTilesetInfo* tileset : info->getTilesets()) tileset->getRectForGID(tileset->_firstGid + 3);
        (void)cells;
    }
    talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    return 0;
}
