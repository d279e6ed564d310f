#pragma once

#include <cstdint>
#include <sys/types.h>

#include "renderer/BlendFunc.h"
#include "renderer/RenderCommand.h"
#include "renderer/RenderState.h"

namespace talvik2d {

class GLProgramState;
class Material;

// An indexed draw of GL buffers, through a material (every pass of its current technique) or through a
// program state, a texture and a state block. The renderer batches consecutive mesh commands of equal
// material id: one preBatchDraw, a batchDraw each, one postBatchDraw.
class MeshCommand : public RenderCommand {
public:
    MeshCommand();
    ~MeshCommand() override;

    // Both forms mark the command 3D whatever the flags say (owners may clear it afterwards).
    void init(float globalZOrder, Material* material, unsigned int vertexBuffer, unsigned int indexBuffer,
              unsigned int primitive, unsigned int indexFormat, ssize_t indexCount, const Mat4& mv, uint32_t flags);
    void init(float globalZOrder, unsigned int textureID, GLProgramState* glProgramState,
              RenderState::StateBlock* stateBlock, unsigned int vertexBuffer, unsigned int indexBuffer,
              unsigned int primitive, unsigned int indexFormat, ssize_t indexCount, const Mat4& mv, uint32_t flags);

    // The batching key, from the draw's texture, program state, buffers and blend. Owners call it when
    // one of them changed; init does not.
    void genMaterialID(unsigned int texID, void* glProgramState, unsigned int vertexBuffer, unsigned int indexBuffer,
                       BlendFunc blend);
    uint32_t getMaterialID() const { return _materialID; }

    void preBatchDraw();
    void batchDraw();
    void postBatchDraw();
    // Draws the command alone.
    void execute();

    unsigned int getVertexArrayObject() const { return _vao; }
    Material* getMaterial() const { return _material; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    unsigned int getTextureID() const { return _textureID; }

protected:
    // What both forms of init store.
    void initDraw(float globalZOrder, unsigned int vertexBuffer, unsigned int indexBuffer, unsigned int primitive,
                  unsigned int indexFormat, ssize_t indexCount, const Mat4& mv, uint32_t flags);
    void buildVAO();
    void releaseVAO();
    // The state whose attributes a vertex array object records.
    GLProgramState* vaoProgramState() const;
    // One glDrawElements, counted by the director's renderer.
    void draw();
    // Every pass of the material's current technique: bind, draw, unbind.
    void drawPasses();

    uint32_t _materialID = 0;
    unsigned int _vao = 0;
    unsigned int _vertexBuffer = 0;
    unsigned int _indexBuffer = 0;
    unsigned int _primitive = 0;
    unsigned int _indexFormat = 0;
    ssize_t _indexCount = 0;
    Mat4 _mv;
    Material* _material = nullptr;                  // not retained
    GLProgramState* _glProgramState = nullptr;      // not retained
    RenderState::StateBlock* _stateBlock = nullptr; // not retained
    unsigned int _textureID = 0;
};

} // namespace talvik2d
