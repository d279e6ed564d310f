#include "renderer/ShapeBufferPainter.h"

#include <cstddef>

#include "renderer/BackgroundPainter.h"
#include "renderer/BlendFunc.h"
#include "renderer/ColorTexVertex2D.h"
#include "renderer/GLCapabilities.h"
#include "renderer/GLDispatch.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "runtime/Mat4.h"

namespace talvik2d {

namespace {
GLenum shapeBufferGLMode(ShapeBufferPainter::Mode mode) {
    switch (mode) {
    case ShapeBufferPainter::Mode::Triangles:
        return GL_TRIANGLES;
    case ShapeBufferPainter::Mode::Lines:
        return GL_LINES;
    case ShapeBufferPainter::Mode::Points:
        return GL_POINTS;
    case ShapeBufferPainter::Mode::TriangleFan:
        return GL_TRIANGLE_FAN;
    case ShapeBufferPainter::Mode::TriangleStrip:
        return GL_TRIANGLE_STRIP;
    }
    return GL_TRIANGLES;
}

// The cache can believe an attribute enabled that a drawing outside it (a camera brush) switched off, so
// the three are switched on again after it.
void shapeBufferEnableAttributes() {
    GL::enableVertexAttribs((1u << GLProgram::VERTEX_ATTRIB_POSITION) | (1u << GLProgram::VERTEX_ATTRIB_COLOR) |
                            (1u << GLProgram::VERTEX_ATTRIB_TEX_COORD));
    GLDispatch& gl = glDispatch();
    gl.EnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    gl.EnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    gl.EnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
}

void shapeBufferDrawArrays(GLProgram* program, const Mat4& transform, const BlendFunc& blend, unsigned int texture,
                           ShapeBufferPainter::Mode mode, GLsizei stride, const void* positions, const void* colors,
                           const void* texCoords, int count) {
    if (!program || count <= 0) return;
    GLDispatch& gl = glDispatch();
    program->use();
    program->setUniformsForBuiltins(transform);
    GL::blendFunc(blend.src, blend.dst);
    shapeBufferEnableAttributes();
    // Bound through the cache and again directly: a texture unit or binding changed outside the cache
    // (by an earlier drawing) must not leave the ribbon sampling another texture.
    GL::bindTexture2D(texture);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.VertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride, positions);
    gl.VertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, colors);
    gl.VertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride, texCoords);
    gl.DrawArrays(shapeBufferGLMode(mode), 0, count);
    Renderer::countDrawCall(static_cast<uint64_t>(count));
}
} // namespace

ShapeBufferPainter::~ShapeBufferPainter() { release(); }

void ShapeBufferPainter::setPointers() {
    GLDispatch& gl = glDispatch();
    const GLsizei stride = sizeof(ColorTexVertex2D);
    gl.VertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride,
                           reinterpret_cast<const void*>(offsetof(ColorTexVertex2D, vertices)));
    gl.VertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                           reinterpret_cast<const void*>(offsetof(ColorTexVertex2D, colors)));
    gl.VertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                           reinterpret_cast<const void*>(offsetof(ColorTexVertex2D, u)));
}

bool ShapeBufferPainter::create(int capacity) {
    if (_vbo) return true;
    if (!BackgroundPainter::hasCurrentContext()) return false;
    GLDispatch& gl = glDispatch();
    _usesVAO = glCapabilities().supportsShareableVAO;
    if (_usesVAO) {
        gl.GenVertexArraysOES(1, &_vao);
        GL::bindVAO(_vao);
    }
    gl.GenBuffers(1, &_vbo);
    gl.BindBuffer(GL_ARRAY_BUFFER, _vbo);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity) * sizeof(ColorTexVertex2D), nullptr,
                  GL_STREAM_DRAW);
    if (_usesVAO) {
        gl.EnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        gl.EnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        gl.EnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        setPointers();
        GL::bindVAO(0);
    }
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

void ShapeBufferPainter::release() {
    GLDispatch& gl = glDispatch();
    if (_vbo) gl.DeleteBuffers(1, &_vbo);
    if (_vao) {
        GL::bindVAO(0);
        gl.DeleteVertexArraysOES(1, &_vao);
    }
    _vbo = 0;
    _vao = 0;
}

void ShapeBufferPainter::draw(GLProgram* program, const Mat4& transform, const BlendFunc& blend, Mode mode,
                              const ColorTexVertex2D* vertices, int capacity, int count, bool& dirty, float lineWidth) {
    if (!program || count <= 0 || !vertices) return;
    if (!create(capacity)) return;
    GLDispatch& gl = glDispatch();
    program->use();
    program->setUniformsForBuiltins(transform);
    GL::blendFunc(blend.src, blend.dst);
    if (dirty) {
        gl.BindBuffer(GL_ARRAY_BUFFER, _vbo);
        gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity) * sizeof(ColorTexVertex2D), vertices,
                      GL_STREAM_DRAW);
        dirty = false;
    }
    if (_usesVAO) {
        GL::bindVAO(_vao);
    } else {
        shapeBufferEnableAttributes();
        gl.BindBuffer(GL_ARRAY_BUFFER, _vbo);
        setPointers();
    }
    if (lineWidth > 0.0f) gl.LineWidth(lineWidth);
    gl.DrawArrays(shapeBufferGLMode(mode), 0, count);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    if (_usesVAO) GL::bindVAO(0);
    Renderer::countDrawCall(static_cast<uint64_t>(count));
}

void ShapeBufferPainter::drawClientVertices(GLProgram* program, const Mat4& transform, const BlendFunc& blend,
                                            unsigned int texture, Mode mode, const ColorTexVertex2D* vertices,
                                            int first, int count) {
    if (!vertices || count <= 0) return;
    const char* base = reinterpret_cast<const char*>(vertices + first);
    shapeBufferDrawArrays(program, transform, blend, texture, mode, sizeof(ColorTexVertex2D),
                          base + offsetof(ColorTexVertex2D, vertices), base + offsetof(ColorTexVertex2D, colors),
                          base + offsetof(ColorTexVertex2D, u), count);
}

void ShapeBufferPainter::drawSeparateArrays(GLProgram* program, const Mat4& transform, const BlendFunc& blend,
                                            unsigned int texture, Mode mode, const float* positions,
                                            const unsigned char* colors, const float* texCoords, int count) {
    if (!positions || !colors || !texCoords) return;
    shapeBufferDrawArrays(program, transform, blend, texture, mode, 0, positions, colors, texCoords, count);
}

} // namespace talvik2d
