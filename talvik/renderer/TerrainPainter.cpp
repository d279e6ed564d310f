#include "renderer/TerrainPainter.h"

#include "renderer/GLBufferUpload.h"
#include "renderer/GLDispatch.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

namespace talvik2d {

bool TerrainPainter::hasContext() { return glDispatch().GetString(GL_VERSION) != nullptr; }

unsigned int TerrainPainter::createVertexBuffer(const void* data, size_t bytes) {
    if (!hasContext()) return 0;
    const unsigned int buffer =
        GLBufferUpload::allocate(GL_ARRAY_BUFFER, static_cast<long long>(bytes), GL_STREAM_DRAW);
    uploadVertices(buffer, data, bytes);
    return buffer;
}

void TerrainPainter::uploadVertices(unsigned int buffer, const void* data, size_t bytes) {
    if (!buffer) return;
    const int count = static_cast<int>(bytes);
    GLBufferUpload::update(GL_ARRAY_BUFFER, buffer, 1, count, data, count, 0);
}

unsigned int TerrainPainter::createIndexBuffer(const uint16_t* indices, size_t count) {
    if (!hasContext()) return 0;
    const long long bytes = static_cast<long long>(sizeof(uint16_t) * count);
    const unsigned int buffer = GLBufferUpload::allocate(GL_ELEMENT_ARRAY_BUFFER, bytes, GL_STATIC_DRAW);
    GLBufferUpload::update(GL_ELEMENT_ARRAY_BUFFER, buffer, sizeof(uint16_t), static_cast<int>(count), indices,
                           static_cast<int>(count), 0);
    return buffer;
}

void TerrainPainter::deleteBuffer(unsigned int buffer) { GLBufferUpload::release(&buffer); }

void TerrainPainter::drawChunk(unsigned int vertexBuffer, unsigned int indexBuffer, unsigned int indexCount) {
    if (!vertexBuffer || !indexBuffer || !indexCount) return;
    GLDispatch& gl = glDispatch();
    gl.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    gl.VertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 32, nullptr);
    gl.VertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 32,
                           reinterpret_cast<const void*>(12));
    gl.VertexAttribPointer(GLProgram::VERTEX_ATTRIB_NORMAL, 3, GL_FLOAT, GL_FALSE, 32,
                           reinterpret_cast<const void*>(20));
    gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT, nullptr);
    Renderer::countDrawCall(indexCount);
}

void TerrainPainter::finishPass() {
    GL::activeTexture(0);
    GLDispatch& gl = glDispatch();
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

} // namespace talvik2d
