#include "physics3d-navigation/physics3d/Physics3DDebugDrawer.h"

#include <algorithm>

#include "renderer/GLDispatch.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderState.h"
#include "renderer/Renderer.h"
#include "runtime/Director.h"

namespace talvik2d {

Physics3DDebugDrawer::Physics3DDebugDrawer() { reserveVertices(512); }

Physics3DDebugDrawer::~Physics3DDebugDrawer() = default;

void Physics3DDebugDrawer::reserveVertices(int count) {
    const int capacity = static_cast<int>(_vertices.size());
    if (capacity >= _count + count) return;
    _vertices.resize(static_cast<size_t>(capacity + std::max(capacity, count)));
}

void Physics3DDebugDrawer::drawLine(const btVector3& from, const btVector3& to, const btVector3& color) {
    reserveVertices(2);
    _vertices[static_cast<size_t>(_count++)] = {from.x(), from.y(), from.z(), color.x(), color.y(), color.z(), 1.0f};
    _vertices[static_cast<size_t>(_count++)] = {to.x(), to.y(), to.z(), color.x(), color.y(), color.z(), 1.0f};
    _dirty = true;
}

void Physics3DDebugDrawer::drawContactPoint(const btVector3& PointOnB, const btVector3& normalOnB, btScalar distance,
                                            int /*lifeTime*/, const btVector3& color) {
    drawLine(PointOnB, PointOnB + normalOnB * distance, color);
}

void Physics3DDebugDrawer::submit(Renderer* renderer) {
    if (!renderer) return;
    _customCommand.init(0.0f, Mat4::IDENTITY, 0);
    _customCommand.func = [this] { renderBatch(Mat4::IDENTITY, 0); };
    renderer->addCommand(&_customCommand);
}

void Physics3DDebugDrawer::renderBatch(const Mat4& transform, uint32_t /*flags*/) {
    // Taken when first drawn: the drawer may be made before there is a GL context.
    if (!_program) _program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR);
    if (!_program) return;
    _program->use();
    _program->setUniformsForBuiltins(transform);
    GL::setEnabled(GL_DEPTH_TEST, true);
    GL::blendFunc(GL_ONE, GL_ZERO);
    if (_dirty) {
        _buffer.upload(_vertices.data(), _vertices.size(), true);
        _dirty = false;
    }
    _buffer.bind();
    DebugVertexBuffer::draw(GL_LINES, 0, static_cast<size_t>(_count));
    DebugVertexBuffer::unbind();
    if (Director* director = Director::getInstance()) {
        if (Renderer* renderer = director->getRenderer()) {
            renderer->addDrawnBatches(1);
            renderer->addDrawnVertices(static_cast<uint64_t>(_count));
        }
    }
    GL::setEnabled(GL_DEPTH_TEST, false);
    if (RenderState::StateBlock* block = RenderState::StateBlock::getDefault()) block->setDepthTest(false);
}

} // namespace talvik2d
