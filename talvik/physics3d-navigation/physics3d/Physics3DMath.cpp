#include "physics3d-navigation/physics3d/Physics3DMath.h"

namespace talvik2d {

btVector3 toBtVector3(const Vec3& v) { return btVector3(v.x, v.y, v.z); }

Vec3 toVec3(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }

btTransform toBtTransform(const Mat4& m) {
    btTransform t;
    t.getBasis().setValue(m.m[0], m.m[4], m.m[8], m.m[1], m.m[5], m.m[9], m.m[2], m.m[6], m.m[10]);
    t.setOrigin(btVector3(m.m[12], m.m[13], m.m[14]));
    return t;
}

Mat4 toMat4(const btTransform& t) {
    Mat4 m;
    const btMatrix3x3& basis = t.getBasis();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) m.m[column * 4 + row] = basis[row][column];
    const btVector3& origin = t.getOrigin();
    m.m[12] = origin.x();
    m.m[13] = origin.y();
    m.m[14] = origin.z();
    return m;
}

btQuaternion toBtQuaternion(const Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }

} // namespace talvik2d
