#pragma once

#include "runtime/Ref.h"

namespace talvik2d {

// A GL array buffer of fixed-size vertices; its storage is allocated once and then only updated.
class VertexBuffer : public Ref {
public:
    static constexpr unsigned int USAGE_STATIC_DRAW = 0x88E4; // GL_STATIC_DRAW

    // Autoreleased; null when a size is not positive.
    static VertexBuffer* create(int sizePerVertex, int vertexNumber, unsigned int usage = USAGE_STATIC_DRAW);

    bool init(int sizePerVertex, int vertexNumber, unsigned int usage = USAGE_STATIC_DRAW);
    // Writes count vertices from begin on, cut at the end of the buffer; false (nothing written) without
    // data or without a vertex to write.
    bool updateVertices(const void* verts, int count, int begin);

    // The whole storage mapped for writing (GL waits for draws still reading it), or null when the GL cannot
    // map buffers; unmap() ends the mapping and is false when GL lost what was written.
    void* map();
    bool unmap();
    // Whether map() can work at all here (GL_OES_mapbuffer).
    static bool canMap();

    int getSizePerVertex() const { return _sizePerVertex; }
    int getVertexNumber() const { return _vertexNumber; }
    unsigned int getUsage() const { return _usage; }
    unsigned int getVBO() const { return _vbo; }

    VertexBuffer();
    ~VertexBuffer() override;
    VertexBuffer(const VertexBuffer&) = delete;
    VertexBuffer& operator=(const VertexBuffer&) = delete;

private:
    unsigned int _vbo = 0;
    int _sizePerVertex = 0;
    int _vertexNumber = 0;
    unsigned int _usage = USAGE_STATIC_DRAW;
};

} // namespace talvik2d
