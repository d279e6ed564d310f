#include "editor-support/scene-editor/armature/Armature.h"

#include <algorithm>
#include <new>

#include "editor-support/scene-editor/armature/ArmatureDataManager.h"
#include "editor-support/scene-editor/armature/BatchNode.h"
#include "editor-support/scene-editor/armature/Skin.h"
#include "editor-support/scene-editor/armature/Tween.h"
#include "editor-support/scene-editor/armature/ScriptLinks.h"
#include "renderer/DebugPrimitives.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "runtime/Director.h"

namespace talvikstudio {

using namespace talvik2d;

namespace {
constexpr int kScriptEnter = 0;
constexpr int kScriptExit = 1;

template <class Init> Armature* made(Armature* armature, Init init) {
    if (armature && init(armature)) {
        armature->autorelease();
        return armature;
    }
    delete armature;
    return nullptr;
}
} // namespace

Armature* Armature::create() {
    return made(new (std::nothrow) Armature(), [](Armature* a) { return a->init(); });
}

Armature* Armature::create(const std::string& name) {
    return made(new (std::nothrow) Armature(), [&](Armature* a) { return a->init(name); });
}

Armature* Armature::create(const std::string& name, Bone* parentBone) {
    return made(new (std::nothrow) Armature(), [&](Armature* a) { return a->init(name, parentBone); });
}

Armature::~Armature() {
    scriptlinks::gone(this);
    clearBones();
    if (_animation) {
        _animation->detachArmature();
        _animation->release();
        _animation = nullptr;
    }
    safeRelease(_armatureData);
}

void Armature::clearBones() {
    // Bones that scripts keep stop pointing at this armature.
    for (const auto& entry : _boneDic) entry.second->detachArmature();
    for (Bone* bone : _topBoneList) bone->detachArmature();
    _boneDic.clear();
    _topBoneList.clear();
}

bool Armature::init() { return init(""); }

bool Armature::init(const std::string& name, Bone* parentBone) {
    _parentBone = parentBone;
    return init(name);
}

void Armature::setArmatureData(ArmatureData* armatureData) {
    if (armatureData == _armatureData) return;
    if (armatureData) armatureData->retain();
    safeRelease(_armatureData);
    _armatureData = armatureData;
}

void Armature::setAnimation(ArmatureAnimation* animation) {
    if (animation == _animation) return;
    if (animation) animation->retain();
    if (_animation) {
        _animation->detachArmature();
        _animation->release();
    }
    _animation = animation;
    // The bones' tweens report to the animation that is the armature's now, never to the one just let go.
    for (const auto& entry : _boneDic)
        if (Tween* tween = entry.second->getTween()) tween->setAnimation(animation);
}

bool Armature::init(const std::string& name) {
    removeAllChildren();
    ArmatureAnimation* animation = new (std::nothrow) ArmatureAnimation();
    if (!animation) return false;
    animation->init(this);
    setAnimation(animation);
    animation->release();
    clearBones();
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setName(name);

    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    if (!manager) return false;
    if (!name.empty()) {
        AnimationData* animationData = manager->getAnimationData(name);
        _animation->setAnimationData(animationData);
        setArmatureData(manager->getArmatureData(name));
        if (_armatureData) {
            // The map may change while bones are built (a child armature registers nothing, scripts may):
            // the names are taken first.
            const std::vector<std::string> boneNames = _armatureData->boneDataDic.keys();
            MovementData* first = animationData && !animationData->movementNames.empty()
                                      ? animationData->getMovement(animationData->movementNames.front())
                                      : nullptr;
            for (const std::string& boneName : boneNames) {
                std::vector<std::string> building;
                Bone* bone = createBone(boneName, building);
                if (!bone || !first) continue;
                MovementBoneData* movementBoneData = first->getMovementBoneData(bone->getName());
                if (!movementBoneData || movementBoneData->frameList.empty()) continue;
                FrameData* frame = movementBoneData->getFrameData(0);
                bone->getTweenFrame()->copy(frame);
                bone->changeDisplayWithIndex(frame->displayIndex, false);
            }
        }
        update(0);
        updateOffsetPoint();
    } else {
        setName("new_armature");
        ArmatureData* armatureData = ArmatureData::create();
        AnimationData* animationData = AnimationData::create();
        if (!armatureData || !animationData) return false;
        armatureData->name = getName();
        animationData->name = getName();
        manager->addArmatureData(getName(), armatureData);
        manager->addAnimationData(getName(), animationData);
        setArmatureData(armatureData);
        _animation->setAnimationData(animationData);
    }
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    return true;
}

Bone* Armature::createBone(const std::string& boneName, std::vector<std::string>& building) {
    if (Bone* existing = getBone(boneName)) return existing;
    BoneData* boneData = _armatureData ? _armatureData->getBoneData(boneName) : nullptr;
    if (!boneData) return nullptr;
    if (std::find(building.begin(), building.end(), boneName) != building.end()) return nullptr;
    building.push_back(boneName);
    const std::string parentName = boneData->parentName;
    Bone* bone = nullptr;
    // A parent without bone data, or one in a cycle of parents, leaves the bone a top bone.
    if (!parentName.empty() && createBone(parentName, building)) {
        bone = Bone::create(boneName);
        addBone(bone, parentName);
    } else {
        bone = Bone::create(boneName);
        addBone(bone, "");
    }
    if (!bone) return nullptr;
    bone->setBoneData(boneData);
    bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
    return bone;
}

void Armature::addBone(Bone* bone, const std::string& parentName) {
    if (!bone || !bone->isInitialised()) return;
    Bone* parent = parentName.empty() ? nullptr : _boneDic.at(parentName);
    // A parent under the bone would make the tree a loop: the bone stays a top bone.
    if (parent && !boneTreeReaches(bone, parent))
        parent->addChildBone(bone);
    else
        _topBoneList.pushBack(bone);
    bone->setArmature(this);
    _boneDic.insert(bone->getName(), bone);
    addChild(bone);
}

Bone* Armature::getBone(const std::string& name) const { return _boneDic.at(name); }

void Armature::removeBone(Bone* bone, bool recursion) {
    if (!bone) return;
    bone->retain();
    // Its tween leaves the movement being played.
    if (_animation) _animation->removeTween(bone->getTween());
    bone->setArmature(nullptr);
    if (Tween* tween = bone->getTween()) tween->setAnimation(nullptr);
    bone->removeFromParent(recursion);
    _topBoneList.eraseObject(bone);
    if (_boneDic.at(bone->getName()) == bone) _boneDic.erase(bone->getName());
    removeChild(bone, true);
    bone->release();
}

void Armature::changeBoneParent(Bone* bone, const std::string& parentName) {
    if (!bone) return;
    bone->retain();
    if (Bone* oldParent = bone->getParentBone()) {
        oldParent->removeChildBone(bone, false);
        bone->setParentBone(nullptr);
    }
    if (!parentName.empty()) {
        Bone* parent = _boneDic.at(parentName);
        if (parent && !boneTreeReaches(bone, parent)) {
            parent->addChildBone(bone);
            _topBoneList.eraseObject(bone);
        } else if (!_topBoneList.contains(bone)) {
            _topBoneList.pushBack(bone);
        }
    }
    bone->release();
}

Bone* Armature::getBoneAtPoint(float x, float y) const {
    for (ssize_t i = _children.size() - 1; i >= 0; --i) {
        auto* bone = dynamic_cast<Bone*>(_children.at(i));
        if (bone && bone->getDisplayManager()->containPoint(x, y)) return bone;
    }
    return nullptr;
}

void Armature::setParentBone(Bone* parentBone) {
    _parentBone = parentBone;
    for (const auto& entry : _boneDic) entry.second->setArmature(this);
}

const Mat4& Armature::getNodeToParentTransform() const {
    if (_transformDirty) _armatureTransformDirty = true;
    return Node::getNodeToParentTransform();
}

void Armature::setAnchorPoint(const Vec2& point) {
    if (point.equals(_anchorPoint)) return;
    _anchorPoint = point;
    _anchorPointInPoints.set(_contentSize.width * point.x - _offsetPoint.x,
                             _contentSize.height * point.y - _offsetPoint.y);
    _realAnchorPointInPoints.set(_contentSize.width * point.x, _contentSize.height * point.y);
    _transformDirty = _inverseDirty = true;
}

void Armature::updateOffsetPoint() {
    const Rect rect = getBoundingBox();
    setContentSize(rect.size);
    _offsetPoint.set(-rect.origin.x, -rect.origin.y);
    if (rect.size.width != 0 && rect.size.height != 0)
        setAnchorPoint(Vec2(_offsetPoint.x / rect.size.width, _offsetPoint.y / rect.size.height));
}

void Armature::update(float dt) {
    retain();
    if (_animation) _animation->update(dt);
    const Vector<Bone*> topBones = _topBoneList;
    for (Bone* bone : topBones) bone->update(dt);
    _armatureTransformDirty = false;
    release();
}

void Armature::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    for (Node* child : _children) {
        auto* bone = dynamic_cast<Bone*>(child);
        if (!bone) {
            child->visit(renderer, transform, flags);
            continue;
        }
        Node* node = bone->getDisplayRenderNode();
        if (!node) continue;
        switch (bone->getDisplayRenderNodeType()) {
        case CS_DISPLAY_SPRITE: {
            auto* skin = dynamic_cast<Skin*>(node);
            if (!skin) {
                node->visit(renderer, transform, flags);
                break;
            }
            skin->updateTransform();
            const BlendFunc boneBlend = bone->getBlendFunc();
            Texture2D* texture = skin->getTexture();
            if (boneBlend != BlendFunc::ALPHA_PREMULTIPLIED)
                skin->setBlendFunc(boneBlend);
            else if (_blendFunc == BlendFunc::ALPHA_PREMULTIPLIED && texture && !texture->hasPremultipliedAlpha())
                skin->setBlendFunc(BlendFunc::ALPHA_NON_PREMULTIPLIED);
            else
                skin->setBlendFunc(_blendFunc);
            skin->draw(renderer, transform, flags);
            break;
        }
        case CS_DISPLAY_ARMATURE:
            node->draw(renderer, transform, flags);
            break;
        default:
            node->visit(renderer, transform, flags);
            break;
        }
    }
}

void visitUnderOwnMatrix(Node* node, Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!node->isVisible()) return;
    const uint32_t flags = node->processParentFlags(parentTransform, parentFlags);
    if (!node->isVisitableByVisitingCamera()) return;
    Director* director = Director::getInstance();
    director->pushMatrix(MatrixStackType::MODELVIEW);
    director->loadMatrix(MatrixStackType::MODELVIEW, node->getModelViewTransform());
    node->sortAllChildren();
    node->draw(renderer, node->getModelViewTransform(), flags);
    director->popMatrix(MatrixStackType::MODELVIEW);
}

void Armature::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    visitUnderOwnMatrix(this, renderer, parentTransform, parentFlags);
}

Rect Armature::getBoundingBox() const {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    Rect box(0, 0, 0, 0);
    for (Node* child : _children) {
        auto* bone = dynamic_cast<Bone*>(child);
        if (!bone) continue;
        const Rect r = bone->getDisplayManager()->getBoundingBox();
        if (r.equals(Rect(0, 0, 0, 0))) continue;
        if (first) {
            minX = r.getMinX();
            minY = r.getMinY();
            maxX = r.getMaxX();
            maxY = r.getMaxY();
            first = false;
        } else {
            minX = std::min(minX, r.getMinX());
            minY = std::min(minY, r.getMinY());
            maxX = std::max(maxX, r.getMaxX());
            maxY = std::max(maxY, r.getMaxY());
        }
        box.setRect(minX, minY, maxX - minX, maxY - minY);
    }
    return applyMatrixToRect(box, getNodeToParentTransform());
}

void Armature::onEnter() {
    if (offerToScriptExtended(kScriptEnter)) return;
    Node::onEnter();
    scheduleUpdate();
}

void Armature::onExit() {
    if (offerToScriptExtended(kScriptExit)) return;
    Node::onExit();
    unscheduleUpdate();
}

void Armature::drawColliderContours() {
    for (const auto& entry : _boneDic) {
        ColliderDetector* detector = entry.second->getColliderDetector();
        if (!detector) continue;
        for (ColliderBody* body : detector->getColliderBodyList()) {
            const std::vector<Vec2>& vertices = body->getCalculatedVertexList();
            if (!vertices.empty()) DebugPrimitives::drawPoly(vertices.data(), unsigned(vertices.size()), true);
        }
    }
}

} // namespace talvikstudio
