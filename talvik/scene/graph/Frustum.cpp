#include "scene/graph/Frustum.h"

#include <cmath>

#include "scene/graph/Camera.h"

namespace talvik2d {

bool Frustum::initFrustum(const Camera* camera) {
    if (!camera) return false;
    const float* m = camera->getViewProjectionMatrix().m;
    // Row r of the column-major matrix is (m[r], m[4 + r], m[8 + r], m[12 + r]); each plane is the
    // fourth row plus or minus one of the others.
    auto row = [m](int r, float* out) {
        for (int c = 0; c < 4; ++c) out[c] = m[4 * c + r];
    };
    float w[4], axis[4];
    row(3, w);
    for (int i = 0; i < PLANE_COUNT; ++i) {
        row(i / 2, axis);
        const float sign = (i % 2 == 0) ? 1.0f : -1.0f;
        Vec3 normal(w[0] + sign * axis[0], w[1] + sign * axis[1], w[2] + sign * axis[2]);
        float distance = w[3] + sign * axis[3];
        const float length = std::sqrt(normal.dot(normal));
        if (length > 0.0f) {
            normal = normal * (1.0f / length);
            distance /= length;
        }
        _planes[i].normal = normal;
        _planes[i].distance = distance;
    }
    _initialized = true;
    return true;
}

bool Frustum::isOutOfFrustum(const AABB& box) const {
    if (!_initialized) return false;
    if (box.isEmpty()) return true;
    const int planes = _clipZ ? PLANE_COUNT : NEAR_PLANE;
    for (int i = 0; i < planes; ++i) {
        const Plane& plane = _planes[i];
        // The corner farthest along the normal: when even it is behind the plane, the whole box is.
        const Vec3 farthest(plane.normal.x >= 0.0f ? box._max.x : box._min.x,
                            plane.normal.y >= 0.0f ? box._max.y : box._min.y,
                            plane.normal.z >= 0.0f ? box._max.z : box._min.z);
        if (plane.normal.dot(farthest) + plane.distance < 0.0f) return true;
    }
    return false;
}

} // namespace talvik2d
