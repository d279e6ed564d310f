#include "scene/actions/ActionSpline.h"

#include <algorithm>

#include "scene/graph/Node.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

namespace {
constexpr float kCatmullRomTension = 0.5f;

ssize_t clampSplineIndex(ssize_t index, ssize_t last) { return std::max<ssize_t>(0, std::min(index, last)); }
} // namespace

// PointArray

PointArray* PointArray::create(ssize_t /*capacity*/) {
    return createAutoreleased<PointArray>([](PointArray*) { return true; });
}

PointArray::~PointArray() { deletePoints(); }

void PointArray::deletePoints() {
    for (Vec2* point : _points) delete point;
    _points.clear();
}

void PointArray::addControlPoint(const Vec2& point) { _points.push_back(new Vec2(point)); }

void PointArray::insertControlPoint(const Vec2& point, ssize_t index) {
    const ssize_t at = clampSplineIndex(index, count());
    _points.insert(_points.begin() + at, new Vec2(point));
}

void PointArray::removeControlPointAtIndex(ssize_t index) {
    if (_points.empty()) return;
    const ssize_t at = clampSplineIndex(index, count() - 1);
    delete _points[at];
    _points.erase(_points.begin() + at);
}

void PointArray::replaceControlPoint(const Vec2& point, ssize_t index) {
    if (_points.empty()) return;
    *_points[clampSplineIndex(index, count() - 1)] = point;
}

Vec2 PointArray::getControlPointAtIndex(ssize_t index) const {
    if (_points.empty()) return Vec2();
    return *_points[clampSplineIndex(index, count() - 1)];
}

void PointArray::setControlPoints(std::vector<Vec2*>* controlPoints) {
    deletePoints();
    if (!controlPoints) return;
    _points = std::move(*controlPoints);
    delete controlPoints;
}

PointArray* PointArray::reverse() const {
    PointArray* copy = clone();
    if (copy) copy->reverseInline();
    return copy;
}

PointArray* PointArray::clone() const {
    PointArray* copy = PointArray::create(count());
    if (!copy) return nullptr;
    for (const Vec2* point : _points) copy->addControlPoint(*point);
    return copy;
}

void PointArray::reverseInline() { std::reverse(_points.begin(), _points.end()); }

Vec2 cardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t) {
    const float s = (1.0f - tension) * 0.5f;
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float b1 = s * ((t2 + t2 - t3) - t);
    const float b2 = s * (t2 - t3) + ((t3 + t3 - 3.0f * t2) + 1.0f);
    const float b3 = s * ((t3 - (t2 + t2)) + t) + (3.0f * t2 - (t3 + t3));
    const float b4 = s * (t3 - t2);
    return Vec2(p0.x * b1 + p1.x * b2 + p2.x * b3 + p3.x * b4, p0.y * b1 + p1.y * b2 + p2.y * b3 + p3.y * b4);
}

// CardinalSplineTo

CardinalSplineTo* CardinalSplineTo::create(float duration, PointArray* points, float tension) {
    return createAutoreleased<CardinalSplineTo>(
        [&](CardinalSplineTo* a) { return a->initWithDuration(duration, points, tension); });
}

CardinalSplineTo::~CardinalSplineTo() { safeRelease(_points); }

bool CardinalSplineTo::initWithDuration(float duration, PointArray* points, float tension) {
    if (!points || !ActionInterval::initWithDuration(duration)) return false;
    setPoints(points);
    _tension = tension;
    return true;
}

void CardinalSplineTo::setPoints(PointArray* points) { replaceRetained(_points, points); }

CardinalSplineTo* CardinalSplineTo::clone() const {
    return _points ? CardinalSplineTo::create(_duration, _points->clone(), _tension) : nullptr;
}

CardinalSplineTo* CardinalSplineTo::reverse() const {
    return _points ? CardinalSplineTo::create(_duration, _points->reverse(), _tension) : nullptr;
}

void CardinalSplineTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Splines never initialised (made by a script constructor) have no points and do nothing.
    _deltaT = _points ? 1.0f / static_cast<float>(_points->count() - 1) : 0.0f;
    if (target) _previousPosition = target->getPosition();
    _accumulatedDiff = Vec2();
}

void CardinalSplineTo::update(float t) {
    const ssize_t count = _points ? _points->count() : 0;
    if (!_target || count == 0) return;
    ssize_t p;
    float lt;
    if (t == 1.0f || count == 1) {
        // One point has no segments: the target stays on it.
        p = count - 1;
        lt = 1.0f;
    } else {
        p = saturated<ssize_t>(t / _deltaT);
        lt = (t - _deltaT * static_cast<float>(p)) / _deltaT;
    }
    Vec2 newPos =
        cardinalSplineAt(_points->getControlPointAtIndex(p - 1), _points->getControlPointAtIndex(p),
                         _points->getControlPointAtIndex(p + 1), _points->getControlPointAtIndex(p + 2), _tension, lt);
    const Vec2 diff = _target->getPosition() - _previousPosition;
    if (diff.x != 0.0f || diff.y != 0.0f) {
        _accumulatedDiff += diff;
        newPos += _accumulatedDiff;
    }
    updatePosition(newPos);
}

void CardinalSplineTo::updatePosition(const Vec2& newPosition) {
    _target->setPosition(newPosition);
    _previousPosition = newPosition;
}

// CardinalSplineBy

namespace {
// The offsets of the way back along a path of offsets.
PointArray* reversedOffsetPath(const PointArray* points) {
    PointArray* copy = points->clone();
    if (!copy) return nullptr;
    const ssize_t count = points->count();
    for (ssize_t i = 1; i < count; ++i)
        copy->replaceControlPoint(points->getControlPointAtIndex(i) - points->getControlPointAtIndex(i - 1), i);
    PointArray* rev = copy->reverse();
    if (!rev || count == 0) return rev;
    Vec2 sum = -rev->getControlPointAtIndex(count - 1);
    rev->removeControlPointAtIndex(count - 1);
    rev->insertControlPoint(sum, 0);
    for (ssize_t i = 1; i < count; ++i) {
        sum = sum - rev->getControlPointAtIndex(i);
        rev->replaceControlPoint(sum, i);
    }
    return rev;
}
} // namespace

CardinalSplineBy* CardinalSplineBy::create(float duration, PointArray* points, float tension) {
    return createAutoreleased<CardinalSplineBy>(
        [&](CardinalSplineBy* a) { return a->initWithDuration(duration, points, tension); });
}

CardinalSplineBy* CardinalSplineBy::clone() const {
    return _points ? CardinalSplineBy::create(_duration, _points->clone(), _tension) : nullptr;
}

CardinalSplineBy* CardinalSplineBy::reverse() const {
    return _points ? CardinalSplineBy::create(_duration, reversedOffsetPath(_points), _tension) : nullptr;
}

void CardinalSplineBy::startWithTarget(Node* target) {
    CardinalSplineTo::startWithTarget(target);
    if (target) _startPosition = target->getPosition();
}

void CardinalSplineBy::updatePosition(const Vec2& newPosition) {
    const Vec2 position = newPosition + _startPosition;
    _target->setPosition(position);
    _previousPosition = position;
}

// CatmullRomTo / CatmullRomBy

CatmullRomTo* CatmullRomTo::create(float duration, PointArray* points) {
    return createAutoreleased<CatmullRomTo>([&](CatmullRomTo* a) { return a->initWithDuration(duration, points); });
}

bool CatmullRomTo::initWithDuration(float duration, PointArray* points) {
    return CardinalSplineTo::initWithDuration(duration, points, kCatmullRomTension);
}

CatmullRomTo* CatmullRomTo::clone() const { return CatmullRomTo::create(_duration, _points->clone()); }

CatmullRomTo* CatmullRomTo::reverse() const { return CatmullRomTo::create(_duration, _points->reverse()); }

CatmullRomBy* CatmullRomBy::create(float duration, PointArray* points) {
    return createAutoreleased<CatmullRomBy>([&](CatmullRomBy* a) { return a->initWithDuration(duration, points); });
}

bool CatmullRomBy::initWithDuration(float duration, PointArray* points) {
    return CardinalSplineTo::initWithDuration(duration, points, kCatmullRomTension);
}

CatmullRomBy* CatmullRomBy::clone() const { return CatmullRomBy::create(_duration, _points->clone()); }

CatmullRomBy* CatmullRomBy::reverse() const { return CatmullRomBy::create(_duration, reversedOffsetPath(_points)); }

} // namespace talvik2d
