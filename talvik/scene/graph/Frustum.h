#pragma once

#include "runtime/Vec3.h"
#include "scene/graph/AABB.h"

namespace talvik2d {

class Camera;

// The six planes of a camera's view volume, taken from its view-projection matrix, for culling boxes.
class Frustum {
public:
    Frustum() = default;

    // False for a null camera (the planes stay as they were).
    bool initFrustum(const Camera* camera);
    // True when the box lies wholly outside one of the planes (the near and far planes only with clipping
    // on). An empty box is outside; a frustum never initialised lets everything through.
    bool isOutOfFrustum(const AABB& box) const;

    void setClipZ(bool clipZ) { _clipZ = clipZ; }
    bool isClipZ() const { return _clipZ; }

private:
    // Points p with normal . p + distance >= 0 are inside.
    struct Plane {
        Vec3 normal;
        float distance = 0.0f;
    };
    enum { LEFT, RIGHT, BOTTOM, TOP, NEAR_PLANE, FAR_PLANE, PLANE_COUNT };

    Plane _planes[PLANE_COUNT];
    bool _clipZ = true;
    bool _initialized = false;
};

} // namespace talvik2d
