#include "renderer/PrimitiveDrawCommand.h"

#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Primitive.h"
#include "renderer/Renderer.h"

namespace talvik2d {

PrimitiveDrawCommand::PrimitiveDrawCommand() { _type = Kind::Primitive; }

PrimitiveDrawCommand::~PrimitiveDrawCommand() = default;

void PrimitiveDrawCommand::init(float globalOrder, unsigned int textureID, GLProgramState* glProgramState,
                                BlendFunc blendType, Primitive* primitive, const Mat4& mv, uint32_t flags) {
    RenderCommand::init(globalOrder, mv, flags);
    _textureID = textureID;
    _glProgramState = glProgramState;
    _blendType = blendType;
    _primitive = primitive;
    _mv = mv;
}

void PrimitiveDrawCommand::execute() const {
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_glProgramState) _glProgramState->apply(_mv);
    if (!_primitive) return;
    _primitive->draw();
    Renderer::countDrawCall(static_cast<uint64_t>(_primitive->getCount()));
}

} // namespace talvik2d
