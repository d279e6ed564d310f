#include "renderer/Grabber.h"

#include <new>

#include "renderer/GLDispatch.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "runtime/Log.h"

namespace talvik2d {

Grabber::Grabber() { glDispatch().GenFramebuffers(1, &_fbo); }

Grabber::~Grabber() {
    if (_fbo) glDispatch().DeleteFramebuffers(1, &_fbo);
}

Grabber* Grabber::create() {
    Grabber* grabber = new (std::nothrow) Grabber();
    if (grabber && grabber->_fbo) {
        grabber->autorelease();
        return grabber;
    }
    delete grabber;
    return nullptr;
}

bool Grabber::attachTexture(Texture2D* texture) {
    if (!texture) return false;
    GLDispatch& gl = glDispatch();
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);
    gl.BindFramebuffer(GL_FRAMEBUFFER, _fbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getName(), 0);
    const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log("Grabber: the capture frame buffer is incomplete (0x%x)", status);
        return false;
    }
    return true;
}

void Grabber::beforeRender(Texture2D* /*texture*/) {
    GLDispatch& gl = glDispatch();
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);
    gl.BindFramebuffer(GL_FRAMEBUFFER, _fbo);
    gl.GetFloatv(GL_COLOR_CLEAR_VALUE, _oldClearColor);
    gl.ClearColor(0, 0, 0, 0);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Grabber::afterRender(Texture2D* /*texture*/) {
    GLDispatch& gl = glDispatch();
    gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));
    gl.ClearColor(_oldClearColor[0], _oldClearColor[1], _oldClearColor[2], _oldClearColor[3]);
}

void Grabber::drawMesh(GLProgram* program, Texture2D* texture, const float* vertices, const float* texCoords,
                       const unsigned short* indices, int indexCount, bool depthTest) {
    if (!program || !texture || !vertices || !texCoords || !indices || indexCount <= 0) return;
    GLDispatch& gl = glDispatch();
    GLboolean oldDepthTest = GL_FALSE, oldDepthWrite = GL_FALSE;
    RenderState::StateBlock* block = RenderState::StateBlock::getDefault();
    if (depthTest) {
        oldDepthTest = gl.IsEnabled(GL_DEPTH_TEST);
        gl.GetBooleanv(GL_DEPTH_WRITEMASK, &oldDepthWrite);
        GL::setEnabled(GL_DEPTH_TEST, true);
        GL::setDepthWrite(true);
        if (block) {
            block->setDepthTest(true);
            block->setDepthWrite(true);
        }
    }
    GL::enableVertexAttribs((1u << GLProgram::VERTEX_ATTRIB_POSITION) | (1u << GLProgram::VERTEX_ATTRIB_TEX_COORD));
    gl.EnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    gl.EnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    program->use();
    program->setUniformsForBuiltins();
    GL::bindTexture2D(texture->getName());
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, texture->getName());
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl.VertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, vertices);
    gl.VertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    gl.DrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indices);
    Renderer::countDrawCall(static_cast<uint64_t>(indexCount));
    if (depthTest) {
        if (!oldDepthTest) GL::setEnabled(GL_DEPTH_TEST, false);
        GL::setDepthWrite(oldDepthWrite == GL_TRUE);
        if (block) {
            block->setDepthTest(oldDepthTest == GL_TRUE);
            block->setDepthWrite(oldDepthWrite == GL_TRUE);
        }
    }
}

} // namespace talvik2d
