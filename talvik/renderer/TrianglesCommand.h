#pragma once

#include <cstdint>

#include "renderer/BlendFunc.h"
#include "renderer/GLProgramState.h"
#include "renderer/RenderCommand.h"

namespace talvik2d {

class GLProgram;
struct TexturedVertex;

// Indexed triangles of 2D vertices. The renderer copies consecutive commands with equal material ids
// into one vertex buffer, in world space, and draws them with one call.
class TrianglesCommand : public RenderCommand {
public:
    // Vertices and indices belong to the caller and must stay valid until the frame was drawn.
    struct Triangles {
        TexturedVertex* verts = nullptr;
        unsigned short* indices = nullptr;
        int vertCount = 0;
        int indexCount = 0;
    };

    TrianglesCommand();
    ~TrianglesCommand() override;

    // The index count is cut to a multiple of 3. The material id is computed again only when the
    // texture, the blend, the program state or that state's program changed. The transform is copied.
    // Inline: sprites queue one command per frame each.
    void init(float globalOrder, unsigned int textureID, GLProgramState* glProgramState, BlendFunc blendType,
              const Triangles& triangles, const Mat4& mv, uint32_t flags) {
        _mv = mv;
        initReading(globalOrder, textureID, glProgramState, blendType, triangles, _mv, flags);
    }
    // The same, but the transform is read where it stands when the frame is drawn, not copied: for an owner
    // whose transform lives as long as the command and stays as it is until the frame was drawn.
    void initReading(float globalOrder, unsigned int textureID, GLProgramState* glProgramState, BlendFunc blendType,
                     const Triangles& triangles, const Mat4& mv, uint32_t flags) {
        RenderCommand::init(globalOrder, mv, flags);
        _triangles = triangles;
        // A quad's six need no cut (and no division).
        if (triangles.indexCount != 6) _triangles.indexCount -= triangles.indexCount % 3;
        _modelView = &mv;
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

    // Renderer::commandFor's mark (QueueStamp::take).
    bool takeForQueue(const void* queue, uint64_t epoch) { return _queueStamp.take(queue, epoch); }

    // Binds the texture on unit 0, sets the blend and applies the program state with the transform.
    void useMaterial() const;

    uint32_t getMaterialID() const { return _materialID; }
    unsigned int getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    BlendFunc getBlendType() const { return _blendType; }
    const Triangles& getTriangles() const { return _triangles; }
    TexturedVertex* getVertices() const { return _triangles.verts; }
    const unsigned short* getIndices() const { return _triangles.indices; }
    int getVertexCount() const { return _triangles.vertCount; }
    int getIndexCount() const { return _triangles.indexCount; }
    const Mat4& getModelView() const { return *_modelView; }

protected:
    // 0 with skip batching for a state that holds uniform values of its own; otherwise a digest of the
    // program name, the texture and the blend factors.
    void generateMaterialID();

    // What the renderer reads of a command in a run of quads first: with the base's kind and flags it is the
    // command's first 64 bytes, one cache line more often than two.
    uint32_t _materialID = 0;
    unsigned int _textureID = 0;
    Triangles _triangles;
    const Mat4* _modelView = &_mv;             // _mv, or the owner's transform
    GLProgramState* _glProgramState = nullptr; // not retained
    GLProgram* _glProgram = nullptr;           // the state's program at the last material id
    BlendFunc _blendType = BlendFunc::DISABLE;
    Mat4 _mv;
    QueueStamp _queueStamp;
};

} // namespace talvik2d
