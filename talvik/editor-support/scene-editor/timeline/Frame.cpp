#include "editor-support/scene-editor/timeline/Frame.h"

#include <cstdint>
#include <new>
#include <typeinfo>

#include "editor-support/scene-editor/timeline/ActionTimeline.h"
#include "editor-support/scene-editor/timeline/Timeline.h"
#include "scene/graph/BlendProtocol.h"
#include "scene/graph/Node.h"
#include "scene/graph/Sprite.h"
#include "scene/graph/SpriteFrameCache.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {
namespace timeline {

namespace {

template <class T> T* createFrame() {
    T* frame = new (std::nothrow) T();
    if (frame) frame->autorelease();
    return frame;
}

// The next key frame seen as this frame's own kind; null for a frame of another kind (scripts can mix
// kinds in one timeline), which then gives no tween.
template <class T> const T* sameKind(const Frame* self, const Frame* next) {
    if (!next || typeid(*next) != typeid(*self)) return nullptr;
    return static_cast<const T*>(next);
}

// The float truncated toward zero, its low 8 bits: overshooting curves wrap as the files expect.
uint8_t wrap8(float value) {
    if (!(value > -9.0e18f && value < 9.0e18f)) return 0;
    return static_cast<uint8_t>(saturated<int64_t>(value) & 0xff);
}

} // namespace

// Frame

Frame::~Frame() {
    if (_timeline) _timeline->unlinkFrame(this);
    safeRelease(_node);
}

void Frame::setTimeline(Timeline* timeline) {
    if (timeline == _timeline) return;
    if (_timeline) _timeline->unlinkFrame(this);
    _timeline = timeline;
    if (_timeline) _timeline->linkFrame(this);
}

void Frame::setNode(Node* node) { replaceRetained(_node, node); }

ActionTimeline* Frame::owningAction() const { return _timeline ? _timeline->getActionTimeline() : nullptr; }

void Frame::apply(float percent) {
    if (!_tween) return;
    if (_tweenType != easing::Linear && _tweenType != 10000) percent = easedPercent(percent);
    applyValue(percent);
}

float Frame::easedPercent(float percent) {
    // The custom curve needs its four control points; a frame holding fewer is left linear.
    if (_tweenType == easing::Custom && _easingParams.size() < 8) return percent;
    const bool known = _tweenType >= easing::Custom && _tweenType <= easing::BounceInOut;
    const auto type = known ? static_cast<easing::TweenType>(_tweenType) : easing::SineInOut;
    return easing::tweenTo(percent, type, _easingParams.empty() ? nullptr : _easingParams.data());
}

void Frame::fireEvent() {
    if (ActionTimeline* action = owningAction()) action->fireFrameEvent(this);
}

void Frame::copyFrameProperties(Frame* source) {
    setFrameIndex(source->getFrameIndex());
    setTween(source->isTween());
    setTweenType(source->getTweenType());
    setEasingParams(source->getEasingParams());
}

// VisibleFrame

VisibleFrame* VisibleFrame::create() { return createFrame<VisibleFrame>(); }

void VisibleFrame::enterFrame(Frame*, int) {
    if (_node) _node->setVisible(_visible);
}

Frame* VisibleFrame::clone() {
    VisibleFrame* frame = create();
    if (!frame) return nullptr;
    frame->setVisible(_visible);
    frame->copyFrameProperties(this);
    return frame;
}

// TextureFrame

TextureFrame* TextureFrame::create() { return createFrame<TextureFrame>(); }

void TextureFrame::setNode(Node* node) {
    Frame::setNode(node);
    _sprite = dynamic_cast<Sprite*>(node);
}

void TextureFrame::enterFrame(Frame*, int) {
    if (!_sprite) return;
    const BlendFunc blend = _sprite->getBlendFunc();
    if (SpriteFrame* spriteFrame = SpriteFrameCache::getInstance()->getSpriteFrameByName(_textureName))
        _sprite->setSpriteFrame(spriteFrame);
    else
        _sprite->setTexture(_textureName);
    if (_sprite->getBlendFunc() != blend) _sprite->setBlendFunc(blend);
}

Frame* TextureFrame::clone() {
    TextureFrame* frame = create();
    if (!frame) return nullptr;
    frame->setTextureName(_textureName);
    frame->copyFrameProperties(this);
    return frame;
}

// RotationFrame

RotationFrame* RotationFrame::create() { return createFrame<RotationFrame>(); }

void RotationFrame::enterFrame(Frame* nextFrame, int) {
    if (!_node) return;
    _node->setRotation(_rotation);
    if (!_tween) return;
    const RotationFrame* next = sameKind<RotationFrame>(this, nextFrame);
    _betweenRotation = next ? next->_rotation - _rotation : 0.0f;
}

void RotationFrame::applyValue(float percent) {
    if (_node && _betweenRotation != 0) _node->setRotation(_rotation + percent * _betweenRotation);
}

Frame* RotationFrame::clone() {
    RotationFrame* frame = create();
    if (!frame) return nullptr;
    frame->setRotation(_rotation);
    frame->copyFrameProperties(this);
    return frame;
}

// SkewFrame and RotationSkewFrame

SkewFrame* SkewFrame::create() { return createFrame<SkewFrame>(); }

void SkewFrame::setOnNode(float x, float y) {
    _node->setSkewX(x);
    _node->setSkewY(y);
}

void SkewFrame::takeDifferences(Frame* nextFrame) {
    const SkewFrame* next = sameKind<SkewFrame>(this, nextFrame);
    _betweenSkewX = next ? next->_skewX - _skewX : 0.0f;
    _betweenSkewY = next ? next->_skewY - _skewY : 0.0f;
}

void SkewFrame::enterFrame(Frame* nextFrame, int) {
    if (!_node) return;
    setOnNode(_skewX, _skewY);
    if (_tween) takeDifferences(nextFrame);
}

void SkewFrame::applyValue(float percent) {
    if (!_node || (_betweenSkewX == 0 && _betweenSkewY == 0)) return;
    setOnNode(_skewX + percent * _betweenSkewX, _skewY + percent * _betweenSkewY);
}

Frame* SkewFrame::clone() {
    SkewFrame* frame = create();
    if (!frame) return nullptr;
    frame->setSkewX(_skewX);
    frame->setSkewY(_skewY);
    frame->copyFrameProperties(this);
    return frame;
}

RotationSkewFrame* RotationSkewFrame::create() { return createFrame<RotationSkewFrame>(); }

void RotationSkewFrame::setOnNode(float x, float y) {
    _node->setRotationSkewX(x);
    _node->setRotationSkewY(y);
}

Frame* RotationSkewFrame::clone() {
    RotationSkewFrame* frame = create();
    if (!frame) return nullptr;
    frame->setSkewX(_skewX);
    frame->setSkewY(_skewY);
    frame->copyFrameProperties(this);
    return frame;
}

// PositionFrame

PositionFrame* PositionFrame::create() { return createFrame<PositionFrame>(); }

void PositionFrame::enterFrame(Frame* nextFrame, int) {
    if (!_node) return;
    _node->setPosition(_position);
    if (!_tween) return;
    const PositionFrame* next = sameKind<PositionFrame>(this, nextFrame);
    _betweenX = next ? next->_position.x - _position.x : 0.0f;
    _betweenY = next ? next->_position.y - _position.y : 0.0f;
}

void PositionFrame::applyValue(float percent) {
    if (!_node || (_betweenX == 0 && _betweenY == 0)) return;
    _node->setPosition(Vec2(_position.x + percent * _betweenX, _position.y + percent * _betweenY));
}

Frame* PositionFrame::clone() {
    PositionFrame* frame = create();
    if (!frame) return nullptr;
    frame->setPosition(_position);
    frame->copyFrameProperties(this);
    return frame;
}

// ScaleFrame

ScaleFrame* ScaleFrame::create() { return createFrame<ScaleFrame>(); }

void ScaleFrame::enterFrame(Frame* nextFrame, int) {
    if (!_node) return;
    _node->setScaleX(_scaleX);
    _node->setScaleY(_scaleY);
    if (!_tween) return;
    const ScaleFrame* next = sameKind<ScaleFrame>(this, nextFrame);
    _betweenScaleX = next ? next->_scaleX - _scaleX : 0.0f;
    _betweenScaleY = next ? next->_scaleY - _scaleY : 0.0f;
}

void ScaleFrame::applyValue(float percent) {
    if (!_node || (_betweenScaleX == 0 && _betweenScaleY == 0)) return;
    _node->setScaleX(_scaleX + percent * _betweenScaleX);
    _node->setScaleY(_scaleY + percent * _betweenScaleY);
}

Frame* ScaleFrame::clone() {
    ScaleFrame* frame = create();
    if (!frame) return nullptr;
    frame->setScaleX(_scaleX);
    frame->setScaleY(_scaleY);
    frame->copyFrameProperties(this);
    return frame;
}

// AnchorPointFrame

AnchorPointFrame* AnchorPointFrame::create() { return createFrame<AnchorPointFrame>(); }

void AnchorPointFrame::enterFrame(Frame* nextFrame, int) {
    if (!_node) return;
    if (_tween) {
        const AnchorPointFrame* next = sameKind<AnchorPointFrame>(this, nextFrame);
        _betweenAnchorPoint = next ? next->_anchorPoint - _anchorPoint : Vec2();
    }
    _node->setAnchorPoint(_anchorPoint);
}

void AnchorPointFrame::applyValue(float percent) {
    if (!_node || (_betweenAnchorPoint.x == 0 && _betweenAnchorPoint.y == 0)) return;
    _node->setAnchorPoint(_anchorPoint + _betweenAnchorPoint * percent);
}

Frame* AnchorPointFrame::clone() {
    AnchorPointFrame* frame = create();
    if (!frame) return nullptr;
    frame->setAnchorPoint(_anchorPoint);
    frame->copyFrameProperties(this);
    return frame;
}

// InnerActionFrame

const std::string InnerActionFrame::AnimationAllName = "-- ALL --";

InnerActionFrame* InnerActionFrame::create() { return createFrame<InnerActionFrame>(); }

void InnerActionFrame::setStartFrameIndex(int frameIndex) {
    if (!_enterWithName) _startFrameIndex = frameIndex;
}

void InnerActionFrame::setEndFrameIndex(int frameIndex) {
    if (!_enterWithName) _endFrameIndex = frameIndex;
}

void InnerActionFrame::setAnimationName(const std::string& animationName) {
    if (_enterWithName) _animationName = animationName;
}

void InnerActionFrame::enterFrame(Frame*, int) {
    if (!_node) return;
    auto* inner = dynamic_cast<ActionTimeline*>(_node->getActionByTag(_node->getTag()));
    ActionTimeline* outer = owningAction();
    // A frame that would drive its own action timeline restarts the step it runs in.
    if (!inner || inner == outer) return;
    static int nesting = 0;
    if (nesting >= kMaxNesting) return;
    struct Depth {
        Depth() { ++nesting; }
        ~Depth() { --nesting; }
    } depth;
    Hold holdInner(inner);
    Hold holdSelf(this);

    if (_innerActionType == SingleFrame) {
        inner->gotoFrameAndPause(_singleFrameIndex);
        return;
    }
    if (!outer) return;
    int start = _startFrameIndex;
    int end = _endFrameIndex;
    if (_enterWithName) {
        if (_animationName == AnimationAllName) {
            start = 0;
            end = inner->getDuration();
        } else if (inner->IsAnimationInfoExists(_animationName)) {
            const AnimationInfo info = inner->getAnimationInfo(_animationName);
            start = info.startIndex;
            end = info.endIndex;
        }
    }
    // The inner range never runs longer than the outer frames left after this key frame (wrapping
    // arithmetic: the files' huge indices must not be undefined behaviour).
    const int remaining = static_cast<int>(static_cast<uint32_t>(outer->getDuration()) - _frameIndex);
    if (static_cast<int>(static_cast<uint32_t>(start) - static_cast<uint32_t>(end) + static_cast<uint32_t>(remaining)) <
        0)
        end = static_cast<int>(static_cast<uint32_t>(start) + static_cast<uint32_t>(remaining));
    if (_innerActionType == LoopAction)
        inner->gotoFrameAndPlay(start, end, true);
    else if (_innerActionType == NoLoopAction)
        inner->gotoFrameAndPlay(start, end, false);
}

Frame* InnerActionFrame::clone() {
    InnerActionFrame* frame = create();
    if (!frame) return nullptr;
    frame->setInnerActionType(_innerActionType);
    frame->setSingleFrameIndex(_singleFrameIndex);
    if (_enterWithName) {
        frame->setEnterWithName(true);
        frame->setAnimationName(_animationName);
    } else {
        frame->setStartFrameIndex(_startFrameIndex);
        frame->setEndFrameIndex(_endFrameIndex);
    }
    frame->copyFrameProperties(this);
    return frame;
}

// ColorFrame

ColorFrame* ColorFrame::create() { return createFrame<ColorFrame>(); }

void ColorFrame::enterFrame(Frame* nextFrame, int) {
    if (!_node) return;
    _node->setColor(_color);
    if (!_tween) return;
    const ColorFrame* next = sameKind<ColorFrame>(this, nextFrame);
    _betweenRed = next ? int(next->_color.r) - int(_color.r) : 0;
    _betweenGreen = next ? int(next->_color.g) - int(_color.g) : 0;
    _betweenBlue = next ? int(next->_color.b) - int(_color.b) : 0;
}

void ColorFrame::applyValue(float percent) {
    if (!_node || (_betweenRed == 0 && _betweenGreen == 0 && _betweenBlue == 0)) return;
    Rgb8Color color;
    color.r = wrap8(_betweenRed * percent + _color.r);
    color.g = wrap8(_betweenGreen * percent + _color.g);
    color.b = wrap8(_betweenBlue * percent + _color.b);
    _node->setColor(color);
}

Frame* ColorFrame::clone() {
    ColorFrame* frame = create();
    if (!frame) return nullptr;
    frame->setColor(_color);
    frame->copyFrameProperties(this);
    return frame;
}

// AlphaFrame

AlphaFrame* AlphaFrame::create() { return createFrame<AlphaFrame>(); }

void AlphaFrame::enterFrame(Frame* nextFrame, int) {
    if (!_node) return;
    _node->setOpacity(_alpha);
    if (!_tween) return;
    const AlphaFrame* next = sameKind<AlphaFrame>(this, nextFrame);
    _betweenAlpha = next ? int(next->_alpha) - int(_alpha) : 0;
}

void AlphaFrame::applyValue(float percent) {
    // Applied with a zero difference too: the files rely on the opacity being set every step.
    if (_node) _node->setOpacity(wrap8(_betweenAlpha * percent + _alpha));
}

Frame* AlphaFrame::clone() {
    AlphaFrame* frame = create();
    if (!frame) return nullptr;
    frame->setAlpha(_alpha);
    frame->copyFrameProperties(this);
    return frame;
}

// EventFrame

EventFrame* EventFrame::create() {
    EventFrame* frame = createFrame<EventFrame>();
    if (frame) frame->init();
    return frame;
}

void EventFrame::init() { _enterWhenPassed = true; }

void EventFrame::setNode(Node* node) {
    Frame::setNode(node);
    _boundToAction = owningAction() != nullptr;
}

void EventFrame::enterFrame(Frame*, int currentFrameIndex) {
    ActionTimeline* action = owningAction();
    if (!_boundToAction || !action) return;
    const int index = static_cast<int>(_frameIndex);
    if (index >= action->getStartFrame() && index <= action->getEndFrame() && index <= currentFrameIndex) fireEvent();
}

Frame* EventFrame::clone() {
    EventFrame* frame = create();
    if (!frame) return nullptr;
    frame->setEvent(_event);
    frame->copyFrameProperties(this);
    return frame;
}

// ZOrderFrame

ZOrderFrame* ZOrderFrame::create() { return createFrame<ZOrderFrame>(); }

void ZOrderFrame::enterFrame(Frame*, int) {
    if (_node) _node->setLocalZOrder(_zorder);
}

Frame* ZOrderFrame::clone() {
    ZOrderFrame* frame = create();
    if (!frame) return nullptr;
    frame->setZOrder(_zorder);
    frame->copyFrameProperties(this);
    return frame;
}

// BlendFuncFrame

BlendFuncFrame* BlendFuncFrame::create() { return createFrame<BlendFuncFrame>(); }

void BlendFuncFrame::enterFrame(Frame*, int) {
    if (auto* blending = dynamic_cast<BlendProtocol*>(_node)) blending->setBlendFunc(_blendFunc);
}

Frame* BlendFuncFrame::clone() {
    BlendFuncFrame* frame = create();
    if (!frame) return nullptr;
    frame->setBlendFunc(_blendFunc);
    frame->copyFrameProperties(this);
    return frame;
}

} // namespace timeline
} // namespace talvik2d
