#include "runtime/PointerPoints.h"

#include "runtime/Director.h"

namespace talvik2d {

void PointerPoints::moveTo(float x, float y, bool firstMoveSetsPrevious) {
    _prevPoint = _point;
    _point.set(x, y);
    if (!_startPointCaptured) {
        _startPoint = _point;
        _startPointCaptured = true;
        if (firstMoveSetsPrevious) _prevPoint = _point;
    }
}

Vec2 PointerPoints::getLocation() const { return Director::getInstance()->convertToGL(_point); }

Vec2 PointerPoints::getPreviousLocation() const { return Director::getInstance()->convertToGL(_prevPoint); }

Vec2 PointerPoints::getStartLocation() const { return Director::getInstance()->convertToGL(_startPoint); }

Vec2 PointerPoints::getDelta() const { return getLocation() - getPreviousLocation(); }

} // namespace talvik2d
