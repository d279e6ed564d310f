#include "editor-support/scene-editor/loader/Sprite3DReader.h"

#include <tinyxml2.h>

#include <cstring>
#include <string>

#include "NodeOptions_generated.h"
#include "editor-support/scene-editor/loader/EditorXml.h"
#include "editor-support/scene-editor/loader/Node3DReader.h"
#include "editor-support/scene-editor/loader/ResourceOptions.h"
#include "device/FileUtils.h"
#include "mesh3d/Animate3D.h"
#include "mesh3d/Animation3D.h"
#include "mesh3d/Sprite3D.h"
#include "scene/actions/ActionComposite.h"

namespace talvikstudio {

using namespace talvik2d;
using namespace talvik2d::sceneexport;

flatbuffers::Offset<flatbuffers::Table> Sprite3DReader::buildOptions(const tinyxml2::XMLElement* element,
                                                                     flatbuffers::FlatBufferBuilder* builder) {
    auto node3D = Node3DReader::getInstance()->buildNode3DOptions(element, builder);
    bool runAction = false, isFlipped = false;
    int32_t lightFlag = 0;
    for (const tinyxml2::XMLAttribute* attr = element->FirstAttribute(); attr; attr = attr->Next()) {
        if (std::strcmp(attr->Name(), "RunAction3D") == 0) {
            runAction = xmlFlag(attr->Value());
        } else if (std::strcmp(attr->Name(), "IsFlipped") == 0) {
            isFlipped = xmlFlag(attr->Value());
        } else if (std::strcmp(attr->Name(), "LightFlag") == 0) {
            for (int i = 0; i <= 12; ++i)
                if (std::string("LIGHT") + std::to_string(i) == attr->Value()) lightFlag = 1 << i;
        }
    }
    auto resource = writeResource(builder, readModelFiles(element));
    return tableOffset(CreateSprite3DOptions(*builder, node3D, resource, runAction, isFlipped, lightFlag));
}

void Sprite3DReader::applyOptions(Node* node, const flatbuffers::Table* table) {
    const auto* options = optionsAs<Sprite3DOptions>(table);
    if (!node || !options) return;
    const std::string path = resourcePath(options->fileData());
    if (options->runAction() && FileUtils::getInstance()->isFileExist(path)) {
        if (Animation3D* animation = Animation3D::create(path, std::string()))
            if (Animate3D* animate = Animate3D::create(animation))
                if (RepeatForever* loop = RepeatForever::create(animate)) node->runAction(loop);
    }
    const Node3DOptions* node3D = options->node3DOption();
    const WidgetOptions* common = node3D ? node3D->nodeOptions() : nullptr;
    if (const ColorStruct* color = common ? common->color() : nullptr) {
        if (color->a() != 255) node->setOpacity(color->a());
        if (color->r() != 255 || color->g() != 255 || color->b() != 255)
            node->setColor(Rgb8Color(color->r(), color->g(), color->b()));
    }
    if (auto* sprite = dynamic_cast<Sprite3D*>(node)) {
        if (options->isFlipped()) {
            sprite->setCullFaceEnabled(true);
            sprite->setCullFace(0x0404); // front faces
        }
        sprite->setLightMask(options->lightFlag() < 2 ? 1u : static_cast<unsigned int>(options->lightFlag()));
    }
    Node3DReader::getInstance()->applyOptions(node, tableOf(node3D));
}

// A model file that is missing leaves an empty model node, still placed in the tree.
Node* Sprite3DReader::createNodeFromOptions(const flatbuffers::Table* table) {
    const auto* options = optionsAs<Sprite3DOptions>(table);
    Sprite3D* sprite = Sprite3D::create();
    if (!sprite) return nullptr;
    const std::string path = options ? resourcePath(options->fileData()) : std::string();
    if (FileUtils::getInstance()->isFileExist(path)) sprite->initWithFile(path);
    applyOptions(sprite, table);
    return sprite;
}

bool Sprite3DReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const {
    return verifyTableAs<Sprite3DOptions>(verifier, options);
}

} // namespace talvikstudio
