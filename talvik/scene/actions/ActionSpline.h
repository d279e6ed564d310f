#pragma once

#include <sys/types.h>

#include <vector>

#include "runtime/Ref.h"
#include "runtime/Vec2.h"
#include "scene/actions/ActionInterval.h"

namespace talvik2d {

// An ordered list of control points, each owned by the array.
class PointArray : public Ref, public Clonable {
public:
    // The capacity is accepted and not used.
    static PointArray* create(ssize_t capacity);
    ~PointArray() override;

    void addControlPoint(const Vec2& point);
    // Indices are clamped to 0..count.
    void insertControlPoint(const Vec2& point, ssize_t index);
    // Indices are clamped to 0..count - 1; nothing for an empty array.
    void removeControlPointAtIndex(ssize_t index);
    void replaceControlPoint(const Vec2& point, ssize_t index);
    // Indices are clamped to the first and last point; an empty array gives (0, 0).
    Vec2 getControlPointAtIndex(ssize_t index) const;
    ssize_t count() const { return static_cast<ssize_t>(_points.size()); }
    // Takes ownership of the heap points of controlPoints, deleting the current ones.
    void setControlPoints(std::vector<Vec2*>* controlPoints);
    const std::vector<Vec2*>* getControlPoints() const { return &_points; }

    PointArray* reverse() const;
    PointArray* clone() const override;
    void reverseInline();

private:
    void deletePoints();

    std::vector<Vec2*> _points;
};

// The point at t (0..1) of the cardinal spline segment from p1 to p2.
Vec2 cardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t);

// Moves its target along a cardinal spline through absolute points. Outside moves of the target are added on
// top of the path. With one point the target stays on it; with none the action does nothing.
class CardinalSplineTo : public ActionInterval {
public:
    static CardinalSplineTo* create(float duration, PointArray* points, float tension);
    ~CardinalSplineTo() override;
    bool initWithDuration(float duration, PointArray* points, float tension);

    CardinalSplineTo* clone() const override;
    CardinalSplineTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    virtual void updatePosition(const Vec2& newPosition);

    PointArray* getPoints() const { return _points; }
    void setPoints(PointArray* points);
    float getTension() const { return _tension; }

protected:
    PointArray* _points = nullptr;
    float _deltaT = 0.0f;
    float _tension = 0.0f;
    Vec2 _previousPosition;
    Vec2 _accumulatedDiff;
};

// The same path as offsets from the target's position at start.
class CardinalSplineBy : public CardinalSplineTo {
public:
    static CardinalSplineBy* create(float duration, PointArray* points, float tension);

    CardinalSplineBy* clone() const override;
    CardinalSplineBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void updatePosition(const Vec2& newPosition) override;

protected:
    Vec2 _startPosition;
};

// Cardinal splines of tension 0.5.
class CatmullRomTo : public CardinalSplineTo {
public:
    static CatmullRomTo* create(float duration, PointArray* points);
    bool initWithDuration(float duration, PointArray* points);
    CatmullRomTo* clone() const override;
    CatmullRomTo* reverse() const override;
};

class CatmullRomBy : public CardinalSplineBy {
public:
    static CatmullRomBy* create(float duration, PointArray* points);
    bool initWithDuration(float duration, PointArray* points);
    CatmullRomBy* clone() const override;
    CatmullRomBy* reverse() const override;
};

} // namespace talvik2d
