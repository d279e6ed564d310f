#include "editor-support/scene-editor/armature/Bone.h"
#include "editor-support/scene-editor/armature/ArmatureConstants.h"

#include <new>
#include <unordered_set>
#include <vector>

#include "editor-support/scene-editor/armature/Armature.h"
#include "editor-support/scene-editor/armature/ArmatureAnimation.h"
#include "editor-support/scene-editor/armature/ArmatureTransformMath.h"
#include "editor-support/scene-editor/armature/Skin.h"
#include "editor-support/scene-editor/armature/Tween.h"
#include "editor-support/scene-editor/armature/ScriptLinks.h"
#include "runtime/Log.h"

namespace talvikstudio {

using namespace talvik2d;

Bone* Bone::create() { return create(""); }

Bone* Bone::create(const std::string& name) {
    auto* bone = new (std::nothrow) Bone();
    if (bone && bone->init(name)) {
        bone->autorelease();
        return bone;
    }
    delete bone;
    return nullptr;
}

Bone::~Bone() {
    scriptlinks::gone(this);
    // Whatever scripts still hold of this bone stops pointing at it.
    for (Node* child : _children)
        if (auto* bone = dynamic_cast<Bone*>(child))
            if (bone->_parentBone == this) bone->_parentBone = nullptr;
    // Nodes whose node parent is this bone (a script may add any) lose it with the bone; child bones keep
    // their node parent (the armature): not the base's clearing of it.
    for (Node* child : _children)
        if (child->getParent() == this) child->setParent(nullptr);
    _children.clear();
    if (_tween) {
        if (ArmatureAnimation* animation = _tween->getAnimation()) animation->removeTween(_tween);
        _tween->detach();
        _tween->release();
    }
    delete _tweenData;
    if (_displayManager) {
        _displayManager->detachBone();
        _displayManager->release();
    }
    delete _worldInfo;
    safeRelease(_boneData);
    if (_childArmature) {
        if (_childArmature->getParentBone() == this) _childArmature->setParentBone(nullptr);
        safeRelease(_childArmature);
    }
}

bool Bone::init() { return init(""); }

bool Bone::init(const std::string& name) {
    setName(name);
    // A tween that scripts or an animation still hold lets go of this bone's old pose.
    if (_tween) {
        if (ArmatureAnimation* animation = _tween->getAnimation()) animation->removeTween(_tween);
        _tween->detach();
        _tween->release();
        _tween = nullptr;
    }
    delete _tweenData;
    _tweenData = new (std::nothrow) FrameData();
    if (!_tweenData) return false;
    _tween = new (std::nothrow) Tween();
    if (!_tween) return false;
    _tween->init(this);
    safeRelease(_boneData);
    _boneData = new (std::nothrow) BoneData();
    if (!_boneData) return false;
    if (_displayManager) {
        _displayManager->detachBone();
        _displayManager->release();
    }
    _displayManager = new (std::nothrow) DisplayManager();
    if (!_displayManager) return false;
    _displayManager->init(this);
    delete _worldInfo;
    _worldInfo = new (std::nothrow) BaseData();
    return _worldInfo != nullptr;
}

void Bone::setBoneData(BoneData* boneData) {
    // A bone made without init has no displays to build.
    if (!boneData || !_displayManager) return;
    if (_boneData != boneData) {
        boneData->retain();
        safeRelease(_boneData);
        _boneData = boneData;
    }
    setName(_boneData->name);
    _localZOrder = _boneData->zOrder;
    _displayManager->initDisplayList(boneData);
}

void Bone::setArmature(Armature* armature) {
    _armature = armature;
    if (_armature) {
        if (_tween) _tween->setAnimation(_armature->getAnimation());
        if (ArmatureData* data = _armature->getArmatureData()) _dataVersion = data->dataVersion;
        _armatureParentBone = _armature->getParentBone();
    } else {
        _armatureParentBone = nullptr;
    }
}

void Bone::detachArmature() {
    _armature = nullptr;
    _armatureParentBone = nullptr;
    if (_tween) _tween->setAnimation(nullptr);
    if (!_displayManager) return;
    for (DecorativeDisplay* deco : _displayManager->getDecorativeDisplayList())
        if (auto* skin = dynamic_cast<Skin*>(deco->getDisplay())) skin->setBone(this);
}

void Bone::update(float delta) {
    // Made without init: no pose to compute, nothing to show.
    if (!isInitialised()) return;
    if (_parentBone) _boneTransformDirty = _boneTransformDirty || _parentBone->isTransformDirty();
    if (_armatureParentBone && !_boneTransformDirty) _boneTransformDirty = _armatureParentBone->isTransformDirty();

    if (_boneTransformDirty) {
        _worldInfo->copy(_tweenData);
        if (_dataVersion >= kRelativePoseVersion) {
            ArmatureTransformMath::addPose(*_worldInfo, *_boneData);
            _worldInfo->scaleX -= 1;
            _worldInfo->scaleY -= 1;
        }
        _worldInfo->x += getPositionX();
        _worldInfo->y += getPositionY();
        _worldInfo->scaleX *= getScaleX();
        _worldInfo->scaleY *= getScaleY();
        _worldInfo->skewX = _worldInfo->skewX + getSkewX() + getRotationSkewX() * kDegreesToRadians;
        _worldInfo->skewY = _worldInfo->skewY + getSkewY() - getRotationSkewY() * kDegreesToRadians;
        if (_parentBone)
            applyParentTransform(_parentBone);
        else if (_armatureParentBone)
            applyParentTransform(_armatureParentBone);
        ArmatureTransformMath::poseToMatrix(*_worldInfo, _worldTransform);
        if (_armatureParentBone && _armature)
            _worldTransform = multiplyTransforms(_worldTransform, _armature->getNodeToParentTransform());
    }

    ArmatureDisplayFactory::updateDisplay(this, delta,
                                          _boneTransformDirty || (_armature && _armature->getArmatureTransformDirty()));

    // Over a copy: a display or callback may change the list.
    const Vector<Node*> children = _children;
    for (Node* child : children)
        if (auto* bone = dynamic_cast<Bone*>(child)) bone->update(delta);
    _boneTransformDirty = false;
}

void Bone::applyParentTransform(Bone* parent) {
    const float x = _worldInfo->x, y = _worldInfo->y;
    const Mat4& m = parent->_worldTransform;
    const BaseData* p = parent->_worldInfo;
    _worldInfo->x = x * m.m[0] + y * m.m[4] + p->x;
    _worldInfo->y = x * m.m[1] + y * m.m[5] + p->y;
    _worldInfo->skewX += p->skewX;
    _worldInfo->skewY += p->skewY;
    _worldInfo->scaleX *= p->scaleX;
    _worldInfo->scaleY *= p->scaleY;
}

void Bone::updateDisplayedColor(const Rgb8Color& parentColor) { Node::updateDisplayedColor(parentColor); }

void Bone::updateDisplayedOpacity(uint8_t parentOpacity) { Node::updateDisplayedOpacity(parentOpacity); }

void Bone::updateColor() {
    Node* display = _displayManager ? _displayManager->getDisplayRenderNode() : nullptr;
    if (!display || !_tweenData) return;
    const Rgb8Color& shown = getDisplayedColor();
    auto tint = [](int field, int shownByte) { return uint8_t(BaseData::colourByte(field) * shownByte / 255); };
    display->setColor(
        Rgb8Color(tint(_tweenData->r, shown.r), tint(_tweenData->g, shown.g), tint(_tweenData->b, shown.b)));
    display->setOpacity(tint(_tweenData->a, getDisplayedOpacity()));
}

void Bone::updateZOrder() {
    if (!_tweenData) return;
    int z = _tweenData->zOrder;
    if (_dataVersion >= kRelativePoseVersion && _boneData) z += _boneData->zOrder;
    setLocalZOrder(z);
}

void Bone::setLocalZOrder(int zOrder) {
    if (zOrder != _localZOrder) Node::setLocalZOrder(zOrder);
}

Mat4 Bone::getNodeToWorldTransform() const {
    if (!_armature) return _worldTransform;
    return multiplyTransforms(_worldTransform, _armature->getNodeToWorldTransform());
}

bool boneTreeReaches(const Ref* from, const Bone* bone) {
    if (!from || !bone) return false;
    std::vector<const Ref*> pending{from};
    std::unordered_set<const Ref*> seen{from};
    auto next = [&](const Ref* object) {
        if (object && seen.insert(object).second) pending.push_back(object);
    };
    while (!pending.empty()) {
        const Ref* at = pending.back();
        pending.pop_back();
        if (at == bone) return true;
        if (auto* armature = dynamic_cast<const Armature*>(at)) {
            for (const auto& entry : armature->getBoneDic()) next(entry.second);
        } else if (auto* each = dynamic_cast<const Bone*>(at)) {
            for (Node* child : each->getChildren()) next(dynamic_cast<const Bone*>(child));
            next(each->getChildArmature());
        }
    }
    return false;
}

void Bone::addChildBone(Bone* child) {
    if (!child) return;
    if (boneTreeReaches(child, this)) {
        log("Bone::addChildBone: a bone cannot be a child of itself or of a bone under it");
        return;
    }
    if (_children.empty()) _children.reserve(4);
    if (_children.contains(child)) return;
    _children.pushBack(child);
    child->setParentBone(this);
}

void Bone::removeChildBone(Bone* bone, bool recursion) {
    if (!bone || !_children.contains(bone)) return;
    if (recursion) {
        const Vector<Node*> grandchildren = bone->_children;
        for (Node* child : grandchildren)
            if (auto* grandchild = dynamic_cast<Bone*>(child)) bone->removeChildBone(grandchild, true);
    }
    bone->setParentBone(nullptr);
    if (DisplayManager* manager = bone->getDisplayManager()) manager->setCurrentDecorativeDisplay(nullptr);
    _children.eraseObject(bone);
}

void Bone::removeFromParent(bool recursion) {
    if (_parentBone) _parentBone->removeChildBone(this, recursion);
}

ColliderDetector* Bone::getColliderDetector() const {
    DecorativeDisplay* current = _displayManager ? _displayManager->getCurrentDecorativeDisplay() : nullptr;
    return current ? current->getColliderDetector() : nullptr;
}

void Bone::setChildArmature(Armature* childArmature) {
    if (_childArmature == childArmature) return;
    // Updated from this bone: an armature that holds this bone would update itself without end.
    if (boneTreeReaches(childArmature, this)) {
        log("Bone::setChildArmature: an armature cannot be shown by one of its own bones");
        return;
    }
    if (!childArmature && _childArmature) _childArmature->setParentBone(nullptr);
    if (childArmature) childArmature->retain();
    safeRelease(_childArmature);
    _childArmature = childArmature;
}

void Bone::setBlendFunc(const BlendFunc& blendFunc) {
    if (_blendFunc != blendFunc) {
        _blendFunc = blendFunc;
        _blendDirty = true;
    }
}

// A bone made without init has no display manager: the display functions do nothing.
void Bone::addDisplay(DisplayData* displayData, int index) {
    if (_displayManager) _displayManager->addDisplay(displayData, index);
}
void Bone::addDisplay(Node* display, int index) {
    if (_displayManager) _displayManager->addDisplay(display, index);
}
void Bone::removeDisplay(int index) {
    if (_displayManager) _displayManager->removeDisplay(index);
}
void Bone::changeDisplayWithIndex(int index, bool force) {
    if (_displayManager) _displayManager->changeDisplayWithIndex(index, force);
}
void Bone::changeDisplayWithName(const std::string& name, bool force) {
    if (_displayManager) _displayManager->changeDisplayWithName(name, force);
}
Node* Bone::getDisplayRenderNode() const { return _displayManager ? _displayManager->getDisplayRenderNode() : nullptr; }
int Bone::getDisplayRenderNodeType() const {
    return _displayManager ? _displayManager->getDisplayRenderNodeType() : CS_DISPLAY_MAX;
}

} // namespace talvikstudio
