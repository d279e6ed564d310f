#pragma once

#include "runtime/Vec3.h"

namespace talvik2d {

// An oriented box: centre, three axes, half sizes, and the axes scaled by the half sizes. The scaled
// vectors are stored, not derived; corners and tests use only the centre and those three.
class OBB {
public:
    OBB() = default;

    // P - X + Y + Z, P - X - Y + Z, P + X - Y + Z, P + X + Y + Z (the +Z face), then
    // P + X + Y - Z, P + X - Y - Z, P - X - Y - Z, P - X + Y - Z.
    void getCorners(Vec3* corners) const;
    // Unit edge direction along the x, y or z axis (index 0..2); zero for any other index.
    Vec3 edgeDirection(int index) const;
    // Unit normal of the Z, X or Y faces (index 0..2); zero for any other index.
    Vec3 faceDirection(int index) const;
    // Smallest and largest projection of the corners on the axis, scaled by the axis length.
    static void projectInterval(const OBB& box, const Vec3& axis, float* min, float* max);
    // Separating-axis test over 15 axes; touching boxes intersect.
    bool intersects(const OBB& other) const;

    Vec3 _center;
    Vec3 _xAxis;
    Vec3 _yAxis;
    Vec3 _zAxis;
    Vec3 _extentX;
    Vec3 _extentY;
    Vec3 _extentZ;
    Vec3 _extents;
};

} // namespace talvik2d
