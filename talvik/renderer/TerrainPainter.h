#pragma once

#include <cstddef>
#include <cstdint>

namespace talvik2d {

// The GL side of height-map terrains: chunk vertex and index buffers and the chunk draw. Without a current
// GL context every call does nothing and buffer names are 0, so the CPU side of a terrain runs headless.
class TerrainPainter {
public:
    // A stream-draw array buffer holding the bytes; 0 without a context.
    static unsigned int createVertexBuffer(const void* data, size_t bytes);
    // New contents, of the same size, for a buffer made above.
    static void uploadVertices(unsigned int buffer, const void* data, size_t bytes);
    // A static element buffer of 16-bit indices; 0 without a context.
    static unsigned int createIndexBuffer(const uint16_t* indices, size_t count);
    static void deleteBuffer(unsigned int buffer);
    // Binds the chunk's buffers, points positions, texture coordinates and normals of 32-byte vertices
    // at their fixed attribute locations and draws the triangles; counted in the frame statistics.
    static void drawChunk(unsigned int vertexBuffer, unsigned int indexBuffer, unsigned int indexCount);
    // Unit 0 active again and no buffers bound.
    static void finishPass();
    static bool hasContext();
};

} // namespace talvik2d
