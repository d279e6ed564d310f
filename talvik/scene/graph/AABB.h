#pragma once

#include "runtime/Mat4.h"
#include "runtime/Vec3.h"

namespace talvik2d {

// An axis-aligned box given by its smallest and largest corners; empty while min > max on any axis.
class AABB {
public:
    AABB() = default;
    AABB(const Vec3& min, const Vec3& max) : _min(min), _max(max) {}

    void set(const Vec3& min, const Vec3& max) {
        _min = min;
        _max = max;
    }
    Vec3 getCenter() const { return (_min + _max) * 0.5f; }
    bool isEmpty() const { return _min.x > _max.x || _min.y > _max.y || _min.z > _max.z; }
    bool containPoint(const Vec3& point) const;
    // The eight corners: the near face (z = max) anticlockwise from top left, then the far face.
    void getCorners(Vec3* corners) const;
    // Replaces the box by the box around its transformed corners.
    void transform(const Mat4& matrix);

    Vec3 _min{1e37f, 1e37f, 1e37f};
    Vec3 _max{-1e37f, -1e37f, -1e37f};
};

} // namespace talvik2d
