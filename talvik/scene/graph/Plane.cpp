#include "scene/graph/Plane.h"

#include <cmath>

namespace talvik2d {

void Plane::set(const Vec3& normal, float distance) {
    const float k = 1.0f / std::sqrt(normal.dot(normal));
    _normal = normal * k;
    _distance = distance * k;
}

int Plane::getSide(const Vec3& point) const {
    const float d = _normal.dot(point) - _distance;
    if (d > 0.0f) return FRONT;
    if (d < 0.0f) return BEHIND;
    return ON_PLANE;
}

} // namespace talvik2d
