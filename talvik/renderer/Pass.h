#pragma once

#include "renderer/RenderState.h"

namespace talvik2d {

class GLProgramState;
class Mat4;
class Node;
class Technique;
class VertexAttribBinding;

// One drawing of a technique: the program state (program, uniforms, textures), the vertex attribute
// binding, and through RenderState its own fixed-function state. Its parent is the technique.
class Pass : public RenderState {
public:
    // No program state and no attribute binding; autoreleased.
    static Pass* create(Technique* parent);
    static Pass* createWithGLProgramState(Technique* parent, GLProgramState* programState);

    GLProgramState* getGLProgramState() const { return _glProgramState; }
    // Retains the new state, releases the old one and marks the hash dirty.
    void setGLProgramState(GLProgramState* programState);

    VertexAttribBinding* getVertexAttributeBinding() const { return _vertexAttribBinding; }
    // Retains the new binding and releases the old one.
    void setVertexAttribBinding(VertexAttribBinding* binding);

    // Program name ^ texture name (all bits set without a texture) ^ the block hash, recomputed on
    // every call because blocks always report themselves dirty.
    unsigned int getHash();

    void bind(const Mat4& modelView);
    // Binds the attributes (when asked), applies the program state (the pass's own, or that of the
    // material's target node) and binds the texture and the blocks of material, technique and pass.
    void bind(const Mat4& modelView, bool bindAttributes);
    // Every masked state back to its default, then the attribute binding unbound.
    void unbind();

    // Own block values, texture and parent pointer; a clone of the program state; the same attribute
    // binding (shared).
    Pass* clone() const;

    Technique* getTechnique() const;

protected:
    Pass() = default;
    ~Pass() override;
    bool init(Technique* parent);
    bool initWithGLProgramState(Technique* parent, GLProgramState* programState);

    // The pass's program state, else the one of the node the material draws.
    GLProgramState* effectiveProgramState() const;

    GLProgramState* _glProgramState = nullptr;
    VertexAttribBinding* _vertexAttribBinding = nullptr;
};

} // namespace talvik2d
