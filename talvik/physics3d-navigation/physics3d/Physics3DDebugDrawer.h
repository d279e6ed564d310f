#pragma once

#include <vector>

#include <LinearMath/btIDebugDraw.h>

#include "physics3d-navigation/physics3d/DebugVertexBuffer.h"
#include "renderer/CustomCommand.h"
#include "runtime/Mat4.h"

namespace talvik2d {

class GLProgram;
class Renderer;

// The world's debug drawer: the library's lines of one frame in one growing buffer, drawn with one line
// draw call through a custom command.
class Physics3DDebugDrawer : public btIDebugDraw {
public:
    // Wireframe, constraints and constraint limits.
    static constexpr int kDefaultDebugMode = DBG_DrawWireframe | DBG_DrawConstraints | DBG_DrawConstraintLimits;

    Physics3DDebugDrawer();
    ~Physics3DDebugDrawer() override;

    void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override;
    void drawContactPoint(const btVector3& PointOnB, const btVector3& normalOnB, btScalar distance, int lifeTime,
                          const btVector3& color) override;
    void reportErrorWarning(const char* /*warningString*/) override {}
    void draw3dText(const btVector3& /*location*/, const char* /*textString*/) override {}
    void setDebugMode(int debugMode) override { _debugMode = debugMode; }
    int getDebugMode() const override { return _debugMode; }

    void clearLines() override { _count = 0; }
    void submit(Renderer* renderer);
    void renderBatch(const Mat4& transform, uint32_t flags);

    int getVertexCount() const { return _count; }
    int getCapacity() const { return static_cast<int>(_vertices.size()); }
    const DebugVertex* getVertices() const { return _vertices.data(); }

private:
    void reserveVertices(int count);

    DebugVertexBuffer _buffer;
    std::vector<DebugVertex> _vertices; // the capacity, of which _count are used
    int _count = 0;
    CustomCommand _customCommand;
    GLProgram* _program = nullptr;
    bool _dirty = true;
    int _debugMode = kDefaultDebugMode;
};

} // namespace talvik2d
