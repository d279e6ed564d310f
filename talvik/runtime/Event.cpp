#include "runtime/Event.h"

namespace talvik2d {

Event::Event(Type type) : _type(type) {}

Event::~Event() = default;

} // namespace talvik2d
