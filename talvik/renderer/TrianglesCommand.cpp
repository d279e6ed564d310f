#include "renderer/TrianglesCommand.h"

#include <xxhash.h>

#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"

namespace talvik2d {

TrianglesCommand::TrianglesCommand() { _type = Kind::Triangles; }

TrianglesCommand::~TrianglesCommand() = default;

void TrianglesCommand::generateMaterialID() {
    // A state with uniform values of its own cannot share a draw call with another command.
    if (_glProgramState && _glProgramState->getUniformCount() > 0) {
        _materialID = 0;
        setSkipBatching(true);
        return;
    }
    // Only this sets a triangles command's skip flag: a state without uniforms of its own batches again.
    setSkipBatching(false);
    const uint32_t key[4] = {_glProgram ? _glProgram->getProgram() : 0u, _textureID, _blendType.src, _blendType.dst};
    _materialID = XXH32(key, sizeof(key), 0);
}

void TrianglesCommand::useMaterial() const {
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_glProgramState) _glProgramState->apply(*_modelView);
}

} // namespace talvik2d
