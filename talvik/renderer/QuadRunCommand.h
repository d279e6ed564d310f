#pragma once

#include <cstddef>

#include "renderer/GLProgram.h"
#include "renderer/TrianglesCommand.h"

namespace talvik2d {

// Consecutive quads of one material that their owners queued through Renderer::addQuad instead of a command
// each: the renderer keeps each quad's vertices, already in world space, in one array (and its model-view where
// the program reads one), and the run stands in its queue where those commands would have stood. The renderer
// draws it as it would draw those commands one after another. Order 0, 2D, always batchable.
class QuadRunCommand : public TrianglesCommand {
public:
    QuadRunCommand() { _type = Kind::QuadRun; }

    // A new run of the material from the renderer's quad `first` on, whose model-views (kept only when the
    // program reads one) start at the renderer's `firstModelView`; false when the material would draw on its own
    // (a program state with uniform values of its own), which no run takes.
    bool start(unsigned int textureID, GLProgramState* glProgramState, BlendFunc blendType, size_t first,
               size_t firstModelView) {
        RenderCommand::init(0.0f, Mat4::IDENTITY, 0);
        _textureID = textureID;
        _blendType = blendType;
        _glProgramState = glProgramState;
        _glProgram = glProgramState ? glProgramState->getGLProgram() : nullptr;
        generateMaterialID();
        _first = _end = first;
        _firstModelView = firstModelView;
        const GLProgram::UniformFlags* uniforms = _glProgram ? &_glProgram->getUniformFlags() : nullptr;
        _keepsModelViews = uniforms && (uniforms->usesMV || uniforms->usesMVP || uniforms->usesNormal);
        return !isSkipBatching();
    }
    bool hasMaterial(unsigned int textureID, GLProgramState* glProgramState, BlendFunc blendType) const {
        return _textureID == textureID && _glProgramState == glProgramState && _blendType == blendType &&
               (!glProgramState || _glProgram == glProgramState->getGLProgram());
    }
    // The quads [first, end) of the renderer's array.
    size_t first() const { return _first; }
    size_t end() const { return _end; }
    void growTo(size_t end) { _end = end; }
    // Whether the program reads the model-view (GLProgram::setUniformsForBuiltins): then the renderer keeps each
    // quad's, from firstModelView() on, for the batch the quad ends.
    bool keepsModelViews() const { return _keepsModelViews; }
    size_t firstModelView() const { return _firstModelView; }
    // The quad being drawn stands in the command's triangles and model-view: the renderer treats it as a
    // one-quad command, and the batch it ends draws with its model-view, as that quad's command would.
    void point(const TexturedVertex* quad, const Mat4* modelView, const unsigned short* quadIndices) {
        _triangles.verts = const_cast<TexturedVertex*>(quad);
        _triangles.indices = const_cast<unsigned short*>(quadIndices);
        _triangles.vertCount = 4;
        _triangles.indexCount = 6;
        _modelView = modelView;
    }

private:
    size_t _first = 0;
    size_t _end = 0;
    size_t _firstModelView = 0;
    bool _keepsModelViews = false;
};

} // namespace talvik2d
