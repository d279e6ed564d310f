#include "editor-support/scene-editor/loader/ArmatureNodeReader.h"

#include <tinyxml2.h>

#include <cstring>

#include "NodeOptions_generated.h"
#include "device/FileUtils.h"
#include "editor-support/scene-editor/armature/Armature.h"
#include "editor-support/scene-editor/armature/ArmatureDataManager.h"
#include "editor-support/scene-editor/loader/EditorXml.h"
#include "editor-support/scene-editor/loader/NodeReader.h"
#include "editor-support/scene-editor/timeline/BoneNode.h"
#include "editor-support/scene-editor/timeline/SkeletonNode.h"
#include "runtime/ReadBudget.h"

namespace talvikstudio {

using namespace talvik2d;
using namespace talvik2d::sceneexport;

flatbuffers::Offset<flatbuffers::Table> ArmatureNodeReader::buildOptions(const tinyxml2::XMLElement* element,
                                                                         flatbuffers::FlatBufferBuilder* builder) {
    auto nodeOptions = NodeReader::getInstance()->buildWidgetOptions(element, builder);
    const bool isLoop = xmlFlag(xmlAttribute(element, "IsLoop", ""));
    const bool isAutoPlay = xmlFlag(xmlAttribute(element, "IsAutoPlay", ""));
    const std::string animationName = xmlAttribute(element, "CurrentAnimationName", "");
    std::string path;
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (std::strcmp(child->Name(), "FileData") == 0) path = xmlAttribute(child, "Path", "");
    }
    auto pathText = builder->CreateString(path);
    auto fileData = CreateArmatureFileData(*builder, 0, pathText);
    auto nameText = builder->CreateString(animationName);
    return tableOffset(CreateArmatureNodeOptions(*builder, nodeOptions, fileData, isLoop, isAutoPlay, nameText));
}

std::string ArmatureNodeReader::getArmatureName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < start) return path.substr(start);
    return path.substr(start, dot - start);
}

void ArmatureNodeReader::applyOptions(Node* node, const flatbuffers::Table* table) {
    const auto* options = optionsAs<ArmatureNodeOptions>(table);
    auto* armature = dynamic_cast<Armature*>(node);
    if (!options || !armature) return;
    const ArmatureFileData* file = options->fileData();
    const std::string path = file && file->path() ? file->path()->str() : std::string();
    FileUtils* files = FileUtils::getInstance();
    if (!files->isFileExist(path)) return;
    const std::string fullPath = files->fullPathForFilename(path);
    // An armature file is one more file the load opens.
    if (!LoadBudget::openFile("ArmatureNodeReader", fullPath)) return;
    const size_t slash = fullPath.rfind('/');
    files->addSearchPath(slash == std::string::npos ? fullPath : fullPath.substr(0, slash));
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    if (!manager) return;
    manager->addArmatureFileInfo(fullPath);
    armature->init(getArmatureName(path));
    const std::string name = options->currentAnimationName() ? options->currentAnimationName()->str() : "";
    ArmatureAnimation* animation = armature->getAnimation();
    if (!animation) return;
    if (options->isAutoPlay()) {
        animation->play(name, -1, options->isLoop() ? 1 : 0);
    } else {
        animation->play(name, -1, -1);
        animation->gotoAndPause(0);
    }
}

Node* ArmatureNodeReader::createNodeFromOptions(const flatbuffers::Table* table) {
    Armature* armature = Armature::create();
    if (!armature) return nullptr;
    applyOptions(armature, table);
    const auto* options = optionsAs<ArmatureNodeOptions>(table);
    NodeReader::getInstance()->applyOptions(armature, options ? tableOf(options->nodeOptions()) : nullptr);
    return armature;
}

bool ArmatureNodeReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const {
    return verifyTableAs<ArmatureNodeOptions>(verifier, options);
}

flatbuffers::Offset<flatbuffers::Table> BoneNodeReader::buildOptions(const tinyxml2::XMLElement* element,
                                                                     flatbuffers::FlatBufferBuilder* builder) {
    auto nodeOptions = NodeReader::getInstance()->buildWidgetOptions(element, builder);
    const float length = xmlFloat(xmlAttribute(element, "Length", ""));
    int src = 1, dst = 771;
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (std::strcmp(child->Name(), "BlendFunc") != 0) continue;
        src = xmlInt(xmlAttribute(child, "Src", "1"));
        dst = xmlInt(xmlAttribute(child, "Dst", "771"));
    }
    const BlendFuncStruct blend(src, dst);
    return tableOffset(CreateBoneOptions(*builder, nodeOptions, length, &blend));
}

void BoneNodeReader::applyOptions(Node* node, const flatbuffers::Table* table) {
    const auto* options = optionsAs<BoneOptions>(table);
    auto* bone = dynamic_cast<timeline::BoneNode*>(node);
    if (!options || !bone) return;
    bone->setDebugDrawLength(options->length());
    if (const BlendFuncStruct* blend = options->blendFunc())
        bone->setBlendFunc(BlendFunc{static_cast<unsigned>(blend->src()), static_cast<unsigned>(blend->dst())});
}

Node* BoneNodeReader::createBoneNode() const { return timeline::BoneNode::create(); }

Node* SkeletonNodeReader::createBoneNode() const { return timeline::SkeletonNode::create(); }

Node* BoneNodeReader::createNodeFromOptions(const flatbuffers::Table* table) {
    Node* node = createBoneNode();
    if (!node) return nullptr;
    applyOptions(node, table);
    const auto* options = optionsAs<BoneOptions>(table);
    NodeReader::getInstance()->applyOptions(node, options ? tableOf(options->nodeOptions()) : nullptr);
    return node;
}

bool BoneNodeReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const {
    return verifyTableAs<BoneOptions>(verifier, options);
}

} // namespace talvikstudio
