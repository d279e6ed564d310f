#include "renderer/BackgroundPainter.h"

#include <cstring>

#include "renderer/GLDispatch.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderState.h"
#include "renderer/Renderer.h"
#include "renderer/TexturedVertex.h"
#include "runtime/Configuration.h"
#include "runtime/Mat4.h"

namespace talvik2d {

void BackgroundPainter::setViewport(int x, int y, int width, int height) { glDispatch().Viewport(x, y, width, height); }

bool BackgroundPainter::hasCurrentContext() { return glDispatch().GetString(GL_VERSION) != nullptr; }

void BackgroundPainter::drawDepthQuad(QuadGeometry* geometry, const TexturedVertex* quad, bool writeColor,
                                      GLProgramState* state) {
    GLDispatch& gl = glDispatch();
    const GLboolean color = writeColor ? GL_TRUE : GL_FALSE;
    gl.ColorMask(color, color, color, color);
    gl.StencilMask(0);

    const GLboolean depthTestWasOn = gl.IsEnabled(GL_DEPTH_TEST);
    GLint oldDepthFunc = GL_LESS;
    gl.GetIntegerv(GL_DEPTH_FUNC, &oldDepthFunc);
    GLboolean oldDepthMask = GL_TRUE;
    gl.GetBooleanv(GL_DEPTH_WRITEMASK, &oldDepthMask);

    GL::setDepthWrite(true);
    GL::setEnabled(GL_DEPTH_TEST, true);
    gl.DepthFunc(GL_ALWAYS);

    if (state) state->apply(Mat4::IDENTITY);
    GL::bindVAO(0);
    // From buffer objects: the driver keeps memory it never gives back for client-side arrays drawn
    // every frame.
    if (!geometry->vertexBuffer) {
        static const GLushort indices[6] = {0, 1, 2, 3, 2, 1};
        GLuint buffers[2] = {0, 0};
        gl.GenBuffers(2, buffers);
        geometry->vertexBuffer = buffers[0];
        geometry->indexBuffer = buffers[1];
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, geometry->indexBuffer);
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
        gl.BindBuffer(GL_ARRAY_BUFFER, geometry->vertexBuffer);
        gl.BufferData(GL_ARRAY_BUFFER, sizeof geometry->uploaded, quad, GL_STATIC_DRAW);
        std::memcpy(geometry->uploaded, quad, sizeof geometry->uploaded);
    } else {
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, geometry->indexBuffer);
        gl.BindBuffer(GL_ARRAY_BUFFER, geometry->vertexBuffer);
        if (std::memcmp(geometry->uploaded, quad, sizeof geometry->uploaded) != 0) {
            gl.BufferSubData(GL_ARRAY_BUFFER, 0, sizeof geometry->uploaded, quad);
            std::memcpy(geometry->uploaded, quad, sizeof geometry->uploaded);
        }
    }
    GL::enableVertexAttribs(7);
    Renderer::pointTexturedVertexAttribs();
    gl.DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    if (!depthTestWasOn) GL::setEnabled(GL_DEPTH_TEST, false);
    gl.DepthFunc(static_cast<GLenum>(oldDepthFunc));
    if (!oldDepthMask) GL::setDepthWrite(false);
    // Twenty bits, as the brush always restored it; GL keeps the stencil's own bits of it.
    gl.StencilMask(0xFFFFF);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

bool BackgroundPainter::clearDepthToFar() {
    GLDispatch& gl = glDispatch();
    // Each of these drops or moves some of the quad's fragments; a clear ignores them all.
    for (GLenum capability :
         {GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_POLYGON_OFFSET_FILL, GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SAMPLE_COVERAGE})
        if (gl.IsEnabled(capability)) return false;
    // The quad's depth 1 lands on the range's far end, which a clear to 1 matches only at 1.
    GLfloat range[2] = {0.0f, 0.0f};
    gl.GetFloatv(GL_DEPTH_RANGE, range);
    if (range[1] != 1.0f) return false;
    // A clear covers the whole frame buffer, the quad the viewport: the scissor makes them the same pixels.
    GLint viewport[4] = {0, 0, 0, 0};
    gl.GetIntegerv(GL_VIEWPORT, viewport);
    GLint scissor[4] = {0, 0, 0, 0};
    gl.GetIntegerv(GL_SCISSOR_BOX, scissor);
    GLfloat clearDepth = 1.0f;
    gl.GetFloatv(GL_DEPTH_CLEAR_VALUE, &clearDepth);
    GLboolean oldDepthMask = GL_TRUE;
    gl.GetBooleanv(GL_DEPTH_WRITEMASK, &oldDepthMask);

    gl.Enable(GL_SCISSOR_TEST);
    gl.Scissor(viewport[0], viewport[1], viewport[2], viewport[3]);
    GL::setDepthWrite(true);
    gl.ClearDepthf(1.0f);
    gl.Clear(GL_DEPTH_BUFFER_BIT);
    gl.ClearDepthf(clearDepth);
    gl.Scissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    gl.Disable(GL_SCISSOR_TEST);

    // The masks as the quad leaves them.
    if (!oldDepthMask) GL::setDepthWrite(false);
    gl.StencilMask(0xFFFFF);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    return true;
}

namespace {

bool backgroundUsesVAO() {
    Configuration* configuration = Configuration::getInstance();
    return configuration && configuration->supportsShareableVAO() && glDispatch().GenVertexArraysOES;
}

} // namespace

void BackgroundPainter::deleteQuad(QuadGeometry* geometry) {
    GLDispatch& gl = glDispatch();
    if (geometry->vertexBuffer) gl.DeleteBuffers(1, &geometry->vertexBuffer);
    if (geometry->indexBuffer) gl.DeleteBuffers(1, &geometry->indexBuffer);
    geometry->vertexBuffer = geometry->indexBuffer = 0;
}

void BackgroundPainter::deleteSkybox(SkyboxGeometry* geometry) {
    GLDispatch& gl = glDispatch();
    if (geometry->vertexBuffer) gl.DeleteBuffers(1, &geometry->vertexBuffer);
    if (geometry->indexBuffer) gl.DeleteBuffers(1, &geometry->indexBuffer);
    geometry->vertexBuffer = geometry->indexBuffer = 0;
    if (geometry->vao && backgroundUsesVAO()) {
        gl.DeleteVertexArraysOES(1, &geometry->vao);
        GL::bindVAO(0);
    }
    geometry->vao = 0;
}

void BackgroundPainter::buildSkybox(SkyboxGeometry* geometry, GLProgramState* state) {
    deleteSkybox(geometry);
    GLDispatch& gl = glDispatch();
    const bool useVAO = backgroundUsesVAO();
    if (useVAO) {
        gl.GenVertexArraysOES(1, &geometry->vao);
        GL::bindVAO(geometry->vao);
    }
    static const float corners[24] = {1, -1, 1,  1, 1, 1,  -1, 1, 1,  -1, -1, 1,
                                      1, -1, -1, 1, 1, -1, -1, 1, -1, -1, -1, -1};
    gl.GenBuffers(1, &geometry->vertexBuffer);
    gl.BindBuffer(GL_ARRAY_BUFFER, geometry->vertexBuffer);
    gl.BufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    static const unsigned char indices[36] = {2, 1, 0, 3, 2, 0, 1, 5, 4, 1, 4, 0, 4, 5, 6, 4, 6, 7,
                                              7, 6, 2, 7, 2, 3, 2, 6, 5, 2, 5, 1, 3, 0, 4, 3, 4, 7};
    gl.GenBuffers(1, &geometry->indexBuffer);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, geometry->indexBuffer);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
    if (useVAO) {
        gl.EnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        if (state) state->applyAttributes(false);
        GL::bindVAO(0);
    }
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void BackgroundPainter::drawSkybox(const SkyboxGeometry& geometry, SkyboxPass pass) {
    GLDispatch& gl = glDispatch();
    const bool background = pass == SkyboxPass::CameraBackground;
    const GLenum depthFunc = background ? GL_ALWAYS : GL_LEQUAL;
    const GLenum cullSide = background ? GL_BACK : GL_FRONT;
    GL::setEnabled(GL_DEPTH_TEST, true);
    if (background) GL::setDepthWrite(true);
    gl.DepthFunc(depthFunc);
    GL::setEnabled(GL_CULL_FACE, true);
    gl.CullFace(cullSide);
    gl.Disable(GL_BLEND);
    if (RenderState::StateBlock* block = RenderState::StateBlock::getDefault()) {
        block->setDepthTest(true);
        if (background) block->setDepthWrite(true);
        block->setDepthFunction(depthFunc);
        block->setCullFace(true);
        block->setCullFaceSide(cullSide);
        block->setBlend(false);
    }
    if (geometry.vao) {
        GL::bindVAO(geometry.vao);
    } else {
        GL::enableVertexAttribs(1u << GLProgram::VERTEX_ATTRIB_POSITION);
        gl.BindBuffer(GL_ARRAY_BUFFER, geometry.vertexBuffer);
        gl.VertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, geometry.indexBuffer);
    }
    gl.DrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_BYTE, nullptr);
    if (geometry.vao) {
        GL::bindVAO(0);
    } else {
        gl.BindBuffer(GL_ARRAY_BUFFER, 0);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    Renderer::countDrawCall(8);
}

} // namespace talvik2d
