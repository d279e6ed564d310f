#include "editor-support/scene-editor/timeline/BoneNode.h"

#include <algorithm>
#include <new>
#include <vector>

#include <GLES2/gl2.h>

#include "editor-support/scene-editor/timeline/Frame.h"
#include "editor-support/scene-editor/timeline/SkeletonNode.h"
#include "renderer/BackgroundPainter.h"
#include "renderer/ColorStripPainter.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "runtime/AffineTransform.h"
#include "runtime/Director.h"
#include "runtime/Vec4.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {
namespace timeline {

Vec3 BoneNode::viewVertex(const Mat4& modelView, const Vec2& point, float z) {
    Vec4 v(point.x, point.y, z, 1.0f);
    v = modelView * v;
    return Vec3(v.x / v.w, v.y / v.w, v.z / v.w);
}

void SkinBounds::add(const Rect& rect) {
    if (!any) {
        minX = rect.getMinX(), minY = rect.getMinY(), maxX = rect.getMaxX(), maxY = rect.getMaxY();
        any = true;
        return;
    }
    minX = std::min(minX, rect.getMinX());
    minY = std::min(minY, rect.getMinY());
    maxX = std::max(maxX, rect.getMaxX());
    maxY = std::max(maxY, rect.getMaxY());
}

BoneNode* BoneNode::create() {
    auto* bone = new (std::nothrow) BoneNode();
    if (bone && bone->init()) {
        bone->autorelease();
        return bone;
    }
    delete bone;
    return nullptr;
}

BoneNode* BoneNode::create(int length) {
    BoneNode* bone = create();
    if (bone) bone->setDebugDrawLength(static_cast<float>(length));
    return bone;
}

BoneNode::BoneNode() = default;

BoneNode::~BoneNode() {
    _childBones.clear();
    _skins.clear();
}

bool BoneNode::init() {
    _rackLength = 50;
    _rackWidth = 20;
    updateRackVertices();
    updateColor();
    takeProgramState();
    return true;
}

void BoneNode::takeProgramState() {
    // Headless runs make bones before any GL context: the first draw takes the program then.
    if (_glProgramState || !BackgroundPainter::hasCurrentContext()) return;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName("ShaderPositionColor_noMVP"));
}

void BoneNode::markRackChanged() {
    markTransformChanged();
    _contentSizeDirty = true;
}

// Debug rack

void BoneNode::setDebugDrawEnabled(bool isDebugDraw) { _rackShown = isDebugDraw; }

void BoneNode::setDebugDrawLength(float length) {
    _rackLength = saturatedInt(length);
    updateRackVertices();
}

void BoneNode::setDebugDrawWidth(float width) {
    _rackWidth = saturatedInt(width);
    updateRackVertices();
}

void BoneNode::setDebugDrawColor(const RgbaFloatColor& color) {
    _rackColor = color;
    updateColor();
}

void BoneNode::updateColor() {
    for (RgbaFloatColor& c : _rackColors) c = _rackColor;
    markRackChanged();
}

void BoneNode::updateRackVertices() {
    const float length = static_cast<float>(_rackLength);
    const float width = static_cast<float>(_rackWidth);
    const Vec2& anchor = getAnchorPointInPoints();
    _rackVertices[0] = Vec2(anchor.x + 0.1f * length, anchor.y - 0.5f * width);
    _rackVertices[1] = anchor;
    _rackVertices[2] = Vec2(anchor.x + 0.1f * length, anchor.y + 0.5f * width);
    _rackVertices[3] = Vec2(anchor.x + length, anchor.y);
    markRackChanged();
}

void BoneNode::setAnchorPoint(const Vec2& anchorPoint) {
    Node::setAnchorPoint(anchorPoint);
    updateRackVertices();
}

void BoneNode::setContentSize(const Size& contentSize) {
    Node::setContentSize(contentSize);
    updateRackVertices();
}

// Children, bones and skins

// Listed as a bone or a skin only once the node takes it: a refused child (this bone, one it lies under)
// listed anyway would make the bone walks loop.
void BoneNode::addChild(Node* child, int localZOrder, int tag) {
    if (!canAdopt(child, "BoneNode::addChild")) return;
    registerChild(child);
    Node::addChild(child, localZOrder, tag);
}

void BoneNode::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!canAdopt(child, "BoneNode::addChild")) return;
    registerChild(child);
    Node::addChild(child, localZOrder, name);
}

void BoneNode::removeChild(Node* child, bool cleanup) {
    if (!child || !_children.contains(child)) return;
    Hold hold(child);
    unregisterChild(child);
    Node::removeChild(child, cleanup);
}

void BoneNode::removeAllChildrenWithCleanup(bool cleanup) {
    // The bone lists and the skeleton's map follow every child out, not only those removed one by one.
    for (Node* child : Vector<Node*>(_children)) unregisterChild(child);
    Node::removeAllChildrenWithCleanup(cleanup);
}

void BoneNode::registerChild(Node* child) {
    if (!child) return;
    if (auto* bone = dynamic_cast<BoneNode*>(child))
        registerChildBone(bone);
    else
        registerSkin(child);
}

void BoneNode::unregisterChild(Node* child) {
    if (!child) return;
    if (auto* bone = dynamic_cast<BoneNode*>(child))
        unregisterChildBone(bone);
    else
        unregisterSkin(child);
}

void BoneNode::registerChildBone(BoneNode* bone) {
    _childBones.pushBack(bone);
    SkeletonNode* skeleton = _rootSkeleton;
    if (!skeleton) return;
    if (dynamic_cast<SkeletonNode*>(bone) || bone->_rootSkeleton) {
        skeleton->markBonesChanged();
        return;
    }
    for (BoneNode* each : bonesJoining(bone)) {
        each->_rootSkeleton = skeleton;
        // The first bone under a name keeps it; the others join without an entry.
        if (!skeleton->_subBonesMap.at(each->getName())) {
            skeleton->_subBonesMap.insert(each->getName(), each);
        }
    }
    skeleton->markBonesChanged();
}

void BoneNode::unregisterChildBone(BoneNode* bone) {
    Hold hold(bone);
    if (SkeletonNode* skeleton = _rootSkeleton) {
        if (!dynamic_cast<SkeletonNode*>(bone)) {
            for (BoneNode* each : bonesJoining(bone)) {
                if (each->_rootSkeleton != skeleton) continue;
                each->_rootSkeleton = nullptr;
                skeleton->eraseBoneEntry(each);
            }
        }
        skeleton->markBonesChanged();
    }
    _childBones.eraseObject(bone);
}

void BoneNode::registerSkin(Node* skin) {
    _skins.pushBack(skin);
    if (auto* blending = dynamic_cast<BlendProtocol*>(skin))
        if (blending->getBlendFunc() != _blendFunc) blending->setBlendFunc(_blendFunc);
}

void BoneNode::unregisterSkin(Node* skin) { _skins.eraseObject(skin); }

void BoneNode::addSkin(Node* skin, bool display) { addSkin(skin, display, false); }

void BoneNode::addSkin(Node* skin, bool display, bool hideOthers) {
    if (!skin) return;
    if (hideOthers)
        for (Node* other : _skins) other->setVisible(false);
    Node::addChild(skin);
    skin->setVisible(display);
}

void BoneNode::displaySkin(Node* skin, bool hideOthers) {
    for (Node* each : _skins) {
        if (each == skin)
            each->setVisible(true);
        else if (hideOthers)
            each->setVisible(false);
    }
}

void BoneNode::displaySkin(const std::string& skinName, bool hideOthers) {
    for (Node* each : _skins) {
        if (each->getName() == skinName)
            each->setVisible(true);
        else if (hideOthers)
            each->setVisible(false);
    }
}

Vector<Node*> BoneNode::getVisibleSkins() const {
    Vector<Node*> visible;
    for (Node* skin : _skins)
        if (skin->isVisible()) visible.pushBack(skin);
    return visible;
}

Vector<BoneNode*> BoneNode::getAllSubBones() const {
    Vector<BoneNode*> all;
    std::vector<BoneNode*> stack(_childBones.begin(), _childBones.end());
    while (!stack.empty()) {
        BoneNode* top = stack.back();
        stack.pop_back();
        all.pushBack(top);
        for (BoneNode* child : top->_childBones) stack.push_back(child);
    }
    return all;
}

Vector<BoneNode*> BoneNode::bonesJoining(BoneNode* bone) {
    // A nested skeleton and the bones below it stay its own.
    Vector<BoneNode*> all;
    std::vector<BoneNode*> stack{bone};
    while (!stack.empty()) {
        BoneNode* top = stack.back();
        stack.pop_back();
        all.pushBack(top);
        for (BoneNode* child : top->_childBones)
            if (!dynamic_cast<SkeletonNode*>(child)) stack.push_back(child);
    }
    return all;
}

Vector<Node*> BoneNode::getAllSubSkins() const {
    Vector<Node*> skins;
    for (BoneNode* bone : getAllSubBones())
        for (Node* skin : bone->_skins) skins.pushBack(skin);
    return skins;
}

void BoneNode::setBlendFunc(const BlendFunc& blendFunc) {
    if (blendFunc == _blendFunc) return;
    _blendFunc = blendFunc;
    for (Node* skin : _skins)
        if (auto* blending = dynamic_cast<BlendProtocol*>(skin)) blending->setBlendFunc(blendFunc);
}

// Changes the skeleton follows

void BoneNode::setVisible(bool visible) {
    if (visible == _visible) return;
    Node::setVisible(visible);
    if (_rootSkeleton) _rootSkeleton->markBonesChanged();
}

void BoneNode::setLocalZOrder(int localZOrder) {
    Node::setLocalZOrder(localZOrder);
    if (_rootSkeleton) _rootSkeleton->_drawOrderDirty = true;
}

void BoneNode::setName(const std::string& name) {
    SkeletonNode* skeleton = _rootSkeleton;
    const std::string oldName = getName();
    Node::setName(name);
    if (!skeleton || skeleton == this) return;
    // Only the bone's own entry moves, and only to a free name.
    if (skeleton->_subBonesMap.at(oldName) == this && !skeleton->_subBonesMap.at(name)) {
        Hold hold(this);
        skeleton->_subBonesMap.erase(oldName);
        skeleton->_subBonesMap.insert(name, this);
    }
}

void BoneNode::sortAllChildren() {
    if (_reorderChildDirty) {
        Vector<Node*> bones;
        for (BoneNode* bone : _childBones) bones.pushBack(bone);
        sortNodes(bones);
        _childBones.clear();
        for (Node* bone : bones) _childBones.pushBack(static_cast<BoneNode*>(bone));
        sortNodes(_skins);
    }
    Node::sortAllChildren();
}

// Colour and opacity go to the skins only, with the bone's own displayed values.

void BoneNode::updateDisplayedColor(const Rgb8Color&) {
    if (!_cascadeColorEnabled) return;
    for (Node* skin : _skins) skin->updateDisplayedColor(_displayedColor);
}

void BoneNode::updateDisplayedOpacity(uint8_t) {
    if (!_cascadeOpacityEnabled) return;
    for (Node* skin : _skins) skin->updateDisplayedOpacity(_displayedOpacity);
}

void BoneNode::disableCascadeColor() {
    for (Node* skin : _skins) skin->updateDisplayedColor(Rgb8Color(255, 255, 255));
}

void BoneNode::disableCascadeOpacity() {
    for (Node* skin : _skins) skin->updateDisplayedOpacity(255);
}

// Drawing

void BoneNode::queueRack(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    takeProgramState();
    _rackCommand.init(_globalZOrder, transform, flags);
    _rackCommand.func = [this, transform, flags] { drawRack(transform, flags); };
    if (renderer) renderer->addCommand(&_rackCommand);
}

void BoneNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    queueRack(renderer, transform, flags);
    for (int i = 0; i < 4; ++i) _rackViewVertices[i] = viewVertex(_modelViewTransform, _rackVertices[i], _positionZ);
}

void BoneNode::drawRack(const Mat4& transform, uint32_t) {
    ColorStripPainter::drawShapes(getGLProgram(), transform, _blendFunc, _rackViewVertices, _rackColors,
                                  GL_TRIANGLE_FAN, 4, 4);
}

void BoneNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (_director) {
        _director->pushMatrix(MatrixStackType::MODELVIEW);
        _director->loadMatrix(MatrixStackType::MODELVIEW, _modelViewTransform);
    }
    const bool drawSelf = isVisitableByVisitingCamera() && _rackShown && !_rootSkeleton;
    if (!_children.empty()) {
        sortAllChildren();
        // Under a skeleton the skins wait for the skeleton's own pass.
        auto visitable = [this](Node* child) { return !_rootSkeleton || !_skins.contains(child); };
        ssize_t i = 0;
        for (; i < _children.size(); ++i) {
            Node* child = _children.at(i);
            if (child->getLocalZOrder() >= 0) break;
            if (visitable(child)) child->visit(renderer, _modelViewTransform, flags);
        }
        if (drawSelf) draw(renderer, _modelViewTransform, flags);
        for (; i < _children.size(); ++i) {
            Node* child = _children.at(i);
            if (visitable(child)) child->visit(renderer, _modelViewTransform, flags);
        }
    } else if (drawSelf) {
        draw(renderer, _modelViewTransform, flags);
    }
    if (_director) _director->popMatrix(MatrixStackType::MODELVIEW);
}

void BoneNode::appendRackToSkeletonBatch(BoneNode* bone) {
    if (!bone->isVisitableByVisitingCamera()) return;
    SkeletonNode* skeleton = bone->_rootSkeleton;
    if (!skeleton) return;
    const size_t n = static_cast<size_t>(skeleton->_batchedVertexCount);
    if (skeleton->_batchedVertices.size() < n + 8) {
        skeleton->_batchedVertices.resize(n + 100);
        skeleton->_batchedColors.resize(n + 100);
    }
    for (size_t i = 0; i < 4; ++i) {
        skeleton->_batchedVertices[n + i] =
            viewVertex(bone->_modelViewTransform, bone->_rackVertices[i], bone->_positionZ);
        skeleton->_batchedColors[n + i] = bone->_rackColors[i];
    }
    skeleton->_batchedVertexCount += 4;
}

void BoneNode::visitBoneSkins(Renderer* renderer, BoneNode* bone) {
    if (!bone->_visible) return;
    if (_director) {
        _director->pushMatrix(MatrixStackType::MODELVIEW);
        _director->loadMatrix(MatrixStackType::MODELVIEW, bone->_modelViewTransform);
    }
    if (!bone->_skins.empty()) {
        bone->sortAllChildren();
        // A skin's visit may change the list (scripts): visit a held copy.
        for (Node* skin : Vector<Node*>(bone->_skins)) skin->visit(renderer, bone->_modelViewTransform, 1);
    }
    if (_director) _director->popMatrix(MatrixStackType::MODELVIEW);
}

// Bounds

Rect BoneNode::getVisibleSkinsRect() const {
    Rect result(0, 0, 0, 0);
    SkinBounds bounds;
    // The rack counts only once a skin does.
    if (_rackShown && _rootSkeleton && _rootSkeleton->_rackShown)
        bounds.add(Rect(0, 0, static_cast<float>(_rackLength), static_cast<float>(_rackWidth)));
    for (Node* skin : _skins) {
        const Rect box = skin->getBoundingBox();
        if (!skin->isVisible() || box.equals(Rect(0, 0, 0, 0))) continue;
        bounds.add(box);
        result = bounds.rect();
    }
    return result;
}

Rect BoneNode::getBoundingBox() const {
    return applyAffineTransformToRect(getVisibleSkinsRect(), getNodeToParentAffineTransform());
}

} // namespace timeline
} // namespace talvik2d
