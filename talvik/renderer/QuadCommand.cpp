#include "renderer/QuadCommand.h"

#include <climits>
#include <new>

#include "renderer/Renderer.h"
#include "renderer/TexturedVertex.h"
#include "runtime/Log.h"

namespace talvik2d {

unsigned short* QuadCommand::s_sharedIndices = nullptr;
int QuadCommand::s_sharedIndexCapacity = -1;

QuadCommand::QuadCommand() = default;

QuadCommand::~QuadCommand() {
    for (unsigned short* indices : _ownedIndices) delete[] indices;
}

void QuadCommand::init(float globalOrder, unsigned int textureID, GLProgramState* shader, BlendFunc blendType,
                       VertexQuad* quads, ssize_t quadCount, const Mat4& mv, uint32_t flags) {
    TrianglesCommand::init(globalOrder, textureID, shader, blendType, quadTriangles(quads, quadCount), mv, flags);
}

void QuadCommand::queue(Renderer* renderer, float globalOrder, unsigned int textureID, GLProgramState* shader,
                        BlendFunc blendType, VertexQuad* quads, ssize_t quadCount, const Mat4& mv, uint32_t flags) {
    TrianglesCommand* command = renderer->commandFor(this);
    Triangles triangles = quadTriangles(quads, quadCount);
    if (renderer->visitsMayChange()) triangles = renderer->keepTriangles(triangles);
    command->init(globalOrder, textureID, shader, blendType, triangles, mv, flags);
    renderer->addCommand(command);
}

QuadCommand::Triangles QuadCommand::quadTriangles(VertexQuad* quads, ssize_t quadCount) {
    // Beyond INT_MAX / 6 the index count of the triangles cannot be expressed; such a command is refused.
    if (quadCount < 0 || quadCount > INT_MAX / 6) {
        log("QuadCommand: %lld quads refused", static_cast<long long>(quadCount));
        quadCount = 0;
    }
    const int indexCount = static_cast<int>(quadCount * 6);
    // Commands queued before keep the arrays this one replaces (_ownedIndices).
    if (_indexSize < indexCount) reIndex(indexCount);

    Triangles triangles;
    if (s_sharedIndices && s_sharedIndexCapacity >= indexCount) {
        triangles.verts = reinterpret_cast<TexturedVertex*>(quads);
        triangles.indices = s_sharedIndices;
        triangles.vertCount = static_cast<int>(quadCount * 4);
        triangles.indexCount = indexCount;
    } // else the indices could not be made: nothing to draw
    return triangles;
}

void QuadCommand::reIndex(int indexCount) {
    if (s_sharedIndexCapacity < indexCount) {
        unsigned short* grown = new (std::nothrow) unsigned short[indexCount];
        if (!grown) {
            // The old array stays shared; this command gets no indices.
            log("QuadCommand: no memory for %d quad indices", indexCount);
            return;
        }
        if (s_sharedIndices) _ownedIndices.push_back(s_sharedIndices);
        s_sharedIndices = grown;
        s_sharedIndexCapacity = indexCount;
    }
    if (s_sharedIndexCapacity > 5) fillQuadIndices(s_sharedIndices, static_cast<size_t>(s_sharedIndexCapacity / 6));
    _indexSize = indexCount;
}

} // namespace talvik2d
