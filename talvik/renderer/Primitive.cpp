#include "renderer/Primitive.h"

#include <cstdint>
#include <new>

#include "renderer/GLDispatch.h"
#include "renderer/IndexBuffer.h"
#include "renderer/VertexData.h"

namespace talvik2d {

Primitive* Primitive::create(VertexData* verts, IndexBuffer* indices, int type) {
    Primitive* primitive = new (std::nothrow) Primitive();
    if (!primitive) return nullptr;
    primitive->init(verts, indices, type);
    primitive->autorelease();
    return primitive;
}

Primitive::Primitive() = default;

Primitive::~Primitive() {
    safeRelease(_verts);
    safeRelease(_indices);
}

bool Primitive::init(VertexData* verts, IndexBuffer* indices, int type) {
    safeRetain(verts);
    safeRelease(_verts);
    _verts = verts;
    safeRetain(indices);
    safeRelease(_indices);
    _indices = indices;
    _type = type;
    return true;
}

void Primitive::draw() {
    if (!_verts) return;
    _verts->use();
    GLDispatch& gl = glDispatch();
    if (_indices) {
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indices->getVBO());
        const GLenum indexType =
            _indices->getType() == IndexBuffer::IndexType::Int32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
        const intptr_t offset = static_cast<intptr_t>(_start) * _indices->getSizePerIndex();
        gl.DrawElements(static_cast<GLenum>(_type), _count, indexType, reinterpret_cast<const void*>(offset));
    } else {
        gl.DrawArrays(static_cast<GLenum>(_type), _start, _count);
    }
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
}

} // namespace talvik2d
