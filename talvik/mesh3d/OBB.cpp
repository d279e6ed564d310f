#include "mesh3d/OBB.h"

namespace talvik2d {

void OBB::getCorners(Vec3* corners) const {
    const Vec3& p = _center;
    corners[0] = p - _extentX + _extentY + _extentZ;
    corners[1] = p - _extentX - _extentY + _extentZ;
    corners[2] = p + _extentX - _extentY + _extentZ;
    corners[3] = p + _extentX + _extentY + _extentZ;
    corners[4] = p + _extentX + _extentY - _extentZ;
    corners[5] = p + _extentX - _extentY - _extentZ;
    corners[6] = p - _extentX - _extentY - _extentZ;
    corners[7] = p - _extentX + _extentY - _extentZ;
}

Vec3 OBB::edgeDirection(int index) const {
    Vec3 c[8];
    getCorners(c);
    Vec3 dir;
    switch (index) {
    case 0:
        dir = c[5] - c[6];
        break;
    case 1:
        dir = c[7] - c[6];
        break;
    case 2:
        dir = c[1] - c[6];
        break;
    default:
        return Vec3();
    }
    dir.normalize();
    return dir;
}

Vec3 OBB::faceDirection(int index) const {
    Vec3 c[8];
    getCorners(c);
    Vec3 n;
    switch (index) {
    case 0:
        Vec3::cross(c[2] - c[1], c[0] - c[1], &n);
        break;
    case 1:
        Vec3::cross(c[5] - c[2], c[3] - c[2], &n);
        break;
    case 2:
        Vec3::cross(c[1] - c[2], c[5] - c[2], &n);
        break;
    default:
        return Vec3();
    }
    n.normalize();
    return n;
}

void OBB::projectInterval(const OBB& box, const Vec3& axis, float* min, float* max) {
    Vec3 c[8];
    box.getCorners(c);
    const float scale = axis.length();
    *min = *max = Vec3::dot(c[0], axis) * scale;
    for (int i = 1; i < 8; ++i) {
        const float v = Vec3::dot(c[i], axis) * scale;
        if (v < *min) *min = v;
        if (v > *max) *max = v;
    }
}

bool OBB::intersects(const OBB& other) const {
    auto separates = [&](const Vec3& axis) {
        float minA, maxA, minB, maxB;
        projectInterval(*this, axis, &minA, &maxA);
        projectInterval(other, axis, &minB, &maxB);
        return maxA < minB || maxB < minA;
    };
    for (int i = 0; i < 3; ++i) {
        if (separates(faceDirection(i))) return false;
    }
    for (int i = 0; i < 3; ++i) {
        if (separates(other.faceDirection(i))) return false;
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            Vec3 axis;
            Vec3::cross(edgeDirection(i), other.edgeDirection(j), &axis);
            if (separates(axis)) return false;
        }
    }
    return true;
}

} // namespace talvik2d
