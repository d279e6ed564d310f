#include "renderer/ColorStripPainter.h"

#include "renderer/BlendFunc.h"
#include "renderer/GLDispatch.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "runtime/Mat4.h"
#include "runtime/RgbaFloatColor.h"
#include "runtime/Vec3.h"

namespace talvik2d {

void ColorStripPainter::drawStrip(GLProgram* program, const Mat4& transform, const BlendFunc& blend,
                                  const Vec3* positions, const RgbaFloatColor* colors, int count) {
    drawShapes(program, transform, blend, positions, colors, GL_TRIANGLE_STRIP, count, count);
}

void ColorStripPainter::drawShapes(GLProgram* program, const Mat4& transform, const BlendFunc& blend,
                                   const Vec3* positions, const RgbaFloatColor* colors, unsigned int mode, int count,
                                   int each) {
    if (!program || count <= 0 || each <= 0) return;
    program->use();
    program->setUniformsForBuiltins(transform);
    GL::enableVertexAttribs((1u << GLProgram::VERTEX_ATTRIB_POSITION) | (1u << GLProgram::VERTEX_ATTRIB_COLOR));
    GLDispatch& gl = glDispatch();
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.VertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, positions);
    gl.VertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, colors);
    GL::blendFunc(blend.src, blend.dst);
    for (int first = 0; first + each <= count; first += each) gl.DrawArrays(mode, first, each);
    Renderer::countDrawCall(static_cast<uint64_t>(count));
}

} // namespace talvik2d
