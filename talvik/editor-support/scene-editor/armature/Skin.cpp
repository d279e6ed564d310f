#include "editor-support/scene-editor/armature/Skin.h"
#include "editor-support/scene-editor/armature/ArmatureConstants.h"

#include <new>

#include "editor-support/scene-editor/armature/Armature.h"
#include "editor-support/scene-editor/armature/Bone.h"
#include "editor-support/scene-editor/armature/ScriptLinks.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "runtime/Director.h"
#include "scene/graph/SpriteFrame.h"
#include "scene/graph/SpriteFrameCache.h"

namespace talvikstudio {

using namespace talvik2d;

namespace {
template <class Init> Skin* made(Skin* skin, Init init) {
    if (skin && init(skin)) {
        skin->autorelease();
        return skin;
    }
    delete skin;
    return nullptr;
}
} // namespace

Skin* Skin::create() {
    return made(new (std::nothrow) Skin(), [](Skin* s) { return s->init(); });
}

Skin* Skin::createWithSpriteFrameName(const std::string& spriteFrameName) {
    return made(new (std::nothrow) Skin(), [&](Skin* s) { return s->initWithSpriteFrameName(spriteFrameName); });
}

Skin* Skin::create(const std::string& fileName) {
    return made(new (std::nothrow) Skin(), [&](Skin* s) { return s->initWithFile(fileName); });
}

Skin::~Skin() { scriptlinks::gone(this); }

bool Skin::initWithSpriteFrameName(const std::string& spriteFrameName) {
    _displayName = spriteFrameName;
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    return frame && initWithSpriteFrame(frame);
}

bool Skin::initWithFile(const std::string& fileName) {
    _displayName = fileName;
    return Sprite::initWithFile(fileName);
}

void Skin::setSkinData(const BaseData& skinData) {
    _skinData.copy(&skinData);
    setScaleX(_skinData.scaleX);
    setScaleY(_skinData.scaleY);
    setRotationSkewX(_skinData.skewX * kRadiansToDegrees);
    setRotationSkewY(-_skinData.skewY * kRadiansToDegrees);
    setPosition(Vec2(_skinData.x, _skinData.y));
    _skinTransform = Node::getNodeToParentTransform();
    updateArmatureTransform();
}

void Skin::setBone(Bone* bone) {
    _bone = bone;
    _armature = bone ? bone->getArmature() : nullptr;
}

void Skin::updateArmatureTransform() {
    if (!_bone) return;
    // The transform stays what it is made here until the next call: the node's own values only feed
    // the skin transform.
    transformStorage() = multiplyTransforms(_bone->getNodeToArmatureTransform(), _skinTransform);
    _transformDirty = false;
    _inverseDirty = true;
}

void Skin::updateTransform() {
    if (!isVisible()) {
        _quad.bl.vertices = _quad.br.vertices = _quad.tl.vertices = _quad.tr.vertices = Vec3(0, 0, 0);
    } else {
        const Mat4& m = transformStorage();
        const Vec2& offset = getOffsetPosition();
        float x1 = offset.x, x2 = offset.x + _rect.size.width;
        float y1 = offset.y, y2 = offset.y + _rect.size.height;
        if (_flippedX) std::swap(x1, x2);
        if (_flippedY) std::swap(y1, y2);
        const float cr = m.m[0], sr = m.m[1], cr2 = m.m[5], sr2 = -m.m[4], tx = m.m[12], ty = m.m[13];
        auto corner = [&](float u, float v) { return Vec3(u * cr - v * sr2 + tx, u * sr + v * cr2 + ty, _positionZ); };
        _quad.bl.vertices = corner(x1, y1);
        _quad.br.vertices = corner(x2, y1);
        _quad.tl.vertices = corner(x1, y2);
        _quad.tr.vertices = corner(x2, y2);
    }
    // Written into an attached atlas only while it has room.
    TextureAtlas* atlas = getTextureAtlas();
    if (atlas && atlas->getTotalQuads() < atlas->getCapacity()) atlas->updateQuad(&_quad, atlas->getTotalQuads());
}

Mat4 Skin::getNodeToWorldTransform() const {
    if (!_armature) return transformStorage();
    return multiplyTransforms(_armature->getNodeToWorldTransform(), transformStorage());
}

Mat4 Skin::getNodeToWorldTransformAR() const {
    Mat4 displayTransform = transformStorage();
    const Vec2 anchor = applyMatrixToPoint(_anchorPointInPoints, displayTransform);
    displayTransform.m[12] = anchor.x;
    displayTransform.m[13] = anchor.y;
    if (!_armature) return displayTransform;
    return multiplyTransforms(_armature->getNodeToWorldTransform(), displayTransform);
}

void Skin::draw(Renderer* renderer, const Mat4& /*transform*/, uint32_t flags) {
    if (!_texture || !renderer) return;
    const Mat4& modelView = Director::getInstance()->getMatrix(MatrixStackType::MODELVIEW);
    _quadCommand.init(_globalZOrder, _texture->getName(), getGLProgramState(), _blendFunc, &_quad, 1, modelView, flags);
    renderer->addCommand(&_quadCommand);
}

} // namespace talvikstudio
