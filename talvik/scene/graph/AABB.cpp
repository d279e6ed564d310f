#include "scene/graph/AABB.h"

#include <algorithm>

namespace talvik2d {

namespace {

bool overlapsOnAxis(float aMin, float aMax, float bMin, float bMax) {
    return (aMin >= bMin && aMin <= bMax) || (bMin >= aMin && bMin <= aMax);
}

} // namespace

bool AABB::containsPoint(const Vec3& point) const {
    return point.x >= _min.x && point.y >= _min.y && point.z >= _min.z && point.x <= _max.x && point.y <= _max.y &&
           point.z <= _max.z;
}

bool AABB::intersects(const AABB& other) const {
    return overlapsOnAxis(_min.x, _max.x, other._min.x, other._max.x) &&
           overlapsOnAxis(_min.y, _max.y, other._min.y, other._max.y) &&
           overlapsOnAxis(_min.z, _max.z, other._min.z, other._max.z);
}

void AABB::merge(const AABB& other) {
    _min.set(std::min(_min.x, other._min.x), std::min(_min.y, other._min.y), std::min(_min.z, other._min.z));
    _max.set(std::max(_max.x, other._max.x), std::max(_max.y, other._max.y), std::max(_max.z, other._max.z));
}

void AABB::includePoints(const Vec3* points, int64_t count) {
    for (int64_t i = 0; i < count; ++i) {
        const Vec3& p = points[i];
        if (p.x < _min.x) _min.x = p.x;
        if (p.y < _min.y) _min.y = p.y;
        if (p.z < _min.z) _min.z = p.z;
        if (p.x > _max.x) _max.x = p.x;
        if (p.y > _max.y) _max.y = p.y;
        if (p.z > _max.z) _max.z = p.z;
    }
}

void AABB::getCorners(Vec3* corners) const {
    corners[0].set(_min.x, _max.y, _max.z);
    corners[1].set(_min.x, _min.y, _max.z);
    corners[2].set(_max.x, _min.y, _max.z);
    corners[3].set(_max.x, _max.y, _max.z);
    corners[4].set(_max.x, _max.y, _min.z);
    corners[5].set(_max.x, _min.y, _min.z);
    corners[6].set(_min.x, _min.y, _min.z);
    corners[7].set(_min.x, _max.y, _min.z);
}

void AABB::transform(const Mat4& matrix) {
    Vec3 corners[8];
    getCorners(corners);
    for (Vec3& corner : corners) matrix.transformPoint(&corner);
    reset();
    includePoints(corners, 8);
}

} // namespace talvik2d
