#include "editor-support/spine/PolygonBatch.h"

#include <new>

#include "renderer/GLDispatch.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "runtime/Director.h"

using namespace talvik2d;

namespace spine {

PolygonBatch* PolygonBatch::createWithCapacity(int capacity) {
    auto* batch = new (std::nothrow) PolygonBatch();
    if (batch && batch->initWithCapacity(capacity)) {
        batch->autorelease();
        return batch;
    }
    delete batch;
    return nullptr;
}

PolygonBatch::~PolygonBatch() {
    delete[] _vertices;
    delete[] _triangles;
}

bool PolygonBatch::initWithCapacity(int capacity) {
    // 16-bit indices reach 65,536 vertices.
    if (capacity <= 0 || capacity > 65536) return false;
    delete[] _vertices;
    delete[] _triangles;
    _capacity = capacity;
    _vertices = new Vertex[size_t(capacity)];
    _triangles = new uint16_t[size_t(capacity) * 3];
    _verticesCount = _trianglesCount = 0;
    return true;
}

bool PolygonBatch::add(Texture2D* texture, const float* vertices, const float* uvs, int verticesCount,
                       const int* triangles, int trianglesCount, const uint8_t color[4]) {
    const int count = verticesCount / 2;
    if (count > _capacity || trianglesCount > _capacity * 3 || count < 0 || trianglesCount < 0) return false;
    if (texture != _texture || _verticesCount + count > _capacity || _trianglesCount + trianglesCount > _capacity * 3) {
        flush();
        _texture = texture;
    }
    for (int i = 0; i < trianglesCount; ++i)
        _triangles[_trianglesCount++] = static_cast<uint16_t>(triangles[i] + _verticesCount);
    for (int i = 0; i < count; ++i) {
        Vertex& v = _vertices[_verticesCount++];
        v.x = vertices[i * 2];
        v.y = vertices[i * 2 + 1];
        v.r = color[0];
        v.g = color[1];
        v.b = color[2];
        v.a = color[3];
        v.u = uvs[i * 2];
        v.v = uvs[i * 2 + 1];
    }
    return true;
}

void PolygonBatch::flush() {
    if (!_verticesCount) return;
    GL::bindTexture2D(_texture ? _texture->getName() : 0);
    GL::bindVAO(0);
    GLDispatch& gl = glDispatch();
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    GL::enableVertexAttribs((1u << GLProgram::VERTEX_ATTRIB_POSITION) | (1u << GLProgram::VERTEX_ATTRIB_COLOR) |
                            (1u << GLProgram::VERTEX_ATTRIB_TEX_COORD));
    gl.VertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), &_vertices[0].x);
    gl.VertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                           &_vertices[0].r);
    gl.VertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), &_vertices[0].u);
    gl.DrawElements(GL_TRIANGLES, _trianglesCount, GL_UNSIGNED_SHORT, _triangles);
    if (Renderer* renderer = Director::getInstance()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(uint64_t(_verticesCount));
    }
    _verticesCount = 0;
    _trianglesCount = 0;
}

} // namespace spine
