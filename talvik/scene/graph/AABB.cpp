#include "scene/graph/AABB.h"

#include <algorithm>

namespace talvik2d {

bool AABB::containPoint(const Vec3& point) const {
    return point.x >= _min.x && point.y >= _min.y && point.z >= _min.z && point.x <= _max.x && point.y <= _max.y &&
           point.z <= _max.z;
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
    Vec3 low(1e37f, 1e37f, 1e37f), high(-1e37f, -1e37f, -1e37f);
    for (Vec3& corner : corners) {
        matrix.transformPoint(&corner);
        low.set(std::min(low.x, corner.x), std::min(low.y, corner.y), std::min(low.z, corner.z));
        high.set(std::max(high.x, corner.x), std::max(high.y, corner.y), std::max(high.z, corner.z));
    }
    set(low, high);
}

} // namespace talvik2d
