#include "renderer/Pass.h"

#include <new>

#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Material.h"
#include "renderer/Technique.h"
#include "renderer/Texture2D.h"
#include "renderer/VertexAttribBinding.h"
#include "runtime/Mat4.h"
#include "scene/graph/Node.h"

namespace talvik2d {

Pass* Pass::create(Technique* parent) {
    Pass* pass = new (std::nothrow) Pass();
    if (pass && pass->init(parent)) {
        pass->autorelease();
        return pass;
    }
    delete pass;
    return nullptr;
}

Pass* Pass::createWithGLProgramState(Technique* parent, GLProgramState* programState) {
    Pass* pass = new (std::nothrow) Pass();
    if (pass && pass->initWithGLProgramState(parent, programState)) {
        pass->autorelease();
        return pass;
    }
    delete pass;
    return nullptr;
}

bool Pass::init(Technique* parent) {
    if (!_state) return false;
    setParent(parent);
    return true;
}

bool Pass::initWithGLProgramState(Technique* parent, GLProgramState* programState) {
    if (!init(parent)) return false;
    setGLProgramState(programState);
    return true;
}

Pass::~Pass() {
    safeRelease(_glProgramState);
    safeRelease(_vertexAttribBinding);
}

void Pass::setGLProgramState(GLProgramState* programState) {
    if (programState == _glProgramState) return;
    safeRetain(programState);
    safeRelease(_glProgramState);
    _glProgramState = programState;
    _hashDirty = true;
}

void Pass::setVertexAttribBinding(VertexAttribBinding* binding) {
    if (binding == _vertexAttribBinding) return;
    safeRetain(binding);
    safeRelease(_vertexAttribBinding);
    _vertexAttribBinding = binding;
}

Technique* Pass::getTechnique() const { return static_cast<Technique*>(_parent); }

GLProgramState* Pass::effectiveProgramState() const {
    if (_glProgramState) return _glProgramState;
    Technique* technique = getTechnique();
    Material* material = technique ? technique->getMaterial() : nullptr;
    Node* target = material ? material->getTarget() : nullptr;
    return target ? target->getGLProgramState() : nullptr;
}

unsigned int Pass::getHash() {
    // The block never reports itself clean, so there is nothing to cache across calls.
    GLProgramState* programState = effectiveProgramState();
    GLProgram* program = programState ? programState->getGLProgram() : nullptr;
    const unsigned int programName = program ? program->getProgram() : 0u;
    const unsigned int textureName = _texture ? _texture->getName() : 0xFFFFFFFFu;
    _hash = programName ^ textureName ^ (_state ? _state->getHash() : 0u);
    _hashDirty = false;
    return _hash;
}

void Pass::bind(const Mat4& modelView) { bind(modelView, true); }

void Pass::bind(const Mat4& modelView, bool bindAttributes) {
    if (bindAttributes && _vertexAttribBinding) _vertexAttribBinding->bind();
    if (GLProgramState* programState = effectiveProgramState()) {
        programState->applyGLProgram(modelView);
        programState->applyUniforms();
    }
    RenderState::bind(this);
}

void Pass::unbind() {
    RenderState::StateBlock::restore(0);
    if (_vertexAttribBinding) _vertexAttribBinding->unbind();
}

Pass* Pass::clone() const {
    Pass* pass = new (std::nothrow) Pass();
    if (!pass || !pass->init(nullptr)) {
        delete pass;
        return nullptr;
    }
    RenderState::cloneInto(pass);
    if (_glProgramState) pass->setGLProgramState(_glProgramState->clone());
    pass->setVertexAttribBinding(_vertexAttribBinding);
    pass->autorelease();
    return pass;
}

} // namespace talvik2d
