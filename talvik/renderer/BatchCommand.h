#pragma once

#include <sys/types.h>

#include "renderer/BlendFunc.h"
#include "renderer/RenderCommand.h"

namespace talvik2d {

class GLProgram;
class TextureAtlas;
struct VertexQuad;

// Draws a whole texture atlas with one program in one call (sprite and particle batch nodes).
class BatchCommand : public RenderCommand {
public:
    BatchCommand();
    ~BatchCommand() override;

    // The texture id is the atlas texture's; the atlas, the program and the transform are kept.
    void init(float globalZOrder, GLProgram* shader, BlendFunc blendType, TextureAtlas* textureAtlas,
              const Mat4& modelViewTransform, uint32_t flags);

    // Program and built-in uniforms, texture, blend, then the atlas's quads.
    void execute();
    // The same steps for an owner's own command: with `quads` (a copy of the atlas's), those instead.
    static void draw(GLProgram* shader, const Mat4& modelView, unsigned int textureID, BlendFunc blendType,
                     TextureAtlas* textureAtlas, const VertexQuad* quads, ssize_t quadCount);

    unsigned int getTextureID() const { return _textureID; }
    GLProgram* getProgram() const { return _shader; }
    BlendFunc getBlendType() const { return _blendType; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }

private:
    unsigned int _textureID = 0;
    GLProgram* _shader = nullptr;
    BlendFunc _blendType = BlendFunc::DISABLE;
    TextureAtlas* _textureAtlas = nullptr;
    Mat4 _mv;
};

} // namespace talvik2d
