#include "runtime/EventMouse.h"

#include "runtime/Director.h"

namespace talvik2d {

EventMouse::EventMouse(MouseEventType mouseEventType) : Event(Type::MOUSE), _mouseEventType(mouseEventType) {}

EventMouse::~EventMouse() = default;

void EventMouse::setCursorPosition(float x, float y) {
    _x = x;
    _y = y;
    _prevPoint = _point;
    _point.set(x, y);
    // Unlike a touch, the first position is not copied into the previous point.
    if (!_startPointCaptured) {
        _startPoint = _point;
        _startPointCaptured = true;
    }
}

Vec2 EventMouse::getLocation() const { return Director::getInstance()->convertToGL(_point); }

Vec2 EventMouse::getPreviousLocation() const { return Director::getInstance()->convertToGL(_prevPoint); }

Vec2 EventMouse::getStartLocation() const { return Director::getInstance()->convertToGL(_startPoint); }

Vec2 EventMouse::getDelta() const { return getLocation() - getPreviousLocation(); }

} // namespace talvik2d
