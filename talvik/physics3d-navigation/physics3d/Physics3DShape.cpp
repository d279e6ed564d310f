#include "physics3d-navigation/physics3d/Physics3DShape.h"

#include <cmath>
#include <cstring>
#include <new>

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include "physics3d-navigation/physics3d/Physics3DMath.h"

namespace talvik2d {

namespace {

// The library's tree build crashes on a mesh without triangles and misbuilds on corners that are no numbers.
bool meshUsable(const Vec3* triangles, int numTriangles) {
    if (!triangles || numTriangles <= 0) return false;
    for (size_t i = 0; i < static_cast<size_t>(numTriangles) * 3; ++i) {
        const Vec3& v = triangles[i];
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
    }
    return true;
}

template <class Init> Physics3DShape* shapeMade(Init init) {
    auto* shape = new (std::nothrow) Physics3DShape();
    if (!shape) return nullptr;
    init(*shape);
    shape->autorelease();
    return shape;
}

} // namespace

Physics3DShape::Physics3DShape() = default;

Physics3DShape::~Physics3DShape() {
    delete _btShape;
    _heightfieldData.reset();
    delete _triangleMesh;
}

Physics3DShape* Physics3DShape::createBox(const Vec3& extent) {
    return shapeMade([&](Physics3DShape& s) { s.initBox(extent); });
}

Physics3DShape* Physics3DShape::createSphere(float radius) {
    return shapeMade([&](Physics3DShape& s) { s.initSphere(radius); });
}

Physics3DShape* Physics3DShape::createCylinder(float radius, float height) {
    return shapeMade([&](Physics3DShape& s) { s.initCylinder(radius, height); });
}

Physics3DShape* Physics3DShape::createCapsule(float radius, float height) {
    return shapeMade([&](Physics3DShape& s) { s.initCapsule(radius, height); });
}

Physics3DShape* Physics3DShape::createConvexHull(const Vec3* points, int numPoints) {
    return shapeMade([&](Physics3DShape& s) { s.initConvexHull(points, numPoints); });
}

Physics3DShape* Physics3DShape::createMesh(const Vec3* triangles, int numTriangles) {
    if (!meshUsable(triangles, numTriangles)) return nullptr;
    return shapeMade([&](Physics3DShape& s) { s.initMesh(triangles, numTriangles); });
}

Physics3DShape* Physics3DShape::createHeightfield(int heightStickWidth, int heightStickLength,
                                                  const void* heightfieldData, float heightScale, float minHeight,
                                                  float maxHeight, bool useFloatData, bool flipQuadEdges,
                                                  bool useDiamondSubdivision) {
    return shapeMade([&](Physics3DShape& s) {
        s.initHeightfield(heightStickWidth, heightStickLength, heightfieldData, heightScale, minHeight, maxHeight,
                          useFloatData, flipQuadEdges, useDiamondSubdivision);
    });
}

bool Physics3DShape::initBox(const Vec3& extent) {
    // A shape is made once: bodies keep the library shape it holds.
    if (_btShape) return false;
    _shapeType = Physics3DShapeType::SHAPE_BOX;
    _btShape = new btBoxShape(toBtVector3(extent * 0.5f));
    return true;
}

bool Physics3DShape::initSphere(float radius) {
    if (_btShape) return false;
    _shapeType = Physics3DShapeType::SHAPE_SPHERE;
    _btShape = new btSphereShape(radius);
    return true;
}

bool Physics3DShape::initCylinder(float radius, float height) {
    if (_btShape) return false;
    _shapeType = Physics3DShapeType::SHAPE_CYLINDER;
    // The radius argument spans the whole cylinder: it is halved with the height.
    _btShape = new btCylinderShape(toBtVector3(Vec3(radius, height, radius) * 0.5f));
    return true;
}

bool Physics3DShape::initCapsule(float radius, float height) {
    if (_btShape) return false;
    _shapeType = Physics3DShapeType::SHAPE_CAPSULE;
    _btShape = new btCapsuleShape(radius, height);
    return true;
}

bool Physics3DShape::initConvexHull(const Vec3* points, int numPoints) {
    if (_btShape) return false;
    _shapeType = Physics3DShapeType::SHAPE_CONVEX_HULL;
    _btShape =
        new btConvexHullShape(reinterpret_cast<const btScalar*>(points), numPoints > 0 ? numPoints : 0, sizeof(Vec3));
    return true;
}

bool Physics3DShape::initMesh(const Vec3* triangles, int numTriangles) {
    if (_btShape || !meshUsable(triangles, numTriangles)) return false;
    _shapeType = Physics3DShapeType::SHAPE_TRIANGLE_MESH;
    // 32-bit indices: 16-bit ones wrap once a mesh passes 65536 vertices (about 21,800 triangles).
    _triangleMesh = new btTriangleMesh(true, true);
    for (int i = 0; i < numTriangles; ++i) {
        const Vec3* t = triangles + static_cast<size_t>(i) * 3;
        _triangleMesh->addTriangle(toBtVector3(t[0]), toBtVector3(t[1]), toBtVector3(t[2]), false);
    }
    _btShape = new btBvhTriangleMeshShape(_triangleMesh, true, true);
    return true;
}

bool Physics3DShape::initHeightfield(int heightStickWidth, int heightStickLength, const void* heightfieldData,
                                     float heightScale, float minHeight, float maxHeight, bool useFloatData,
                                     bool flipQuadEdges, bool useDiamondSubdivision) {
    if (_btShape) return false;
    _shapeType = Physics3DShapeType::SHAPE_HEIGHTFIELD;
    const size_t samples = heightStickWidth > 0 && heightStickLength > 0
                               ? static_cast<size_t>(heightStickWidth) * static_cast<size_t>(heightStickLength)
                               : 0;
    const size_t bytes = samples * (useFloatData ? sizeof(float) : 1);
    _heightfieldData.reset(new unsigned char[bytes ? bytes : 1]());
    if (bytes && heightfieldData) std::memcpy(_heightfieldData.get(), heightfieldData, bytes);
    auto* field =
        new btHeightfieldTerrainShape(heightStickWidth, heightStickLength, _heightfieldData.get(), heightScale,
                                      minHeight, maxHeight, 1, useFloatData ? PHY_FLOAT : PHY_UCHAR, flipQuadEdges);
    field->setUseDiamondSubdivision(useDiamondSubdivision);
    _btShape = field;
    return true;
}

} // namespace talvik2d
