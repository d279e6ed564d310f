#include "editor-support/scene-editor/loader/GameNode3DReader.h"

#include <tinyxml2.h>

#include <cstring>

#include "NodeOptions_generated.h"
#include "device/FileUtils.h"
#include "editor-support/scene-editor/loader/EditorXml.h"
#include "editor-support/scene-editor/loader/EditorXmlConverter.h"
#include "editor-support/scene-editor/loader/NodeReader.h"
#include "editor-support/scene-editor/loader/ResourceOptions.h"
#include "scene/graph/CameraBackgroundSkyBoxBrush.h"
#include "scene/graph/Node.h"

namespace talvikstudio {

using namespace talvik2d;
using namespace talvik2d::sceneexport;

namespace {
// Holds its brush retained; replaced or emptied by the next 3D scene root applied.
CameraBackgroundSkyBoxBrush* s_defaultSkyBox = nullptr;
} // namespace

const char* const GameNode3DReader::kFaceElements[6] = {"LeftImage", "RightImage",   "UpImage",
                                                        "DownImage", "ForwardImage", "BackImage"};

CameraBackgroundSkyBoxBrush* GameNode3DReader::getDefaultSkyBoxBrush() { return s_defaultSkyBox; }

void GameNode3DReader::setDefaultSkyBoxBrush(CameraBackgroundSkyBoxBrush* brush) {
    if (brush) brush->retain();
    if (s_defaultSkyBox) s_defaultSkyBox->release();
    s_defaultSkyBox = brush;
}

int GameNode3DReader::getResourceType(const std::string& word) const {
    return EditorXmlConverter::getInstance()->getResourceType(word);
}

CameraBackgroundSkyBoxBrush* GameNode3DReader::brushFromFaces(const std::string (&paths)[6]) {
    FileUtils* files = FileUtils::getInstance();
    for (const std::string& path : paths)
        if (!files->isFileExist(path)) return nullptr;
    return CameraBackgroundSkyBoxBrush::create(paths[0], paths[1], paths[2], paths[3], paths[4], paths[5]);
}

flatbuffers::Offset<flatbuffers::Table> GameNode3DReader::buildOptions(const tinyxml2::XMLElement* element,
                                                                       flatbuffers::FlatBufferBuilder* builder) {
    std::string name, frameEvent, customProperty;
    bool useDefaultLight = false, skyBoxEnabled = false, skyBoxValid = true;
    int32_t skyBoxMask = 1;
    for (const tinyxml2::XMLAttribute* attr = element->FirstAttribute(); attr; attr = attr->Next()) {
        const char* key = attr->Name();
        if (std::strcmp(key, "Name") == 0)
            name = attr->Value();
        else if (std::strcmp(key, "UseDefaultLight") == 0)
            useDefaultLight = xmlFlag(attr->Value());
        else if (std::strcmp(key, "SkyBoxEnabled") == 0)
            skyBoxEnabled = xmlFlag(attr->Value());
        else if (std::strcmp(key, "SkyBoxValid") == 0)
            skyBoxValid = xmlFlag(attr->Value());
        else if (std::strcmp(key, "skyBoxMask") == 0)
            skyBoxMask = xmlInt(attr->Value());
        else if (std::strcmp(key, "UserData") == 0)
            customProperty = attr->Value();
        else if (std::strcmp(key, "FrameEvent") == 0)
            frameEvent = attr->Value();
    }
    ResourceFields faces[6];
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        for (int i = 0; i < 6; ++i)
            if (std::strcmp(child->Name(), kFaceElements[i]) == 0) readResourceElement(child, &faces[i]);
    }
    auto nameOffset = builder->CreateString(name);
    flatbuffers::Offset<ResourceData> written[6];
    for (int i = 0; i < 6; ++i) written[i] = writeResource(builder, faces[i]);
    auto frameEventOffset = builder->CreateString(frameEvent);
    auto customOffset = builder->CreateString(customProperty);
    return tableOffset(CreateGameNode3DSetting(*builder, nameOffset, skyBoxMask, skyBoxEnabled && skyBoxValid,
                                               written[0], written[1], written[2], written[3], written[4], written[5],
                                               frameEventOffset, customOffset, useDefaultLight));
}

void GameNode3DReader::applyOptions(Node* node, const flatbuffers::Table* table) {
    const auto* options = optionsAs<GameNode3DSetting>(table);
    if (!node || !options) return;
    node->setName(options->name() ? options->name()->str() : std::string());
    setDefaultSkyBoxBrush(nullptr);
    if (options->skyBoxEnabled()) {
        const std::string paths[6] = {resourcePath(options->leftFileData()),    resourcePath(options->rightFileData()),
                                      resourcePath(options->upFileData()),      resourcePath(options->downFileData()),
                                      resourcePath(options->forwardFileData()), resourcePath(options->backFileData())};
        setDefaultSkyBoxBrush(brushFromFaces(paths));
    }
    const char* custom = options->customProperty() ? options->customProperty()->c_str() : "";
    // Only the custom property reaches the component here; its action tag stays 0.
    NodeReader::attachExtensionData(node, 0, custom);
}

Node* GameNode3DReader::createNodeFromOptions(const flatbuffers::Table* options) {
    return plainNodeWithOptions(this, options);
}

bool GameNode3DReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const {
    return verifyTableAs<GameNode3DSetting>(verifier, options);
}

} // namespace talvikstudio
