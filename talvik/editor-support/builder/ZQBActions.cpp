#include "editor-support/builder/ZQBActions.h"

#include "scene/graph/Node.h"
#include "scene/graph/Sprite.h"
#include "scene/graph/SpriteFrame.h"
#include "sound/SimpleAudioEngine.h"

using namespace talvik2d;

namespace talvikbuilder {

namespace {
template <RotationAxis Axis> float angleOf(const Node* node) {
    if (Axis == RotationAxis::X) return node->getRotationSkewX();
    if (Axis == RotationAxis::Y) return node->getRotationSkewY();
    return node->getRotation();
}
template <RotationAxis Axis> void setAngle(Node* node, float angle) {
    if (Axis == RotationAxis::X)
        node->setRotationSkewX(angle);
    else if (Axis == RotationAxis::Y)
        node->setRotationSkewY(angle);
    else
        node->setRotation(angle);
}
} // namespace

template <RotationAxis Axis> void ZQBRotateBase<Axis>::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _startAngle = angleOf<Axis>(target);
    _diffAngle = _dstAngle - _startAngle;
}

template <RotationAxis Axis> void ZQBRotateBase<Axis>::update(float t) {
    if (_target) setAngle<Axis>(_target, _startAngle + _diffAngle * t);
}

template class ZQBRotateBase<RotationAxis::Both>;
template class ZQBRotateBase<RotationAxis::X>;
template class ZQBRotateBase<RotationAxis::Y>;

ZQBRotateTo* ZQBRotateTo::create(float duration, float angle) {
    return createAutoreleased<ZQBRotateTo>([&](ZQBRotateTo* a) { return a->initWithDuration(duration, angle); });
}
ZQBRotateTo* ZQBRotateTo::clone() const { return create(_duration, _dstAngle); }

ZQBRotateXTo* ZQBRotateXTo::create(float duration, float angle) {
    return createAutoreleased<ZQBRotateXTo>([&](ZQBRotateXTo* a) { return a->initWithDuration(duration, angle); });
}
ZQBRotateXTo* ZQBRotateXTo::clone() const { return create(_duration, _dstAngle); }

ZQBRotateYTo* ZQBRotateYTo::create(float duration, float angle) {
    return createAutoreleased<ZQBRotateYTo>([&](ZQBRotateYTo* a) { return a->initWithDuration(duration, angle); });
}
ZQBRotateYTo* ZQBRotateYTo::clone() const { return create(_duration, _dstAngle); }

ZQBSetSpriteFrame* ZQBSetSpriteFrame::create(SpriteFrame* frame) {
    return createAutoreleased<ZQBSetSpriteFrame>([&](ZQBSetSpriteFrame* a) { return a->initWithSpriteFrame(frame); });
}

ZQBSetSpriteFrame::~ZQBSetSpriteFrame() { safeRelease(_spriteFrame); }

bool ZQBSetSpriteFrame::initWithSpriteFrame(SpriteFrame* frame) {
    replaceRetained(_spriteFrame, frame);
    return true;
}

ZQBSetSpriteFrame* ZQBSetSpriteFrame::clone() const { return create(_spriteFrame); }

void ZQBSetSpriteFrame::update(float /*t*/) {
    // Only sprites carry the frame property; a frame that failed to load leaves the sprite as it was.
    if (auto* sprite = dynamic_cast<Sprite*>(_target)) {
        if (_spriteFrame) sprite->setSpriteFrame(_spriteFrame);
    }
}

ZQBSoundEffect* ZQBSoundEffect::create(const std::string& file, float pitch, float pan, float gain) {
    return createAutoreleased<ZQBSoundEffect>(
        [&](ZQBSoundEffect* a) { return a->initWithSoundFile(file, pitch, pan, gain); });
}

bool ZQBSoundEffect::initWithSoundFile(const std::string& file, float pitch, float pan, float gain) {
    _soundFile = file;
    _pitch = pitch;
    _pan = pan;
    _gain = gain;
    return true;
}

ZQBSoundEffect* ZQBSoundEffect::clone() const { return create(_soundFile, _pitch, _pan, _gain); }

void ZQBSoundEffect::update(float /*t*/) {
    if (auto* engine = Sonavik::SimpleAudioEngine::getInstance())
        engine->playEffect(_soundFile.c_str(), false, _pitch, _pan, _gain);
}

ZQBEaseInstant* ZQBEaseInstant::create(ActionInterval* action) {
    return createAutoreleased<ZQBEaseInstant>([&](ZQBEaseInstant* e) { return e->initWithAction(action); });
}

ZQBEaseInstant* ZQBEaseInstant::clone() const { return _inner ? create(_inner->clone()) : nullptr; }

ZQBEaseInstant* ZQBEaseInstant::reverse() const { return _inner ? create(_inner->reverse()) : nullptr; }

void ZQBEaseInstant::update(float t) {
    if (_inner) _inner->update(t < 0.0f ? 0.0f : 1.0f);
}

} // namespace talvikbuilder
