#include "renderer/Renderer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

#include "renderer/BatchCommand.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLBufferUpload.h"
#include "renderer/GLCapabilities.h"
#include "renderer/GLDispatch.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/GroupCommand.h"
#include "renderer/GroupCommandManager.h"
#include "renderer/MeshCommand.h"
#include "renderer/PrimitiveDrawCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/QuadRunCommand.h"
#include "renderer/QuadVertexKernel.h"
#include "renderer/RenderState.h"
#include "renderer/RenderView.h"
#include "renderer/TrianglesCommand.h"
#include "device/DriverPacing.h"
#include "device/GLView.h"
#include "runtime/Director.h"
#include "runtime/Log.h"
#include "runtime/MatrixKernels.h"
#include "runtime/Rect.h"
#include "runtime/Ref.h"
#include "runtime/RoundEachStep.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

namespace {
// How many commands ahead of the one queued the render loop asks the memory for.
constexpr size_t kPrefetchAhead = 8;
// keep()'s blocks hold at least this much.
constexpr size_t kKeptBlockBytes = 64 * 1024;

bool shareableVAO() { return glCapabilities().supportsShareableVAO; }

// Quads in the shared quad pattern: the renderer's quad index buffer can draw them wherever they land.
constexpr unsigned short kQuadPattern[6] = {0, 1, 2, 3, 2, 1};

// Any other command than one sprite quad.
__attribute__((noinline)) bool isQuadPatternAtLength(const TrianglesCommand* cmd) {
    const int vertices = cmd->getVertexCount();
    const int indices = cmd->getIndexCount();
    if (vertices % 4 != 0 || indices != vertices / 4 * 6) return false;
    const unsigned short* i = cmd->getIndices();
    if (indices == 0 || i == QuadCommand::getSharedIndices()) return true;
    return indices == 6 && std::memcmp(i, kQuadPattern, sizeof(kQuadPattern)) == 0;
}

// The six indices of one quad: the shared quad indices, or their 12 bytes in two compares.
inline bool isQuadPatternOfOne(const unsigned short* i, const unsigned short* shared) {
    if (i == shared) return true;
    uint64_t head, patternHead;
    uint32_t tail, patternTail;
    std::memcpy(&head, i, sizeof(head));
    std::memcpy(&tail, i + 4, sizeof(tail));
    std::memcpy(&patternHead, kQuadPattern, sizeof(patternHead));
    std::memcpy(&patternTail, kQuadPattern + 4, sizeof(patternTail));
    return head == patternHead && tail == patternTail;
}

inline bool isQuadPattern(const TrianglesCommand* cmd) {
    if (cmd->getVertexCount() != 4 || cmd->getIndexCount() != 6) return isQuadPatternAtLength(cmd);
    // One sprite quad, the common case.
    return isQuadPatternOfOne(cmd->getIndices(), QuadCommand::getSharedIndices());
}

// A refused command is its owner's fault: out of the way of the commands that are drawn.
__attribute__((noinline, cold)) void refuseTriangles(const TrianglesCommand* cmd) {
    const int vertexCount = cmd->getVertexCount();
    const int indexCount = cmd->getIndexCount();
    if (static_cast<unsigned>(vertexCount) > static_cast<unsigned>(Renderer::VBO_SIZE) ||
        static_cast<unsigned>(indexCount) > static_cast<unsigned>(Renderer::INDEX_VBO_SIZE))
        log("Renderer: a triangles command of %d vertices and %d indices is not drawn (at most %d and %d)", vertexCount,
            indexCount, Renderer::VBO_SIZE, Renderer::INDEX_VBO_SIZE);
    else
        log("Renderer: a triangles command of %d vertices and %d indices is not drawn (no %s given)", vertexCount,
            indexCount, vertexCount > 0 && !cmd->getVertices() ? "vertices" : "indices");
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
    for (TexturedVertex* block : _runBlocks) std::free(block);
    if (_holdingFrees) Ref::endHoldFrees();
}

void Renderer::holdFrees() {
    _holdingFrees = true;
    Ref::holdFrees();
}

void Renderer::deleteBuffers() {
    GLDispatch& gl = glDispatch();
    bool vaoDeleted = false;
    for (VertexRingEntry& entry : _vertexRing) {
        if (entry.buffer) gl.DeleteBuffers(1, &entry.buffer);
        if (entry.vao && shareableVAO()) {
            gl.DeleteVertexArraysOES(1, &entry.vao);
            vaoDeleted = true;
        }
        entry = VertexRingEntry();
    }
    if (vaoDeleted) GL::bindVAO(0);
    _ringEntry = 0;
    if (_indexVBO) gl.DeleteBuffers(1, &_indexVBO);
    _indexVBO = 0;
    if (_quadIndexVBO) gl.DeleteBuffers(1, &_quadIndexVBO);
    _quadIndexVBO = 0;
    // Deleting a mapped buffer ends its mapping; quads written into the direct one are lost with it.
    _vertexBufferMapped = false;
    for (DirectBuffer& buffer : _directBuffers) buffer = DirectBuffer();
    _directOpen = false;
    _directTarget = false;
    _directFloor = 0;
    _vertexTarget = _verts;
    _canMapVertexBuffer = false;
}

void Renderer::initGLView() {
    deleteBuffers(); // a second view: the buffers are made again
    setupBuffer();
    _glViewAssigned = true;
}

void Renderer::setupBuffer() {
    GLDispatch& gl = glDispatch();
    // Outside any vertex array object: binding them there would change that object's index buffer.
    GL::bindVAO(0);
    fillQuadIndices(_indices, INDEX_VBO_SIZE / 6);
    gl.GenBuffers(1, &_quadIndexVBO);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadIndexVBO);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(_indices), _indices, GL_STATIC_DRAW);
    // The general index buffer and the vertex buffers get their storage at their first draw, which
    // uploads or allocates it anyway: made here they cost start-up megabytes a game may never draw.
    gl.GenBuffers(1, &_indexVBO);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (shareableVAO())
        setupVBOAndVAO();
    else
        setupVBO();
    _canMapVertexBuffer = GLBufferUpload::canMap();
}

void Renderer::setupVBOAndVAO() {
    GLDispatch& gl = glDispatch();
    for (VertexRingEntry& entry : _vertexRing) {
        gl.GenVertexArraysOES(1, &entry.vao);
        GL::bindVAO(entry.vao);
        gl.GenBuffers(1, &entry.buffer);
        gl.BindBuffer(GL_ARRAY_BUFFER, entry.buffer);
        entry.storage = 0;
        entry.directStorage = false;
        gl.EnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        gl.EnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        gl.EnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        pointTexturedVertexAttribs();
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadIndexVBO);
        entry.boundIndices = _quadIndexVBO;
    }
    GL::bindVAO(0);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Renderer::setupVBO() {
    GLDispatch& gl = glDispatch();
    for (VertexRingEntry& entry : _vertexRing) {
        gl.GenBuffers(1, &entry.buffer);
        entry.storage = 0;
        entry.directStorage = false;
    }
}

void Renderer::noRenderQueue(int renderQueueID) { log("Renderer: no render queue %d", renderQueueID); }

void Renderer::updateCurrentQueue() {
    const int id = _commandGroupStack.back();
    _currentQueue =
        id >= 0 && static_cast<size_t>(id) < _renderGroups.size() ? &_renderGroups[static_cast<size_t>(id)] : nullptr;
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
    if (_directOpen) endDirectQuads();
    runDeferred();
    if (_glViewAssigned) {
        if (_renderDepth == 0) ++_renderCount;
        ++_renderDepth;
        for (RenderCommandQueue& queue : _renderGroups) queue.sort();
        visitRenderQueue(_renderGroups[0]);
        --_renderDepth;
    }
    clean();
}

void Renderer::clean() {
    for (RenderCommandQueue& queue : _renderGroups) queue.clear();
    forgetQueuedTriangles();
    _lastBatchedMeshCommand = nullptr;
    _openRun = nullptr;
    ++_queueEpoch;
    // Inside a render the outer one's runs, commands and copies are still being read.
    if (_renderDepth == 0) {
        if (_directOpen) endDirectQuads();
        keepDirectCounts();
        // Quads of the direct buffer that no queue drew: its mapping ends with the frame's runs.
        for (int b = 0; b < _directBufferCount; ++b) {
            DirectBuffer& buffer = _directBuffers[b];
            if (buffer.mapped && buffer.entry >= 0)
                GLBufferUpload::unmap(GL_ARRAY_BUFFER, _vertexRing[buffer.entry].buffer);
            buffer = DirectBuffer();
        }
        _directBufferCount = 0;
        _directFirst = _directEnd = 0;
        _directSpillFrom = SIZE_MAX;
        _quadsExpectedEnd = 0;
        _directQueue = nullptr;
        _directTried = false;
        _runQuadCount = 0;
        _runModelViews.clear();
        _quadRunsUsed = 0;
        _frameTriangles.used = 0;
        _frameCustoms.used = 0;
        // A frame that took more than one block gives them up for one as large as all it kept, made at the next
        // request: a block too small for a request is passed over, so copies growing frame by frame would
        // otherwise add a block a frame.
        if (_keptBlocks.size() > 1) {
            _keptBlocks.clear();
            _keptBlockWanted = _keptFrameBytes;
        }
        _keptBlock = 0;
        _keptUsed = 0;
        _keptFrameBytes = 0;
    }
    // Inside a render the commands of the outer one are still being drawn.
    if (_holdingFrees && _renderDepth == 0) {
        _holdingFrees = false;
        Ref::endHoldFrees();
    }
}

void Renderer::runDeferred() {
    // By index, moved out first: a step may defer another, which runs in this pass too.
    for (size_t i = 0; i < _deferred.size(); ++i) {
        const std::function<void()> work = std::move(_deferred[i]);
        if (work) work();
    }
    _deferred.clear();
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

__attribute__((always_inline)) inline void Renderer::recordBatch(const TrianglesCommand* cmd, int indexCount) {
    // Consecutive commands of one batchable material share a draw call.
    const uint32_t materialID = cmd->getMaterialID();
    const bool batchable = !cmd->isSkipBatching();
    if (_openBatchMaterialID == materialID && batchable && _openBatchable) {
        TriBatchToDraw& batch = _triBatchesToDraw[_openBatch];
        batch.indicesToDraw += indexCount;
        batch.cmd = const_cast<TrianglesCommand*>(cmd);
    } else if (reserveBatches(_openBatch + 2)) {
        // The batch's indices start where its first vertices are: past quads drawn before from a direct buffer.
        _triBatchesToDraw[++_openBatch] = TriBatchToDraw{const_cast<TrianglesCommand*>(cmd), indexCount, _filledIndex};
    } else {
        _batchRecordsLost = true;
    }
    _openBatchMaterialID = materialID;
    // Once records are lost nothing joins a batch: the commands are dropped at the draw.
    _openBatchable = batchable && !_batchRecordsLost;
}

__attribute__((always_inline)) inline bool Renderer::acceptTriangles(TrianglesCommand* cmd) {
    if (_lastBatchedMeshCommand) flushMeshBatch();
    const int vertexCount = cmd->getVertexCount();
    const int indexCount = cmd->getIndexCount();
    // As unsigned, a negative count is out of range too.
    if (static_cast<unsigned>(vertexCount) > static_cast<unsigned>(VBO_SIZE) ||
        static_cast<unsigned>(indexCount) > static_cast<unsigned>(INDEX_VBO_SIZE) ||
        (vertexCount > 0 && !cmd->getVertices()) || (indexCount > 0 && !cmd->getIndices())) {
        refuseTriangles(cmd);
        return false;
    }
    // Below the direct buffer's quads, or in it once it is no longer mapped, nothing else is written.
    if (_filledVertex < _directFloor || _filledVertex + vertexCount > _targetVertices ||
        _filledIndex + indexCount > INDEX_VBO_SIZE) {
        if (_directTarget && _filledVertex + vertexCount > _targetVertices) wantDirectRoom(_filledVertex + vertexCount);
        drawBatchedTriangles();
    }
    if (_queuedTriangleCount == 0) openVertexTarget(vertexCount);
    ++_queuedTriangleCount;
    if (_queuedOnlyQuads && !isQuadPattern(cmd)) {
        // Every command so far was quads: their indices are the quad pattern up to here.
        _queuedOnlyQuads = false;
        fillQuadIndices(_indices, static_cast<size_t>(_filledIndex / 6));
    }

    recordBatch(cmd, indexCount);
    return true;
}


void Renderer::queueTriangles(TrianglesCommand* cmd) {
    if (acceptTriangles(cmd)) fillVerticesAndIndices(cmd, false);
}

namespace {

// The render's own steps for a command's vertices (fillVerticesAndIndices), where the quad kernel is not used.
void writeQuadVerticesPortable(const float* m, const TexturedVertex* in, TexturedVertex* out) {
    std::memcpy(out, in, sizeof(TexturedVertex) * 4);
    MatrixKernels::transformPoints(m, &in->vertices, sizeof(TexturedVertex), &out->vertices, sizeof(TexturedVertex), 4);
}

#ifdef TALVIK_QUAD_KERNEL_X86
bool cpuHasAvx() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}
const bool kCpuHasAvx = cpuHasAvx();

// A quad's 96 bytes in three 32-byte moves: the library's copy of a long span takes the string instructions,
// which cost as much a byte.
__attribute__((target("avx"))) void copyQuadsWide(TexturedVertex* to, const TexturedVertex* from, size_t quads) {
    auto* out = reinterpret_cast<char*>(to);
    const auto* in = reinterpret_cast<const char*>(from);
    for (size_t q = 0; q < quads; ++q, in += sizeof(TexturedVertex) * 4, out += sizeof(TexturedVertex) * 4) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 64));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), b);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 64), c);
    }
}
#endif

void copyQuads(TexturedVertex* to, const TexturedVertex* from, size_t quads) {
#ifdef TALVIK_QUAD_KERNEL_X86
    if (kCpuHasAvx) return copyQuadsWide(to, from, quads);
#endif
    std::memcpy(to, from, sizeof(TexturedVertex) * 4 * quads);
}

} // namespace

bool Renderer::startQuadRun(const TexturedVertex* quad, const Mat4& modelView, unsigned int textureID,
                            GLProgramState* glProgramState, BlendFunc blend) {
    if (!_quadRunsEnabled || !_currentQueue) return false;
    if (_quadRunsUsed == _quadRuns.size()) _quadRuns.emplace_back();
    QuadRunCommand* run = &_quadRuns[_quadRunsUsed];
    if (!run->start(textureID, glProgramState, blend, _runQuadCount, _runModelViews.size())) return false;
    ++_quadRunsUsed;
    // Asked again for every run: tests switch the matrix kernels between frames.
    const QuadVertexKernel::Writer kernel = QuadVertexKernel::writer();
    _runWriter = kernel ? kernel : &writeQuadVerticesPortable;
    // The direct buffer holds the runs of one list only, one after another.
    if (_directOpen && _currentQueue != _directQueue) endDirectQuads();
    if (!_directTried) startDirectQuads();
    _openRun = run;
    joinOpenRun(quad, modelView);
    if (!_holdingFrees) holdFrees();
    _currentQueue->push_back(run);
    return true;
}

template <class Command>
Command* Renderer::frameCommand(const Command* own, FrameCommands<Command>& pool) {
    if (pool.used == pool.commands.size()) pool.commands.emplace_back();
    Command* command = &pool.commands[pool.used++];
    command->takeForQueue(this, _queueEpoch);
    command->takeMarksOf(*own);
    return command;
}
template TrianglesCommand* Renderer::frameCommand(const TrianglesCommand*, FrameCommands<TrianglesCommand>&);
template CustomCommand* Renderer::frameCommand(const CustomCommand*, FrameCommands<CustomCommand>&);

size_t Renderer::getKeptCapacity() const {
    size_t bytes = 0;
    for (const KeptBlock& block : _keptBlocks) bytes += block.size;
    return bytes;
}

void* Renderer::keep(size_t bytes) {
    // Commands point into the blocks: one too small for the request is left for the next frame.
    _keptFrameBytes += (bytes + 15) & ~static_cast<size_t>(15);
    for (;;) {
        if (_keptBlock < _keptBlocks.size()) {
            KeptBlock& block = _keptBlocks[_keptBlock];
            const size_t at = (_keptUsed + 15) & ~static_cast<size_t>(15);
            if (at <= block.size && bytes <= block.size - at) {
                _keptUsed = at + bytes;
                return block.bytes.get() + at;
            }
            ++_keptBlock;
            _keptUsed = 0;
            continue;
        }
        KeptBlock block;
        block.size = std::max({kKeptBlockBytes, bytes, _keptBlockWanted});
        block.bytes.reset(new char[block.size]);
        _keptBlocks.push_back(std::move(block));
        _keptBlockWanted = 0;
    }
}

TrianglesCommand::Triangles Renderer::keepTriangles(const TrianglesCommand::Triangles& triangles) {
    TrianglesCommand::Triangles kept = triangles;
    if (triangles.vertCount > 0 && triangles.verts) {
        const size_t bytes = sizeof(TexturedVertex) * static_cast<size_t>(triangles.vertCount);
        kept.verts = static_cast<TexturedVertex*>(keep(bytes));
        std::memcpy(kept.verts, triangles.verts, bytes);
    }
    // The shared tables never change; the batching tells them apart from other indices.
    if (triangles.indices == QuadCommand::getSharedIndices()) {
    } else if (triangles.indexCount == 6 && triangles.indices &&
               std::memcmp(triangles.indices, kQuadPattern, sizeof(kQuadPattern)) == 0) {
        kept.indices = const_cast<unsigned short*>(kQuadPattern);
    } else if (triangles.indexCount > 0 && triangles.indices) {
        const size_t bytes = sizeof(unsigned short) * static_cast<size_t>(triangles.indexCount);
        kept.indices = static_cast<unsigned short*>(keep(bytes));
        std::memcpy(kept.indices, triangles.indices, bytes);
    }
    return kept;
}

void Renderer::addRunBlock() {
    _runBlocks.reserve(_runBlocks.size() + 1);
    void* block = std::malloc(sizeof(TexturedVertex) * 4 * kRunBlockQuads);
    if (!block) throw std::bad_alloc();
    _runBlocks.push_back(static_cast<TexturedVertex*>(block));
}

void Renderer::growRunTail(RunTail& tail) {
    closeRunTail(tail);
    // A full direct buffer: the quads after go into the next one, or the blocks. A full block: the next one
    // (openRunTail adds it).
    if (_directOpen && !mapDirectBuffer()) {
        endDirectQuads();
        _directSpillFrom = _runQuadCount;
    }
    tail = openRunTail();
}

namespace {

// Quads' indices in the quad pattern from vertex `base` on.
inline unsigned short* writeQuadIndices(unsigned short* out, unsigned short base, size_t quads) {
    for (size_t q = 0; q < quads; ++q, base = static_cast<unsigned short>(base + 4))
        for (int e = 0; e < 6; ++e) *out++ = static_cast<unsigned short>(base + kQuadPattern[e]);
    return out;
}

// What a run stands for while it draws quads of the direct buffer: never read (they are written already), but
// a command's vertices are not null.
const TexturedVertex kWrittenQuad[4] = {};
} // namespace

void Renderer::pointRunAt(QuadRunCommand* run, size_t k) {
    const Mat4* modelView =
        run->keepsModelViews() ? &_runModelViews[run->firstModelView() + (k - run->first())] : &Mat4::IDENTITY;
    const bool direct = k >= _directFirst && k < _directEnd;
    run->point(direct ? kWrittenQuad : runQuad(k), modelView, kQuadPattern);
}

int Renderer::directStorageWanted(int entry, size_t first) const {
    const int before = _vertexRing[entry].directWanted;
    const size_t expected = _quadsExpectedEnd > first ? _quadsExpectedEnd - first : 0;
    if (before < 0 && expected == 0) return VBO_SIZE;
    const int coming = 4 * static_cast<int>(std::min(expected, kQuadsABuffer));
    return std::min(static_cast<int>(VBO_SIZE), std::max({before, coming, 4}));
}

void Renderer::keepDirectCounts() {
    // What went on into the blocks once the buffers ran out would have gone into them (with any quads of later
    // runs that would not have: more storage than the sequence needs, never less).
    const size_t spilled = _directSpillFrom < _runQuadCount ? _runQuadCount - _directSpillFrom : 0;
    const size_t sequenceEnd = _directEnd + spilled;
    for (int b = 0; b < _directBufferCount; ++b) {
        const DirectBuffer& buffer = _directBuffers[b];
        if (buffer.entry < 0) continue;
        VertexRingEntry& entry = _vertexRing[buffer.entry];
        const size_t quads = sequenceEnd > buffer.first ? std::min(sequenceEnd - buffer.first, kQuadsABuffer) : 0;
        entry.directWanted = std::max(4 * static_cast<int>(quads), entry.directPeak);
    }
}

void Renderer::wantDirectRoom(int vertices) {
    if (!_vertexBufferMapped) return;
    VertexRingEntry& entry = _vertexRing[_ringEntry];
    entry.directPeak = std::max(entry.directPeak, std::min(vertices, static_cast<int>(VBO_SIZE)));
}

bool Renderer::startDirectQuads() {
    // Only a scene walk's runs: no game code runs between its visit and its draw, and none maps or draws from the
    // ring meanwhile. The walk's first run is the one asked (runs a game's own visits queued may come before it).
    if (_sceneWalks == 0 || _renderDepth > 0) return false;
    _directTried = true;
    if (!_glViewAssigned || !_canMapVertexBuffer || !_currentQueue) return false;
    // Drawn after a command that shares their batch, the quads would not be at the buffer's start.
    const std::vector<RenderCommand*>& list = _currentQueue->getSubQueue(RenderCommandQueue::GLOBALZ_ZERO);
    if (!list.empty()) {
        const RenderCommand::Kind kind = list.back()->getType();
        if (kind == RenderCommand::Kind::Triangles || kind == RenderCommand::Kind::QuadRun) return false;
    }
    GLDispatch& gl = glDispatch();
    if (!gl.MapBufferOES || !gl.UnmapBufferOES) return false;
    _directBufferCount = 0;
    _directSpillFrom = SIZE_MAX;
    if (!mapDirectBuffer()) return false;
    _directFirst = _directEnd = _runQuadCount;
    _directQueue = _currentQueue;
    _directOpen = true;
    return true;
}

bool Renderer::mapDirectBuffer() {
    if (_directBufferCount == kMostDirectBuffers) return false;
    // The buffer the render would take (nextRingEntry), idle for it: drawn from two or more renders before it (the
    // ones taken already are the next render's).
    int chosen = -1;
    for (int i = 0; i < kVertexRingSize; ++i) {
        const VertexRingEntry& entry = _vertexRing[i];
        if (!entry.buffer || (entry.lastRender != 0 && entry.lastRender + 2 > _renderCount + 1)) continue;
        if (chosen < 0 || entry.lastRender > _vertexRing[chosen].lastRender) chosen = i;
    }
    if (chosen < 0) return false;
    VertexRingEntry& entry = _vertexRing[chosen];
    // The driver makes a buffer's storage resident whole as it gives it: storage for all a buffer may hold costs
    // 1.5 MB however few quads it takes. New storage only where the storage held falls short, or spares three
    // steps.
    const int wanted = directStorageWanted(chosen, _runQuadCount);
    constexpr int step = 4 * kStorageStepQuads;
    if (entry.storage < wanted || entry.storage > wanted + 3 * step) {
        const int stepped = std::min(static_cast<int>(VBO_SIZE), (wanted / step + 2) * step);
        GLDispatch& gl = glDispatch();
        gl.BindBuffer(GL_ARRAY_BUFFER, entry.buffer);
        gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(TexturedVertex) * static_cast<size_t>(stepped)),
                      nullptr, GL_DYNAMIC_DRAW);
        gl.BindBuffer(GL_ARRAY_BUFFER, 0);
        entry.storage = stepped;
        entry.directStorage = true;
    }
    void* mapped = GLBufferUpload::map(GL_ARRAY_BUFFER, entry.buffer);
    if (!mapped) return false;
    // Taken for the next render: its other batches use the other buffers.
    entry.lastRender = _renderCount + 1;
    entry.directPeak = 0;
    _directBuffers[_directBufferCount++] = DirectBuffer{chosen, static_cast<TexturedVertex*>(mapped), true,
                                                        _runQuadCount, static_cast<size_t>(entry.storage / 4)};
    return true;
}

void Renderer::queueDirectQuads(QuadRunCommand* run, size_t k, size_t stop) {
    const DirectBuffer& buffer = _directBuffers[directBufferOf(k)];
    // Lost with the buffers (a new view between the visit and the draw).
    if (buffer.entry < 0) return;
    const int at = 4 * static_cast<int>(k - buffer.first);
    if (_queuedTriangleCount > 0 && (!_directTarget || _ringEntry != buffer.entry || _filledVertex != at))
        drawBatchedTriangles();
    if (_lastBatchedMeshCommand) flushMeshBatch();
    if (_queuedTriangleCount == 0) {
        // The batch starts at the quads' place in the buffer; below them it holds quads drawn already.
        _ringEntry = buffer.entry;
        _directTarget = true;
        _vertexBufferMapped = buffer.mapped;
        if (buffer.mapped) _vertexTarget = buffer.vertices;
        _directFloor = buffer.mapped ? 4 * static_cast<int>(std::min(_directEnd - buffer.first, buffer.quads)) : VBO_SIZE + 1;
        _targetVertices = 4 * static_cast<int>(buffer.quads);
        _filledVertex = at;
        _filledIndex = at / 4 * 6;
    }
    const int quads = static_cast<int>(stop - k);
    pointRunAt(run, stop - 1);
    recordBatch(run, 6 * quads);
    if (!_queuedOnlyQuads)
        writeQuadIndices(_indices + _filledIndex, static_cast<unsigned short>(_filledVertex), static_cast<size_t>(quads));
    _queuedTriangleCount += quads;
    _filledVertex += 4 * quads;
    _filledIndex += 6 * quads;
}

// The first quad of a batch as a one-quad command (acceptTriangles opens the batch or draws the full buffer),
// the ones after it that fit copied at once, as appendQuadRun takes its commands. A batch that a full buffer
// draws ends with the quad before: the run stands for that quad until then.
void Renderer::queueQuadRun(QuadRunCommand* run) {
    size_t k = run->first();
    const size_t end = run->end();
    while (k < end) {
        if (k >= _directFirst && k < _directEnd) {
            // Up to the end of the quad's buffer.
            const DirectBuffer& buffer = _directBuffers[directBufferOf(k)];
            const size_t stop = std::min({end, _directEnd, buffer.first + buffer.quads});
            queueDirectQuads(run, k, stop);
            k = stop;
            continue;
        }
        if (_filledVertex + 4 > _targetVertices || _filledIndex + 6 > INDEX_VBO_SIZE) {
            if (_directTarget && _filledVertex + 4 > _targetVertices) wantDirectRoom(_filledVertex + 4);
            drawBatchedTriangles();
        }
        pointRunAt(run, k);
        if (!acceptTriangles(run)) return;
        copyQuads(_vertexTarget + _filledVertex, runQuad(k), 1);
        fillVerticesAndIndices(run, true);
        ++k;
        if (!_openBatchable) continue;
        const size_t room =
            static_cast<size_t>(std::min((_targetVertices - _filledVertex) / 4, (INDEX_VBO_SIZE - _filledIndex) / 6));
        const size_t quads = std::min(room, end - k);
        if (quads == 0) continue;
        // Block by block: the blocks lie apart.
        for (size_t done = 0; done < quads;) {
            const size_t piece = std::min(quads - done, kRunBlockQuads - runSlot(k + done) % kRunBlockQuads);
            copyQuads(_vertexTarget + _filledVertex + 4 * done, runQuad(k + done), piece);
            done += piece;
        }
        if (!_queuedOnlyQuads)
            writeQuadIndices(_indices + _filledIndex, static_cast<unsigned short>(_filledVertex), quads);
        countAppendedQuads(static_cast<int>(quads), run);
        k += quads;
        pointRunAt(run, k - 1);
    }
}

// The two loops differ in the quad kernel only; each inlines acceptTriangles and fillVerticesAndIndices.
// By index: a custom command may queue more commands while the list is drawn.
void Renderer::visitList(const std::vector<RenderCommand*>& list) {
    for (size_t i = 0; i < list.size(); ++i) {
        RenderCommand* command = list[i];
        // Commands live inside their nodes, all over the heap: ask for the next ones early.
        if (i + kPrefetchAhead < list.size()) __builtin_prefetch(list[i + kPrefetchAhead]);
        if (command->getType() != RenderCommand::Kind::Triangles) {
            processRenderCommand(command);
            continue;
        }
        auto* cmd = static_cast<TrianglesCommand*>(command);
        if (acceptTriangles(cmd)) fillVerticesAndIndices(cmd, false);
    }
}

// Quads written past the filled part, all of the open batch: the counters, and the batch's last command.
inline void Renderer::countAppendedQuads(int quads, TrianglesCommand* last) {
    _queuedTriangleCount += quads;
    _filledVertex += 4 * quads;
    _filledIndex += 6 * quads;
    TriBatchToDraw& batch = _triBatchesToDraw[_openBatch];
    batch.indicesToDraw += 6 * quads;
    batch.cmd = last;
}

#ifdef TALVIK_QUAD_KERNEL_X86
// A run of sprite quads, each of the open batch's material and in the quad pattern: what acceptTriangles
// and fillVerticesAndIndices would do for each of them, with the checks that cannot fail inside such a
// run (the counts' range, the open vertex target, the mesh batch, a new batch record) made once for the
// run, and the counters moved once at its end. The first command that is anything else is left for the
// general path.
__attribute__((target("sse4.1,fma"), always_inline)) inline size_t
Renderer::appendQuadRun(const std::vector<RenderCommand*>& list, size_t i) {
    if (_queuedTriangleCount == 0 || !_openBatchable || _lastBatchedMeshCommand || _filledVertex < _directFloor) return i;
    const size_t size = list.size();
    const size_t room =
        static_cast<size_t>(std::min((_targetVertices - _filledVertex) / 4, (INDEX_VBO_SIZE - _filledIndex) / 6));
    const size_t end = i + std::min(room, size > i ? size - i : 0);
    RenderCommand* const* commands = list.data();
    const uint32_t materialID = _openBatchMaterialID;
    const unsigned short* shared = QuadCommand::getSharedIndices();
    const bool writeIndices = !_queuedOnlyQuads;
    TexturedVertex* out = _vertexTarget + _filledVertex;
    unsigned short* indexOut = _indices + _filledIndex;
    unsigned short base = static_cast<unsigned short>(_filledVertex);
    const size_t start = i;
    TrianglesCommand* last = nullptr;
    for (; i < end; ++i) {
        if (i + kPrefetchAhead < size) __builtin_prefetch(commands[i + kPrefetchAhead]);
        RenderCommand* command = commands[i];
        if (command->getType() != RenderCommand::Kind::Triangles) break;
        auto* cmd = static_cast<TrianglesCommand*>(command);
        if (cmd->getMaterialID() != materialID || cmd->isSkipBatching() || cmd->getVertexCount() != 4 ||
            cmd->getIndexCount() != 6 || !cmd->getVertices() || !cmd->getIndices() ||
            !isQuadPatternOfOne(cmd->getIndices(), shared))
            break;
        writeQuadVerticesFma(cmd->getModelView().m, cmd->getVertices(), out);
        out += 4;
        if (writeIndices) indexOut = writeQuadIndices(indexOut, base, 1);
        base = static_cast<unsigned short>(base + 4);
        last = cmd;
    }
    const int quads = static_cast<int>(i - start);
    if (quads > 0) countAppendedQuads(quads, last);
    return i;
}

__attribute__((target("sse4.1,fma"))) void Renderer::visitListWithQuadKernel(const std::vector<RenderCommand*>& list) {
    for (size_t i = appendQuadRun(list, 0); i < list.size(); i = appendQuadRun(list, i + 1)) {
        RenderCommand* command = list[i];
        if (i + kPrefetchAhead < list.size()) __builtin_prefetch(list[i + kPrefetchAhead]);
        if (command->getType() == RenderCommand::Kind::QuadRun) {
            queueQuadRun(static_cast<QuadRunCommand*>(command));
            continue;
        }
        if (command->getType() != RenderCommand::Kind::Triangles) {
            processRenderCommand(command);
            continue;
        }
        auto* cmd = static_cast<TrianglesCommand*>(command);
        if (!acceptTriangles(cmd)) continue;
        // In world space into the renderer's array while the command is at hand.
        const bool quad = cmd->getVertexCount() == 4;
        if (quad) writeQuadVerticesFma(cmd->getModelView().m, cmd->getVertices(), _vertexTarget + _filledVertex);
        fillVerticesAndIndices(cmd, quad);
    }
}
#else
void Renderer::visitListWithQuadKernel(const std::vector<RenderCommand*>& list) { visitList(list); }
#endif

void Renderer::visitRenderQueue(RenderCommandQueue& queue) {
    queue.saveRenderState();
    const bool quadKernel = QuadVertexKernel::writer() != nullptr;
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
        if (quadKernel)
            visitListWithQuadKernel(list);
        else
            visitList(list);
        flush();
    }
    queue.restoreRenderState();
}

void Renderer::processRenderCommand(RenderCommand* command) {
    switch (command->getType()) {
    case RenderCommand::Kind::Triangles:
        queueTriangles(static_cast<TrianglesCommand*>(command));
        break;
    case RenderCommand::Kind::QuadRun:
        queueQuadRun(static_cast<QuadRunCommand*>(command));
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

__attribute__((always_inline)) inline void Renderer::fillVerticesAndIndices(const TrianglesCommand* cmd,
                                                                            bool verticesWritten) {
    const int vertexCount = cmd->getVertexCount();
    const int indexCount = cmd->getIndexCount();
    if (!verticesWritten && vertexCount > 0) {
        // Straight from the command: whole records, then the positions over them.
        const TexturedVertex* in = cmd->getVertices();
        TexturedVertex* to = _vertexTarget + _filledVertex;
        std::memcpy(to, in, sizeof(TexturedVertex) * static_cast<size_t>(vertexCount));
        MatrixKernels::transformPoints(cmd->getModelView().m, &in->vertices, sizeof(TexturedVertex), &to->vertices,
                                       sizeof(TexturedVertex), static_cast<size_t>(vertexCount));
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
    while (capacity < count) capacity = capacity < 1 ? 500 : saturatedInt(capacity * 1.4);
    void* records = std::realloc(_triBatchesToDraw, sizeof(TriBatchToDraw) * static_cast<size_t>(capacity));
    if (!records) return false;
    _triBatchesToDraw = static_cast<TriBatchToDraw*>(records);
    _triBatchesToDrawCapacity = capacity;
    return true;
}

int Renderer::nextRingEntry() const {
    // The idle buffer drawn from last: frames of one batch then keep to one buffer, and the others' storage is
    // made only when a frame needs it. With none idle, the one drawn from longest ago (it is copied into).
    // The direct buffers are the direct quads' until the render ends: never another batch's (one entry at least is
    // none of them).
    int idle = -1, oldest = -1;
    for (int i = 0; i < kVertexRingSize; ++i) {
        if (isDirectEntry(i)) continue;
        const VertexRingEntry& entry = _vertexRing[i];
        if (oldest < 0 || entry.lastRender < _vertexRing[oldest].lastRender) oldest = i;
        if (entry.lastRender != 0 && entry.lastRender + 2 > _renderCount) continue;
        if (idle < 0 || entry.lastRender > _vertexRing[idle].lastRender) idle = i;
    }
    return idle >= 0 ? idle : oldest;
}

void Renderer::openVertexTarget(int vertices) {
    _ringEntry = nextRingEntry();
    VertexRingEntry& entry = _vertexRing[_ringEntry];
    GLDispatch& gl = glDispatch();
    if (!_canMapVertexBuffer || !gl.MapBufferOES || !gl.UnmapBufferOES || !entry.buffer) return;
    // Drawn from in this render or the one before: its draws may still run, and a mapping would wait for them.
    if (entry.lastRender != 0 && entry.lastRender + 2 > _renderCount) return;
    // A walk's buffer keeps the storage sized to its quads: full storage given it now would go back at the next
    // walk, and the heap would keep the 1.5 MB it took. The batch is cut where that storage ends instead.
    const bool keepDirect = entry.directStorage && entry.storage > 0 && entry.storage >= vertices;
    // Any other batch must fit the mapping.
    if (entry.storage != VBO_SIZE && !keepDirect) {
        gl.BindBuffer(GL_ARRAY_BUFFER, entry.buffer);
        gl.BufferData(GL_ARRAY_BUFFER, sizeof(_verts), nullptr, GL_DYNAMIC_DRAW);
        entry.storage = VBO_SIZE;
        entry.directStorage = false;
    }
    void* mapped = GLBufferUpload::map(GL_ARRAY_BUFFER, entry.buffer);
    if (!mapped) return; // copied from _verts at the draw instead
    _vertexTarget = static_cast<TexturedVertex*>(mapped);
    _targetVertices = entry.storage;
    _vertexBufferMapped = true;
}

bool Renderer::closeVertexTarget() {
    if (!_vertexBufferMapped) return true;
    const bool kept = GLBufferUpload::unmap(GL_ARRAY_BUFFER, _vertexRing[_ringEntry].buffer);
    for (int b = 0; b < _directBufferCount; ++b)
        if (_directBuffers[b].entry == _ringEntry) _directBuffers[b].mapped = false;
    _vertexBufferMapped = false;
    _vertexTarget = _verts;
    return kept;
}

void Renderer::drawBatchedTriangles() {
    if (_queuedTriangleCount == 0) return;
    if (_batchRecordsLost) {
        log("Renderer: no memory for batches; %d triangles commands dropped", _queuedTriangleCount);
        forgetQueuedTriangles();
        return;
    }
    // Written straight into the buffer: nothing to upload.
    const bool written = _vertexBufferMapped || _directTarget;
    if (!closeVertexTarget()) {
        log("Renderer: the vertex buffer lost its contents; %d triangles commands dropped", _queuedTriangleCount);
        forgetQueuedTriangles();
        return;
    }

    GLDispatch& gl = glDispatch();
    VertexRingEntry& entry = _vertexRing[_ringEntry];
    const GLsizeiptr vertexBytes = static_cast<GLsizeiptr>(sizeof(TexturedVertex) * _filledVertex);
    const unsigned int indexBuffer = _queuedOnlyQuads ? _quadIndexVBO : _indexVBO;
    if (shareableVAO()) {
        GL::bindVAO(entry.vao);
        if (!written) {
            gl.BindBuffer(GL_ARRAY_BUFFER, entry.buffer);
            // Fresh storage with the vertices: no wait for earlier draws from the buffer.
            gl.BufferData(GL_ARRAY_BUFFER, vertexBytes, _verts, GL_STATIC_DRAW);
            gl.BindBuffer(GL_ARRAY_BUFFER, 0);
            entry.storage = _filledVertex;
            entry.directStorage = false;
        }
        // The index buffer is the vertex array object's own state: bound again only when it changes.
        if (entry.boundIndices != indexBuffer) {
            gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
            entry.boundIndices = indexBuffer;
        }
    } else {
        gl.BindBuffer(GL_ARRAY_BUFFER, entry.buffer);
        if (!written) {
            gl.BufferData(GL_ARRAY_BUFFER, vertexBytes, _verts, GL_DYNAMIC_DRAW);
            entry.storage = _filledVertex;
            entry.directStorage = false;
        }
        GL::enableVertexAttribs(kTexturedVertexAttribs);
        pointTexturedVertexAttribs();
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    }
    if (!_queuedOnlyQuads)
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(unsigned short) * _filledIndex), _indices,
                      GL_STATIC_DRAW);

    for (int i = 0; i <= _openBatch; ++i) {
        const TriBatchToDraw& batch = _triBatchesToDraw[i];
        batch.cmd->useMaterial();
        // In chunks where the driver's bins are bounded (DriverPacing); one call otherwise (an empty batch too).
        int drawn = 0;
        do {
            const int count = std::min(batch.indicesToDraw - drawn, 3 * DriverPacing::roomTriangles());
            gl.DrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT,
                            reinterpret_cast<const void*>(static_cast<uintptr_t>(batch.offset + drawn) *
                                                          sizeof(unsigned short)));
            DriverPacing::drawn(count / 3);
            drawn += count;
        } while (drawn < batch.indicesToDraw);
        ++_drawnBatches;
        _drawnVertices += static_cast<uint64_t>(batch.indicesToDraw);
    }

    if (shareableVAO()) {
        GL::bindVAO(0);
    } else {
        gl.BindBuffer(GL_ARRAY_BUFFER, 0);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    if (_directTarget) entry.directPeak = std::max(entry.directPeak, _filledVertex);
    entry.lastRender = _renderCount;
    forgetQueuedTriangles();
}

void Renderer::forgetQueuedTriangles() {
    closeVertexTarget();
    _directTarget = false;
    _directFloor = 0;
    _targetVertices = VBO_SIZE;
    _queuedTriangleCount = 0;
    _queuedOnlyQuads = true;
    _filledVertex = 0;
    _filledIndex = 0;
    _openBatch = -1;
    _openBatchable = false;
    _batchRecordsLost = false;
}

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// The point (hx, hy, 0, 1) through a node's transform, then through the camera's view projection to clip
// space: the matrix kernels' steps (a product, then fused multiply-adds in column order, the zero and the one
// included), so the bits are theirs, in one call instead of two through the kernel table. Out of line: inlined,
// its library calls made every check save and restore registers, even on CPUs that never take it.
__attribute__((noinline)) void clipOfHalfExtentPortable(const float* m, const float* vp, float hx, float hy,
                                                        float* clip) {
    float p[3];
    for (int r = 0; r < 3; ++r)
        p[r] = std::fma(m[12 + r], 1.0f, std::fma(m[8 + r], 0.0f, std::fma(m[4 + r], hy, m[r] * hx)));
    for (int r = 0; r < 4; ++r)
        clip[r] = std::fma(vp[12 + r], 1.0f, std::fma(vp[8 + r], p[2], std::fma(vp[4 + r], p[1], vp[r] * p[0])));
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("fma"))) void clipOfHalfExtentFma(const float* m, const float* vp, float hx, float hy,
                                                        float* clip) {
    __m128 p = _mm_mul_ps(_mm_loadu_ps(m), _mm_set1_ps(hx));
    p = _mm_fmadd_ps(_mm_loadu_ps(m + 4), _mm_set1_ps(hy), p);
    p = _mm_fmadd_ps(_mm_loadu_ps(m + 8), _mm_setzero_ps(), p);
    p = _mm_fmadd_ps(_mm_loadu_ps(m + 12), _mm_set1_ps(1.0f), p);
    __m128 c = _mm_mul_ps(_mm_loadu_ps(vp), _mm_shuffle_ps(p, p, _MM_SHUFFLE(0, 0, 0, 0)));
    c = _mm_fmadd_ps(_mm_loadu_ps(vp + 4), _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1)), c);
    c = _mm_fmadd_ps(_mm_loadu_ps(vp + 8), _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 2, 2, 2)), c);
    c = _mm_fmadd_ps(_mm_loadu_ps(vp + 12), _mm_set1_ps(1.0f), c);
    _mm_storeu_ps(clip, c);
}

bool cpuHasFma() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma");
}
#endif

#if defined(__x86_64__) || defined(__i386__)
// Taken once at load: a function-local static would test its guard for every node drawn.
const bool kCpuHasFma = cpuHasFma();
#endif

void projectHalfExtent(const float* m, const float* vp, float hx, float hy, float* clip) {
#if defined(__x86_64__) || defined(__i386__)
    if (kCpuHasFma) return clipOfHalfExtentFma(m, vp, hx, hy, clip);
#endif
    clipOfHalfExtentPortable(m, vp, hx, hy, clip);
}

// Whether a node's centre under the transform m, projected by vp to window coordinates, lies in the visible
// rectangle grown by the node's half extents (edges included). size, origin, visible and window are pairs.
using CullTest = bool (*)(const float* m, const float* vp, const float* size, const float* origin, const float* visible,
                          const float* window);

// Any view projection: the point through the transform and the camera's matrix, as Camera::projectGL does.
TALVIK_ROUND_EACH_STEP bool insideProjected(const float* m, const float* vp, const float* size, const float* origin,
                                            const float* visible, const float* window) {
    TALVIK_ROUND_EACH_STEP_BODY
    const float hx = size[0] / 2, hy = size[1] / 2;
    float clip[4];
    projectHalfExtent(m, vp, hx, hy, clip);
    const float ndcX = clip[0] / clip[3], ndcY = clip[1] / clip[3];
    const float x = window[0] * (ndcX + 1.0f) * 0.5f, y = window[1] * (ndcY + 1.0f) * 0.5f;
    const float ex = std::max(std::fabs(hx * m[0] - hy * m[4]), std::fabs(hx * m[0] + hy * m[4]));
    const float ey = std::max(std::fabs(hx * m[1] - hy * m[5]), std::fabs(hx * m[1] + hy * m[5]));
    const float minX = origin[0] - ex, minY = origin[1] - ey;
    const float maxX = minX + (visible[0] + ex * 2), maxY = minY + (visible[1] + ey * 2);
    return x >= minX && x <= maxX && y >= minY && y <= maxY;
}

// Whether the view projection keeps clip x and y apart from z, and w apart from x and y: an orthographic view,
// or a perspective one looking straight down the z axis (the default cameras of both projections). The centre
// then reaches the window by a 2D affine map and a division by a w that only its depth moves.
inline bool isAffineInXY(const float* vp) {
    uint32_t bits[4];
    std::memcpy(&bits[0], vp + 3, 4);
    std::memcpy(&bits[1], vp + 7, 4);
    std::memcpy(&bits[2], vp + 8, 8);
    // Either zero.
    return ((bits[0] | bits[1] | bits[2] | bits[3]) << 1) == 0;
}

// insideProjected's steps with the terms such a view projection makes zero left out: each adds a zero to an
// exact sum, so the point and the extents keep their bits, and the answer its truth.
TALVIK_ROUND_EACH_STEP bool insideAffinePortable(const float* m, const float* vp, const float* size,
                                                 const float* origin, const float* visible, const float* window) {
    TALVIK_ROUND_EACH_STEP_BODY
    const float hx = size[0] / 2, hy = size[1] / 2;
    const float ax = hx * m[0], ay = hx * m[1];
    const float bx = hy * m[4], by = hy * m[5];
    const float px = std::fma(m[4], hy, ax) + m[12];
    const float py = std::fma(m[5], hy, ay) + m[13];
    const float pz = std::fma(m[6], hy, m[2] * hx) + m[14];
    const float w = vp[11] * pz + vp[15];
    const float cx = std::fma(vp[4], py, vp[0] * px) + vp[12];
    const float cy = std::fma(vp[5], py, vp[1] * px) + vp[13];
    const float x = window[0] * (cx / w + 1.0f) * 0.5f, y = window[1] * (cy / w + 1.0f) * 0.5f;
    const float ex = std::max(std::fabs(ax - bx), std::fabs(ax + bx));
    const float ey = std::max(std::fabs(ay - by), std::fabs(ay + by));
    const float minX = origin[0] - ex, minY = origin[1] - ey;
    const float maxX = minX + (visible[0] + ex * 2), maxY = minY + (visible[1] + ey * 2);
    return x >= minX && x <= maxX && y >= minY && y <= maxY;
}

#if defined(__x86_64__) || defined(__i386__)
inline __m128 loadPair(const float* p) { return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p))); }

// The same with x and y side by side.
__attribute__((target("fma"))) TALVIK_ROUND_EACH_STEP bool insideAffineFma(const float* m, const float* vp,
                                                                           const float* size, const float* origin,
                                                                           const float* visible, const float* window) {
    TALVIK_ROUND_EACH_STEP_BODY
    const __m128 half = _mm_mul_ps(loadPair(size), _mm_set1_ps(0.5f));
    const __m128 hx = _mm_shuffle_ps(half, half, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 hy = _mm_shuffle_ps(half, half, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 column1 = loadPair(m + 4);
    const __m128 a = _mm_mul_ps(loadPair(m), hx);
    const __m128 b = _mm_mul_ps(column1, hy);
    const __m128 p = _mm_add_ps(_mm_fmadd_ps(column1, hy, a), loadPair(m + 12));
    const __m128 depth =
        _mm_add_ss(_mm_fmadd_ss(_mm_load_ss(m + 6), hy, _mm_mul_ss(_mm_load_ss(m + 2), hx)), _mm_load_ss(m + 14));
    const __m128 w = _mm_add_ss(_mm_mul_ss(_mm_load_ss(vp + 11), depth), _mm_load_ss(vp + 15));
    __m128 c = _mm_mul_ps(loadPair(vp), _mm_shuffle_ps(p, p, _MM_SHUFFLE(0, 0, 0, 0)));
    c = _mm_add_ps(_mm_fmadd_ps(loadPair(vp + 4), _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1)), c), loadPair(vp + 12));
    const __m128 ndc = _mm_div_ps(c, _mm_shuffle_ps(w, w, _MM_SHUFFLE(0, 0, 0, 0)));
    const __m128 point =
        _mm_mul_ps(_mm_mul_ps(loadPair(window), _mm_add_ps(ndc, _mm_set1_ps(1.0f))), _mm_set1_ps(0.5f));
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 minus = _mm_and_ps(_mm_sub_ps(a, b), magnitude), plus = _mm_and_ps(_mm_add_ps(a, b), magnitude);
    // std::max(minus, plus): minus unless plus is greater, so a NaN gives what it gives there.
    const __m128 extent = _mm_max_ps(plus, minus);
    const __m128 low = _mm_sub_ps(loadPair(origin), extent);
    const __m128 high = _mm_add_ps(low, _mm_add_ps(loadPair(visible), _mm_mul_ps(extent, _mm_set1_ps(2.0f))));
    const __m128 in = _mm_and_ps(_mm_cmpge_ps(point, low), _mm_cmple_ps(point, high));
    return (_mm_movemask_ps(in) & 3) == 3;
}

// Whether the node's centre (the fused test's own sums, its depth among them) lies in the box, with the
// transform's terms small enough that the extents stay finite (Renderer::CullBox): then the node passes.
__attribute__((target("fma"), always_inline)) TALVIK_ROUND_EACH_STEP inline bool
insideCullBox(const float* m, const float* size, const float* lo, const float* hi) {
    TALVIK_ROUND_EACH_STEP_BODY
    const __m128 half = _mm_mul_ps(loadPair(size), _mm_set1_ps(0.5f));
    const __m128 column0 = _mm_loadu_ps(m), column1 = _mm_loadu_ps(m + 4);
    const __m128 hx = _mm_shuffle_ps(half, half, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 hy = _mm_shuffle_ps(half, half, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 centre = _mm_add_ps(_mm_fmadd_ps(column1, hy, _mm_mul_ps(column0, hx)), _mm_loadu_ps(m + 12));
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 largest = _mm_max_ps(_mm_max_ps(_mm_and_ps(column0, magnitude), _mm_and_ps(column1, magnitude)),
                                      _mm_and_ps(half, magnitude));
    // Terms up to 2^60 keep the extents' products and sums far from overflowing.
    const __m128 small = _mm_cmple_ps(largest, _mm_set1_ps(0x1p60f));
    const __m128 in = _mm_and_ps(_mm_cmpge_ps(centre, _mm_load_ps(lo)), _mm_cmple_ps(centre, _mm_load_ps(hi)));
    return _mm_movemask_ps(_mm_and_ps(in, small)) == 0xF;
}

// One coordinate of the centre's window point as the affine tests compute it, under a view projection whose x
// reads only the point's x and whose y only its y (vp[4] and vp[1] zero: the fused step adding them then adds
// a zero), at the clip w of depth zero. Axis 0 is x, 1 is y.
TALVIK_ROUND_EACH_STEP float affineWindowCoordinate(const float* vp, const float* window, int axis, float p, float w) {
    TALVIK_ROUND_EACH_STEP_BODY
    const float clip = vp[axis * 5] * p + vp[12 + axis];
    return window[axis] * (clip / w + 1.0f) * 0.5f;
}

// Floats in their order as integers (both zeros at 0), and back.
int64_t orderOfFloat(float f) {
    int32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits >= 0 ? bits : -static_cast<int64_t>(bits & 0x7fffffff);
}

float floatOfOrder(int64_t order) {
    const uint32_t bits = order >= 0 ? static_cast<uint32_t>(order) : (0x80000000u | static_cast<uint32_t>(-order));
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

// The least finite float for which a rising predicate holds; false where it holds for none.
template <class Predicate> bool leastFloatWhere(Predicate holds, float* least) {
    int64_t low = orderOfFloat(-FLT_MAX), high = orderOfFloat(FLT_MAX);
    if (!holds(floatOfOrder(high))) return false;
    while (low < high) {
        const int64_t middle = low + (high - low) / 2;
        if (holds(floatOfOrder(middle)))
            high = middle;
        else
            low = middle + 1;
    }
    *least = floatOfOrder(low);
    return true;
}

bool allFinite(std::initializer_list<float> values) {
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}
#endif

} // namespace

void Renderer::takeCullBox(const float* vp, const float* window) {
    _cullBox.viewProjection = vp;
    _cullBox.stamp = RenderView::getViewProjectionStamp();
    std::memcpy(_cullBox.window, window, sizeof(_cullBox.window));
    _cullBox.current = true;
    _cullBox.usable = false;
#if defined(__x86_64__) || defined(__i386__)
    // The box stands in for the fused test only.
    if (!kCpuHasFma || !isAffineInXY(vp) || vp[1] != 0.0f || vp[4] != 0.0f) return;
    // The test's w at depth zero (a zero times vp[11] adds nothing to a w that is not zero).
    const float w = vp[15];
    if (!allFinite({vp[0], vp[5], vp[11], vp[12], vp[13], w, window[0], window[1]}) || !(w > 0.0f) || !(vp[0] > 0.0f) ||
        !(vp[5] > 0.0f) || !(window[0] > 0.0f) || !(window[1] > 0.0f))
        return;
    // The window coordinate then rises with the centre's. The test keeps a centre whose coordinate lies between
    // origin - extent and (origin - extent) + (visible + 2 extent), extent >= 0 and finite: those bounds, rounded,
    // lie at or beyond origin and origin + visible less three units in the last place of |origin| + visible, well
    // inside the 2^-20 of it taken off here.
    const float* origin = &_visibleArea.origin.x;
    const float* visible = &_visibleArea.size.width;
    for (int axis = 0; axis < 2; ++axis) {
        const float o = origin[axis], v = visible[axis];
        if (!allFinite({o, v}) || v < 0.0f) return;
        const double far = static_cast<double>(o) + v - 0x1p-20 * (std::fabs(static_cast<double>(o)) + v);
        float highest = static_cast<float>(far);
        if (static_cast<double>(highest) > far) highest = std::nextafter(highest, -FLT_MAX);
        auto at = [&](float p) { return affineWindowCoordinate(vp, window, axis, p, w); };
        float low, beyond;
        if (!leastFloatWhere([&](float p) { return at(p) >= o; }, &low)) return;
        float high = FLT_MAX;
        if (leastFloatWhere([&](float p) { return at(p) > highest; }, &beyond)) high = std::nextafter(beyond, -FLT_MAX);
        if (!(low <= high) || !(at(high) <= highest)) return;
        _cullBox.lo[axis] = low;
        _cullBox.hi[axis] = high;
    }
    _cullBox.lo[2] = _cullBox.hi[2] = 0.0f;
    _cullBox.lo[3] = -INFINITY;
    _cullBox.hi[3] = INFINITY;
    _cullBox.usable = true;
#endif
}

void Renderer::takeVisibleArea(Director* director) {
    _visibleArea.director = director;
    _visibleArea.view = director->getOpenGLView();
    _visibleArea.geometryVersion = GLView::getGeometryVersion();
    _visibleArea.origin = director->getVisibleOrigin();
    _visibleArea.size = director->getVisibleSize();
    _cullBox.current = false;
}

void Renderer::takeCullInputs(Director* director, const RenderView* visiting) {
    const Mat4* viewProjection = visiting ? visiting->getCullingViewProjection() : nullptr;
    _cullInputs.viewProjection = viewProjection ? viewProjection->m : nullptr;
    // The view's projection to window coordinates (as the camera projects): the same operations give the same bits.
    _cullInputs.window = &director->getWinSize().width;
    if (viewProjection) {
        // The visible rectangle, grown by the node's half extents on every side.
        if (_visibleArea.director != director || _visibleArea.view != director->getOpenGLView() ||
            _visibleArea.geometryVersion != GLView::getGeometryVersion())
            takeVisibleArea(director);
        uint64_t windowBits, keyWindow;
        std::memcpy(&windowBits, _cullInputs.window, sizeof(windowBits));
        std::memcpy(&keyWindow, _cullBox.window, sizeof(keyWindow));
        if (_cullInputs.viewProjection != _cullBox.viewProjection ||
            RenderView::getViewProjectionStamp() != _cullBox.stamp || windowBits != keyWindow || !_cullBox.current)
            takeCullBox(_cullInputs.viewProjection, _cullInputs.window);
    }
    _cullInputs.boxed = viewProjection && _cullBox.usable;
    // Read after the view's answer, which may have rebuilt its matrix.
    _cullInputs.view = visiting;
    _cullInputs.director = director;
    _cullInputs.sceneEpoch = RenderView::getSceneEpoch();
    _cullInputs.stamp = RenderView::getViewProjectionStamp();
    _cullInputs.geometryVersion = GLView::getGeometryVersion();
}

// checkVisibility's steps before the test: false when nothing is culled; otherwise the camera's matrix and the
// window, the visible area and the cull box taken.
__attribute__((always_inline)) inline bool Renderer::cullInputsHold(Director* director) const {
    return RenderView::getVisiting() == _cullInputs.view && director == _cullInputs.director &&
           RenderView::getSceneEpoch() == _cullInputs.sceneEpoch &&
           RenderView::getViewProjectionStamp() == _cullInputs.stamp &&
           GLView::getGeometryVersion() == _cullInputs.geometryVersion;
}

__attribute__((always_inline)) inline bool Renderer::cullInputs(const float** vp, const float** window) {
    Director* director = Director::getInstance();
    if (!cullInputsHold(director)) takeCullInputs(director, RenderView::getVisiting());
    *vp = _cullInputs.viewProjection;
    *window = _cullInputs.window;
    return *vp != nullptr;
}

bool Renderer::checkVisibility(const Mat4& transform, const Size& size) {
#if defined(__x86_64__) || defined(__i386__)
    if (kCpuHasFma) return checkVisibilityFma(transform, size);
#endif
    return checkVisibilityPortable(transform, size);
}

bool Renderer::cullInputsHeld() const {
#if defined(__x86_64__) || defined(__i386__)
    return kCpuHasFma && _cullInputs.boxed && cullInputsHold(Director::getInstanceIfMade());
#else
    return false;
#endif
}

#if defined(__x86_64__) || defined(__i386__)
// Past the box as checkVisibilityFmaFully goes, with the inputs as they are: the key's counters, which a walk over
// held inputs no longer reads, stay out of the cache.
__attribute__((target("fma"))) bool Renderer::checkVisibilityHeld(const Mat4& transform, const Size& size) {
    if (insideCullBox(transform.m, &size.width, _cullBox.lo, _cullBox.hi)) return true;
    return checkVisibilityFmaTaken(transform, size, _cullInputs.viewProjection, _cullInputs.window);
}
#else
bool Renderer::checkVisibilityHeld(const Mat4& transform, const Size& size) { return checkVisibility(transform, size); }
#endif

bool Renderer::checkVisibilityPortable(const Mat4& transform, const Size& size) {
    const float *vp, *window;
    if (!cullInputs(&vp, &window)) return true;
    const CullTest test = isAffineInXY(vp) ? insideAffinePortable : insideProjected;
    return test(transform.m, vp, &size.width, &_visibleArea.origin.x, &_visibleArea.size.width, window);
}

#if defined(__x86_64__) || defined(__i386__)
// A node whose centre lies in the box of inputs that still hold passes with no call, and so no saved register.
__attribute__((target("fma"))) bool Renderer::checkVisibilityFma(const Mat4& transform, const Size& size) {
    // No director made: the inputs were taken with one, so they do not hold (and the full steps make one).
    if (_cullInputs.boxed && cullInputsHold(Director::getInstanceIfMade()) &&
        insideCullBox(transform.m, &size.width, _cullBox.lo, _cullBox.hi))
        return true;
    return checkVisibilityFmaFully(transform, size);
}

__attribute__((target("fma"))) bool Renderer::checkVisibilityFmaFully(const Mat4& transform, const Size& size) {
    const float *vp, *window;
    if (!cullInputs(&vp, &window)) return true;
    return checkVisibilityFmaTaken(transform, size, vp, window);
}

__attribute__((target("fma"))) bool Renderer::checkVisibilityFmaTaken(const Mat4& transform, const Size& size,
                                                                      const float* vp, const float* window) {
    const float* m = transform.m;
    if (_cullBox.usable && insideCullBox(m, &size.width, _cullBox.lo, _cullBox.hi)) return true;
    const float* origin = &_visibleArea.origin.x;
    const float* visible = &_visibleArea.size.width;
    return isAffineInXY(vp) ? insideAffineFma(m, vp, &size.width, origin, visible, window)
                            : insideProjected(m, vp, &size.width, origin, visible, window);
}
#endif

} // namespace talvik2d
