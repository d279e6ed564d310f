#pragma once

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include "runtime/Mat4.h"
#include "runtime/Quaternion.h"
#include "runtime/Vec3.h"

static_assert(sizeof(btScalar) == sizeof(float), "the physics library must be its single-precision build");

namespace talvik2d {

// The engine's column-major matrices and its vectors against the physics library's types.
btVector3 toBtVector3(const Vec3& v);
Vec3 toVec3(const btVector3& v);
// Rows of the basis from the upper 3x3 (scale carried as it is), origin from the last column.
btTransform toBtTransform(const Mat4& m);
Mat4 toMat4(const btTransform& t);
btQuaternion toBtQuaternion(const Quaternion& q);

} // namespace talvik2d
