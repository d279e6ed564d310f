#include "renderer/Renderer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "renderer/BatchCommand.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLCapabilities.h"
#include "renderer/GLDispatch.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/GroupCommand.h"
#include "renderer/GroupCommandManager.h"
#include "renderer/MeshCommand.h"
#include "renderer/PrimitiveDrawCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/QuadVertexKernel.h"
#include "renderer/RenderState.h"
#include "renderer/TrianglesCommand.h"
#include "runtime/Director.h"
#include "runtime/Log.h"
#include "runtime/MatrixKernels.h"
#include "runtime/Rect.h"
#include "scene/graph/Camera.h"
#include "scene/graph/Scene.h"

namespace talvik2d {

namespace {
// How many commands ahead of the one drawn the render loop asks the memory for.
constexpr size_t kPrefetchAhead = 4;

bool shareableVAO() { return glCapabilities().supportsShareableVAO; }

// Quads in the shared quad pattern: the renderer's quad index buffer can draw them wherever they land.
bool isQuadPattern(const TrianglesCommand* cmd) {
    const int vertices = cmd->getVertexCount();
    const int indices = cmd->getIndexCount();
    if (vertices % 4 != 0 || indices != vertices / 4 * 6) return false;
    const unsigned short* i = cmd->getIndices();
    // One sprite quad: the common case, compared without a call.
    if (vertices == 4 && i != QuadCommand::getSharedIndices())
        return i[0] == 0 && i[1] == 1 && i[2] == 2 && i[3] == 3 && i[4] == 2 && i[5] == 1;
    if (indices == 0 || i == QuadCommand::getSharedIndices()) return true;
    static constexpr unsigned short kQuadPattern[6] = {0, 1, 2, 3, 2, 1};
    return indices == 6 && std::memcmp(i, kQuadPattern, sizeof(kQuadPattern)) == 0;
}

// A refused command is its owner's fault: out of the way of the commands that are drawn.
__attribute__((noinline, cold)) void refuseTriangles(int vertexCount, int indexCount) {
    log("Renderer: a triangles command of %d vertices and %d indices is not drawn (at most %d and %d)", vertexCount,
        indexCount, Renderer::VBO_SIZE, Renderer::INDEX_VBO_SIZE);
}

constexpr uint32_t kTexturedVertexAttribs = (1u << GLProgram::VERTEX_ATTRIB_POSITION) |
                                            (1u << GLProgram::VERTEX_ATTRIB_COLOR) |
                                            (1u << GLProgram::VERTEX_ATTRIB_TEX_COORD);
} // namespace

void Renderer::countDrawCall(uint64_t vertices) {
    Director* director = Director::getInstance();
    Renderer* renderer = director ? director->getRenderer() : nullptr;
    if (!renderer) return;
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(vertices);
}

void Renderer::pointTexturedVertexAttribs() {
    constexpr GLsizei stride = sizeof(TexturedVertex);
    GLDispatch& gl = glDispatch();
    gl.VertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                           reinterpret_cast<const void*>(offsetof(TexturedVertex, vertices)));
    gl.VertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                           reinterpret_cast<const void*>(offsetof(TexturedVertex, colors)));
    gl.VertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                           reinterpret_cast<const void*>(offsetof(TexturedVertex, texCoords)));
}

Renderer::Renderer() {
    _groupCommandManager = new (std::nothrow) GroupCommandManager(this);
    _commandGroupStack.push_back(0);
    _renderGroups.emplace_back();
    updateCurrentQueue();
    _queuedTriangleCommands.reserve(BATCH_TRIAGCOMMAND_RESERVED_SIZE);
    std::memset(static_cast<void*>(_verts), 0, sizeof(_verts));
    _triBatchesToDraw = static_cast<TriBatchToDraw*>(std::malloc(sizeof(TriBatchToDraw) * _triBatchesToDrawCapacity));
    if (!_triBatchesToDraw) _triBatchesToDrawCapacity = 0;
}

Renderer::~Renderer() {
    _renderGroups.clear();
    _currentQueue = nullptr;
    if (_groupCommandManager) {
        _groupCommandManager->detachRenderer();
        _groupCommandManager->release();
    }
    deleteBuffers();
    std::free(_triBatchesToDraw);
}

void Renderer::deleteBuffers() {
    GLDispatch& gl = glDispatch();
    if (_buffersVBO[0] || _buffersVBO[1]) gl.DeleteBuffers(2, _buffersVBO);
    _buffersVBO[0] = _buffersVBO[1] = 0;
    if (_quadIndexVBO) gl.DeleteBuffers(1, &_quadIndexVBO);
    _quadIndexVBO = 0;
    if (_buffersVAO && shareableVAO()) {
        gl.DeleteVertexArraysOES(1, &_buffersVAO);
        GL::bindVAO(0);
    }
    _buffersVAO = 0;
}

void Renderer::initGLView() {
    deleteBuffers(); // a second view: the buffers are made again
    setupBuffer();
    _glViewAssigned = true;
}

void Renderer::setupBuffer() {
    if (shareableVAO())
        setupVBOAndVAO();
    else
        setupVBO();
    // Outside any vertex array object: binding it there would change that object's index buffer.
    GLDispatch& gl = glDispatch();
    fillQuadIndices(_indices, INDEX_VBO_SIZE / 6);
    gl.GenBuffers(1, &_quadIndexVBO);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadIndexVBO);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(_indices), _indices, GL_STATIC_DRAW);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Renderer::setupVBOAndVAO() {
    GLDispatch& gl = glDispatch();
    gl.GenVertexArraysOES(1, &_buffersVAO);
    GL::bindVAO(_buffersVAO);
    gl.GenBuffers(2, _buffersVBO);
    gl.BindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    gl.BufferData(GL_ARRAY_BUFFER, sizeof(_verts), _verts, GL_DYNAMIC_DRAW);
    gl.EnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    gl.EnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    gl.EnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    pointTexturedVertexAttribs();
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(_indices), _indices, GL_STATIC_DRAW);
    GL::bindVAO(0);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Renderer::setupVBO() {
    GLDispatch& gl = glDispatch();
    gl.GenBuffers(2, _buffersVBO);
    GL::bindVAO(0);
    gl.BindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    gl.BufferData(GL_ARRAY_BUFFER, sizeof(_verts), _verts, GL_DYNAMIC_DRAW);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(_indices), _indices, GL_STATIC_DRAW);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Renderer::noRenderQueue(int renderQueueID) { log("Renderer: no render queue %d", renderQueueID); }

void Renderer::updateCurrentQueue() {
    const int id = _commandGroupStack.back();
    _currentQueue = id >= 0 && static_cast<size_t>(id) < _renderGroups.size() ? &_renderGroups[static_cast<size_t>(id)]
                                                                             : nullptr;
}

void Renderer::pushGroup(int renderQueueID) {
    _commandGroupStack.push_back(renderQueueID);
    updateCurrentQueue();
}

void Renderer::popGroup() {
    // The main queue stays at the bottom.
    if (_commandGroupStack.size() > 1) _commandGroupStack.pop_back();
    updateCurrentQueue();
}

int Renderer::createRenderQueue() {
    _renderGroups.emplace_back();
    // A group pushed before its queue existed queues into it from now on.
    updateCurrentQueue();
    return static_cast<int>(_renderGroups.size()) - 1;
}

void Renderer::render() {
    if (_glViewAssigned) {
        for (RenderCommandQueue& queue : _renderGroups) queue.sort();
        visitRenderQueue(_renderGroups[0]);
    }
    clean();
}

void Renderer::clean() {
    for (RenderCommandQueue& queue : _renderGroups) queue.clear();
    _queuedTriangleCommands.clear();
    _queuedOnlyQuads = true;
    _filledVertex = 0;
    _filledIndex = 0;
    _lastBatchedMeshCommand = nullptr;
}

void Renderer::clear() {
    GLDispatch& gl = glDispatch();
    GL::setDepthWrite(true);
    gl.ClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    GL::setDepthWrite(false);
    if (RenderState::StateBlock* mirror = RenderState::StateBlock::getDefault()) mirror->setDepthWrite(false);
}

void Renderer::setDepthTest(bool enable) {
    GLDispatch& gl = glDispatch();
    RenderState::StateBlock* mirror = RenderState::StateBlock::getDefault();
    if (enable) {
        gl.ClearDepthf(1.0f);
        GL::setEnabled(GL_DEPTH_TEST, true);
        gl.DepthFunc(GL_LEQUAL);
        if (mirror) {
            mirror->setDepthTest(true);
            mirror->setDepthFunction(GL_LEQUAL);
        }
    } else {
        GL::setEnabled(GL_DEPTH_TEST, false);
        if (mirror) mirror->setDepthTest(false);
    }
    _isDepthTestFor2D = enable;
}

void Renderer::applyListState(bool depthTest, bool depthWrite, bool blend, bool cullFace) {
    GLDispatch& gl = glDispatch();
    RenderState::StateBlock* mirror = RenderState::StateBlock::getDefault();
    GL::setEnabled(GL_DEPTH_TEST, depthTest);
    GL::setDepthWrite(depthWrite);
    if (blend)
        gl.Enable(GL_BLEND);
    else
        gl.Disable(GL_BLEND);
    GL::invalidateBlendFunc();
    GL::setEnabled(GL_CULL_FACE, cullFace);
    if (mirror) {
        mirror->setDepthTest(depthTest);
        mirror->setDepthWrite(depthWrite);
        mirror->setBlend(blend);
        mirror->setCullFace(cullFace);
    }
}

inline void Renderer::queueTriangles(TrianglesCommand* cmd) {
    if (_lastBatchedMeshCommand) flushMeshBatch();
    const int vertexCount = cmd->getVertexCount();
    const int indexCount = cmd->getIndexCount();
    // As unsigned, a negative count is out of range too.
    if (static_cast<unsigned>(vertexCount) > static_cast<unsigned>(VBO_SIZE) ||
        static_cast<unsigned>(indexCount) > static_cast<unsigned>(INDEX_VBO_SIZE) ||
        (vertexCount > 0 && !cmd->getVertices()) || (indexCount > 0 && !cmd->getIndices())) {
        refuseTriangles(vertexCount, indexCount);
        return;
    }
    if (_filledVertex + vertexCount > VBO_SIZE || _filledIndex + indexCount > INDEX_VBO_SIZE) drawBatchedTriangles();
    _queuedTriangleCommands.push_back(cmd);
    if (_queuedOnlyQuads) _queuedOnlyQuads = isQuadPattern(cmd);
    _filledVertex += vertexCount;
    _filledIndex += indexCount;
}

void Renderer::visitRenderQueue(RenderCommandQueue& queue) {
    queue.saveRenderState();
    static constexpr RenderCommandQueue::QueueGroup kOrder[] = {
        RenderCommandQueue::GLOBALZ_NEG, RenderCommandQueue::OPAQUE_3D, RenderCommandQueue::TRANSPARENT_3D,
        RenderCommandQueue::GLOBALZ_ZERO, RenderCommandQueue::GLOBALZ_POS};
    for (RenderCommandQueue::QueueGroup group : kOrder) {
        const std::vector<RenderCommand*>& list = queue.getSubQueue(group);
        if (list.empty()) continue;
        switch (group) {
        case RenderCommandQueue::OPAQUE_3D:
            applyListState(true, true, false, true);
            break;
        case RenderCommandQueue::TRANSPARENT_3D:
            applyListState(true, false, true, true);
            break;
        default:
            applyListState(_isDepthTestFor2D, _isDepthTestFor2D, true, false);
            break;
        }
        // By index: a custom command may queue more commands while the list is drawn.
        for (size_t i = 0; i < list.size(); ++i) {
            RenderCommand* command = list[i];
            // Commands live inside their nodes, all over the heap: ask for the next ones early.
            if (i + kPrefetchAhead < list.size()) __builtin_prefetch(list[i + kPrefetchAhead]);
            if (command->getType() == RenderCommand::Kind::Triangles)
                queueTriangles(static_cast<TrianglesCommand*>(command));
            else
                processRenderCommand(command);
        }
        flush();
    }
    queue.restoreRenderState();
}

void Renderer::processRenderCommand(RenderCommand* command) {
    switch (command->getType()) {
    case RenderCommand::Kind::Triangles:
        queueTriangles(static_cast<TrianglesCommand*>(command));
        break;
    case RenderCommand::Kind::Mesh: {
        drawBatchedTriangles();
        auto* cmd = static_cast<MeshCommand*>(command);
        // Id 0 is a mesh whose owner gave it no material id: its buffers may be anyone's.
        if (!cmd->isSkipBatching() && _lastBatchedMeshCommand && cmd->getMaterialID() != MATERIAL_ID_DO_NOT_BATCH &&
            _lastBatchedMeshCommand->getMaterialID() == cmd->getMaterialID()) {
            cmd->batchDraw();
            break;
        }
        flushMeshBatch();
        if (cmd->isSkipBatching()) {
            cmd->execute();
        } else {
            cmd->preBatchDraw();
            cmd->batchDraw();
            _lastBatchedMeshCommand = cmd;
        }
        break;
    }
    case RenderCommand::Kind::Group: {
        flush();
        const int id = static_cast<GroupCommand*>(command)->getRenderQueueID();
        // Id 0 is the main queue itself: a group without an id of its own has nothing to draw.
        if (id > 0 && static_cast<size_t>(id) < _renderGroups.size()) visitRenderQueue(_renderGroups[id]);
        break;
    }
    case RenderCommand::Kind::Custom:
        flush();
        static_cast<CustomCommand*>(command)->execute();
        // Custom drawing may call GL directly.
        GL::forgetDepthAndCullState();
        break;
    case RenderCommand::Kind::Batch:
        flush();
        static_cast<BatchCommand*>(command)->execute();
        break;
    case RenderCommand::Kind::Primitive:
        flush();
        static_cast<PrimitiveDrawCommand*>(command)->execute();
        break;
    default:
        break;
    }
}

void Renderer::flushMeshBatch() {
    if (!_lastBatchedMeshCommand) return;
    _lastBatchedMeshCommand->postBatchDraw();
    _lastBatchedMeshCommand = nullptr;
}

void Renderer::flush() {
    drawBatchedTriangles();
    flushMeshBatch();
}

inline void Renderer::fillVerticesAndIndices(const TrianglesCommand* cmd, TexturedVertex* out,
                                            QuadVertexKernel::Writer writeQuad) {
    const int vertexCount = cmd->getVertexCount();
    const int indexCount = cmd->getIndexCount();
    const TexturedVertex* in = cmd->getVertices();
    TexturedVertex* to = out + _filledVertex;
    // A sprite's quad in one pass; anything else straight from the command to the destination: whole
    // records, then the positions over them.
    if (vertexCount != 4 || !writeQuad || !writeQuad(cmd->getModelView().m, in, to)) {
        if (vertexCount > 0) {
            std::memcpy(to, in, sizeof(TexturedVertex) * static_cast<size_t>(vertexCount));
            MatrixKernels::transformPoints(cmd->getModelView().m, &in->vertices, sizeof(TexturedVertex),
                                           &to->vertices, sizeof(TexturedVertex), static_cast<size_t>(vertexCount));
        }
    }
    if (!_queuedOnlyQuads) {
        const unsigned short* indices = cmd->getIndices();
        const unsigned short base = static_cast<unsigned short>(_filledVertex);
        for (int i = 0; i < indexCount; ++i)
            _indices[_filledIndex + i] = static_cast<unsigned short>(base + indices[i]);
    }
    _filledVertex += vertexCount;
    _filledIndex += indexCount;
}

bool Renderer::reserveBatches(int count) {
    if (_triBatchesToDraw && count <= _triBatchesToDrawCapacity) return true;
    int capacity = _triBatchesToDraw ? _triBatchesToDrawCapacity : 0;
    while (capacity < count) capacity = capacity < 1 ? 500 : static_cast<int>(capacity * 1.4);
    void* records = std::realloc(_triBatchesToDraw, sizeof(TriBatchToDraw) * static_cast<size_t>(capacity));
    if (!records) return false;
    _triBatchesToDraw = static_cast<TriBatchToDraw*>(records);
    _triBatchesToDrawCapacity = capacity;
    return true;
}

void Renderer::drawBatchedTriangles() {
    if (_queuedTriangleCommands.empty()) return;
    // There are never more batches than commands: the records grow (by 1.4) before the loop needs them.
    if (!reserveBatches(static_cast<int>(_queuedTriangleCommands.size()) + 1)) {
        log("Renderer: no memory for batches; %d triangles commands dropped",
            static_cast<int>(_queuedTriangleCommands.size()));
        _queuedTriangleCommands.clear();
        _queuedOnlyQuads = true;
        _filledVertex = 0;
        _filledIndex = 0;
        return;
    }

    GLDispatch& gl = glDispatch();
    const GLsizeiptr vertexBytes = static_cast<GLsizeiptr>(sizeof(TexturedVertex) * _filledVertex);
    // Fresh storage written through a mapping: no copy of the whole array, no wait for earlier draws.
    TexturedVertex* vertices = _verts;
    bool mapped = false;
    if (shareableVAO()) {
        GL::bindVAO(_buffersVAO);
        gl.BindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        gl.BufferData(GL_ARRAY_BUFFER, vertexBytes, nullptr, GL_STATIC_DRAW);
        if (void* memory = gl.MapBufferOES ? gl.MapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES) : nullptr) {
            vertices = static_cast<TexturedVertex*>(memory);
            mapped = true;
        }
    }

    _filledVertex = 0;
    _filledIndex = 0;
    _triBatchesToDraw[0] = TriBatchToDraw{nullptr, 0, 0};
    int batchesTotal = 0;
    uint32_t prevMaterialID = 0xFFFFFFFFu;
    bool prevBatchable = false; // the first command opens the first batch
    bool firstCommand = true;
    const QuadVertexKernel::Writer writeQuad = QuadVertexKernel::writer();

    for (TrianglesCommand* cmd : _queuedTriangleCommands) {
        const uint32_t currentMaterialID = cmd->getMaterialID();
        const bool batchable = !cmd->isSkipBatching();
        fillVerticesAndIndices(cmd, vertices, writeQuad);
        // The material id first: it differs where batches end.
        if (prevMaterialID == currentMaterialID && batchable && prevBatchable) {
            _triBatchesToDraw[batchesTotal].indicesToDraw += cmd->getIndexCount();
            _triBatchesToDraw[batchesTotal].cmd = cmd;
        } else {
            if (!firstCommand) {
                ++batchesTotal;
                _triBatchesToDraw[batchesTotal].offset =
                    _triBatchesToDraw[batchesTotal - 1].offset + _triBatchesToDraw[batchesTotal - 1].indicesToDraw;
            }
            _triBatchesToDraw[batchesTotal].cmd = cmd;
            _triBatchesToDraw[batchesTotal].indicesToDraw = cmd->getIndexCount();
        }
        prevMaterialID = currentMaterialID;
        prevBatchable = batchable;
        firstCommand = false;
    }

    if (shareableVAO()) {
        if (mapped)
            gl.UnmapBufferOES(GL_ARRAY_BUFFER);
        else
            gl.BufferData(GL_ARRAY_BUFFER, vertexBytes, _verts, GL_STATIC_DRAW);
        gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        gl.BindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        gl.BufferData(GL_ARRAY_BUFFER, vertexBytes, _verts, GL_DYNAMIC_DRAW);
        GL::enableVertexAttribs(kTexturedVertexAttribs);
        pointTexturedVertexAttribs();
    }
    if (_queuedOnlyQuads) {
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadIndexVBO);
    } else {
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(unsigned short) * _filledIndex), _indices,
                      GL_STATIC_DRAW);
    }

    for (int i = 0; i <= batchesTotal; ++i) {
        const TriBatchToDraw& batch = _triBatchesToDraw[i];
        batch.cmd->useMaterial();
        gl.DrawElements(GL_TRIANGLES, batch.indicesToDraw, GL_UNSIGNED_SHORT,
                        reinterpret_cast<const void*>(static_cast<uintptr_t>(batch.offset) * sizeof(unsigned short)));
        ++_drawnBatches;
        _drawnVertices += static_cast<uint64_t>(batch.indicesToDraw);
    }

    if (shareableVAO()) {
        GL::bindVAO(0);
    } else {
        gl.BindBuffer(GL_ARRAY_BUFFER, 0);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    _queuedTriangleCommands.clear();
    _queuedOnlyQuads = true;
    _filledVertex = 0;
    _filledIndex = 0;
}

bool Renderer::checkVisibility(const Mat4& transform, const Size& size) {
    Director* director = Director::getInstance();
    Scene* scene = director ? director->getRunningScene() : nullptr;
    Camera* visiting = Camera::getVisitingCamera();
    if (!scene || !visiting || visiting != scene->getDefaultCamera()) return true;

    Rect visibleRect(director->getVisibleOrigin(), director->getVisibleSize());
    const float hSizeX = size.width / 2;
    const float hSizeY = size.height / 2;
    Vec3 v3p(hSizeX, hSizeY, 0);
    transform.transformPoint(&v3p);
    const Vec2 v2p = visiting->projectGL(v3p);

    const float* m = transform.m;
    const float wshw = std::max(std::fabs(hSizeX * m[0] - hSizeY * m[4]), std::fabs(hSizeX * m[0] + hSizeY * m[4]));
    const float wshh = std::max(std::fabs(hSizeX * m[1] - hSizeY * m[5]), std::fabs(hSizeX * m[1] + hSizeY * m[5]));

    visibleRect.origin.x -= wshw;
    visibleRect.origin.y -= wshh;
    visibleRect.size.width += wshw * 2;
    visibleRect.size.height += wshh * 2;
    return visibleRect.containsPoint(v2p);
}

} // namespace talvik2d
