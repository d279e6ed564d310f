#pragma once

#include "runtime/Vec2.h"

namespace talvik2d {

// The start, current and previous points of a pointer (a finger or the mouse) in window coordinates
// (origin top left), and their GL forms through the director. Shared by Touch and EventMouse.
class PointerPoints {
public:
    Vec2 getLocationInView() const { return _point; }
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }

    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    // getLocation() - getPreviousLocation(), both converted.
    Vec2 getDelta() const;

protected:
    // The current point becomes the previous one. The first move captures the start point; when asked,
    // it also puts the previous point there, so that a fresh gesture has not moved.
    void moveTo(float x, float y, bool firstMoveSetsPrevious);

private:
    bool _startPointCaptured = false;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
};

} // namespace talvik2d
