#pragma once

#include <memory>
#include <string>

#include "renderer/TrianglesCommand.h"
#include "renderer/TexturedVertex.h"
#include "runtime/Rect.h"

namespace talvik2d {

using TriangleList = TrianglesCommand::Triangles;

// A polygon's file name, off the record until one is given: one pointer while empty (a sprite's own quad has
// none), where a string took four.
class PolygonFileName {
public:
    PolygonFileName() = default;
    PolygonFileName(const PolygonFileName& other) { *this = other.str(); }
    PolygonFileName& operator=(const PolygonFileName& other) { return *this = other.str(); }
    PolygonFileName& operator=(const std::string& name) {
        if (name.empty())
            _name.reset();
        else if (_name)
            *_name = name;
        else
            _name.reset(new std::string(name));
        return *this;
    }
    const std::string& str() const { return _name ? *_name : none(); }
    operator const std::string&() const { return str(); }
    const char* c_str() const { return str().c_str(); }
    bool empty() const { return !_name; }
    bool operator==(const std::string& name) const { return str() == name; }
    bool operator==(const char* name) const { return str() == name; }

private:
    static const std::string& none();
    std::unique_ptr<std::string> _name;
};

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
    // Those triangles, for a caller that draws them (nothing writes through them).
    static TriangleList quadTriangles(const VertexQuad* quad);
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
    PolygonFileName filename;
    // Last: a sprite keeps the triangles beside the quad and the command that a frame reads with them.
    TriangleList triangles;
};

} // namespace talvik2d
