#include "editor-support/scene-editor/widget-readers/SpriteReader.h"

#include <tinyxml2.h>

#include <cstring>

#include "NodeOptions_generated.h"
#include "device/FileUtils.h"
#include "editor-support/scene-editor/loader/EditorXml.h"
#include "editor-support/scene-editor/loader/NodeReader.h"
#include "editor-support/scene-editor/loader/ResourceOptions.h"
#include "scene/graph/Sprite.h"
#include "scene/graph/SpriteFrameCache.h"

namespace talvikstudio {

using namespace talvik2d;
using namespace talvik2d::sceneexport;

flatbuffers::Offset<flatbuffers::Table> SpriteReader::buildOptions(const tinyxml2::XMLElement* element,
                                                                   flatbuffers::FlatBufferBuilder* builder) {
    auto nodeOptions = NodeReader::getInstance()->buildWidgetOptions(element, builder);
    const FileAndBlend read = readFileAndBlend(element, false);
    auto resource = writeResource(builder, read.file);
    const BlendFuncStruct blend(read.src, read.dst);
    return tableOffset(CreateSpriteOptions(*builder, nodeOptions, resource, &blend));
}

void SpriteReader::applyOptions(Node* node, const flatbuffers::Table* table) {
    const auto* options = optionsAs<SpriteOptions>(table);
    if (!node || !options) return;
    NodeReader::getInstance()->applyOptions(node, tableOf(options->nodeOptions()));
    auto* sprite = dynamic_cast<Sprite*>(node);
    if (!sprite) return;
    const ResourceData* file = options->fileNameData();
    const std::string path = resourcePath(file);
    const int type = file ? file->resourceType() : 0;
    if (type == 0) {
        if (FileUtils::getInstance()->isFileExist(path)) sprite->setTexture(path);
    } else if (type == 1) {
        if (SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(path))
            sprite->setSpriteFrame(frame);
    }
    if (const BlendFuncStruct* blend = options->blendFunc())
        sprite->setBlendFunc(BlendFunc{static_cast<unsigned>(blend->src()), static_cast<unsigned>(blend->dst())});
    if (const WidgetOptions* common = options->nodeOptions()) {
        if (const ColorStruct* color = common->color()) {
            if (color->a() != 255) sprite->setOpacity(color->a());
            if (color->r() != 255 || color->g() != 255 || color->b() != 255)
                sprite->setColor(Rgb8Color(color->r(), color->g(), color->b()));
        }
        if (common->flipX()) sprite->setFlippedX(true);
        if (common->flipY()) sprite->setFlippedY(true);
    }
}

Node* SpriteReader::createNodeFromOptions(const flatbuffers::Table* options) {
    Sprite* sprite = Sprite::create();
    if (sprite) applyOptions(sprite, options);
    return sprite;
}

bool SpriteReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const {
    return verifyTableAs<SpriteOptions>(verifier, options);
}

} // namespace talvikstudio
