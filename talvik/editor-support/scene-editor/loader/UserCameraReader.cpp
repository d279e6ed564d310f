#include "editor-support/scene-editor/loader/UserCameraReader.h"

#include <tinyxml2.h>

#include <cstring>

#include "NodeOptions_generated.h"
#include "editor-support/scene-editor/loader/EditorXml.h"
#include "editor-support/scene-editor/loader/EditorXmlConverter.h"
#include "editor-support/scene-editor/loader/GameNode3DReader.h"
#include "editor-support/scene-editor/loader/Node3DReader.h"
#include "editor-support/scene-editor/loader/ResourceOptions.h"
#include "runtime/Director.h"
#include "scene/graph/Camera.h"
#include "scene/graph/CameraBackgroundSkyBoxBrush.h"

namespace talvikstudio {

using namespace talvik2d;
using namespace talvik2d::sceneexport;

int UserCameraReader::getResourceType(const std::string& word) const {
    return EditorXmlConverter::getInstance()->getResourceType(word);
}

float UserCameraReader::windowAspectRatio() {
    const Size size = Director::getInstance()->getWinSize();
    return size.height != 0 ? size.width / size.height : 1.0f;
}

flatbuffers::Offset<flatbuffers::Table> UserCameraReader::buildOptions(const tinyxml2::XMLElement* element,
                                                                       flatbuffers::FlatBufferBuilder* builder) {
    auto node3D = Node3DReader::getInstance()->buildNode3DOptions(element, builder);
    float fov = 60, nearClip = 1, farClip = 1000;
    int32_t flag = 0;
    bool skyBoxEnabled = false, skyBoxValid = true;
    for (const tinyxml2::XMLAttribute* attr = element->FirstAttribute(); attr; attr = attr->Next()) {
        const char* key = attr->Name();
        const char* value = attr->Value();
        if (std::strcmp(key, "Fov") == 0) {
            fov = xmlFloat(value);
        } else if (std::strcmp(key, "UserCameraFlagMode") == 0) {
            if (flag == 0) {
                static const char* const words[] = {"DEFAULT", "USER1", "USER2", "USER3", "USER4"};
                for (int i = 0; i < 5; ++i)
                    if (std::strcmp(value, words[i]) == 0) flag = 1 << i;
            }
        } else if (std::strcmp(key, "CameraFlagData") == 0) {
            if (const int32_t data = xmlInt(value)) flag = data;
        } else if (std::strcmp(key, "SkyBoxEnabled") == 0) {
            skyBoxEnabled = xmlFlag(value);
        } else if (std::strcmp(key, "SkyBoxValid") == 0) {
            skyBoxValid = xmlFlag(value);
        }
    }
    ResourceFields faces[6];
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (std::strcmp(child->Name(), "ClipPlane") == 0) {
            const Vec3 clip = Node3DReader::parseVec3(child);
            nearClip = clip.x;
            farClip = clip.y;
        }
        for (int i = 0; i < 6; ++i)
            if (std::strcmp(child->Name(), GameNode3DReader::kFaceElements[i]) == 0)
                readResourceElement(child, &faces[i]);
    }
    flatbuffers::Offset<ResourceData> written[6];
    for (int i = 0; i < 6; ++i) written[i] = writeResource(builder, faces[i]);
    return tableOffset(CreateUserCameraOptions(*builder, node3D, fov, nearClip, farClip, flag,
                                               skyBoxEnabled && skyBoxValid, written[0], written[1], written[2],
                                               written[3], written[4], written[5]));
}

void UserCameraReader::applyOptions(Node* node, const flatbuffers::Table* table) {
    const auto* options = optionsAs<UserCameraOptions>(table);
    auto* camera = dynamic_cast<Camera*>(node);
    if (!node || !options) return;
    if (camera) camera->setCameraFlag(static_cast<unsigned short>(options->cameraFlag()));
    Node3DReader::getInstance()->applyOptions(node, tableOf(options->node3DOption()));
    if (!camera) return;
    if (options->skyBoxEnabled()) {
        const std::string paths[6] = {resourcePath(options->leftFileData()),    resourcePath(options->rightFileData()),
                                      resourcePath(options->upFileData()),      resourcePath(options->downFileData()),
                                      resourcePath(options->forwardFileData()), resourcePath(options->backFileData())};
        if (CameraBackgroundSkyBoxBrush* brush = GameNode3DReader::brushFromFaces(paths)) {
            camera->setBackgroundBrush(brush);
            return;
        }
    }
    if (CameraBackgroundSkyBoxBrush* fallback = GameNode3DReader::getDefaultSkyBoxBrush())
        camera->setBackgroundBrush(fallback);
}

Node* UserCameraReader::createNodeFromOptions(const flatbuffers::Table* table) {
    const auto* options = optionsAs<UserCameraOptions>(table);
    const float fov = options ? options->fov() : 60.0f;
    const float nearClip = options ? options->nearClip() : 1.0f;
    const float farClip = options ? options->farClip() : 1000.0f;
    Camera* camera = Camera::createPerspective(fov, windowAspectRatio(), nearClip, farClip);
    if (camera) applyOptions(camera, table);
    return camera;
}

bool UserCameraReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const {
    return verifyTableAs<UserCameraOptions>(verifier, options);
}

} // namespace talvikstudio
