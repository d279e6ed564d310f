#include "physics3d-navigation/navmesh/NavMeshDebugDraw.h"

#include <DetourCrowd.h>
#include <DetourDebugDraw.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>

#include "physics3d-navigation/navmesh/NavMesh.h"
#include "physics3d-navigation/navmesh/NavMeshAgent.h"
#include "physics3d-navigation/navmesh/NavMeshObstacle.h"
#include "renderer/GLDispatch.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/Renderer.h"
#include "runtime/Director.h"

namespace talvik2d {

namespace {

unsigned int glModeOf(duDebugDrawPrimitives prim) {
    switch (prim) {
    case DU_DRAW_LINES:
        return GL_LINES;
    case DU_DRAW_TRIS:
        return GL_TRIANGLES;
    default:
        return 0; // points and quads are recorded, never drawn
    }
}

} // namespace

NavMeshDebugDraw::NavMeshDebugDraw() {
    _program = GLProgramCache::getInstance()
                   ? GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR)
                   : nullptr;
    _customCommand.setTransparent(true);
    _customCommand.set3D(true);
    _stateBlock = RenderState::StateBlock::create();
    if (_stateBlock) {
        _stateBlock->retain();
        _stateBlock->setCullFace(true);
        _stateBlock->setCullFaceSide(GL_BACK);
        _stateBlock->setDepthTest(true);
        _stateBlock->setBlend(true);
        _stateBlock->setBlendFunc(BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
    }
}

NavMeshDebugDraw::~NavMeshDebugDraw() { safeRelease(_stateBlock); }

void NavMeshDebugDraw::begin(duDebugDrawPrimitives prim, float size) {
    if (_hasOpen) return;
    _open = NavDebugPrimitive();
    _open.type = glModeOf(prim);
    _open.depthMask = _currentDepthMask;
    _open.start = static_cast<uint32_t>(_vertices.size());
    _open.size = size;
    _hasOpen = true;
}

void NavMeshDebugDraw::vertex(const float* pos, unsigned int color) { vertex(pos[0], pos[1], pos[2], color); }

void NavMeshDebugDraw::vertex(const float x, const float y, const float z, unsigned int color) {
    if (!_hasOpen) return;
    const float scale = 1.0f / 255.0f;
    _vertices.push_back(
        {x, y, z, static_cast<float>(color & 0xFF) * scale, static_cast<float>((color >> 8) & 0xFF) * scale,
         static_cast<float>((color >> 16) & 0xFF) * scale, static_cast<float>((color >> 24) & 0xFF) * scale});
    _dirty = true;
}

void NavMeshDebugDraw::end() {
    if (!_hasOpen) return;
    _open.end = static_cast<uint32_t>(_vertices.size());
    _primitives.push_back(_open);
    _hasOpen = false;
}

void NavMeshDebugDraw::clear() {
    _vertices.clear();
    _primitives.clear();
    _dirty = true;
}

void NavMeshDebugDraw::submit(Renderer* renderer) {
    if (!renderer) return;
    _customCommand.init(0.0f, Mat4::IDENTITY, RenderCommand::FLAGS_RENDER_AS_3D);
    _customCommand.func = [this] { renderBatch(Mat4::IDENTITY, 0); };
    renderer->addCommand(&_customCommand);
}

void NavMeshDebugDraw::renderBatch(const Mat4& transform, uint32_t /*flags*/) {
    // Taken when first drawn: the nav mesh may be loaded before there is a GL context.
    if (!_program) _program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR);
    if (!_program || !_stateBlock) return;
    _program->use();
    _program->setUniformsForBuiltins(transform);
    if (_dirty) {
        _buffer.upload(_vertices.data(), _vertices.size(), false);
        _dirty = false;
    }
    _buffer.bind();
    Renderer* stats = Director::getInstance() ? Director::getInstance()->getRenderer() : nullptr;
    for (const NavDebugPrimitive& primitive : _primitives) {
        if (primitive.type == 0 || primitive.end <= primitive.start) continue;
        _stateBlock->setDepthWrite(primitive.depthMask);
        if (primitive.type == GL_LINES) glDispatch().LineWidth(primitive.size);
        _stateBlock->bind();
        DebugVertexBuffer::draw(primitive.type, primitive.start, primitive.end - primitive.start);
        if (stats) {
            stats->addDrawnBatches(1);
            stats->addDrawnVertices(primitive.end - primitive.start);
        }
    }
    DebugVertexBuffer::unbind();
    // What follows in the frame finds GL at the renderer's defaults again.
    RenderState::StateBlock::restore(0);
    glDispatch().LineWidth(1.0f);
}

// ---- the nav mesh's drawing

void NavMesh::drawNavMeshScene() {
    drawObstacles();
    _debugDraw.depthMask(false);
    if (_navMesh && _navMeshQuery)
        duDebugDrawNavMeshWithClosedList(&_debugDraw, *_navMesh, *_navMeshQuery,
                                         DU_DRAWNAVMESH_OFFMESHCONS | DU_DRAWNAVMESH_CLOSEDLIST);
    drawAgents();
    drawOffMeshLinks();
    _debugDraw.depthMask(true);
}

void NavMesh::drawObstacles() {
    if (!_tileCache) return;
    for (NavMeshObstacle* component : _obstacleList) {
        if (!component) continue;
        const dtTileCacheObstacle* obstacle = _tileCache->getObstacleByRef(component->getObstacleID());
        if (!obstacle || obstacle->state == DT_OBSTACLE_EMPTY) continue;
        float bmin[3], bmax[3];
        _tileCache->getObstacleBounds(obstacle, bmin, bmax);
        unsigned int color = 0;
        if (obstacle->state == DT_OBSTACLE_PROCESSING)
            color = duRGBA(255, 255, 0, 128);
        else if (obstacle->state == DT_OBSTACLE_PROCESSED)
            color = duRGBA(255, 192, 0, 192);
        else if (obstacle->state == DT_OBSTACLE_REMOVING)
            color = duRGBA(220, 0, 0, 128);
        duDebugDrawCylinder(&_debugDraw, bmin[0], bmin[1], bmin[2], bmax[0], bmax[1], bmax[2], color);
        duDebugDrawCylinderWire(&_debugDraw, bmin[0], bmin[1], bmin[2], bmax[0], bmax[1], bmax[2], duDarkenCol(color),
                                2);
    }
}

namespace {

unsigned int agentStateColor(unsigned char targetState, int alpha) {
    switch (targetState) {
    case DT_CROWDAGENT_TARGET_FAILED:
        return duRGBA(255, 32, 16, alpha);
    case DT_CROWDAGENT_TARGET_VALID:
        return duRGBA(220, 220, 220, alpha);
    case DT_CROWDAGENT_TARGET_REQUESTING:
    case DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE:
        return duRGBA(208, 192, 224, alpha);
    case DT_CROWDAGENT_TARGET_WAITING_FOR_PATH:
        return duRGBA(173, 109, 237, alpha);
    case DT_CROWDAGENT_TARGET_VELOCITY:
        return duRGBA(141, 237, 109, alpha);
    default:
        return duRGBA(220, 220, 220, alpha);
    }
}

} // namespace

void NavMesh::drawAgents() {
    if (!_crowd) return;
    for (NavMeshAgent* component : _agentList) {
        if (!component || component->getAgentID() < 0) continue;
        const dtCrowdAgent* agent = _crowd->getAgent(component->getAgentID());
        if (!agent || !agent->active) continue;
        const float* p = agent->npos;
        const float r = component->getRadius();
        const float h = component->getHeight();
        duDebugDrawCircle(&_debugDraw, p[0], p[1], p[2], r, duRGBA(0, 0, 0, 32), 2.0f);
        duDebugDrawCylinder(&_debugDraw, p[0] - r, p[1] + r * 0.1f, p[2] - r, p[0] + r, p[1] + h, p[2] + r,
                            agentStateColor(agent->targetState, 128));
    }
    for (NavMeshAgent* component : _agentList) {
        if (!component || component->getAgentID() < 0) continue;
        const dtCrowdAgent* agent = _crowd->getAgent(component->getAgentID());
        if (!agent || !agent->active) continue;
        const float* p = agent->npos;
        const float radius = agent->params.radius;
        const float height = agent->params.height;
        duDebugDrawCircle(&_debugDraw, p[0], p[1] + height, p[2], radius, agentStateColor(agent->targetState, 192),
                          2.0f);
        duDebugDrawArrow(&_debugDraw, p[0], p[1] + height, p[2], p[0] + agent->vel[0], p[1] + height + agent->vel[1],
                         p[2] + agent->vel[2], 0.0f, 0.4f, duRGBA(0, 0, 0, 160), 2.0f);
    }
}

void NavMesh::drawOffMeshLinks() {
    if (!_geomData) return;
    const unsigned int base = duRGBA(0, 0, 0, 64);
    const unsigned int arc = duRGBA(192, 0, 128, 192);
    _debugDraw.begin(DU_DRAW_LINES, 2.0f);
    for (int i = 0; i < _geomData->linkCount; ++i) {
        const float* v = &_geomData->linkVertices[i * 6];
        _debugDraw.vertex(v[0], v[1], v[2], base);
        _debugDraw.vertex(v[0], v[1] + 0.2f, v[2], base);
        _debugDraw.vertex(v[3], v[4], v[5], base);
        _debugDraw.vertex(v[3], v[4] + 0.2f, v[5], base);
        duAppendCircle(&_debugDraw, v[0], v[1] + 0.1f, v[2], _geomData->linkRadii[i], base);
        duAppendCircle(&_debugDraw, v[3], v[4] + 0.1f, v[5], _geomData->linkRadii[i], base);
        duAppendArc(&_debugDraw, v[0], v[1], v[2], v[3], v[4], v[5], 0.25f,
                    (_geomData->linkDirections[i] & 1) ? 0.6f : 0.0f, 0.6f, arc);
    }
    _debugDraw.end();
}

} // namespace talvik2d
