#pragma once

#include <cstdint>

#include "renderer/BlendFunc.h"
#include "renderer/RenderCommand.h"

namespace talvik2d {

class GLProgramState;
class Primitive;

// Draws one primitive with a texture, a blend and a program state, on its own (never batched).
class PrimitiveDrawCommand : public RenderCommand {
public:
    PrimitiveDrawCommand();
    ~PrimitiveDrawCommand() override;

    // Nothing is retained: the owner keeps the state and the primitive alive until the frame was drawn.
    void init(float globalOrder, unsigned int textureID, GLProgramState* glProgramState, BlendFunc blendType,
              Primitive* primitive, const Mat4& mv, uint32_t flags);

    // Texture, blend, program state, then the primitive; counted as one draw call by the director's renderer.
    void execute() const;

    uint32_t getMaterialID() const { return _materialID; }
    unsigned int getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    BlendFunc getBlendType() const { return _blendType; }
    Primitive* getPrimitive() const { return _primitive; }
    const Mat4& getModelView() const { return _mv; }

private:
    uint32_t _materialID = 0; // not used for batching: primitives always draw alone
    unsigned int _textureID = 0;
    GLProgramState* _glProgramState = nullptr;
    BlendFunc _blendType = BlendFunc::DISABLE;
    Primitive* _primitive = nullptr;
    Mat4 _mv;
};

} // namespace talvik2d
