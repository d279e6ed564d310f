#include "editor-support/scene-editor/loader/Sprite3DReader.h"

#include <tinyxml2.h>

#include <cstring>
#include <string>

#include "NodeOptions_generated.h"
#include "editor-support/scene-editor/loader/EditorXml.h"
#include "editor-support/scene-editor/loader/Node3DReader.h"
#include "editor-support/scene-editor/loader/ResourceOptions.h"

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
    if (node && options) Node3DReader::getInstance()->applyOptions(node, tableOf(options->node3DOption()));
}

// No 3D model node exists yet: the reader is not in the factory, so the loader drops such nodes.
Node* Sprite3DReader::createNodeFromOptions(const flatbuffers::Table*) { return nullptr; }

bool Sprite3DReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const {
    return verifyTableAs<Sprite3DOptions>(verifier, options);
}

} // namespace talvikstudio
