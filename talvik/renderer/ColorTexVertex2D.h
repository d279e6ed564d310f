#pragma once

#include "runtime/Rgba8Color.h"
#include "runtime/Vec2.h"

namespace talvik2d {

// The 20-byte vertex of drawn shapes: position, colour, and a coordinate the programs read as an edge
// vector (fills) or a point size (points).
struct ColorTexVertex2D {
    Vec2 vertices;
    Rgba8Color colors;
    float u = 0.0f;
    float v = 0.0f;
};

static_assert(sizeof(ColorTexVertex2D) == 20, "the vertex layout is fed to GL as 20 bytes");

} // namespace talvik2d
