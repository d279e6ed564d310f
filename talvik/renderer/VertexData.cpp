#include "renderer/VertexData.h"

#include <cstdint>
#include <new>

#include "renderer/GLDispatch.h"
#include "renderer/GLStateCache.h"
#include "renderer/VertexBuffer.h"

namespace talvik2d {

VertexData* VertexData::create() {
    VertexData* data = new (std::nothrow) VertexData();
    if (data) data->autorelease();
    return data;
}

VertexData::VertexData() = default;

VertexData::~VertexData() {
    for (auto& entry : _streams) entry.second.buffer->release();
}

bool VertexData::setStream(VertexBuffer* buffer, const MeshVertexAttribute& stream) {
    if (!buffer) return false;
    buffer->retain();
    auto found = _streams.find(stream.semantic);
    if (found != _streams.end()) {
        found->second.buffer->release();
        found->second = Stream{buffer, stream};
    } else {
        _streams.emplace(stream.semantic, Stream{buffer, stream});
    }
    return true;
}

VertexBuffer* VertexData::getStreamBuffer(int semantic) const {
    auto found = _streams.find(semantic);
    return found == _streams.end() ? nullptr : found->second.buffer;
}

const MeshVertexAttribute* VertexData::getStreamAttribute(int semantic) const {
    auto found = _streams.find(semantic);
    return found == _streams.end() ? nullptr : &found->second.attribute;
}

void VertexData::use() {
    uint32_t flags = 0;
    for (const auto& entry : _streams) {
        // A semantic outside the mask's 32 bits cannot be enabled through it.
        if (entry.first >= 0 && entry.first < 32) flags |= 1u << entry.first;
    }
    GL::enableVertexAttribs(flags);

    GLDispatch& gl = glDispatch();
    const VertexBuffer* previous = nullptr;
    for (const auto& entry : _streams) {
        const Stream& stream = entry.second;
        if (stream.buffer != previous) {
            gl.BindBuffer(GL_ARRAY_BUFFER, stream.buffer->getVBO());
            previous = stream.buffer;
        }
        const MeshVertexAttribute& a = stream.attribute;
        gl.VertexAttribPointer(static_cast<GLuint>(a.semantic), a.size, a.type, a.normalize ? GL_TRUE : GL_FALSE,
                               stream.buffer->getSizePerVertex(),
                               reinterpret_cast<const void*>(static_cast<intptr_t>(a.offset)));
    }
}

} // namespace talvik2d
