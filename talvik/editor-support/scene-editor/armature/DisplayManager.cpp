#include "editor-support/scene-editor/armature/DisplayManager.h"

#include <new>

#include "editor-support/scene-editor/armature/Armature.h"
#include "editor-support/scene-editor/armature/ArmatureDataManager.h"
#include "editor-support/scene-editor/armature/ArmatureTransformMath.h"
#include "editor-support/scene-editor/armature/Bone.h"
#include "editor-support/scene-editor/armature/Skin.h"
#include "editor-support/scene-editor/armature/ScriptLinks.h"
#include "runtime/Log.h"
#include "scene/extras/ParticleSystemQuad.h"
#include "scene/graph/NodeLinks.h"

namespace talvikstudio {

using namespace talvik2d;

namespace {

std::string withoutExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

template <class T> void replaceRetained(T*& field, T* value) {
    if (field == value) return;
    if (value) value->retain();
    if (field) field->release();
    field = value;
}

} // namespace

DecorativeDisplay* DecorativeDisplay::create() {
    auto* display = new (std::nothrow) DecorativeDisplay();
    if (display && display->init()) {
        display->autorelease();
        return display;
    }
    delete display;
    return nullptr;
}

DecorativeDisplay::~DecorativeDisplay() {
    safeRelease(_display);
    safeRelease(_displayData);
    safeRelease(_colliderDetector);
}

void DecorativeDisplay::setDisplay(Node* display) { replaceRetained(_display, display); }
void DecorativeDisplay::setDisplayData(DisplayData* data) { replaceRetained(_displayData, data); }
void DecorativeDisplay::setColliderDetector(ColliderDetector* detector) {
    replaceRetained(_colliderDetector, detector);
}

DisplayManager* DisplayManager::create(Bone* bone) {
    auto* manager = new (std::nothrow) DisplayManager();
    if (manager && manager->init(bone)) {
        manager->autorelease();
        return manager;
    }
    delete manager;
    return nullptr;
}

DisplayManager::~DisplayManager() {
    scriptlinks::gone(this);
    detachBone();
    _decoDisplayList.clear();
    releaseRenderNode();
    safeRelease(_currentDecoDisplay);
}

void DisplayManager::detachBone() {
    for (DecorativeDisplay* deco : _decoDisplayList) {
        if (auto* skin = dynamic_cast<Skin*>(deco->getDisplay())) skin->setBone(nullptr);
        if (ColliderDetector* detector = deco->getColliderDetector()) detector->setBone(nullptr);
    }
    _bone = nullptr;
}

void DisplayManager::releaseRenderNode() {
    if (!_displayRenderNode) return;
    Node* node = _displayRenderNode;
    _displayRenderNode = nullptr;
    node->removeFromParentAndCleanup(true);
    node->release();
}

bool DisplayManager::init(Bone* bone) {
    _bone = bone;
    initDisplayList(bone ? bone->getBoneData() : nullptr);
    return true;
}

void DisplayManager::initDisplayList(BoneData* boneData) {
    // The shown display goes with the old list.
    if (_currentDecoDisplay || _displayRenderNode) {
        setCurrentDecorativeDisplay(nullptr);
        _displayIndex = -1;
    }
    _decoDisplayList.clear();
    if (!boneData) return;
    for (DisplayData* displayData : boneData->displayDataList) {
        DecorativeDisplay* deco = DecorativeDisplay::create();
        if (!deco) continue;
        deco->setDisplayData(displayData);
        ArmatureDisplayFactory::createDisplay(_bone, deco);
        _decoDisplayList.pushBack(deco);
    }
}

DecorativeDisplay* DisplayManager::decorativeDisplayFor(int index) {
    if (index >= 0 && index < _decoDisplayList.size()) return _decoDisplayList.at(index);
    DecorativeDisplay* deco = DecorativeDisplay::create();
    if (deco) _decoDisplayList.pushBack(deco);
    return deco;
}

void DisplayManager::addDisplay(DisplayData* displayData, int index) {
    DecorativeDisplay* deco = decorativeDisplayFor(index);
    if (!deco) return;
    ArmatureDisplayFactory::addDisplay(_bone, deco, displayData);
    if (index == _displayIndex) {
        _displayIndex = -1;
        changeDisplayWithIndex(index, false);
    }
}

void DisplayManager::addDisplay(Node* display, int index) {
    // The armature draws and updates its bones' displays: one that holds the bone would recurse without end.
    if (display && _bone &&
        (isUnderOrSame(_bone, display) || boneTreeReaches(dynamic_cast<Armature*>(display), _bone))) {
        log("DisplayManager::addDisplay: a bone cannot show a node it lies under");
        return;
    }
    DecorativeDisplay* deco = decorativeDisplayFor(index);
    if (!deco) return;
    DisplayData* displayData = nullptr;
    if (auto* skin = dynamic_cast<Skin*>(display)) {
        skin->setBone(_bone);
        displayData = SpriteDisplayData::create();
        ArmatureDisplayFactory::initSpriteDisplay(_bone, deco, skin->getDisplayName(), skin);
        auto* sprite = static_cast<SpriteDisplayData*>(displayData);
        SpriteDisplayData* source = dynamic_cast<SpriteDisplayData*>(deco->getDisplayData());
        if (!source) {
            for (ssize_t i = _decoDisplayList.size() - 2; i >= 0 && !source; --i)
                source = dynamic_cast<SpriteDisplayData*>(_decoDisplayList.at(i)->getDisplayData());
        }
        if (source) {
            skin->setSkinData(source->skinData);
            sprite->skinData.copy(&source->skinData);
        } else {
            skin->setSkinData(BaseData());
        }
    } else if (dynamic_cast<ParticleSystemQuad*>(display)) {
        displayData = ParticleDisplayData::create();
        display->removeFromParentAndCleanup(true);
        if (_bone && _bone->getArmature()) display->setParent(_bone->getArmature());
    } else if (auto* armature = dynamic_cast<Armature*>(display)) {
        displayData = ArmatureDisplayData::create();
        displayData->displayName = armature->getName();
        armature->setParentBone(_bone);
    } else {
        displayData = DisplayData::create();
    }
    deco->setDisplay(display);
    deco->setDisplayData(displayData);
    if (index == _displayIndex) {
        _displayIndex = -1;
        changeDisplayWithIndex(index, false);
    }
}

void DisplayManager::removeDisplay(int index) {
    if (index < 0 || index >= _decoDisplayList.size()) return;
    if (index == _displayIndex) {
        setCurrentDecorativeDisplay(nullptr);
        _displayIndex = -1;
    }
    _decoDisplayList.erase(index);
}

void DisplayManager::changeDisplayWithIndex(int index, bool force) {
    _forceChangeDisplay = force;
    if (index == _displayIndex) return;
    if (index >= _decoDisplayList.size()) return;
    _displayIndex = index;
    if (index < 0) {
        if (_displayRenderNode) setCurrentDecorativeDisplay(nullptr);
        return;
    }
    setCurrentDecorativeDisplay(_decoDisplayList.at(index));
}

void DisplayManager::changeDisplayWithName(const std::string& name, bool force) {
    for (ssize_t i = 0; i < _decoDisplayList.size(); ++i) {
        DisplayData* data = _decoDisplayList.at(i)->getDisplayData();
        if (data && data->displayName == name) {
            changeDisplayWithIndex(int(i), force);
            return;
        }
    }
}

void DisplayManager::setCurrentDecorativeDisplay(DecorativeDisplay* decoDisplay) {
    if (_currentDecoDisplay && _currentDecoDisplay->getColliderDetector())
        _currentDecoDisplay->getColliderDetector()->setActive(false);
    replaceRetained(_currentDecoDisplay, decoDisplay);
    if (_currentDecoDisplay && _currentDecoDisplay->getColliderDetector())
        _currentDecoDisplay->getColliderDetector()->setActive(true);

    Node* displayRenderNode = _currentDecoDisplay ? _currentDecoDisplay->getDisplay() : nullptr;
    if (_displayRenderNode) {
        if (dynamic_cast<Armature*>(_displayRenderNode) && _bone) _bone->setChildArmature(nullptr);
        releaseRenderNode();
    }
    _displayRenderNode = displayRenderNode;
    if (!_displayRenderNode) {
        _displayType = CS_DISPLAY_MAX;
        return;
    }
    if (auto* armature = dynamic_cast<Armature*>(_displayRenderNode)) {
        if (_bone) _bone->setChildArmature(armature);
        armature->setParentBone(_bone);
    } else if (auto* particle = dynamic_cast<ParticleSystemQuad*>(_displayRenderNode)) {
        particle->resetSystem();
    }
    if (_bone) {
        _displayRenderNode->setColor(_bone->getDisplayedColor());
        _displayRenderNode->setOpacity(_bone->getDisplayedOpacity());
    }
    _displayRenderNode->retain();
    _displayRenderNode->setVisible(_visible);
    DisplayData* data = _currentDecoDisplay->getDisplayData();
    _displayType = data ? data->displayType : CS_DISPLAY_MAX;
}

DecorativeDisplay* DisplayManager::getDecorativeDisplayByIndex(int index) const {
    return index >= 0 && index < _decoDisplayList.size() ? _decoDisplayList.at(index) : nullptr;
}

void DisplayManager::setVisible(bool visible) {
    if (!_displayRenderNode) return;
    _visible = visible;
    _displayRenderNode->setVisible(visible);
}

Size DisplayManager::getContentSize() const {
    return _displayRenderNode ? _displayRenderNode->getContentSize() : Size(0, 0);
}

Rect DisplayManager::getBoundingBox() const {
    return _displayRenderNode ? _displayRenderNode->getBoundingBox() : Rect(0, 0, 0, 0);
}

Vec2 DisplayManager::getAnchorPoint() const {
    return _displayRenderNode ? _displayRenderNode->getAnchorPoint() : Vec2(0, 0);
}

Vec2 DisplayManager::getAnchorPointInPoints() const {
    return _displayRenderNode ? _displayRenderNode->getAnchorPointInPoints() : Vec2(0, 0);
}

bool DisplayManager::containPoint(const Vec2& point) {
    if (!_visible || _displayIndex < 0 || !_currentDecoDisplay || !_displayRenderNode) return false;
    DisplayData* data = _currentDecoDisplay->getDisplayData();
    if (!data || data->displayType != CS_DISPLAY_SPRITE) return false;
    Node* testNode = _displayRenderNode->getChildByTag(0);
    if (!testNode) testNode = _displayRenderNode;
    return spriteContainsPoint(testNode, point);
}

bool DisplayManager::containPoint(float x, float y) { return containPoint(Vec2(x, y)); }

namespace ArmatureDisplayFactory {

void addDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData) {
    if (!decoDisplay || !displayData) return;
    DisplayData* copy = nullptr;
    switch (displayData->displayType) {
    case CS_DISPLAY_SPRITE:
        copy = SpriteDisplayData::create();
        break;
    case CS_DISPLAY_ARMATURE:
        copy = ArmatureDisplayData::create();
        break;
    case CS_DISPLAY_PARTICLE:
        copy = ParticleDisplayData::create();
        break;
    default:
        return;
    }
    if (!copy) return;
    copy->copy(displayData);
    decoDisplay->setDisplayData(copy);
    createDisplay(bone, decoDisplay);
}

void createDisplay(Bone* bone, DecorativeDisplay* decoDisplay) {
    DisplayData* data = decoDisplay ? decoDisplay->getDisplayData() : nullptr;
    if (!data) return;
    switch (data->displayType) {
    case CS_DISPLAY_SPRITE:
        createSpriteDisplay(bone, decoDisplay);
        break;
    case CS_DISPLAY_ARMATURE:
        decoDisplay->setDisplay(Armature::create(data->displayName, bone));
        break;
    case CS_DISPLAY_PARTICLE:
        createParticleDisplay(bone, decoDisplay);
        break;
    default:
        break;
    }
}

void createSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay) {
    auto* data = static_cast<SpriteDisplayData*>(decoDisplay->getDisplayData());
    const std::string textureName = withoutExtension(data->displayName);
    Skin* skin = textureName.empty() ? Skin::create() : Skin::createWithSpriteFrameName(textureName + ".png");
    decoDisplay->setDisplay(skin);
    if (!skin) return;
    skin->setBone(bone);
    initSpriteDisplay(bone, decoDisplay, data->displayName, skin);
    Armature* armature = bone ? bone->getArmature() : nullptr;
    ArmatureData* armatureData = armature ? armature->getArmatureData() : nullptr;
    if (armatureData) {
        if (armatureData->dataVersion >= 0.3f)
            skin->setSkinData(data->skinData);
        else if (bone->getBoneData())
            skin->setSkinData(*bone->getBoneData());
    }
}

void initSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay, const std::string& displayName, Skin* skin) {
    TextureData* textureData = ArmatureDataManager::getInstance()->getTextureData(withoutExtension(displayName));
    if (!textureData || !skin) return;
    skin->setAnchorPoint(Vec2(textureData->pivotX, textureData->pivotY));
    if (!textureData->contourDataList.empty()) {
        ColliderDetector* detector = ColliderDetector::create(bone);
        if (!detector) return;
        detector->addContours(textureData->contourDataList);
        decoDisplay->setColliderDetector(detector);
    }
}

void createParticleDisplay(Bone* bone, DecorativeDisplay* decoDisplay) {
    ParticleSystemQuad* system = ParticleSystemQuad::create(decoDisplay->getDisplayData()->displayName);
    if (!system) return;
    system->removeFromParentAndCleanup(true);
    if (bone && bone->getArmature()) system->setParent(bone->getArmature());
    decoDisplay->setDisplay(system);
}

void updateDisplay(Bone* bone, float dt, bool dirty) {
    DisplayManager* manager = bone->getDisplayManager();
    Node* display = manager ? manager->getDisplayRenderNode() : nullptr;
    if (!display) return;
    switch (manager->getDisplayRenderNodeType()) {
    case CS_DISPLAY_SPRITE:
        if (dirty) {
            if (auto* skin = dynamic_cast<Skin*>(display)) skin->updateArmatureTransform();
        }
        break;
    case CS_DISPLAY_PARTICLE: {
        if (auto* system = dynamic_cast<ParticleSystemQuad*>(display)) {
            BaseData pose;
            ArmatureTransformMath::matrixToPose(bone->getNodeToArmatureTransform(), pose);
            system->setPosition(Vec2(pose.x, pose.y));
            system->setScaleX(pose.scaleX);
            system->setScaleY(pose.scaleY);
            system->update(dt);
        }
        break;
    }
    case CS_DISPLAY_ARMATURE:
        if (auto* child = dynamic_cast<Armature*>(display)) {
            child->sortAllChildren();
            child->update(dt);
        }
        break;
    default: {
        const Mat4 boneTransform = bone->getNodeToArmatureTransform();
        display->setAdditionalTransform(&boneTransform);
    } break;
    }
    DecorativeDisplay* current = manager->getCurrentDecorativeDisplay();
    ColliderDetector* detector = current ? current->getColliderDetector() : nullptr;
    if (dirty && detector) {
        Mat4 t = display->getNodeToParentTransform();
        const Vec2 anchor = applyMatrixToPoint(display->getAnchorPointInPoints(), t);
        t.m[12] = anchor.x;
        t.m[13] = anchor.y;
        Armature* armature = bone->getArmature();
        detector->updateTransform(armature ? multiplyTransforms(armature->getNodeToParentTransform(), t) : t);
    }
}

} // namespace ArmatureDisplayFactory

} // namespace talvikstudio
