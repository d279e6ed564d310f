#include "editor-support/scene-editor/loader/GameMapReader.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstring>

#include "NodeOptions_generated.h"
#include "device/FileUtils.h"
#include "editor-support/scene-editor/loader/NodeReader.h"
#include "editor-support/scene-editor/loader/ResourceOptions.h"
#include "scene/extras/TMXLayerInfo.h"
#include "scene/extras/TMXMapInfo.h"
#include "scene/extras/TMXTiledMap.h"
#include "scene/extras/TMXTilesetInfo.h"
#include "scene/text/Label.h"

namespace talvikstudio {

using namespace talvik2d;
using namespace talvik2d::sceneexport;

flatbuffers::Offset<flatbuffers::Table> GameMapReader::buildOptions(const tinyxml2::XMLElement* element,
                                                                    flatbuffers::FlatBufferBuilder* builder) {
    auto nodeOptions = NodeReader::getInstance()->buildWidgetOptions(element, builder);
    ResourceFields file;
    for (const tinyxml2::XMLElement* child = element->FirstChildElement("FileData"); child;
         child = child->NextSiblingElement("FileData"))
        readPlainResourceElement(child, &file);
    auto resource = writeResource(builder, file);
    return tableOffset(CreateGameMapOptions(*builder, nodeOptions, resource));
}

void GameMapReader::applyOptions(Node* node, const flatbuffers::Table* table) {
    const auto* options = optionsAs<GameMapOptions>(table);
    if (node && options) NodeReader::getInstance()->applyOptions(node, tableOf(options->nodeOptions()));
}

std::string GameMapReader::gidErrorText(const std::string& layerName) {
    // The layer name is file text: it is put in the message, never used as a format.
    return "Some error of gid are in TMX Layer '" + layerName + "'";
}

bool GameMapReader::checkGids(TMXMapInfo* info, std::string* failingLayer) {
    failingLayer->clear();
    if (!info || info->getLayers().empty()) return false;
    for (TMXLayerInfo* layer : info->getLayers()) {
        if (!layer || !layer->_visible) continue;
        // A layer passes when a non-empty tile's gid, flip bits cleared, reaches some tileset's first gid:
        // the largest such gid decides it for every tileset at once.
        bool anyTile = false;
        uint32_t largest = 0;
        const size_t cells = layer->_tiles ? layer->getCellCount() : 0;
        for (size_t i = 0; i < cells; ++i) {
            const uint32_t gid = layer->_tiles[i];
            if (gid == 0) continue;
            anyTile = true;
            largest = std::max(largest, gid & 0x1FFFFFFFu);
        }
        bool passes = false;
        if (anyTile) {
            for (TMXTilesetInfo* tileset : info->getTilesets()) {
                if (tileset && largest >= tileset->_firstGid) {
                    passes = true;
                    break;
                }
            }
        }
        if (!passes) {
            *failingLayer = layer->_name;
            return false;
        }
    }
    return true;
}

Node* GameMapReader::createNodeFromOptions(const flatbuffers::Table* table) {
    const auto* options = optionsAs<GameMapOptions>(table);
    const ResourceData* file = options ? options->fileNameData() : nullptr;
    const std::string path = resourcePath(file);
    const int type = file ? file->resourceType() : 0;
    if (type != 0 || !FileUtils::getInstance()->isFileExist(path)) {
        return plainNodeWithOptions(this, table);
    }
    std::string failingLayer;
    if (!checkGids(TMXMapInfo::create(path), &failingLayer)) {
        Node* node = Node::create();
        if (!node) return nullptr;
        applyOptions(node, table);
        if (Label* label = Label::create()) {
            label->setString(gidErrorText(failingLayer));
            node->setScale(1.0f);
            node->addChild(label);
        }
        return node;
    }
    TMXTiledMap* map = TMXTiledMap::create(path);
    if (!map) return nullptr;
    // The map keeps its own size over the editor's.
    const Size ownSize = map->getContentSize();
    applyOptions(map, table);
    map->setContentSize(ownSize);
    return map;
}

bool GameMapReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const {
    return verifyTableAs<GameMapOptions>(verifier, options);
}

} // namespace talvikstudio
