#include "PUMeshSurfaceEmitter.h"

#include <cmath>
#include <map>
#include <tuple>

#include "PUParticle3D.h"
#include "PUParticleSystem3D.h"
#include "PUScriptKeywords.h"
#include "mesh3d/Bundle3D.h"
#include "device/FileUtils.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

namespace {
using CornerKey = std::tuple<float, float, float>;
CornerKey cornerKey(const Vec3& v) { return CornerKey(v.x, v.y, v.z); }
using EdgeKey = std::pair<CornerKey, CornerKey>;
EdgeKey edgeKey(const Vec3& a, const Vec3& b) {
    const CornerKey ka = cornerKey(a), kb = cornerKey(b);
    return ka < kb ? EdgeKey(ka, kb) : EdgeKey(kb, ka);
}
bool allFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
Vec3 unitOf(Vec3 v) {
    v.normalize();
    return v;
}
} // namespace

std::vector<PUSurfaceTriangle> puSurfaceTriangles(const std::vector<Vec3>& corners) {
    std::vector<PUSurfaceTriangle> triangles;
    for (size_t i = 0; i + 2 < corners.size(); i += 3) {
        PUSurfaceTriangle t;
        t.corner1 = corners[i];
        t.corner2 = corners[i + 1];
        t.corner3 = corners[i + 2];
        // Corners that are no numbers would also break the ordering of the normal maps below.
        if (!allFinite(t.corner1) || !allFinite(t.corner2) || !allFinite(t.corner3)) continue;
        Vec3 cross;
        Vec3::cross(t.corner2 - t.corner1, t.corner3 - t.corner1, &cross);
        const float length = cross.length();
        if (!(length > 0.0f) || !std::isfinite(length)) continue;
        t.area = 0.5f * length;
        t.faceNormal = cross * (1.0f / length);
        triangles.push_back(t);
    }
    std::map<CornerKey, Vec3> cornerSums;
    std::map<EdgeKey, Vec3> edgeSums;
    for (const PUSurfaceTriangle& t : triangles) {
        for (const Vec3* c : {&t.corner1, &t.corner2, &t.corner3}) cornerSums[cornerKey(*c)] += t.faceNormal;
        edgeSums[edgeKey(t.corner1, t.corner2)] += t.faceNormal;
        edgeSums[edgeKey(t.corner2, t.corner3)] += t.faceNormal;
        edgeSums[edgeKey(t.corner3, t.corner1)] += t.faceNormal;
    }
    for (PUSurfaceTriangle& t : triangles) {
        t.cornerNormal1 = unitOf(cornerSums[cornerKey(t.corner1)]);
        t.cornerNormal2 = unitOf(cornerSums[cornerKey(t.corner2)]);
        t.cornerNormal3 = unitOf(cornerSums[cornerKey(t.corner3)]);
        // Edge n runs from corner n + 1 to corner n, as the placement walks it.
        t.edgeNormal1 = unitOf(edgeSums[edgeKey(t.corner1, t.corner2)]);
        t.edgeNormal2 = unitOf(edgeSums[edgeKey(t.corner2, t.corner3)]);
        t.edgeNormal3 = unitOf(edgeSums[edgeKey(t.corner3, t.corner1)]);
    }
    return triangles;
}

size_t PUTriangleSet::pickTriangle() const {
    const size_t n = triangles.size();
    if (n == 0) return 0;
    size_t index;
    if (distribution == PU_MSD_HOMOGENEOUS || distribution == PU_MSD_HETEROGENEOUS_1) {
        // The positive half of a standard normal variate (polar method): low indices come most often.
        float x, y, w;
        do {
            x = puRandomFraction();
            y = puRandomFraction();
            w = x * x + y * y;
        } while (!(w < 1.0f) || !(w > 0.0f));
        const float g = std::fabs(x * std::sqrt(-2.0f * std::log(w) / w));
        index = saturated<size_t>(static_cast<float>(n - 1) * 0.25f * std::min(g, 4.0f));
    } else {
        index = saturated<size_t>(puRandomFraction() * static_cast<float>(n - 1));
    }
    return std::min(index, n - 1);
}

void PUTriangleSet::pickPointAndNormal(size_t i, Vec3* point, Vec3* normal) const {
    const PUSurfaceTriangle& t = triangles[i];
    switch (distribution) {
    case PU_MSD_HOMOGENEOUS:
    case PU_MSD_HETEROGENEOUS_1:
    case PU_MSD_HETEROGENEOUS_2: {
        float a = puRandomFraction(), b = puRandomFraction();
        if (a + b > 1.0f) {
            a = 1.0f - a;
            b = 1.0f - b;
        }
        *point = t.corner1 * a + t.corner2 * b + t.corner3 * (1.0f - a - b);
        *normal = t.faceNormal;
        return;
    }
    case PU_MSD_VERTEX: {
        const float e = puRandomFraction() * 3.0f;
        *point = e < 1.0f ? t.corner1 : e < 2.0f ? t.corner2 : t.corner3;
        *normal = e < 1.0f ? t.cornerNormal1 : e < 2.0f ? t.cornerNormal2 : t.cornerNormal3;
        return;
    }
    case PU_MSD_EDGE: {
        const float s = puRandomFraction();
        const float e = puRandomFraction() * 3.0f;
        if (e < 1.0f) {
            *point = t.corner2 + (t.corner1 - t.corner2) * s;
            *normal = t.edgeNormal1;
        } else if (e < 2.0f) {
            *point = t.corner3 + (t.corner2 - t.corner3) * s;
            *normal = t.edgeNormal2;
        } else {
            *point = t.corner1 + (t.corner3 - t.corner1) * s;
            *normal = t.edgeNormal3;
        }
        return;
    }
    default:
        *point = Vec3();
        *normal = Vec3();
    }
}

PUMeshSurfaceEmitter* PUMeshSurfaceEmitter::create() { return puCreateAutoreleased<PUMeshSurfaceEmitter>(); }

PUEmitter* PUMeshSurfaceEmitter::clone() {
    PUEmitter* copy = create();
    if (copy) copyAttributesTo(copy);
    return copy;
}

void PUMeshSurfaceEmitter::copyAttributesTo(PUEmitter* target) const {
    PUEmitter::copyAttributesTo(target);
    auto* mesh = static_cast<PUMeshSurfaceEmitter*>(target);
    mesh->meshName = meshName;
    mesh->distribution = distribution;
    mesh->meshOrientation = meshOrientation;
    mesh->meshScale = meshScale;
    // The model read already serves the copy's own set.
    mesh->_loadedName = _loadedName;
    mesh->_loaded = _loaded;
}

void PUMeshSurfaceEmitter::setMeshName(const std::string& name, bool build) {
    meshName = name;
    if (build) buildTriangleSet();
}

void PUMeshSurfaceEmitter::buildTriangleSet() {
    if (_loadedName != meshName) {
        _loadedName = meshName;
        const std::string path = meshName.empty() ? "" : FileUtils::getInstance()->fullPathForFilename(meshName);
        _loaded =
            path.empty() ? std::vector<PUSurfaceTriangle>() : puSurfaceTriangles(Bundle3D::getTrianglesList(path));
    }
    triangleSet = std::make_unique<PUTriangleSet>(_loaded, distribution);
}

void PUMeshSurfaceEmitter::setTriangles(std::vector<PUSurfaceTriangle> triangles) {
    triangleSet = std::make_unique<PUTriangleSet>(std::move(triangles), distribution);
}

void PUMeshSurfaceEmitter::prepareResources() {
    PUEmitter::prepareResources();
    if (!meshName.empty()) buildTriangleSet();
}

unsigned int PUMeshSurfaceEmitter::requestedParticleCount(float deltaTime) {
    return triangleSet ? PUEmitter::requestedParticleCount(deltaTime) : 0;
}

void PUMeshSurfaceEmitter::initParticlePosition(PUParticle3D* particle) {
    directionSet = false;
    // Without triangles (a model that cannot be read) particles start at the emitter.
    if (!triangleSet || triangleSet->triangles.empty()) {
        PUEmitter::initParticlePosition(particle);
        return;
    }
    const size_t i = triangleSet->pickTriangle();
    triangleIndex = i;
    Vec3 point, normal;
    triangleSet->pickPointAndNormal(i, &point, &normal);
    const Vec3 local(point.x * emitterScale.x, point.y * emitterScale.y, point.z * emitterScale.z);
    if (autoDirection && normal == Vec3()) {
        // No normal to emit along (opposite faces cancel): the particle starts at the emitter.
        PUEmitter::initParticlePosition(particle);
        return;
    }
    placeAt(particle, local);
    if (autoDirection) {
        const float a = valueOf(angle, 0.0f);
        particle->direction = a != 0.0f ? puDeviateDirection(normal, a, upVector) : normal;
        particle->cold().initialDirection = particle->direction;
        directionSet = true;
    }
}

void PUMeshSurfaceEmitter::initParticleDirection(PUParticle3D* particle) {
    if (!directionSet) PUEmitter::initParticleDirection(particle);
}

bool PUMeshSurfaceEmitterTranslator::handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* mesh = puParentContextAs<PUMeshSurfaceEmitter>(node);
    if (!mesh) return false;
    const std::string& name = property->name;
    std::string word;
    if (puIs(name, KW_MESH_NAME) || puIs(name, KW_MESH_SURFACE_MESH_NAME)) {
        if (!checkPropertyValues(compiler, property, 0, VK_STRING) || !readString(property->values.front(), &word))
            return false;
        mesh->setMeshName(word, true);
        return true;
    }
    if (puIs(name, KW_MESH_SURFACE_DISTRIBUTION)) {
        if (!checkPropertyValues(compiler, property, 0, VK_STRING) || !readString(property->values.front(), &word))
            return false;
        if (puIs(word, KW_HOMOGENEOUS))
            mesh->setDistribution(PU_MSD_HOMOGENEOUS);
        else if (puIs(word, KW_HETEROGENEOUS_1))
            mesh->setDistribution(PU_MSD_HETEROGENEOUS_1);
        else if (puIs(word, KW_HETEROGENEOUS_2))
            mesh->setDistribution(PU_MSD_HETEROGENEOUS_2);
        else if (puIs(word, KW_EDGE))
            mesh->setDistribution(PU_MSD_EDGE);
        return true;
    }
    if (puIs(name, KW_MESH_SURFACE_SCALE)) {
        Vec3 v;
        if (!checkPropertyValues(compiler, property, 0, VK_VECTOR3) ||
            !readVector3(property->values.begin(), property->values.end(), &v, 3))
            return false;
        mesh->setMeshScale(v);
        return true;
    }
    return false;
}

} // namespace talvik2d
