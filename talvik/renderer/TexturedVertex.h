#pragma once

#include <cstddef>

#include "runtime/Rgba8Color.h"
#include "runtime/Vec3.h"

namespace talvik2d {

// A texture coordinate of a vertex.
struct TexCoord2F {
    float u = 0.0f;
    float v = 0.0f;
};

// The vertex of batched 2D drawing, laid out as GL reads it: position (attribute 0, 3 floats) at byte 0,
// colour (attribute 1, 4 normalised bytes) at byte 12, texture coordinate (attribute 2, 2 floats) at byte 16.
struct TexturedVertex {
    Vec3 vertices;
    Rgba8Color colors;
    TexCoord2F texCoords;
};

// The four corners of a textured quad: top left, bottom left, top right, bottom right.
struct VertexQuad {
    TexturedVertex tl;
    TexturedVertex bl;
    TexturedVertex tr;
    TexturedVertex br;
};

// The indices of quads of four vertices each: quad i is the triangles (4i, 4i+1, 4i+2) and (4i+3, 4i+2, 4i+1).
inline void fillQuadIndices(unsigned short* indices, size_t quadCount) {
    for (size_t i = 0; i < quadCount; ++i) {
        const unsigned short base = static_cast<unsigned short>(i * 4);
        unsigned short* q = indices + i * 6;
        q[0] = base;
        q[1] = static_cast<unsigned short>(base + 1);
        q[2] = static_cast<unsigned short>(base + 2);
        q[3] = static_cast<unsigned short>(base + 3);
        q[4] = static_cast<unsigned short>(base + 2);
        q[5] = static_cast<unsigned short>(base + 1);
    }
}

static_assert(sizeof(TexturedVertex) == 24, "TexturedVertex is read by GL with a stride of 24 bytes");
static_assert(sizeof(VertexQuad) == 96, "a VertexQuad is four vertices in a row");

} // namespace talvik2d
