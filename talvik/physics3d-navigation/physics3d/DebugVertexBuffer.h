#pragma once

#include <cstddef>

namespace talvik2d {

// A debug vertex: position and RGBA colour in floats, 28 bytes, as "ShaderPositionColor" reads them.
struct DebugVertex {
    float x, y, z;
    float r, g, b, a;
};
static_assert(sizeof(DebugVertex) == 28, "debug vertices are 28 bytes");

// One GL array buffer of debug vertices shared by the physics and navigation debug drawing. Main thread,
// current context only; the buffer is made on first upload.
class DebugVertexBuffer {
public:
    DebugVertexBuffer() = default;
    ~DebugVertexBuffer();
    DebugVertexBuffer(const DebugVertexBuffer&) = delete;
    DebugVertexBuffer& operator=(const DebugVertexBuffer&) = delete;

    // Replaces the buffer's contents; streamed data is drawn once, static data many times.
    void upload(const DebugVertex* vertices, size_t count, bool stream);
    // Binds the buffer and points the position and colour attributes into it.
    void bind();
    static void unbind();
    // Draws count vertices from first as GL primitives of mode.
    static void draw(unsigned int mode, size_t first, size_t count);

private:
    unsigned int _vbo = 0;
};

} // namespace talvik2d
