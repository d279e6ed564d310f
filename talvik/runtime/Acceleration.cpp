#include "runtime/Acceleration.h"

namespace talvik2d {

Acceleration::Acceleration() = default;

// A copy is a new object with its own reference count: only the sample is copied.
Acceleration::Acceleration(const Acceleration& other)
    : Ref(), x(other.x), y(other.y), z(other.z), timestamp(other.timestamp) {}

Acceleration& Acceleration::operator=(const Acceleration& other) {
    x = other.x;
    y = other.y;
    z = other.z;
    timestamp = other.timestamp;
    return *this;
}

Acceleration::~Acceleration() = default;

} // namespace talvik2d
