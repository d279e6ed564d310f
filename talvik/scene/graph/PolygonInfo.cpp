#include "scene/graph/PolygonInfo.h"

#include <algorithm>

namespace talvik2d {

namespace {
const unsigned short kPolygonQuadIndices[6] = {0, 1, 2, 3, 2, 1};
}

const std::string& PolygonFileName::none() {
    static const std::string empty;
    return empty;
}

PolygonInfo::PolygonInfo(const PolygonInfo& other) { *this = other; }

PolygonInfo& PolygonInfo::operator=(const PolygonInfo& other) {
    if (this == &other) return *this;
    freeArrays();
    filename = other.filename;
    rect = other.rect;
    const int vertCount = std::max(other.triangles.vertCount, 0);
    const int indexCount = std::max(other.triangles.indexCount, 0);
    triangles.verts = vertCount ? new TexturedVertex[vertCount] : nullptr;
    triangles.indices = indexCount ? new unsigned short[indexCount] : nullptr;
    if (vertCount) std::copy(other.triangles.verts, other.triangles.verts + vertCount, triangles.verts);
    if (indexCount) std::copy(other.triangles.indices, other.triangles.indices + indexCount, triangles.indices);
    triangles.vertCount = vertCount;
    triangles.indexCount = indexCount;
    isVertsOwner = true;
    return *this;
}

PolygonInfo::~PolygonInfo() { freeArrays(); }

TriangleList PolygonInfo::quadTriangles(const VertexQuad* quad) {
    TriangleList list;
    list.verts = reinterpret_cast<TexturedVertex*>(const_cast<VertexQuad*>(quad));
    list.vertCount = 4;
    // The renderer never writes through the index pointer.
    list.indices = const_cast<unsigned short*>(kPolygonQuadIndices);
    list.indexCount = 6;
    return list;
}

void PolygonInfo::setQuad(VertexQuad* quad) {
    freeArrays();
    isVertsOwner = false;
    triangles = quadTriangles(quad);
}

void PolygonInfo::setTriangles(const TriangleList& list) {
    freeArrays();
    isVertsOwner = false;
    triangles = list;
}

void PolygonInfo::adoptTriangles(const TriangleList& list) {
    freeArrays();
    triangles = list;
    isVertsOwner = true;
}

float PolygonInfo::getArea() const {
    float area = 0.0f;
    const TexturedVertex* v = triangles.verts;
    for (int i = 0; i + 2 < triangles.indexCount; i += 3) {
        const Vec3& a = v[triangles.indices[i]].vertices;
        const Vec3& b = v[triangles.indices[i + 1]].vertices;
        const Vec3& c = v[triangles.indices[i + 2]].vertices;
        area += (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y)) / 2.0f;
    }
    return area;
}

void PolygonInfo::freeArrays() {
    if (!isVertsOwner) return;
    delete[] triangles.verts;
    delete[] triangles.indices;
    triangles.verts = nullptr;
    triangles.indices = nullptr;
}

} // namespace talvik2d
