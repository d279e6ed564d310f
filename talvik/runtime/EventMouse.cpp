#include "runtime/EventMouse.h"

namespace talvik2d {

EventMouse::EventMouse(MouseEventType mouseEventType) : Event(Type::MOUSE), _mouseEventType(mouseEventType) {}

EventMouse::~EventMouse() = default;

void EventMouse::setCursorPosition(float x, float y) {
    _x = x;
    _y = y;
    // Unlike a touch, the first position is not copied into the previous point.
    moveTo(x, y, false);
}

} // namespace talvik2d
