#pragma once

#include <memory>

#include "runtime/Ref.h"
#include "runtime/Vec3.h"

class btCollisionShape;
class btTriangleMesh;

namespace talvik2d {

enum class Physics3DShapeType {
    SHAPE_NONE = 0,
    SHAPE_BOX = 1,
    SHAPE_SPHERE = 2,
    SHAPE_CYLINDER = 3,
    SHAPE_CAPSULE = 4,
    SHAPE_CONVEX_HULL = 5,
    SHAPE_TRIANGLE_MESH = 6,
    SHAPE_HEIGHTFIELD = 7,
};

// One collision shape of the physics library, shared by the rigid bodies built on it; it owns the
// storage the library's shape points into (height samples, triangles).
class Physics3DShape : public Ref {
public:
    // Each null only when allocation fails; autoreleased. The arrays are read as the counts say.
    static Physics3DShape* createBox(const Vec3& extent);
    static Physics3DShape* createSphere(float radius);
    static Physics3DShape* createCylinder(float radius, float height);
    static Physics3DShape* createCapsule(float radius, float height);
    static Physics3DShape* createConvexHull(const Vec3* points, int numPoints);
    // Three points per triangle.
    static Physics3DShape* createMesh(const Vec3* triangles, int numTriangles);
    // Samples of 4-byte floats or of unsigned bytes, width x length of them, copied.
    static Physics3DShape* createHeightfield(int heightStickWidth, int heightStickLength, const void* heightfieldData,
                                             float heightScale, float minHeight, float maxHeight, bool useFloatData,
                                             bool flipQuadEdges, bool useDiamondSubdivision = false);

    virtual Physics3DShapeType getShapeType() const { return _shapeType; }
    btCollisionShape* getbtShape() const { return _btShape; }

    bool initBox(const Vec3& extent);
    bool initSphere(float radius);
    bool initCylinder(float radius, float height);
    bool initCapsule(float radius, float height);
    bool initConvexHull(const Vec3* points, int numPoints);
    bool initMesh(const Vec3* triangles, int numTriangles);
    bool initHeightfield(int heightStickWidth, int heightStickLength, const void* heightfieldData, float heightScale,
                         float minHeight, float maxHeight, bool useFloatData, bool flipQuadEdges,
                         bool useDiamondSubdivision = false);

    Physics3DShape();
    ~Physics3DShape() override;

private:
    Physics3DShapeType _shapeType = Physics3DShapeType::SHAPE_NONE;
    btCollisionShape* _btShape = nullptr;
    std::unique_ptr<unsigned char[]> _heightfieldData;
    btTriangleMesh* _triangleMesh = nullptr;
};

} // namespace talvik2d
