#include "scene/actions/ActionInterval.h"

#include <algorithm>
#include <cmath>

#include "runtime/KeptCallback.h"
#include "scene/graph/Node.h"

namespace talvik2d {

namespace {
constexpr float kIntervalEpsilon = 1.1920929e-7f; // 2^-23

// fmodf by +m for positive values and by -m otherwise.
float reduceAngleBy(float angle, float modulus) { return std::fmod(angle, angle > 0.0f ? modulus : -modulus); }

// Brings a difference of angles into [-180, 180].
float wrapAngleDifference(float diff) {
    if (diff > 180.0f) diff -= 360.0f;
    if (diff < -180.0f) diff += 360.0f;
    return diff;
}

} // namespace

// ActionInterval

bool ActionInterval::initWithDuration(float duration) {
    _duration = duration == 0.0f ? kIntervalEpsilon : duration;
    _elapsed = 0.0f;
    _awaitingFirstStep = true;
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0.0f;
    _awaitingFirstStep = true;
}

void ActionInterval::step(float dt) {
    if (_awaitingFirstStep) {
        _awaitingFirstStep = false;
        _elapsed = 0.0f;
    } else {
        _elapsed += dt;
    }
    float t = _elapsed / std::max(_duration, kIntervalEpsilon);
    if (t >= 1.0f || std::isnan(t)) {
        t = 1.0f;
    } else if (t <= 0.0f) {
        t = 0.0f;
    }
    updateOnBehalf(this, t);
}

// MoveBy / MoveTo

MoveBy* MoveBy::create(float duration, const Vec2& deltaPosition) {
    return create(duration, Vec3(deltaPosition.x, deltaPosition.y, 0.0f));
}

MoveBy* MoveBy::create(float duration, const Vec3& deltaPosition) {
    return createAutoreleased<MoveBy>([&](MoveBy* a) { return a->initWithDuration(duration, deltaPosition); });
}

bool MoveBy::initWithDuration(float duration, const Vec2& deltaPosition) {
    return initWithDuration(duration, Vec3(deltaPosition.x, deltaPosition.y, 0.0f));
}

bool MoveBy::initWithDuration(float duration, const Vec3& deltaPosition) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _delta = deltaPosition;
    return true;
}

MoveBy* MoveBy::clone() const { return MoveBy::create(_duration, _delta); }

MoveBy* MoveBy::reverse() const { return MoveBy::create(_duration, -_delta); }

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    _startPosition = _lastPosition = target->getPosition3D();
}

void MoveBy::update(float t) {
    if (!_target) return;
    const Vec3 current = _target->getPosition3D();
    _startPosition = _startPosition + (current - _lastPosition);
    const Vec3 next = _startPosition + _delta * t;
    _target->setPosition3D(next);
    _lastPosition = next;
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    return create(duration, Vec3(position.x, position.y, 0.0f));
}

MoveTo* MoveTo::create(float duration, const Vec3& position) {
    return createAutoreleased<MoveTo>([&](MoveTo* a) { return a->initWithDuration(duration, position); });
}

bool MoveTo::initWithDuration(float duration, const Vec2& position) {
    return initWithDuration(duration, Vec3(position.x, position.y, 0.0f));
}

bool MoveTo::initWithDuration(float duration, const Vec3& position) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _endPosition = position;
    return true;
}

MoveTo* MoveTo::clone() const { return MoveTo::create(_duration, _endPosition); }

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    if (!target) return;
    _delta = _endPosition - target->getPosition3D();
}

// JumpBy / JumpTo

JumpBy* JumpBy::create(float duration, const Vec2& position, float height, int jumps) {
    return createAutoreleased<JumpBy>(
        [&](JumpBy* a) { return a->initWithDuration(duration, position, height, jumps); });
}

bool JumpBy::initWithDuration(float duration, const Vec2& position, float height, int jumps) {
    if (jumps < 0 || !ActionInterval::initWithDuration(duration)) return false;
    _delta = position;
    _height = height;
    _jumps = jumps;
    return true;
}

JumpBy* JumpBy::clone() const { return JumpBy::create(_duration, _delta, _height, _jumps); }

JumpBy* JumpBy::reverse() const { return JumpBy::create(_duration, -_delta, _height, _jumps); }

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    _startPosition = _lastPosition = target->getPosition();
}

void JumpBy::update(float t) {
    if (!_target) return;
    const float frac = std::fmod(static_cast<float>(_jumps) * t, 1.0f);
    const float y = _height * 4.0f * frac * (1.0f - frac) + _delta.y * t;
    const float x = _delta.x * t;
    const Vec2 current = _target->getPosition();
    _startPosition += current - _lastPosition;
    const Vec2 next = _startPosition + Vec2(x, y);
    _target->setPosition(next);
    _lastPosition = next;
}

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps) {
    return createAutoreleased<JumpTo>(
        [&](JumpTo* a) { return a->initWithDuration(duration, position, height, jumps); });
}

bool JumpTo::initWithDuration(float duration, const Vec2& position, float height, int jumps) {
    if (jumps < 0 || !ActionInterval::initWithDuration(duration)) return false;
    _endPosition = position;
    _height = height;
    _jumps = jumps;
    return true;
}

JumpTo* JumpTo::clone() const { return JumpTo::create(_duration, _endPosition, _height, _jumps); }

void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    if (!target) return;
    _delta = _endPosition - _startPosition;
}

// BezierBy / BezierTo

BezierBy* BezierBy::create(float duration, const BezierConfig& config) {
    return createAutoreleased<BezierBy>([&](BezierBy* a) { return a->initWithDuration(duration, config); });
}

bool BezierBy::initWithDuration(float duration, const BezierConfig& config) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _config = config;
    return true;
}

BezierBy* BezierBy::clone() const { return BezierBy::create(_duration, _config); }

BezierBy* BezierBy::reverse() const {
    BezierConfig r;
    r.endPosition = -_config.endPosition;
    r.controlPoint1 = _config.controlPoint2 - _config.endPosition;
    r.controlPoint2 = _config.controlPoint1 - _config.endPosition;
    return BezierBy::create(_duration, r);
}

void BezierBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    _startPosition = _lastPosition = target->getPosition();
}

namespace {
// One coordinate of a cubic Bezier curve that starts at 0.
float bezierOffsetAt(float c1, float c2, float end, float t) {
    return 3.0f * t * (1.0f - t) * (1.0f - t) * c1 + 3.0f * t * t * (1.0f - t) * c2 + t * t * t * end;
}
} // namespace

void BezierBy::update(float t) {
    if (!_target) return;
    const Vec2 offset(bezierOffsetAt(_config.controlPoint1.x, _config.controlPoint2.x, _config.endPosition.x, t),
                      bezierOffsetAt(_config.controlPoint1.y, _config.controlPoint2.y, _config.endPosition.y, t));
    const Vec2 current = _target->getPosition();
    _startPosition += current - _lastPosition;
    const Vec2 next = _startPosition + offset;
    _target->setPosition(next);
    _lastPosition = next;
}

BezierTo* BezierTo::create(float duration, const BezierConfig& config) {
    return createAutoreleased<BezierTo>([&](BezierTo* a) { return a->initWithDuration(duration, config); });
}

bool BezierTo::initWithDuration(float duration, const BezierConfig& config) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _toConfig = config;
    return true;
}

BezierTo* BezierTo::clone() const { return BezierTo::create(_duration, _toConfig); }

void BezierTo::startWithTarget(Node* target) {
    BezierBy::startWithTarget(target);
    if (!target) return;
    _config.controlPoint1 = _toConfig.controlPoint1 - _startPosition;
    _config.controlPoint2 = _toConfig.controlPoint2 - _startPosition;
    _config.endPosition = _toConfig.endPosition - _startPosition;
}

// RotateTo / RotateBy

namespace {
Vec3 startAngleOf(Node* target, bool is3D) {
    if (is3D) return target->getRotation3D();
    return Vec3(target->getRotationSkewX(), target->getRotationSkewY(), 0.0f);
}

// Writes start + diff x t the way the rotation was given: 3D, one angle, or the two skew angles.
void applyRotation(Node* target, bool is3D, const Vec3& start, const Vec3& diff, float t) {
    if (is3D) {
        target->setRotation3D(start + diff * t);
    } else if (start.x == start.y && diff.x == diff.y) {
        target->setRotation(start.x + diff.x * t);
    } else {
        target->setRotationSkewX(start.x + diff.x * t);
        target->setRotationSkewY(start.y + diff.y * t);
    }
}
} // namespace

RotateTo* RotateTo::create(float duration, float dstAngle) { return create(duration, dstAngle, dstAngle); }

RotateTo* RotateTo::create(float duration, float dstAngleX, float dstAngleY) {
    return createAutoreleased<RotateTo>(
        [&](RotateTo* a) { return a->initWithDuration(duration, dstAngleX, dstAngleY); });
}

RotateTo* RotateTo::create(float duration, const Vec3& dstAngle3D) {
    return createAutoreleased<RotateTo>([&](RotateTo* a) { return a->initWithDuration(duration, dstAngle3D); });
}

bool RotateTo::initWithDuration(float duration, float dstAngleX, float dstAngleY) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _dstAngle = Vec3(dstAngleX, dstAngleY, 0.0f);
    return true;
}

bool RotateTo::initWithDuration(float duration, const Vec3& dstAngle3D) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _dstAngle = dstAngle3D;
    _is3D = true;
    return true;
}

RotateTo* RotateTo::clone() const {
    return _is3D ? RotateTo::create(_duration, _dstAngle) : RotateTo::create(_duration, _dstAngle.x, _dstAngle.y);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    const Vec3 angle = startAngleOf(target, _is3D);
    _startAngle = Vec3(reduceAngleBy(angle.x, 360.0f), reduceAngleBy(angle.y, 360.0f), reduceAngleBy(angle.z, 360.0f));
    _diffAngle =
        Vec3(wrapAngleDifference(_dstAngle.x - _startAngle.x), wrapAngleDifference(_dstAngle.y - _startAngle.y),
             wrapAngleDifference(_dstAngle.z - _startAngle.z));
}

void RotateTo::update(float t) {
    if (_target) applyRotation(_target, _is3D, _startAngle, _diffAngle, t);
}

RotateBy* RotateBy::create(float duration, float deltaAngle) {
    return createAutoreleased<RotateBy>([&](RotateBy* a) { return a->initWithDuration(duration, deltaAngle); });
}

RotateBy* RotateBy::create(float duration, float deltaAngleX, float deltaAngleY) {
    return createAutoreleased<RotateBy>(
        [&](RotateBy* a) { return a->initWithDuration(duration, deltaAngleX, deltaAngleY); });
}

RotateBy* RotateBy::create(float duration, const Vec3& deltaAngle3D) {
    return createAutoreleased<RotateBy>([&](RotateBy* a) { return a->initWithDuration(duration, deltaAngle3D); });
}

bool RotateBy::initWithDuration(float duration, float deltaAngle) {
    return initWithDuration(duration, deltaAngle, deltaAngle);
}

bool RotateBy::initWithDuration(float duration, float deltaAngleX, float deltaAngleY) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _deltaAngle = Vec3(deltaAngleX, deltaAngleY, 0.0f);
    return true;
}

bool RotateBy::initWithDuration(float duration, const Vec3& deltaAngle3D) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _deltaAngle = deltaAngle3D;
    _is3D = true;
    return true;
}

RotateBy* RotateBy::clone() const {
    return _is3D ? RotateBy::create(_duration, _deltaAngle) : RotateBy::create(_duration, _deltaAngle.x, _deltaAngle.y);
}

RotateBy* RotateBy::reverse() const {
    return _is3D ? RotateBy::create(_duration, -_deltaAngle)
                 : RotateBy::create(_duration, -_deltaAngle.x, -_deltaAngle.y);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    _startAngle = startAngleOf(target, _is3D);
}

void RotateBy::update(float t) {
    if (_target) applyRotation(_target, _is3D, _startAngle, _deltaAngle, t);
}

// SkewTo / SkewBy

SkewTo* SkewTo::create(float duration, float skewX, float skewY) {
    return createAutoreleased<SkewTo>([&](SkewTo* a) { return a->initWithDuration(duration, skewX, skewY); });
}

bool SkewTo::initWithDuration(float duration, float skewX, float skewY) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _endSkewX = skewX;
    _endSkewY = skewY;
    return true;
}

SkewTo* SkewTo::clone() const { return SkewTo::create(_duration, _endSkewX, _endSkewY); }

void SkewTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    _startSkewX = reduceAngleBy(target->getSkewX(), 180.0f);
    _deltaX = wrapAngleDifference(_endSkewX - _startSkewX);
    _startSkewY = reduceAngleBy(target->getSkewY(), 360.0f);
    _deltaY = wrapAngleDifference(_endSkewY - _startSkewY);
}

void SkewTo::update(float t) {
    if (!_target) return;
    _target->setSkewX(_startSkewX + _deltaX * t);
    _target->setSkewY(_startSkewY + _deltaY * t);
}

SkewBy* SkewBy::create(float duration, float deltaSkewX, float deltaSkewY) {
    return createAutoreleased<SkewBy>([&](SkewBy* a) { return a->initWithDuration(duration, deltaSkewX, deltaSkewY); });
}

bool SkewBy::initWithDuration(float duration, float deltaSkewX, float deltaSkewY) {
    if (!SkewTo::initWithDuration(duration, deltaSkewX, deltaSkewY)) return false;
    _skewX = deltaSkewX;
    _skewY = deltaSkewY;
    return true;
}

SkewBy* SkewBy::clone() const { return SkewBy::create(_duration, _skewX, _skewY); }

SkewBy* SkewBy::reverse() const { return SkewBy::create(_duration, -_skewX, -_skewY); }

void SkewBy::startWithTarget(Node* target) {
    SkewTo::startWithTarget(target);
    if (!target) return;
    _deltaX = _skewX;
    _deltaY = _skewY;
    _endSkewX = _startSkewX + _deltaX;
    _endSkewY = _startSkewY + _deltaY;
}

// ScaleTo / ScaleBy

ScaleTo* ScaleTo::create(float duration, float s) { return create(duration, s, s, s); }

ScaleTo* ScaleTo::create(float duration, float sx, float sy) { return create(duration, sx, sy, 1.0f); }

ScaleTo* ScaleTo::create(float duration, float sx, float sy, float sz) {
    return createAutoreleased<ScaleTo>([&](ScaleTo* a) { return a->initWithDuration(duration, sx, sy, sz); });
}

bool ScaleTo::initWithDuration(float duration, float s) { return initWithDuration(duration, s, s, s); }

bool ScaleTo::initWithDuration(float duration, float sx, float sy) { return initWithDuration(duration, sx, sy, 1.0f); }

bool ScaleTo::initWithDuration(float duration, float sx, float sy, float sz) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _endScale = Vec3(sx, sy, sz);
    return true;
}

ScaleTo* ScaleTo::clone() const { return ScaleTo::create(_duration, _endScale.x, _endScale.y, _endScale.z); }

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    _startScale = Vec3(target->getScaleX(), target->getScaleY(), target->getScaleZ());
    _deltaScale = _endScale - _startScale;
}

void ScaleTo::update(float t) {
    if (!_target) return;
    _target->setScaleX(_startScale.x + _deltaScale.x * t);
    _target->setScaleY(_startScale.y + _deltaScale.y * t);
    _target->setScaleZ(_startScale.z + _deltaScale.z * t);
}

ScaleBy* ScaleBy::create(float duration, float s) { return create(duration, s, s, s); }

ScaleBy* ScaleBy::create(float duration, float sx, float sy) { return create(duration, sx, sy, 1.0f); }

ScaleBy* ScaleBy::create(float duration, float sx, float sy, float sz) {
    return createAutoreleased<ScaleBy>([&](ScaleBy* a) { return a->initWithDuration(duration, sx, sy, sz); });
}

ScaleBy* ScaleBy::clone() const { return ScaleBy::create(_duration, _endScale.x, _endScale.y, _endScale.z); }

ScaleBy* ScaleBy::reverse() const {
    return ScaleBy::create(_duration, 1.0f / _endScale.x, 1.0f / _endScale.y, 1.0f / _endScale.z);
}

void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    if (!target) return;
    _deltaScale = Vec3(_startScale.x * _endScale.x - _startScale.x, _startScale.y * _endScale.y - _startScale.y,
                       _startScale.z * _endScale.z - _startScale.z);
}

// Blink

Blink* Blink::create(float duration, int blinks) {
    return createAutoreleased<Blink>([&](Blink* a) { return a->initWithDuration(duration, blinks); });
}

bool Blink::initWithDuration(float duration, int blinks) {
    if (blinks < 0 || !ActionInterval::initWithDuration(duration)) return false;
    _times = blinks;
    return true;
}

Blink* Blink::clone() const { return Blink::create(_duration, _times); }

Blink* Blink::reverse() const { return Blink::create(_duration, _times); }

void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    _originalVisible = target->isVisible();
}

void Blink::stop() {
    if (_target) _target->setVisible(_originalVisible);
    ActionInterval::stop();
}

void Blink::update(float t) {
    if (!_target || isDone()) return;
    const float slice = 1.0f / static_cast<float>(_times);
    _target->setVisible(std::fmod(t, slice) > slice / 2.0f);
}

// ActionFloat

ActionFloat* ActionFloat::create(float duration, float from, float to, ActionFloatCallback callback) {
    return createAutoreleased<ActionFloat>(
        [&](ActionFloat* a) { return a->initWithDuration(duration, from, to, std::move(callback)); });
}

bool ActionFloat::initWithDuration(float duration, float from, float to, ActionFloatCallback callback) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _from = from;
    _to = to;
    _callback = std::move(callback);
    return true;
}

ActionFloat* ActionFloat::clone() const { return ActionFloat::create(_duration, _from, _to, _callback); }

ActionFloat* ActionFloat::reverse() const { return ActionFloat::create(_duration, _to, _from, _callback); }

void ActionFloat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _delta = _to - _from;
}

void ActionFloat::update(float t) { callKeptCallback(_callback, _to - _delta * (1.0f - t)); }

} // namespace talvik2d
