#pragma once

#include <cstdint>

#include "runtime/Mat4.h"
#include "runtime/Vec3.h"

namespace talvik2d {

// An axis-aligned box given by its smallest and largest corners. The empty box holds finite sentinels
// (min 99999, max -99999 on every axis), so growing it by points and merging into it just work.
class AABB {
public:
    static constexpr float kEmptyMin = 99999.0f;
    static constexpr float kEmptyMax = -99999.0f;

    AABB() = default;
    AABB(const Vec3& min, const Vec3& max) : _min(min), _max(max) {}

    void set(const Vec3& min, const Vec3& max) {
        _min = min;
        _max = max;
    }
    void reset() {
        _min.set(kEmptyMin, kEmptyMin, kEmptyMin);
        _max.set(kEmptyMax, kEmptyMax, kEmptyMax);
    }
    Vec3 getCenter() const { return (_min + _max) * 0.5f; }
    // True while min exceeds max on some axis (the reset box, for one).
    bool isEmpty() const { return _min.x > _max.x || _min.y > _max.y || _min.z > _max.z; }
    // Boundaries are inside.
    bool containsPoint(const Vec3& point) const;
    // Overlap on all three axes; touching faces, edges or corners count.
    bool intersects(const AABB& other) const;
    void merge(const AABB& other);
    // Widens the box axis by axis; nothing for a count of zero or less.
    void includePoints(const Vec3* points, int64_t count);
    // (min.x, max.y, max.z), (min.x, min.y, max.z), (max.x, min.y, max.z), (max.x, max.y, max.z): the
    // z = max face; then (max.x, max.y, min.z), (max.x, min.y, min.z), (min.x, min.y, min.z),
    // (min.x, max.y, min.z).
    void getCorners(Vec3* corners) const;
    // Replaces the box by the box around its eight transformed corners.
    void transform(const Mat4& matrix);

    Vec3 _min{kEmptyMin, kEmptyMin, kEmptyMin};
    Vec3 _max{kEmptyMax, kEmptyMax, kEmptyMax};
};

} // namespace talvik2d
