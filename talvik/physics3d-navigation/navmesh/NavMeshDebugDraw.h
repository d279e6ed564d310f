#pragma once

#include <cstdint>
#include <vector>

#include <DebugDraw.h>

#include "physics3d-navigation/physics3d/DebugVertexBuffer.h"
#include "renderer/CustomCommand.h"
#include "renderer/RenderState.h"
#include "runtime/Mat4.h"

namespace talvik2d {

class GLProgram;
class Renderer;

struct NavDebugPrimitive {
    unsigned int type = 0; // GL mode: lines 1, triangles 4; points and quads 0, never drawn
    bool depthMask = true;
    uint32_t start = 0;
    uint32_t end = 0;
    float size = 1.0f;
};

// Detour's debug drawing collected as coloured primitives and drawn with one custom command.
class NavMeshDebugDraw : public duDebugDraw {
public:
    NavMeshDebugDraw();
    ~NavMeshDebugDraw() override;
    NavMeshDebugDraw(const NavMeshDebugDraw&) = delete;
    NavMeshDebugDraw& operator=(const NavMeshDebugDraw&) = delete;

    void depthMask(bool state) override { _currentDepthMask = state; }
    void texture(bool /*state*/) override {}
    void begin(duDebugDrawPrimitives prim, float size = 1.0f) override;
    void vertex(const float* pos, unsigned int color) override;
    void vertex(const float x, const float y, const float z, unsigned int color) override;
    void vertex(const float* /*pos*/, unsigned int /*color*/, const float* /*uv*/) override {}
    void vertex(const float /*x*/, const float /*y*/, const float /*z*/, unsigned int /*color*/, const float /*u*/,
                const float /*v*/) override {}
    void end() override;

    void clear();
    void submit(Renderer* renderer);
    void renderBatch(const Mat4& transform, uint32_t flags);

    const std::vector<DebugVertex>& getVertices() const { return _vertices; }
    const std::vector<NavDebugPrimitive>& getPrimitives() const { return _primitives; }
    bool isPrimitiveOpen() const { return _hasOpen; }

private:
    std::vector<DebugVertex> _vertices;
    std::vector<NavDebugPrimitive> _primitives;
    NavDebugPrimitive _open;
    bool _hasOpen = false;
    GLProgram* _program = nullptr;
    CustomCommand _customCommand;
    RenderState::StateBlock* _stateBlock = nullptr; // retained
    bool _currentDepthMask = true;
    DebugVertexBuffer _buffer;
    bool _dirty = true;
};

} // namespace talvik2d
