#include "renderer/IndexBuffer.h"

#include <new>

#include "renderer/GLBufferUpload.h"
#include "renderer/GLDispatch.h"

namespace talvik2d {

IndexBuffer* IndexBuffer::create(IndexType type, int number, unsigned int usage) {
    IndexBuffer* buffer = new (std::nothrow) IndexBuffer();
    if (!buffer) return nullptr;
    if (!buffer->init(type, number, usage)) {
        delete buffer;
        return nullptr;
    }
    buffer->autorelease();
    return buffer;
}

IndexBuffer::IndexBuffer() = default;

IndexBuffer::~IndexBuffer() { GLBufferUpload::release(&_vbo); }

bool IndexBuffer::init(IndexType type, int number, unsigned int usage) {
    if (number <= 0) return false;
    _type = type;
    _indexNumber = number;
    _usage = usage;
    _vbo = GLBufferUpload::allocate(GL_ELEMENT_ARRAY_BUFFER, static_cast<long long>(getSizePerIndex()) * number, usage);
    return true;
}

bool IndexBuffer::updateIndices(const void* indices, int count, int begin) {
    return GLBufferUpload::update(GL_ELEMENT_ARRAY_BUFFER, _vbo, getSizePerIndex(), _indexNumber, indices, count,
                                  begin);
}

} // namespace talvik2d
