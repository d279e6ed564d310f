#pragma once

#include <cstdint>

namespace talvik2d {

class GLProgram;
class Mat4;
struct BlendFunc;
struct ColorTexVertex2D;

// The GL side of a node's in-memory vertex buffer of ColorTexVertex2D (draw nodes): one buffer object,
// with a vertex-array object where shareable ones are supported. Main thread, current context only.
class ShapeBufferPainter {
public:
    enum class Mode { Triangles, Lines, Points, TriangleFan, TriangleStrip };

    ShapeBufferPainter() = default;
    ~ShapeBufferPainter();
    ShapeBufferPainter(const ShapeBufferPainter&) = delete;
    ShapeBufferPainter& operator=(const ShapeBufferPainter&) = delete;

    // Creates the buffer with room for capacity vertices (and its vertex-array object); false without a
    // current context.
    bool create(int capacity);
    bool isCreated() const { return _vbo != 0; }
    // Deletes the GL objects.
    void release();

    // Uploads the whole capacity when dirty (and clears the flag), then draws count vertices with the
    // program in the given mode; a line width > 0 is set for lines. Counts one draw call.
    void draw(GLProgram* program, const Mat4& transform, const BlendFunc& blend, Mode mode,
              const ColorTexVertex2D* vertices, int capacity, int count, bool& dirty, float lineWidth = 0.0f);

    // Draws count vertices from first of a client-side array with a texture (0 for none); counts one draw
    // call.
    static void drawClientVertices(GLProgram* program, const Mat4& transform, const BlendFunc& blend,
                                   unsigned int texture, Mode mode, const ColorTexVertex2D* vertices, int first,
                                   int count);

    // The same from three separate, tightly packed arrays (2 floats, 4 bytes, 2 floats per vertex).
    static void drawSeparateArrays(GLProgram* program, const Mat4& transform, const BlendFunc& blend,
                                   unsigned int texture, Mode mode, const float* positions, const unsigned char* colors,
                                   const float* texCoords, int count);

    unsigned int vao() const { return _vao; }
    unsigned int vbo() const { return _vbo; }

private:
    void setPointers();

    unsigned int _vao = 0;
    unsigned int _vbo = 0;
    bool _usesVAO = false;
};

} // namespace talvik2d
