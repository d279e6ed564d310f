#include "runtime/EventTouch.h"

namespace talvik2d {

EventTouch::EventTouch() : Event(Type::TOUCH) { _touches.reserve(MAX_TOUCHES); }

EventTouch::~EventTouch() = default;

} // namespace talvik2d
