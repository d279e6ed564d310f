#include "renderer/MeshCommand.h"

#include <cstring>
#include <xxhash.h>

#include "renderer/GLCapabilities.h"
#include "renderer/GLDispatch.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Material.h"
#include "renderer/Pass.h"
#include "renderer/Technique.h"
#include "renderer/Renderer.h"

namespace talvik2d {

MeshCommand::MeshCommand() { _type = Kind::Mesh; }

MeshCommand::~MeshCommand() { releaseVAO(); }

void MeshCommand::init(float globalZOrder, Material* material, unsigned int vertexBuffer, unsigned int indexBuffer,
                       unsigned int primitive, unsigned int indexFormat, ssize_t indexCount, const Mat4& mv,
                       uint32_t flags) {
    _material = material;
    _glProgramState = nullptr; // a reused command draws through the material only
    _stateBlock = nullptr;
    initDraw(globalZOrder, vertexBuffer, indexBuffer, primitive, indexFormat, indexCount, mv, flags);
}

void MeshCommand::init(float globalZOrder, unsigned int textureID, GLProgramState* glProgramState,
                       RenderState::StateBlock* stateBlock, unsigned int vertexBuffer, unsigned int indexBuffer,
                       unsigned int primitive, unsigned int indexFormat, ssize_t indexCount, const Mat4& mv,
                       uint32_t flags) {
    _textureID = textureID;
    _glProgramState = glProgramState;
    _stateBlock = stateBlock;
    _material = nullptr; // not retained: a material from an earlier init may be gone
    initDraw(globalZOrder, vertexBuffer, indexBuffer, primitive, indexFormat, indexCount, mv, flags);
}

void MeshCommand::initDraw(float globalZOrder, unsigned int vertexBuffer, unsigned int indexBuffer,
                           unsigned int primitive, unsigned int indexFormat, ssize_t indexCount, const Mat4& mv,
                           uint32_t flags) {
    RenderCommand::init(globalZOrder, mv, flags);
    _vertexBuffer = vertexBuffer;
    _indexBuffer = indexBuffer;
    _primitive = primitive;
    _indexFormat = indexFormat;
    _indexCount = indexCount;
    _mv = mv;
    _is3D = true;
}

void MeshCommand::genMaterialID(unsigned int texID, void* glProgramState, unsigned int vertexBuffer,
                                unsigned int indexBuffer, BlendFunc blend) {
    // Packed back to back: texture (4), state pointer (8), buffers (4 + 4), blend (4 + 4).
    unsigned char key[28];
    const uint64_t state = reinterpret_cast<uintptr_t>(glProgramState);
    const uint32_t tail[4] = {vertexBuffer, indexBuffer, blend.src, blend.dst};
    std::memcpy(key, &texID, 4);
    std::memcpy(key + 4, &state, 8);
    std::memcpy(key + 12, tail, sizeof(tail));
    _materialID = XXH32(key, sizeof(key), 0);
}

void MeshCommand::draw() {
    glDispatch().DrawElements(_primitive, static_cast<GLsizei>(_indexCount), _indexFormat, nullptr);
    Renderer::countDrawCall(static_cast<uint64_t>(_indexCount));
}

GLProgramState* MeshCommand::vaoProgramState() const {
    if (!_material) return _glProgramState;
    Technique* technique = _material->getTechnique();
    Pass* first = technique && technique->getPassCount() > 0 ? technique->getPassByIndex(0) : nullptr;
    return first ? first->getGLProgramState() : nullptr;
}

void MeshCommand::drawPasses() {
    Technique* technique = _material->getTechnique();
    if (!technique) return;
    for (Pass* pass : technique->getPasses()) {
        pass->bind(_mv, true);
        draw();
        pass->unbind();
    }
}

void MeshCommand::preBatchDraw() {
    if (_material) return;
    if (glCapabilities().supportsShareableVAO && _vao == 0) buildVAO();
    if (_vao) {
        GL::bindVAO(_vao);
        return;
    }
    GLDispatch& gl = glDispatch();
    gl.BindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    if (_glProgramState) _glProgramState->applyAttributes(true);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
}

void MeshCommand::batchDraw() {
    if (_material) {
        drawPasses();
        return;
    }
    if (_glProgramState) _glProgramState->applyGLProgram(_mv);
    GL::bindTexture2D(_textureID);
    if (_stateBlock) _stateBlock->bind();
    draw();
}

void MeshCommand::postBatchDraw() {
    if (_material) return;
    if (_vao) {
        GL::bindVAO(0);
    } else {
        GLDispatch& gl = glDispatch();
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    }
    RenderState::StateBlock::restore(0);
}

void MeshCommand::execute() {
    GLDispatch& gl = glDispatch();
    gl.BindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    if (_material) {
        drawPasses();
    } else {
        if (_glProgramState) _glProgramState->apply(_mv);
        GL::bindTexture2D(_textureID);
        if (_stateBlock) _stateBlock->bind();
        draw();
    }
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void MeshCommand::buildVAO() {
    GLProgramState* state = vaoProgramState();
    releaseVAO();
    GLDispatch& gl = glDispatch();
    gl.GenVertexArraysOES(1, &_vao);
    GL::bindVAO(_vao);
    gl.BindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    const uint32_t flags = state ? state->getVertexAttribsFlags() : 0u;
    for (unsigned int i = 0; i < 16; ++i) {
        if (flags & (1u << i)) gl.EnableVertexAttribArray(i);
    }
    if (state) state->applyAttributes(false);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    GL::bindVAO(0);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void MeshCommand::releaseVAO() {
    if (!_vao) return;
    glDispatch().DeleteVertexArraysOES(1, &_vao);
    _vao = 0;
    GL::bindVAO(0);
}

} // namespace talvik2d
