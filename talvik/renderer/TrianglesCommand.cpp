#include "renderer/TrianglesCommand.h"

#include <xxhash.h>

#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"

namespace talvik2d {

TrianglesCommand::TrianglesCommand() { _type = Kind::Triangles; }

TrianglesCommand::~TrianglesCommand() = default;

void TrianglesCommand::init(float globalOrder, unsigned int textureID, GLProgramState* glProgramState,
                            BlendFunc blendType, const Triangles& triangles, const Mat4& mv, uint32_t flags) {
    RenderCommand::init(globalOrder, mv, flags);
    _triangles = triangles;
    if (_triangles.indexCount % 3 != 0) _triangles.indexCount -= _triangles.indexCount % 3;
    _mv = mv;

    GLProgram* program = glProgramState ? glProgramState->getGLProgram() : nullptr;
    if (_textureID != textureID || _blendType != blendType || _glProgramState != glProgramState ||
        _glProgram != program) {
        _textureID = textureID;
        _blendType = blendType;
        _glProgramState = glProgramState;
        _glProgram = program;
        generateMaterialID();
    }
}

void TrianglesCommand::generateMaterialID() {
    // A state with uniform values of its own cannot share a draw call with another command.
    if (_glProgramState && _glProgramState->getUniformCount() > 0) {
        _materialID = 0;
        setSkipBatching(true);
        return;
    }
    const uint32_t key[4] = {_glProgram ? _glProgram->getProgram() : 0u, _textureID, _blendType.src, _blendType.dst};
    _materialID = XXH32(key, sizeof(key), 0);
}

void TrianglesCommand::useMaterial() const {
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_glProgramState) _glProgramState->apply(_mv);
}

} // namespace talvik2d
