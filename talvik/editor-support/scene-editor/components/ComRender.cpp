#include "editor-support/scene-editor/components/ComRender.h"

#include <new>

#include "device/FileUtils.h"
#include "editor-support/scene-editor/armature/Armature.h"
#include "editor-support/scene-editor/armature/ArmatureAnimation.h"
#include "editor-support/scene-editor/armature/ArmatureDataManager.h"
#include "editor-support/scene-editor/components/EditorComponentRecord.h"
#include "editor-support/scene-editor/legacy/BinaryJsonLoader.h"
#include "editor-support/scene-editor/legacy/GUIReader.h"
#include "editor-support/scene-editor/legacy/JsonValueHelper.h"
#include "runtime/Data.h"
#include "runtime/Log.h"
#include "scene/extras/ParticleSystemQuad.h"
#include "scene/extras/TMXTiledMap.h"
#include "scene/graph/Sprite.h"
#include "scene/graph/SpriteFrameCache.h"
#include "widgets/Widget.h"

namespace talvik2d {

const char* const ComRender::COMPONENT_NAME = "ZQComRender";

ComRender::ComRender() { _name = COMPONENT_NAME; }

ComRender::ComRender(Node* node, const std::string& name) {
    _name = name;
    setNode(node);
}

ComRender::~ComRender() {
    if (_render) _render->release();
}

ComRender* ComRender::create() {
    auto* component = new (std::nothrow) ComRender();
    if (!component) return nullptr;
    component->autorelease();
    return component;
}

ComRender* ComRender::create(Node* node, const char* name) {
    ComRender* component = create();
    if (!component) return nullptr;
    component->setNode(node);
    component->setName(name ? name : "");
    return component;
}

Ref* ComRender::createInstance() { return create(); }

void ComRender::setNode(Node* node) {
    if (_render) _render->release();
    _render = node;
    if (_render) _render->retain();
}

void ComRender::attach() {
    if (_owner && _render && !_render->getParent()) _owner->addChild(_render);
}

void ComRender::detach() {
    if (_owner && _render && _render->getParent()) _owner->removeChild(_render, true);
}

void ComRender::onEnter() { attach(); }
void ComRender::onAdd() { attach(); }
void ComRender::onExit() { detach(); }
void ComRender::onRemove() { detach(); }

namespace {

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

void playSelected(talvikstudio::Armature* armature, const EditorComponentRecord& record) {
    std::string action;
    bool present = false;
    if (record.hasBinary()) {
        present = record.memberText(6, &action);
    } else if (record.json) {
        if (const char* text = JsonValueHelper::getInstance()->getString(*record.json, "selectedactionname", nullptr)) {
            action = text;
            present = true;
        }
    }
    if (present && armature->getAnimation()) armature->getAnimation()->play(action, -1, -1);
}

} // namespace

Node* ComRender::armatureNode(const std::string& filePath, const std::string& extension, const void* data) {
    const auto& record = *static_cast<const EditorComponentRecord*>(data);
    FileUtils* files = FileUtils::getInstance();
    std::string armatureName;
    bool named = false;
    if (extension == ".json" || extension == ".exportjson") {
        JsonValue document;
        if (!parseJson(files->getStringFromFile(filePath), &document)) {
            log("read json file[%s] error!\n", filePath.c_str());
            return nullptr;
        }
        const char* name = JsonValueHelper::getInstance()->getString(
            JsonValueHelper::getInstance()->getArrayElement(document, "armature_data", 0), "name", nullptr);
        if (!name) return nullptr;
        armatureName = name;
        named = true;
    } else if (extension == ".zxb") {
        const Data bytes = files->getDataFromFile(files->fullPathForFilename(filePath));
        BinaryJsonLoader loader;
        if (bytes.isNull() || !loader.load(bytes.getBytes(), static_cast<size_t>(bytes.getSize()), filePath))
            return nullptr;
        const BinaryJsonNode* root = loader.getRootNode();
        if (BinaryJsonNode::getType(root, &loader) != BinaryJsonNode::kObject) return nullptr;
        for (int i = 0; i < BinaryJsonNode::getChildCount(root, &loader) && !named; ++i) {
            const BinaryJsonNode* member = BinaryJsonNode::getChild(root, i, &loader);
            if (!member || std::string(BinaryJsonNode::getName(member, &loader)) != "armature_data" ||
                BinaryJsonNode::getChildCount(member, &loader) < 1)
                continue;
            const BinaryJsonNode* first = BinaryJsonNode::getChild(member, 0, &loader);
            for (int j = 0; first && j < BinaryJsonNode::getChildCount(first, &loader); ++j) {
                const BinaryJsonNode* field = BinaryJsonNode::getChild(first, j, &loader);
                if (!field || std::string(BinaryJsonNode::getName(field, &loader)) != "name") continue;
                armatureName = BinaryJsonNode::getValue(field, &loader);
                named = true;
                break;
            }
        }
        if (!named) return nullptr;
    } else {
        return nullptr;
    }
    talvikstudio::ArmatureDataManager* manager = talvikstudio::ArmatureDataManager::getInstance();
    if (!manager) return nullptr;
    manager->addArmatureFileInfo(filePath);
    talvikstudio::Armature* armature = talvikstudio::Armature::create(armatureName);
    if (armature) playSelected(armature, record);
    return armature;
}

bool ComRender::deserialize(void* data) {
    if (!data) return false;
    const auto& record = *static_cast<const EditorComponentRecord*>(data);
    ComponentFileRecord fields;
    if (!readComponentFileRecord(record, 4, &fields) || (!fields.hasPath && !fields.hasPlist)) return false;
    setName(fields.componentName.empty() ? fields.className : fields.componentName);
    FileUtils* files = FileUtils::getInstance();
    const std::string filePath = fields.hasPath ? files->fullPathForFilename(fields.path) : std::string();
    const std::string plistPath = fields.hasPlist ? files->fullPathForFilename(fields.plistFile) : std::string();
    const std::string& kind = fields.className;
    Node* node = nullptr;
    if (fields.resourceType == 0) {
        if (kind == "ZQSprite") {
            if (contains(filePath, ".png") || contains(filePath, ".pvr.zqz")) node = Sprite::create(filePath);
        } else if (kind == "ZQTMXTiledMap") {
            if (contains(filePath, ".tmx")) node = TMXTiledMap::create(filePath);
        } else if (kind == "ZQParticleSystemQuad") {
            if (contains(filePath, ".plist")) {
                node = ParticleSystemQuad::create(filePath);
                if (node) node->setPosition(Vec2(0, 0));
            }
        } else if (kind == "ZQArmature") {
            node = armatureNode(filePath, files->getFileExtension(filePath), data);
        } else if (kind == "GUIComponent") {
            const std::string extension = files->getFileExtension(filePath);
            if (extension == ".json" || extension == ".exportjson")
                node = GUIReader::getInstance()->loadWidgetFromJsonFile(filePath);
            else if (extension == ".zxb")
                node = GUIReader::getInstance()->loadWidgetFromBinaryFile(filePath);
        }
    } else if (fields.resourceType == 1 && kind == "ZQSprite") {
        const size_t at = plistPath.find(".plist");
        if (at == std::string::npos) return false;
        const std::string texture = plistPath.substr(0, at) + ".png";
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plistPath, texture);
        // A frame name is no file: it stands as given when no file of that name resolves.
        node = Sprite::createWithSpriteFrameName(filePath.empty() ? fields.path : filePath);
    }
    if (!node) return false;
    setNode(node);
    return true;
}

} // namespace talvik2d
