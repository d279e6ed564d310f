#pragma once

#include <cstdint>
#include <sys/types.h>
#include <vector>

#include "renderer/TrianglesCommand.h"

namespace talvik2d {

class Renderer;
struct VertexQuad;

// Quads drawn as triangles: every quad command shares one index array that grows to the largest
// request; the arrays it replaced live until the command that replaced them is destroyed, because
// commands queued earlier in the frame may still point at them.
class QuadCommand : public TrianglesCommand {
public:
    QuadCommand();
    ~QuadCommand() override;

    // When the shared index array cannot grow to the quads (out of memory), the command draws nothing.
    void init(float globalOrder, unsigned int textureID, GLProgramState* shader, BlendFunc blendType, VertexQuad* quads,
              ssize_t quadCount, const Mat4& mv, uint32_t flags);

    // Queues this command for the quads, or the renderer's (Renderer::commandFor) when this one is queued
    // already since the queues were last emptied. The quads are copied when the renderer says a visit may change
    // them before the frame is drawn (the game may step a particle system, retint a label, between two visits);
    // otherwise they are read where they stand. The transform is always copied.
    void queue(Renderer* renderer, float globalOrder, unsigned int textureID, GLProgramState* shader,
               BlendFunc blendType, VertexQuad* quads, ssize_t quadCount, const Mat4& mv, uint32_t flags);

    // The shared array and its capacity in indices (null and -1 before the first quad command).
    static const unsigned short* getSharedIndices() { return s_sharedIndices; }
    static int getSharedIndexCapacity() { return s_sharedIndexCapacity; }

protected:
    // The quads' triangles on the shared indices (none when they cannot be made).
    Triangles quadTriangles(VertexQuad* quads, ssize_t quadCount);
    void reIndex(int indexCount);

    int _indexSize = -1;
    std::vector<unsigned short*> _ownedIndices;

    static unsigned short* s_sharedIndices;
    static int s_sharedIndexCapacity;
};

} // namespace talvik2d
