#include "physics3d-navigation/physics3d/DebugVertexBuffer.h"

#include <cstdint>

#include "renderer/GLDispatch.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"

namespace talvik2d {

DebugVertexBuffer::~DebugVertexBuffer() {
    if (_vbo) glDispatch().DeleteBuffers(1, &_vbo);
}

void DebugVertexBuffer::upload(const DebugVertex* vertices, size_t count, bool stream) {
    GLDispatch& gl = glDispatch();
    if (!_vbo) gl.GenBuffers(1, &_vbo);
    gl.BindBuffer(GL_ARRAY_BUFFER, _vbo);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(DebugVertex)), count ? vertices : nullptr,
                  stream ? GL_STREAM_DRAW : GL_STATIC_DRAW);
}

void DebugVertexBuffer::bind() {
    GLDispatch& gl = glDispatch();
    if (!_vbo) gl.GenBuffers(1, &_vbo);
    GL::bindVAO(0);
    gl.BindBuffer(GL_ARRAY_BUFFER, _vbo);
    GL::enableVertexAttribs((1u << GLProgram::VERTEX_ATTRIB_POSITION) | (1u << GLProgram::VERTEX_ATTRIB_COLOR));
    gl.VertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(DebugVertex), nullptr);
    gl.VertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, sizeof(DebugVertex),
                           reinterpret_cast<const void*>(static_cast<uintptr_t>(12)));
}

void DebugVertexBuffer::unbind() { glDispatch().BindBuffer(GL_ARRAY_BUFFER, 0); }

void DebugVertexBuffer::draw(unsigned int mode, size_t first, size_t count) {
    if (count == 0) return;
    glDispatch().DrawArrays(mode, static_cast<GLint>(first), static_cast<GLsizei>(count));
}

} // namespace talvik2d
