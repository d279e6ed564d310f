#pragma once

#include "scene/graph/AABB.h"
#include "scene/graph/Plane.h"

namespace talvik2d {

class Camera;

// The six planes of a camera's view volume (left, right, bottom, top, near, far), normals pointing out,
// taken from its view-projection matrix, for culling boxes.
class Frustum {
public:
    enum { LEFT, RIGHT, BOTTOM, TOP, NEAR_PLANE, FAR_PLANE, PLANE_COUNT };

    Frustum() = default;

    // False for a null camera (nothing changes).
    bool initFrustum(const Camera* camera);
    void createPlane(const Camera* camera);
    // True when the box lies wholly in front of one tested plane (near and far only with clipZ); a box
    // that straddles a plane is not out. A frustum never initialised lets everything through.
    bool isOutOfFrustum(const AABB& box) const;

    void setClipZ(bool clipZ) { _clipZ = clipZ; }
    bool isClipZ() const { return _clipZ; }
    bool isInitialized() const { return _initialized; }
    const Plane& getPlane(int index) const { return _planes[index]; }

private:
    Plane _planes[PLANE_COUNT];
    bool _clipZ = true;
    bool _initialized = false;
};

} // namespace talvik2d
