#include "renderer/VertexBuffer.h"

#include <new>

#include "renderer/GLBufferUpload.h"
#include "renderer/GLDispatch.h"

namespace talvik2d {

VertexBuffer* VertexBuffer::create(int sizePerVertex, int vertexNumber, unsigned int usage) {
    VertexBuffer* buffer = new (std::nothrow) VertexBuffer();
    if (!buffer) return nullptr;
    if (!buffer->init(sizePerVertex, vertexNumber, usage)) {
        delete buffer;
        return nullptr;
    }
    buffer->autorelease();
    return buffer;
}

VertexBuffer::VertexBuffer() = default;

VertexBuffer::~VertexBuffer() { GLBufferUpload::release(&_vbo); }

bool VertexBuffer::init(int sizePerVertex, int vertexNumber, unsigned int usage) {
    // Negative sizes too: GL would refuse the storage and the buffer would only look made.
    if (sizePerVertex <= 0 || vertexNumber <= 0) return false;
    _sizePerVertex = sizePerVertex;
    _vertexNumber = vertexNumber;
    _usage = usage;
    _vbo = GLBufferUpload::allocate(GL_ARRAY_BUFFER, static_cast<long long>(sizePerVertex) * vertexNumber, usage);
    return true;
}

bool VertexBuffer::updateVertices(const void* verts, int count, int begin) {
    return GLBufferUpload::update(GL_ARRAY_BUFFER, _vbo, _sizePerVertex, _vertexNumber, verts, count, begin);
}

void* VertexBuffer::map() { return GLBufferUpload::map(GL_ARRAY_BUFFER, _vbo); }

bool VertexBuffer::unmap() { return GLBufferUpload::unmap(GL_ARRAY_BUFFER, _vbo); }

bool VertexBuffer::canMap() { return GLBufferUpload::canMap(); }

} // namespace talvik2d
