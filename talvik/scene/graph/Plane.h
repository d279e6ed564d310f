#pragma once

#include "runtime/Vec3.h"

namespace talvik2d {

// A plane: the points p with normal . p = distance; the normal is kept at unit length.
class Plane {
public:
    enum Side { ON_PLANE = 0, FRONT = 1, BEHIND = 2 };

    Plane() = default;
    Plane(const Vec3& normal, float distance) { set(normal, distance); }

    // Both scaled by 1 / |normal|; the caller passes a non-zero normal.
    void set(const Vec3& normal, float distance);
    // FRONT when normal . p - distance > 0, BEHIND when < 0, ON_PLANE otherwise (NaN included).
    int getSide(const Vec3& point) const;

    const Vec3& getNormal() const { return _normal; }
    float getDistance() const { return _distance; }

private:
    Vec3 _normal{0.0f, 0.0f, 1.0f};
    float _distance = 0.0f;
};

} // namespace talvik2d
