#pragma once

#include <string>

#include "renderer/TrianglesCommand.h"
#include "renderer/TexturedVertex.h"
#include "runtime/Rect.h"

namespace talvik2d {

using TriangleList = TrianglesCommand::Triangles;

// The triangle mesh a sprite draws: vertices with texture coordinates and 16-bit indices. Either it owns
// its arrays, or it points at someone else's (a sprite's own quad). Copies are always deep and owning.
class PolygonInfo {
public:
    PolygonInfo() = default;
    PolygonInfo(const PolygonInfo& other);
    PolygonInfo& operator=(const PolygonInfo& other);
    ~PolygonInfo();

    // Points at the quad's four vertices and the shared quad index table; owns nothing.
    void setQuad(VertexQuad* quad);
    // Takes the pointers and counts as they are; owns nothing.
    void setTriangles(const TriangleList& triangles);
    // Takes the arrays (allocated with new[]) and owns them.
    void adoptTriangles(const TriangleList& triangles);

    unsigned int getVertCount() const { return static_cast<unsigned int>(triangles.vertCount); }
    unsigned int getTrianglesCount() const { return static_cast<unsigned int>(triangles.indexCount / 3); }
    // Signed sum of the triangles' areas: positive for counter-clockwise triangles.
    float getArea() const;

    // Frees the arrays only when this record owns them.
    void freeArrays();

    // First: a sprite's draw reads it every frame.
    bool isVertsOwner = true;
    Rect rect;
    std::string filename;
    // Last: a sprite keeps the triangles beside the quad and the command that a frame reads with them.
    TriangleList triangles;
};

} // namespace talvik2d
