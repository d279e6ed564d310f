#pragma once

#include <array>
#include <vector>

#include "runtime/Vec2.h"

namespace talvik2d {

// Triangulates a simple polygon, optionally with holes, by ear clipping; each hole is first joined to
// the outline by a bridge to a vertex it can see. Either winding is accepted for the outline and the
// holes. Points are numbered outline first, then each hole in order; the triangles are
// counter-clockwise triples of those numbers.
class PolygonTriangulator {
public:
    using Triangle = std::array<int, 3>;

    static std::vector<Triangle> triangulate(const std::vector<Vec2>& outline,
                                             const std::vector<std::vector<Vec2>>& holes = {});
};

} // namespace talvik2d
