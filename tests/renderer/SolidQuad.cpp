#include "renderer/SolidQuad.h"

#include <gtest/gtest.h>

#include "renderer/GLDispatch.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"

namespace rendertest {

using namespace talvik2d;

void drawSolidQuad(const std::array<float, 4>& rect, float z, const std::array<float, 4>& color) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    ASSERT_NE(program, nullptr);
    program->use();
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    program->setUniformLocationWith4fv(program->getUniformLocation("u_color"), color.data(), 1);
    const float vertices[12] = {rect[0], rect[1], z, rect[2], rect[1], z, rect[0], rect[3], z, rect[2], rect[3], z};
    GLDispatch& gl = glDispatch();
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    GL::enableVertexAttribs(1u << GLProgram::VERTEX_ATTRIB_POSITION);
    gl.VertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, vertices);
    gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    GL::enableVertexAttribs(0);
}

} // namespace rendertest
