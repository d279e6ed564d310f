#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PUEmitter.h"
#include "PUScriptTranslator.h"

namespace talvik2d {

enum PUMeshSurfaceDistribution : int32_t {
    PU_MSD_HOMOGENEOUS = 0,
    PU_MSD_HETEROGENEOUS_1 = 1,
    PU_MSD_HETEROGENEOUS_2 = 2,
    PU_MSD_VERTEX = 3,
    PU_MSD_EDGE = 4,
};

struct PUSurfaceTriangle {
    float area = 0.0f;
    Vec3 faceNormal;
    Vec3 corner1, corner2, corner3;
    Vec3 cornerNormal1, cornerNormal2, cornerNormal3;
    Vec3 edgeNormal1, edgeNormal2, edgeNormal3;
};

// Triangles built from three corners each: area, face normal, and corner and edge normals averaged over
// the faces that share the corner or the edge. Triangles without area or with corners that are no
// numbers are left out.
std::vector<PUSurfaceTriangle> puSurfaceTriangles(const std::vector<Vec3>& corners);

// The triangles a mesh-surface emitter places its particles on, with the distribution it was built with.
class PUTriangleSet {
public:
    PUTriangleSet(std::vector<PUSurfaceTriangle> triangles, int32_t distribution)
        : triangles(std::move(triangles)), distribution(distribution) {}
    size_t pickTriangle() const;
    // A point of triangle i and the normal there.
    void pickPointAndNormal(size_t i, Vec3* point, Vec3* normal) const;

    std::vector<PUSurfaceTriangle> triangles;
    int32_t distribution;
};

class PUMeshSurfaceEmitter : public PUEmitter {
public:
    static PUMeshSurfaceEmitter* create();

    void prepareResources() override;
    unsigned int requestedParticleCount(float deltaTime) override;
    PUEmitter* clone() override;
    void copyAttributesTo(PUEmitter* target) const override;
    void initParticlePosition(PUParticle3D* particle) override;
    void initParticleDirection(PUParticle3D* particle) override;

    void setMeshName(const std::string& name, bool build = true);
    void setDistribution(int32_t d) { distribution = d; }
    void setMeshScale(const Vec3& scale) { meshScale = scale; }
    // Builds the set from the named model (read once per name); without a readable model it is empty.
    void buildTriangleSet();
    // Builds the set from the triangles given instead of the model's.
    void setTriangles(std::vector<PUSurfaceTriangle> triangles);
    const PUTriangleSet* getTriangleSet() const { return triangleSet.get(); }

    std::string meshName;
    Quaternion meshOrientation;
    Vec3 meshScale{1.0f, 1.0f, 1.0f};
    int32_t distribution = PU_MSD_HOMOGENEOUS;
    std::unique_ptr<PUTriangleSet> triangleSet;
    uint64_t triangleIndex = 0;
    bool directionSet = false;

private:
    std::string _loadedName;
    std::vector<PUSurfaceTriangle> _loaded;
};

class PUMeshSurfaceEmitterTranslator : public PUScriptTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

} // namespace talvik2d
