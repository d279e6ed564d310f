#include "runtime/Touch.h"

namespace talvik2d {

Touch::Touch() = default;

Touch::~Touch() = default;

void Touch::setTouchInfo(int id, float x, float y) { setTouchInfo(id, x, y, 0.0f, 0.0f); }

void Touch::setTouchInfo(int id, float x, float y, float force, float maxForce) {
    _id = id;
    _curForce = force;
    _maxForce = maxForce;
    // The first update starts the gesture: no movement yet, so previous equals current.
    moveTo(x, y, true);
}

} // namespace talvik2d
