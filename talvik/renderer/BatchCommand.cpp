#include "renderer/BatchCommand.h"

#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

namespace talvik2d {

BatchCommand::BatchCommand() { _type = Kind::Batch; }

BatchCommand::~BatchCommand() = default;

void BatchCommand::init(float globalZOrder, GLProgram* shader, BlendFunc blendType, TextureAtlas* textureAtlas,
                        const Mat4& modelViewTransform, uint32_t flags) {
    RenderCommand::init(globalZOrder, modelViewTransform, flags);
    Texture2D* texture = textureAtlas ? textureAtlas->getTexture() : nullptr;
    _textureID = texture ? texture->getName() : 0;
    _shader = shader;
    _blendType = blendType;
    _textureAtlas = textureAtlas;
    _mv = modelViewTransform;
}

void BatchCommand::execute() { draw(_shader, _mv, _textureID, _blendType, _textureAtlas, nullptr, 0); }

void BatchCommand::draw(GLProgram* shader, const Mat4& modelView, unsigned int textureID, BlendFunc blendType,
                        TextureAtlas* textureAtlas, const VertexQuad* quads, ssize_t quadCount) {
    if (shader) {
        shader->use();
        shader->setUniformsForBuiltins(modelView);
    }
    GL::bindTexture2D(textureID);
    GL::blendFunc(blendType.src, blendType.dst);
    if (!textureAtlas) return;
    if (quads)
        textureAtlas->drawQuadsFrom(quads, quadCount);
    else
        textureAtlas->drawQuads();
}

} // namespace talvik2d
