#include "renderer/StencilStateManager.h"

#include "renderer/GLDispatch.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderState.h"
#include "renderer/Renderer.h"
#include "runtime/Director.h"
#include "runtime/Log.h"

namespace talvik2d {

namespace {
int s_layer = -1;

void mirrorDepthWrite(bool enabled) {
    if (RenderState::StateBlock* block = RenderState::StateBlock::getDefault()) block->setDepthWrite(enabled);
}
} // namespace

int StencilStateManager::getCurrentStencilLayer() { return s_layer; }

void StencilStateManager::saveStencilState() {
    GLDispatch& gl = glDispatch();
    _currentStencilEnabled = gl.IsEnabled(GL_STENCIL_TEST) == GL_TRUE;
    GLint value = 0;
    gl.GetIntegerv(GL_STENCIL_WRITEMASK, &value);
    _currentStencilWriteMask = static_cast<unsigned int>(value);
    gl.GetIntegerv(GL_STENCIL_FUNC, &value);
    _currentStencilFunc = static_cast<unsigned int>(value);
    gl.GetIntegerv(GL_STENCIL_REF, &value);
    _currentStencilRef = value;
    gl.GetIntegerv(GL_STENCIL_VALUE_MASK, &value);
    _currentStencilValueMask = static_cast<unsigned int>(value);
    gl.GetIntegerv(GL_STENCIL_FAIL, &value);
    _currentStencilFail = static_cast<unsigned int>(value);
    gl.GetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &value);
    _currentStencilPassDepthFail = static_cast<unsigned int>(value);
    gl.GetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &value);
    _currentStencilPassDepthPass = static_cast<unsigned int>(value);
}

void StencilStateManager::restoreStencilState() {
    GLDispatch& gl = glDispatch();
    gl.StencilFunc(_currentStencilFunc, _currentStencilRef, _currentStencilValueMask);
    gl.StencilOp(_currentStencilFail, _currentStencilPassDepthFail, _currentStencilPassDepthPass);
    gl.StencilMask(_currentStencilWriteMask);
    if (!_currentStencilEnabled) gl.Disable(GL_STENCIL_TEST);
}

void StencilStateManager::onBeforeVisit() {
    GLDispatch& gl = glDispatch();
    GLint stencilBits = 0;
    gl.GetIntegerv(GL_STENCIL_BITS, &stencilBits);
    const int layer = s_layer + 1;
    _refused = layer >= stencilBits;
    if (_refused) {
        log("StencilStateManager: clipping level %d refused: the stencil buffer has %d bits", layer, stencilBits);
        // Nothing of this level may show, and the outer levels' bits must stay as they are.
        saveStencilState();
        gl.Enable(GL_STENCIL_TEST);
        gl.StencilMask(0);
        gl.StencilFunc(GL_NEVER, 0, 0);
        gl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        return;
    }
    s_layer = layer;
    const unsigned int maskLayer = 1u << layer;
    _mask_layer_le = maskLayer | (maskLayer - 1);

    saveStencilState();
    gl.Enable(GL_STENCIL_TEST);
    gl.StencilMask(maskLayer);

    GLboolean depthWrite = GL_TRUE;
    gl.GetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    _currentDepthWriteMask = depthWrite == GL_TRUE;
    GL::setDepthWrite(false);
    mirrorDepthWrite(false);

    // Every pixel fails, so the fail operation sets (inverted) or clears this level's bit everywhere.
    gl.StencilFunc(GL_NEVER, static_cast<GLint>(maskLayer), maskLayer);
    gl.StencilOp(_inverted ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);
    drawFullScreenQuadClearStencil();

    // The stencil node's fragments fail too: they write the bit and no colour.
    gl.StencilFunc(GL_NEVER, static_cast<GLint>(maskLayer), maskLayer);
    gl.StencilOp(_inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
}

void StencilStateManager::onAfterDrawStencil() {
    if (_refused) return;
    GLDispatch& gl = glDispatch();
    GL::setDepthWrite(_currentDepthWriteMask);
    mirrorDepthWrite(_currentDepthWriteMask);
    gl.StencilFunc(GL_EQUAL, static_cast<GLint>(_mask_layer_le), _mask_layer_le);
    gl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void StencilStateManager::onAfterVisit() {
    restoreStencilState();
    if (_refused) {
        _refused = false;
        return;
    }
    --s_layer;
}

void StencilStateManager::drawFullScreenQuadClearStencil() {
    Director* director = Director::getInstance();
    if (director) {
        director->pushMatrix(MatrixStackType::MODELVIEW);
        director->loadIdentityMatrix(MatrixStackType::MODELVIEW);
        director->pushMatrix(MatrixStackType::PROJECTION);
        director->loadIdentityMatrix(MatrixStackType::PROJECTION);
    }

    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    if (program) {
        const int colorLocation = program->getUniformLocation("u_color");
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        program->use();
        program->setUniformsForBuiltins();
        program->setUniformLocationWith4fv(colorLocation, white, 1);

        GLDispatch& gl = glDispatch();
        gl.BindBuffer(GL_ARRAY_BUFFER, 0);
        GL::enableVertexAttribs(1u << GLProgram::VERTEX_ATTRIB_POSITION);
        static const float vertices[8] = {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f};
        gl.VertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
        gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
        Renderer::countDrawCall(4);
    } else {
        log("StencilStateManager: program \"%s\" is missing; the stencil layer is not cleared",
            GLProgram::SHADER_NAME_POSITION_U_COLOR);
    }

    if (director) {
        director->popMatrix(MatrixStackType::PROJECTION);
        director->popMatrix(MatrixStackType::MODELVIEW);
    }
}

} // namespace talvik2d
