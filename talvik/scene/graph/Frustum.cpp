#include "scene/graph/Frustum.h"

#include "scene/graph/Camera.h"

namespace talvik2d {

bool Frustum::initFrustum(const Camera* camera) {
    if (!camera) return false;
    _initialized = true;
    createPlane(camera);
    return true;
}

void Frustum::createPlane(const Camera* camera) {
    const float* m = camera->getViewProjectionMatrix().m;
    // Row r of the column-major matrix is (m[r], m[4 + r], m[8 + r], m[12 + r]); plane i is the fourth
    // row plus (even i) or minus (odd i) row i / 2, negated so that its normal points outwards.
    for (int i = 0; i < PLANE_COUNT; ++i) {
        const int r = i / 2;
        const float sign = (i % 2 == 0) ? 1.0f : -1.0f;
        const float a = m[3] + sign * m[r];
        const float b = m[7] + sign * m[4 + r];
        const float c = m[11] + sign * m[8 + r];
        const float e = m[15] + sign * m[12 + r];
        _planes[i].set(Vec3(-a, -b, -c), e);
    }
}

bool Frustum::isOutOfFrustum(const AABB& box) const {
    if (!_initialized) return false;
    const int planes = _clipZ ? PLANE_COUNT : NEAR_PLANE;
    for (int i = 0; i < planes; ++i) {
        const Vec3& normal = _planes[i].getNormal();
        // The corner furthest behind the plane: when even it is in front, the whole box is.
        const Vec3 corner(normal.x < 0.0f ? box._max.x : box._min.x, normal.y < 0.0f ? box._max.y : box._min.y,
                          normal.z < 0.0f ? box._max.z : box._min.z);
        if (_planes[i].getSide(corner) == Plane::FRONT) return true;
    }
    return false;
}

} // namespace talvik2d
