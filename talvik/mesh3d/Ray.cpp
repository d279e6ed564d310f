#include "mesh3d/Ray.h"

#include "mesh3d/OBB.h"

namespace talvik2d {

void Ray::set(const Vec3& origin, const Vec3& direction) {
    _origin = origin;
    _direction = direction;
    _direction.normalize();
}

bool Ray::intersects(const AABB& box, float* distance) const {
    const float o[3] = {_origin.x, _origin.y, _origin.z};
    const float d[3] = {_direction.x, _direction.y, _direction.z};
    const float lo[3] = {box._min.x, box._min.y, box._min.z};
    const float hi[3] = {box._max.x, box._max.y, box._max.z};
    bool inside = true;
    for (int a = 0; a < 3; ++a) inside = inside && lo[a] < o[a] && o[a] < hi[a];
    if (inside) return true;

    bool hit = false;
    float nearest = 0.0f;
    for (int a = 0; a < 3; ++a) {
        for (int side = 0; side < 2; ++side) {
            const float face = side == 0 ? lo[a] : hi[a];
            const bool faces = side == 0 ? (o[a] <= lo[a] && d[a] > 0.0f) : (o[a] >= hi[a] && d[a] < 0.0f);
            if (!faces) continue;
            const float t = (face - o[a]) / d[a];
            if (t < 0.0f) continue;
            bool within = true;
            for (int b = 0; b < 3; ++b) {
                if (b == a) continue;
                const float p = o[b] + d[b] * t;
                within = within && p >= lo[b] && p <= hi[b];
            }
            if (within && (!hit || t < nearest)) {
                hit = true;
                nearest = t;
            }
        }
    }
    if (distance) *distance = nearest;
    return hit;
}

bool Ray::intersectsOBB(const OBB& box, float* distance) const {
    const AABB local(-box._extents, box._extents);
    // Columns 0..2 the box's axes, column 3 its centre.
    Mat4 frame;
    const Vec3* columns[] = {&box._xAxis, &box._yAxis, &box._zAxis, &box._center};
    for (int c = 0; c < 4; ++c) {
        frame.m[c * 4] = columns[c]->x;
        frame.m[c * 4 + 1] = columns[c]->y;
        frame.m[c * 4 + 2] = columns[c]->z;
    }
    Ray inBox(*this);
    inBox.transform(frame.getInversed());
    return inBox.intersects(local, distance);
}

void Ray::transform(const Mat4& matrix) {
    matrix.transformPoint(&_origin);
    matrix.transformVector(&_direction);
    _direction.normalize();
}

} // namespace talvik2d
