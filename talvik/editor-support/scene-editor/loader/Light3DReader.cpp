#include "editor-support/scene-editor/loader/Light3DReader.h"

#include <tinyxml2.h>

#include <cstring>
#include <string>

#include "NodeOptions_generated.h"
#include "editor-support/scene-editor/loader/EditorXml.h"
#include "editor-support/scene-editor/loader/Node3DReader.h"
#include "scene/graph/AmbientLight.h"
#include "scene/graph/DirectionLight.h"
#include "scene/graph/PointLight.h"
#include "scene/graph/SpotLight.h"

namespace talvikstudio {

using namespace talvik2d;
using namespace talvik2d::sceneexport;

namespace {

// "LIGHT0" ... "LIGHT12" as their flag bits; another word leaves the value.
void readLightFlag(const char* word, int32_t* flag) {
    for (int i = 0; i <= 12; ++i) {
        if (std::string("LIGHT") + std::to_string(i) == word) *flag = 1 << i;
    }
}

} // namespace

flatbuffers::Offset<flatbuffers::Table> Light3DReader::buildOptions(const tinyxml2::XMLElement* element,
                                                                    flatbuffers::FlatBufferBuilder* builder) {
    auto node3D = Node3DReader::getInstance()->buildNode3DOptions(element, builder);
    int32_t type = 0, flag = 0;
    float intensity = 1, range = 5, outerAngle = 30;
    bool enabled = true;
    for (const tinyxml2::XMLAttribute* attr = element->FirstAttribute(); attr; attr = attr->Next()) {
        const char* key = attr->Name();
        const char* value = attr->Value();
        if (std::strcmp(key, "Type") == 0) {
            static const char* const kinds[] = {"DIRECTIONAL", "POINT", "SPOT", "AMBIENT"};
            for (int i = 0; i < 4; ++i)
                if (std::strcmp(value, kinds[i]) == 0) type = i;
        } else if (std::strcmp(key, "Flag") == 0) {
            readLightFlag(value, &flag);
        } else if (std::strcmp(key, "Intensity") == 0) {
            intensity = xmlFloat(value);
        } else if (std::strcmp(key, "Range") == 0) {
            range = xmlFloat(value);
        } else if (std::strcmp(key, "OuterAngle") == 0) {
            outerAngle = xmlFloat(value);
        } else if (std::strcmp(key, "Enable") == 0) {
            enabled = xmlFlag(value);
        }
    }
    return tableOffset(CreateLight3DOptions(*builder, node3D, enabled, type, flag, intensity, range, outerAngle));
}

void Light3DReader::applyOptions(Node* node, const flatbuffers::Table* table) {
    const auto* options = optionsAs<Light3DOptions>(table);
    if (node && options) Node3DReader::getInstance()->applyOptions(node, tableOf(options->node3DOption()));
}

Node* Light3DReader::createNodeFromOptions(const flatbuffers::Table* table) {
    const auto* options = optionsAs<Light3DOptions>(table);
    Node* container = Node::create();
    if (!container) return nullptr;
    const int32_t type = options ? options->type() : 0;
    const float range = options ? options->range() : 0;
    const Rgb8Color white(255, 255, 255);
    BaseLight* light = nullptr;
    switch (type) {
    case 0:
        light = DirectionLight::create(Vec3(0, 0, 1), white);
        break;
    case 1:
        light = PointLight::create(Vec3(0, 0, 0), white, range);
        break;
    case 2: {
        const float outer = (options ? options->outerAngle() : 0) * 0.5f * 0.017453292f;
        light = SpotLight::create(Vec3(0, 0, 1), Vec3(0, 0, 0), white, 0, outer, range);
        break;
    }
    case 3:
        light = AmbientLight::create(white);
        break;
    default:
        break;
    }
    if (light) {
        light->setIntensity(options ? options->intensity() : 0);
        light->setEnabled(options ? options->enabled() : false);
        light->setLightFlag(static_cast<LightFlag>(options ? options->flag() : 0));
        container->addChild(light);
    }
    applyOptions(container, table);
    return container;
}

bool Light3DReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const {
    return verifyTableAs<Light3DOptions>(verifier, options);
}

} // namespace talvikstudio
