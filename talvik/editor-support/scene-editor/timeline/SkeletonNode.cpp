#include "editor-support/scene-editor/timeline/SkeletonNode.h"

#include <new>

#include <GLES2/gl2.h>

#include "renderer/ColorStripPainter.h"
#include "renderer/Renderer.h"
#include "runtime/AffineTransform.h"
#include "runtime/Director.h"

namespace talvik2d {
namespace timeline {

SkeletonNode* SkeletonNode::create() {
    auto* skeleton = new (std::nothrow) SkeletonNode();
    if (skeleton && skeleton->init()) {
        skeleton->autorelease();
        return skeleton;
    }
    delete skeleton;
    return nullptr;
}

SkeletonNode::SkeletonNode() = default;

SkeletonNode::~SkeletonNode() {
    // Every bone that joined, in the map or kept out of it by a taken name, forgets this skeleton.
    for (auto& entry : _subBonesMap) assignRootSkeleton(entry.second, nullptr);
    for (BoneNode* bone : getAllSubBones())
        if (bone->getRootSkeletonNode() == this) assignRootSkeleton(bone, nullptr);
    _drawBones.clear();
    _subBonesMap.clear();
    _rootSkeleton = nullptr;
}

bool SkeletonNode::init() {
    _rackLength = 20;
    _rackWidth = 20;
    updateRackVertices();
    takeProgramState();
    _rootSkeleton = this;
    return true;
}

void SkeletonNode::eraseBoneEntry(BoneNode* bone) {
    if (_subBonesMap.at(bone->getName()) == bone) {
        _subBonesMap.erase(bone->getName());
        return;
    }
    for (auto it = _subBonesMap.begin(); it != _subBonesMap.end(); ++it) {
        if (it->second == bone) {
            _subBonesMap.erase(it);
            return;
        }
    }
}

BoneNode* SkeletonNode::getBoneNode(const std::string& boneName) const { return _subBonesMap.at(boneName); }

void SkeletonNode::addSkinGroup(const std::string& groupName,
                                const std::map<std::string, std::string>& boneSkinNameMap) {
    _skinGroups.emplace(groupName, boneSkinNameMap);
}

void SkeletonNode::changeSkins(const std::string& skinGroupName) {
    auto group = _skinGroups.find(skinGroupName);
    if (group != _skinGroups.end()) changeSkins(std::map<std::string, std::string>(group->second));
}

void SkeletonNode::changeSkins(const std::map<std::string, std::string>& boneSkinNameMap) {
    for (const auto& pair : boneSkinNameMap)
        if (BoneNode* bone = _subBonesMap.at(pair.first)) bone->displaySkin(pair.second, true);
}

void SkeletonNode::updateColor() {
    for (RgbaFloatColor& c : _crossColors) c = _rackColor;
    markRackChanged();
}

void SkeletonNode::updateRackVertices() {
    const float h = static_cast<float>(_rackLength) / 2;
    const float k = static_cast<float>(_rackWidth) / 2;
    const Vec2& a = getAnchorPointInPoints();
    const Vec2 offsets[8] = {{0, -k}, {h / 4, 0}, {-h / 4, 0}, {0, k}, {0, -k / 4}, {-h, 0}, {h, 0}, {0, k / 4}};
    for (size_t i = 0; i < 8; ++i) _crossVertices[i] = a + offsets[i];
    markRackChanged();
}

void SkeletonNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    queueRack(renderer, transform, flags);
    for (size_t i = 0; i < 8; ++i)
        _crossViewVertices[i] = viewVertex(_modelViewTransform, _crossVertices[i], _positionZ);
}

void SkeletonNode::drawRack(const Mat4& transform, uint32_t) {
    ColorStripPainter::drawShapes(getGLProgram(), transform, _blendFunc, _crossViewVertices.data(), _crossColors.data(),
                                  GL_TRIANGLE_STRIP, 8, 4);
}

void SkeletonNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (_director) {
        _director->pushMatrix(MatrixStackType::MODELVIEW);
        _director->loadMatrix(MatrixStackType::MODELVIEW, _modelViewTransform);
    }
    if (!_children.empty()) {
        sortAllChildren();
        ssize_t i = 0;
        for (; i < _children.size() && _children.at(i)->getLocalZOrder() < 0; ++i)
            _children.at(i)->visit(renderer, _modelViewTransform, flags);
        for (; i < _children.size(); ++i) _children.at(i)->visit(renderer, _modelViewTransform, flags);
    }
    updateDrawBones();
    // Skins in one order across the whole skeleton; a skin's visit may change the bones (scripts).
    for (BoneNode* bone : Vector<BoneNode*>(_drawBones)) visitBoneSkins(renderer, bone);
    if (_rackShown) {
        draw(renderer, _modelViewTransform, flags);
        _batchCommand.init(_globalZOrder, _modelViewTransform, parentFlags);
        const Mat4 transform = _modelViewTransform;
        _batchCommand.func = [this, transform] { drawBatchedRacks(transform); };
        if (renderer) renderer->addCommand(&_batchCommand);
    }
    if (_director) _director->popMatrix(MatrixStackType::MODELVIEW);
}

void SkeletonNode::rebuildDrawBones() {
    _drawBones.clear();
    // A nested skeleton draws its own skins and racks when it is visited: it stays out, with its bones.
    auto drawn = [](BoneNode* bone) { return bone->isVisible() && !dynamic_cast<SkeletonNode*>(bone); };
    std::vector<BoneNode*> stack;
    for (BoneNode* bone : _childBones)
        if (drawn(bone)) stack.push_back(bone);
    while (!stack.empty()) {
        BoneNode* top = stack.back();
        stack.pop_back();
        _drawBones.pushBack(top);
        for (BoneNode* child : top->getChildBones())
            if (drawn(child)) stack.push_back(child);
    }
}

void SkeletonNode::updateDrawBones() {
    if (_drawBonesDirty) {
        rebuildDrawBones();
        _drawBonesDirty = false;
    }
    if (_drawOrderDirty) {
        Vector<Node*> nodes;
        for (BoneNode* bone : _drawBones) nodes.pushBack(bone);
        sortNodes(nodes);
        _drawBones.clear();
        for (Node* node : nodes) _drawBones.pushBack(static_cast<BoneNode*>(node));
        _drawOrderDirty = false;
    }
}

void SkeletonNode::drawBatchedRacks(const Mat4& transform) {
    updateDrawBones();
    _batchedVertexCount = 0;
    for (BoneNode* bone : _drawBones) appendRackToSkeletonBatch(bone);
    ColorStripPainter::drawShapes(getGLProgram(), transform, _blendFunc, _batchedVertices.data(), _batchedColors.data(),
                                  GL_TRIANGLE_FAN, _batchedVertexCount, 4);
}

Rect SkeletonNode::getBoundingBox() const {
    SkinBounds bounds;
    const Rect own = getVisibleSkinsRect();
    if (!own.equals(Rect(0, 0, 0, 0))) bounds.add(own);
    for (BoneNode* bone : getAllSubBones()) {
        const Rect rect = applyAffineTransformToRect(
            bone->getVisibleSkinsRect(), bone->getNodeToParentAffineTransform(const_cast<SkeletonNode*>(this)));
        if (!rect.equals(Rect(0, 0, 0, 0))) bounds.add(rect);
    }
    const Rect box = bounds.any ? bounds.rect() : Rect(0, 0, 0, 0);
    return applyAffineTransformToRect(box, getNodeToParentAffineTransform());
}

} // namespace timeline
} // namespace talvik2d
