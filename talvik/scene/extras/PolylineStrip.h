#pragma once

#include "runtime/Vec2.h"

namespace talvik2d {

// Fills vertices[2i] and vertices[2i + 1] (room for 2 x (offset + count)) with the two edges of a ribbon
// of the given width around points offset .. offset + count - 1, then untwists the strip from the point
// before offset on. Fewer than two points in all do nothing.
void polylineToTriangleStrip(const Vec2* points, float stroke, Vec2* vertices, unsigned int offset, unsigned int count);

// True, with t the position of the crossing along AB (0 at A, 1 at B), when lines AB and EF meet; false
// for a degenerate line or parallel lines.
bool intersectLines(float ax, float ay, float bx, float by, float ex, float ey, float fx, float fy, float* t);

} // namespace talvik2d
