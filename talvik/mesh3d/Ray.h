#pragma once

#include "runtime/Mat4.h"
#include "runtime/Vec3.h"
#include "scene/graph/AABB.h"

namespace talvik2d {

class OBB;

// A ray: origin and a direction kept at unit length by every operation that stores one.
class Ray {
public:
    Ray() = default;
    Ray(const Vec3& origin, const Vec3& direction) { set(origin, direction); }
    // The copy's direction is normalised.
    Ray(const Ray& other) { set(other._origin, other._direction); }
    Ray& operator=(const Ray& other) = default;

    void set(const Vec3& origin, const Vec3& direction);
    // The nearest face hit (an origin strictly inside hits at once, writing no distance); the
    // parameter of the hit (0 without one) goes to distance when given.
    bool intersects(const AABB& box, float* distance = nullptr) const;
    // The same test in the box's own frame; the distance is measured there.
    bool intersectsOBB(const OBB& box, float* distance = nullptr) const;
    void transform(const Mat4& matrix);

    Vec3 _origin;
    Vec3 _direction{0.0f, 0.0f, 1.0f};
};

} // namespace talvik2d
