#include "runtime/EventAcceleration.h"

namespace talvik2d {

EventAcceleration::EventAcceleration(const Acceleration& acc) : Event(Type::ACCELERATION), _acc(acc) {}

EventAcceleration::~EventAcceleration() = default;

} // namespace talvik2d
