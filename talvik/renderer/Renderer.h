#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "renderer/CustomCommand.h"
#include "renderer/QuadRunCommand.h"
#include "renderer/QuadVertexKernel.h"
#include "renderer/RenderCommandQueue.h"
#include "renderer/TexturedVertex.h"
#include "runtime/Mat4.h"
#include "runtime/RgbaFloatColor.h"
#include "runtime/Size.h"
#include "runtime/Vec2.h"

namespace talvik2d {

class Director;
class GroupCommandManager;
class MeshCommand;
class RenderView;
class TrianglesCommand;

// Collects the commands nodes queue while a scene is visited and draws them in a fixed order: per
// queue the negative-order, opaque 3D, transparent 3D, order-0 and positive-order lists, each with its
// depth, blend and cull state. Consecutive triangles commands of one material share a draw call through
// one vertex and index buffer; consecutive mesh commands of one material id are drawn as a batch.
// Owned by the director; main thread only.
class Renderer {
public:
    // The batching arrays live inside the renderer so batching never allocates. One triangles command
    // larger than these is refused with a log line.
    static constexpr int VBO_SIZE = 65536;
    static constexpr int INDEX_VBO_SIZE = VBO_SIZE * 6 / 4;
    static constexpr int MATERIAL_ID_DO_NOT_BATCH = 0;
    // Vertex buffers batches take, each the idle one drawn from last (nextRingEntry): one last drawn from two or
    // more renders ago. A frame renders twice (the scene, then the notification node), and the view waits at a
    // frame's start until the frame before is drawn, so that is a buffer of an earlier frame, whose draws are done:
    // mapping it waits for nothing. Frames of one batch thus take the same buffer every frame. A buffer gets
    // storage only when a frame needs it; a walk's direct quads may take all but one (kMostDirectBuffers), each
    // with storage for what the walk put into it the time before (kStorageStepQuads).
    static constexpr int kVertexRingSize = 5;
    // A direct buffer given storage gets room for one to two of these steps (in quads) past what it is to hold;
    // storage it has serves while it holds what is wanted with less than three steps to spare. So a count that
    // moves by less than a step from the one that gave the storage gives no buffer new storage.
    static constexpr int kStorageStepQuads = 512;

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Makes the GL buffers; until then render() draws nothing and drops the frame's commands.
    void initGLView();

    // Into the queue on top of the group stack.
    void addCommand(RenderCommand* command) {
        if (!command) return;
        if (_directOpen) endDirectQuads();
        if (!_currentQueue) {
            noRenderQueue(_commandGroupStack.back());
            return;
        }
        if (!_holdingFrees) holdFrees();
        _currentQueue->push_back(command);
    }
    void addCommand(RenderCommand* command, int renderQueueID) {
        if (!command) return;
        if (_directOpen) endDirectQuads();
        if (renderQueueID < 0 || static_cast<size_t>(renderQueueID) >= _renderGroups.size()) {
            noRenderQueue(renderQueueID);
            return;
        }
        if (!_holdingFrees) holdFrees();
        _renderGroups[static_cast<size_t>(renderQueueID)].push_back(command);
    }
    // A quad of four vertices in its owner's space, in the quad pattern, and its model-view: written into this
    // frame's array of run quads in world space now, so its owner may change it, or queue it again, before the
    // frame is drawn. Drawn as a triangles command of the material would be, queued now at order 0 in 2D: it
    // joins the run of such quads the current queue's order-0 list ends with when that run has the material, or
    // starts one there. False when it cannot be taken (no current queue, runs off, or a material that draws on
    // its own): the caller queues a command of its own instead.
    bool addQuad(const TexturedVertex* quad, const Mat4& modelView, unsigned int textureID,
                 GLProgramState* glProgramState, BlendFunc blend) {
        RenderCommandQueue* queue = _currentQueue;
        if (!queue) return false;
        const std::vector<RenderCommand*>& list = queue->getSubQueue(RenderCommandQueue::GLOBALZ_ZERO);
        if (list.empty() || list.back() != _openRun || !_openRun->hasMaterial(textureID, glProgramState, blend))
            return startQuadRun(quad, modelView, textureID, glProgramState, blend);
        joinOpenRun(quad, modelView);
        return true;
    }
    // addQuad's join for a caller that knows its quad's material is that of the quad it added last, which
    // addQuad took, with nothing queued since: the run is still the list's last command.
    void joinOpenRun(const TexturedVertex* quad, const Mat4& modelView) {
        RunTail tail = openRunTail();
        joinRunTail(tail, quad, modelView);
        closeRunTail(tail);
    }
    // joinOpenRun for a walk that adds quad after quad to the open run (Sprite::visitPlainSiblings), its steps
    // with their state in the caller's registers: openRunTail() after addQuad took a quad, then for each quad
    // of the run's material joinRunTail, then closeRunTail before anything else is queued or the walk ends.
    struct RunTail {
        TexturedVertex* at = nullptr;
        TexturedVertex* end = nullptr;
        QuadVertexKernel::Writer writer = nullptr;
        bool keepsModelViews = false;
    };
    RunTail openRunTail() {
        if (_directOpen) {
            const DirectBuffer& buffer = _directBuffers[_directBufferCount - 1];
            return RunTail{buffer.vertices + 4 * (_runQuadCount - buffer.first), buffer.vertices + 4 * buffer.quads,
                           _runWriter, _openRun->keepsModelViews()};
        }
        const size_t slot = runSlot(_runQuadCount);
        if (slot / kRunBlockQuads >= _runBlocks.size()) addRunBlock();
        _runTailBlock = _runBlocks[slot / kRunBlockQuads];
        _runTailFirst = _runQuadCount - slot % kRunBlockQuads;
        return RunTail{_runTailBlock + 4 * (slot % kRunBlockQuads), _runTailBlock + 4 * kRunBlockQuads, _runWriter,
                       _openRun->keepsModelViews()};
    }
    void joinRunTail(RunTail& tail, const TexturedVertex* quad, const Mat4& modelView) {
        if (tail.at == tail.end) growRunTail(tail);
        tail.writer(modelView.m, quad, tail.at);
        tail.at += 4;
        // Only a program that reads the model-view draws differently with the one its batch ends with.
        if (tail.keepsModelViews) _runModelViews.push_back(modelView);
    }
    // A walk about to add at most this many quads from its next one on (fewer where some are culled or hidden):
    // a direct buffer mapped for them gets storage for them where it has no count of its own yet.
    void expectQuads(size_t count) { _quadsExpectedEnd = _runQuadCount + count; }
    void closeRunTail(const RunTail& tail) {
        if (_directOpen) {
            const DirectBuffer& buffer = _directBuffers[_directBufferCount - 1];
            _runQuadCount = buffer.first + static_cast<size_t>(tail.at - buffer.vertices) / 4;
            _directEnd = _runQuadCount;
        } else {
            _runQuadCount = _runTailFirst + static_cast<size_t>(tail.at - _runTailBlock) / 4;
        }
        _openRun->growTo(_runQuadCount);
    }
    // For an owner that queues its one command each visit: that command, or, when it was queued already since the
    // queues were last emptied (the owner visited again before the frame is drawn, as a brush painting into a
    // render texture is), a command of the renderer's for this frame, so that each visit draws as it stood.
    // The renderer's command takes the marks of the owner's (order, transparency, 3D, depth) before the owner
    // initialises it.
    TrianglesCommand* commandFor(TrianglesCommand* own) {
        if (own->takeForQueue(this, _queueEpoch)) return own;
        return frameCommand(own, _frameTriangles);
    }
    CustomCommand* commandFor(CustomCommand* own) {
        if (own->takeForQueue(this, _queueEpoch)) return own;
        return frameCommand(own, _frameCustoms);
    }
    // The triangles' vertices (and indices, unless they are one quad's in the quad pattern) copied into storage
    // that lasts until the frame was drawn: for an owner that may change them, or queue them again, before then.
    // Throws std::bad_alloc when memory runs out.
    TrianglesCommand::Triangles keepTriangles(const TrianglesCommand::Triangles& triangles);
    // `count` records copied into the same storage (null for none).
    // The storage is held from frame to frame: at most what the largest frame kept, and that frame's blocks.
    template <class T>
    T* keepCopy(const T* from, size_t count) {
        static_assert(std::is_trivially_copyable_v<T>);
        if (count == 0 || !from) return nullptr;
        T* kept = static_cast<T*>(keep(sizeof(T) * count));
        std::memcpy(kept, from, sizeof(T) * count);
        return kept;
    }
    // Whether what a visit queues may change before the frame is drawn, so that its owner queues copies: the
    // game's own visits (a brush painted into a render texture between its steps) rather than the scene's walk,
    // where no game code runs until the frame is drawn.
    bool visitsMayChange() const { return _sceneWalks == 0; }
    // Held by Scene::render over its walk.
    class SceneWalk {
    public:
        explicit SceneWalk(Renderer* renderer) : _renderer(renderer) {
            if (_renderer) ++_renderer->_sceneWalks;
        }
        ~SceneWalk() {
            if (_renderer) --_renderer->_sceneWalks;
        }
        SceneWalk(const SceneWalk&) = delete;
        SceneWalk& operator=(const SceneWalk&) = delete;

    private:
        Renderer* _renderer;
    };
    // On by default; off, addQuad takes nothing (tests draw both ways).
    void setQuadRunsEnabled(bool enabled) { _quadRunsEnabled = enabled; }
    bool areQuadRunsEnabled() const { return _quadRunsEnabled; }
    void pushGroup(int renderQueueID);
    void popGroup();
    // Appends an empty queue; its index.
    int createRenderQueue();

    // Sorts and draws queue 0 (group queues where their commands stand), then forgets every command.
    // From the first command queued until the commands are forgotten outside any render, objects released
    // to zero are deleted only then (Ref::holdFrees): a script run among the commands, or between the visit
    // and the render, may remove a node whose command is still queued.
    void render();
    // Clears colour and depth with the clear colour; depth writes are off afterwards.
    void clear();
    // GL work that has to come before the next drawing but not sooner (the frame's clear, the view's wait for
    // the frame before, a camera's background): runs, in the order given, at the start of the next render(),
    // so the update and the visit before it overlap the driver's drawing of the frame before.
    void deferUntilDrawing(std::function<void()> work) { _deferred.push_back(std::move(work)); }
    void clean();

    void setClearColor(const RgbaFloatColor& clearColor) { _clearColor = clearColor; }
    const RgbaFloatColor& getClearColor() const { return _clearColor; }
    // The depth test of the 2D lists.
    void setDepthTest(bool enable);
    bool getDepthTest() const { return _isDepthTestFor2D; }

    // Whether a node of the size under the transform can be on screen; true unless the running scene's
    // default camera is visiting.
    bool checkVisibility(const Mat4& transform, const Size& size);
    // For a walk over nodes whose visits change none of the cull's inputs (no view, camera, director, window or
    // transform setter between): true when the inputs held by the last check still hold, and then, until the
    // walk ends, checkVisibilityHeld answers as checkVisibility with no look at them.
    bool cullInputsHeld() const;
    bool checkVisibilityHeld(const Mat4& transform, const Size& size);

    GroupCommandManager* getGroupCommandManager() const { return _groupCommandManager; }
    // The bytes of keepTriangles' and keepCopy's storage held now.
    size_t getKeptCapacity() const;
    // The room for run quads outside the vertex buffers, in whole blocks, made as frames needed it and kept.
    size_t getRunQuadCapacity() const { return _runBlocks.size() * kRunBlockQuads; }
    static constexpr size_t kRunBlockQuads = 4096;

    // Draw statistics: every draw call adds one batch and its index (or vertex) count.
    uint64_t getDrawnBatches() const { return _drawnBatches; }
    uint64_t getDrawnVertices() const { return _drawnVertices; }
    void addDrawnBatches(uint64_t number) { _drawnBatches += number; }
    void addDrawnVertices(uint64_t number) { _drawnVertices += number; }
    void clearDrawStats() {
        _drawnBatches = 0;
        _drawnVertices = 0;
    }

    // One draw call of the given vertex (or index) count, added to the director's renderer when there is one.
    static void countDrawCall(uint64_t vertices);
    // Points attributes 0, 1 and 2 at TexturedVertex records in the bound vertex buffer.
    static void pointTexturedVertexAttribs();

    bool isGLViewAssigned() const { return _glViewAssigned; }
    // While render() runs its commands: a script's drawing among them may change the scene.
    bool isRendering() const { return _renderDepth > 0; }
    size_t getRenderQueueCount() const { return _renderGroups.size(); }

protected:
    struct TriBatchToDraw {
        TrianglesCommand* cmd;
        int indicesToDraw;
        int offset;
    };

    void runDeferred();
    void setupBuffer();
    void setupVBOAndVAO();
    void setupVBO();
    void deleteBuffers();

    void visitRenderQueue(RenderCommandQueue& queue);
    void processRenderCommand(RenderCommand* command);
    // Commands of one list in order; with the quad kernel (when QuadVertexKernel::writer() is not null).
    void visitList(const std::vector<RenderCommand*>& list);
    void visitListWithQuadKernel(const std::vector<RenderCommand*>& list);
    // From list[i] on, the one-quad commands that join the open batch, checked only for what may differ
    // inside such a run; where the run stopped.
    size_t appendQuadRun(const std::vector<RenderCommand*>& list, size_t i);
    // Into the triangles waiting for a draw call (drawn first when they would not fit): its vertices in
    // world space into _vertexTarget, its indices into _indices unless every queued command is quads, and into
    // the open batch or a new one.
    void queueTriangles(TrianglesCommand* command);
    // queueTriangles up to the vertices: false for a command refused.
    bool acceptTriangles(TrianglesCommand* command);
    void forgetQueuedTriangles();
    // addQuad's new run (out of line: the join is the common case).
    __attribute__((noinline)) bool startQuadRun(const TexturedVertex* quad, const Mat4& modelView,
                                                unsigned int textureID, GLProgramState* glProgramState,
                                                BlendFunc blend);
    // commandFor's commands of the frame, made as needed (a deque keeps them where they are) and used again
    // every frame.
    template <class Command>
    struct FrameCommands {
        std::deque<Command> commands;
        size_t used = 0;
    };
    template <class Command>
    __attribute__((noinline)) Command* frameCommand(const Command* own, FrameCommands<Command>& pool);
    // keepTriangles' storage: bytes aligned to 16.
    void* keep(size_t bytes);
    // One more block of run quads (out of line: rare); throws std::bad_alloc as a vector's growth would.
    __attribute__((noinline)) void addRunBlock();
    // Quad k's slot among the run blocks' quads: the direct quads take none. k is not a direct quad.
    size_t runSlot(size_t k) const { return k < _directFirst ? k : k - (_directEnd - _directFirst); }
    const TexturedVertex* runQuad(size_t k) const {
        const size_t slot = runSlot(k);
        return _runBlocks[slot / kRunBlockQuads] + 4 * (slot % kRunBlockQuads);
    }
    // The tail closed, the room grown and the tail opened again.
    __attribute__((noinline)) void growRunTail(RunTail& tail);
    // A run's quads into the triangles waiting for a draw call, each as queueTriangles would take its command.
    void queueQuadRun(QuadRunCommand* run);
    // The run stands for its quad k (see QuadRunCommand::point).
    void pointRunAt(QuadRunCommand* run, size_t k);
    // The run's quads [k, stop), all written into the direct buffer by the visit, into the triangles waiting for a
    // draw call with no copy: they join the open batch where it is that buffer at their place, or start one there.
    void queueDirectQuads(QuadRunCommand* run, size_t k, size_t stop);
    // Whether the run the visit starts now may write its quads straight into a vertex buffer (see
    // _directBuffers), and then maps one for them.
    bool startDirectQuads();
    // One more buffer of the ring mapped for the direct quads after the ones taken; false when none may be.
    bool mapDirectBuffer();
    // The direct buffer quad k is in (every one before the last is full).
    int directBufferOf(size_t k) const {
        int b = 0;
        while (b + 1 < _directBufferCount && k >= _directBuffers[b + 1].first) ++b;
        return b;
    }
    // The vertices a direct buffer's storage is to hold now: its count of the time before, or what the walk
    // expects from quad first on, whichever is more; all it may hold where neither is known.
    int directStorageWanted(int entry, size_t first) const;
    // What each direct buffer of the render held, and what more would have gone into it, for its next storage.
    void keepDirectCounts();
    // The mapped direct target's batch needs `vertices` and has less storage: its next storage holds them.
    __attribute__((noinline)) void wantDirectRoom(int vertices);
    bool isDirectEntry(int entry) const {
        for (int b = 0; b < _directBufferCount; ++b)
            if (_directBuffers[b].entry == entry) return true;
        return false;
    }
    // No more quads go into the direct buffer this render: later ones go into the run blocks.
    void endDirectQuads() { _directOpen = false; }
    // The open batch's consecutive record for the material of cmd, or a new one at _filledIndex; indices added.
    void recordBatch(const TrianglesCommand* cmd, int indexCount);
    void countAppendedQuads(int quads, TrianglesCommand* last);
    void drawBatchedTriangles();
    // The ring's buffer for the next batch.
    int nextRingEntry() const;
    // Takes the next vertex buffer of the ring for the batch about to be filled, whose first command has
    // `vertices`, and points _vertexTarget at its own storage, mapped for writing, when the GL maps buffers and no
    // draw that may still be running reads it; at _verts otherwise (copied at the draw). Storage given for direct
    // quads is mapped as it is and bounds the batch (_targetVertices) when the command fits it.
    void openVertexTarget(int vertices);
    // Ends the mapping, if any, and points _vertexTarget at _verts again; false when GL lost what was
    // written through the mapping.
    bool closeVertexTarget();
    // The command's vertices in world space at _vertexTarget[_filledVertex...] unless verticesWritten; its
    // indices, moved to where its vertices are, into _indices unless every queued command is quads (the
    // quad index buffer serves).
    void fillVerticesAndIndices(const TrianglesCommand* command, bool verticesWritten);
    void flush();
    // Room for count batch records; false when memory runs out.
    bool reserveBatches(int count);
    void noRenderQueue(int renderQueueID);
    void holdFrees();
    // The queue on top of the group stack, looked up again whenever the stack or the queues change.
    void updateCurrentQueue();
    // Closes the open mesh batch, if any.
    void flushMeshBatch();
    // The list's GL state, mirrored into the default state block.
    void applyListState(bool depthTest, bool depthWrite, bool blend, bool cullFace);

    RgbaFloatColor _clearColor{0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<std::function<void()>> _deferred;
    std::deque<int> _commandGroupStack;
    // Index = render queue id. A deque: queues made while a queue is drawn leave the others where they are.
    std::deque<RenderCommandQueue> _renderGroups;
    // &_renderGroups[_commandGroupStack.back()], null when that id has no queue (a deque keeps its
    // elements where they are when it grows).
    RenderCommandQueue* _currentQueue = nullptr;
    MeshCommand* _lastBatchedMeshCommand = nullptr;
    // Triangles commands queued since the last draw of them; the batch records hold the ones that draw.
    int _queuedTriangleCount = 0;

    TexturedVertex _verts[VBO_SIZE];
    unsigned short _indices[INDEX_VBO_SIZE];

    // The vertex buffers batches take (nextRingEntry), each with its vertex array object where there are
    // shareable ones (kVertexRingSize of them).
    struct VertexRingEntry {
        unsigned int buffer = 0;
        unsigned int vao = 0;
        // The render count at its last draw; 0: never drawn from.
        uint64_t lastRender = 0;
        // The vertices its storage holds: VBO_SIZE for a mapped batch, a copied batch's own, a direct buffer's
        // what it was to hold (directStorageWanted).
        int storage = 0;
        // Its storage was given for a walk's direct quads (mapDirectBuffer), sized to them.
        bool directStorage = false;
        // The vertices it held, or would have, the last time it took direct quads (its quads, the sequence's
        // quads past it when it filled, and any batch written on past them); -1: never. And this time's most.
        int directWanted = -1;
        int directPeak = 0;
        // The index buffer bound in its vertex array object.
        unsigned int boundIndices = 0;
    };
    VertexRingEntry _vertexRing[kVertexRingSize];
    // The entry of the batch being filled.
    int _ringEntry = 0;
    uint64_t _renderCount = 0;
    // Where the queued triangles' vertices are written: the mapped ring buffer, or _verts; and how many it holds.
    TexturedVertex* _vertexTarget = _verts;
    int _targetVertices = VBO_SIZE;
    bool _vertexBufferMapped = false;
    // The GL maps buffers (GL_OES_mapbuffer).
    bool _canMapVertexBuffer = false;
    // The general index buffer (frames not only of quads).
    unsigned int _indexVBO = 0;
    // Indices of INDEX_VBO_SIZE / 6 quads, uploaded once: frames made only of quads draw with it.
    unsigned int _quadIndexVBO = 0;
    // Whether every queued triangles command is quads (4 vertices, then 6 indices 0 1 2 3 2 1, per quad).
    bool _queuedOnlyQuads = true;

    // The quads of this frame's runs in world space, four vertices each, numbered in the order they were added
    // (written by the kernel the render would use: QuadVertexKernel's, or MatrixKernels'); the model-views of
    // the quads of runs whose program reads one; the runs, made as needed and used again every frame (a deque
    // keeps them where they are); the run addQuad may join. The quads outside the direct buffers lie in blocks of
    // kRunBlockQuads, kept for later frames: growing copies nothing and leaves no outgrown array in the heap, and
    // the room past the last quad is less than a block. The open tail's block, and the number of its first quad.
    std::vector<TexturedVertex*> _runBlocks;
    TexturedVertex* _runTailBlock = nullptr;
    size_t _runTailFirst = 0;
    size_t _runQuadCount = 0;
    QuadVertexKernel::Writer _runWriter = nullptr;
    std::vector<Mat4> _runModelViews;
    // The quads [_directFirst, _directEnd) are not in the run blocks: the visit wrote them straight into buffers
    // of the ring, each holding `quads` from its `first` on: quad k into _directBuffers[b] (b = directBufferOf(k))
    // at vertex 4 (k - first), through its mapping while it is mapped; an entry of -1 was lost with the buffers. A
    // scene walk's first run takes the first when nothing queued before it in its list would share its batch, a
    // full one is followed by the next (copied, the quads would stand twice in memory: in the run blocks and in
    // the buffer), and they stay the runs' storage until anything else is queued (_directOpen): at the draw the
    // runs are then those buffers' content, in their order, each batch drawing straight from one. Reset when the
    // run blocks are. Where the buffers ran out (or none was idle), the sequence's later quads went into the
    // blocks from _directSpillFrom on. The walk's count of quads to come ends at _quadsExpectedEnd (0: none).
    static constexpr int kMostDirectBuffers = kVertexRingSize - 1;
    static constexpr size_t kQuadsABuffer = VBO_SIZE / 4;
    struct DirectBuffer {
        int entry = -1;
        TexturedVertex* vertices = nullptr;
        bool mapped = false;
        size_t first = 0;
        size_t quads = 0;
    };
    DirectBuffer _directBuffers[kMostDirectBuffers];
    int _directBufferCount = 0;
    size_t _directFirst = 0;
    size_t _directEnd = 0;
    size_t _directSpillFrom = SIZE_MAX;
    size_t _quadsExpectedEnd = 0;
    const RenderCommandQueue* _directQueue = nullptr;
    bool _directOpen = false;
    bool _directTried = false;
    // The open batch's target is a direct buffer; where other vertices may go into it (past its quads while it
    // is mapped, nowhere once it is not): below, the batch is drawn first.
    bool _directTarget = false;
    int _directFloor = 0;
    std::deque<QuadRunCommand> _quadRuns;
    size_t _quadRunsUsed = 0;
    QuadRunCommand* _openRun = nullptr;
    bool _quadRunsEnabled = true;
    // Stepped whenever the queues are emptied: a command taken for a queue with this number is still queued.
    uint64_t _queueEpoch = 1;
    int _sceneWalks = 0;
    // commandFor's commands, and keepTriangles' storage in blocks that never move (commands point into them);
    // both used again from the start every frame.
    FrameCommands<TrianglesCommand> _frameTriangles;
    FrameCommands<CustomCommand> _frameCustoms;
    struct KeptBlock {
        std::unique_ptr<char[]> bytes;
        size_t size = 0;
    };
    std::vector<KeptBlock> _keptBlocks;
    size_t _keptBlock = 0;
    size_t _keptUsed = 0;
    // What the frame's requests take in one block, each aligned; the size of the next block made.
    size_t _keptFrameBytes = 0;
    size_t _keptBlockWanted = 0;

    int _triBatchesToDrawCapacity = 500;
    TriBatchToDraw* _triBatchesToDraw = nullptr;

    int _filledVertex = 0;
    int _filledIndex = 0;
    // The last batch record of the queued triangles (-1: none), the material of its last command and whether
    // the next command may join it.
    int _openBatch = -1;
    uint32_t _openBatchMaterialID = 0;
    bool _openBatchable = false;
    // A batch record could not be made: the queued triangles are dropped when they would be drawn.
    bool _batchRecordsLost = false;

    bool _glViewAssigned = false;
    bool _holdingFrees = false;
    int _renderDepth = 0;
    uint64_t _drawnBatches = 0;
    uint64_t _drawnVertices = 0;
    bool _isDepthTestFor2D = false;

    GroupCommandManager* _groupCommandManager = nullptr;

    // The director's visible rectangle as checkVisibility last took it, kept while the director, its view and
    // every view's geometry stay the same (the getters behind it are virtual calls made for every node).
    struct VisibleArea {
        const void* director = nullptr;
        const void* view = nullptr;
        uint64_t geometryVersion = 0;
        Vec2 origin;
        Size size;
    };
    VisibleArea _visibleArea;
    void takeVisibleArea(Director* director);
    // Where a node's centre surely passes the cull whatever its extents, for the view projection and window
    // (their bits) and the visible area it was made for: lo <= centre <= hi in the node's transformed space,
    // x, y and the depth (zero) it holds for. A node inside needs no projection; the others take the full test.
    struct CullBox {
        // The camera's matrix it was made from, with the camera stamp then (RenderView::getViewProjectionStamp).
        const float* viewProjection = nullptr;
        uint64_t stamp = 0;
        uint32_t window[2] = {};
        bool current = false;
        bool usable = false;
        alignas(16) float lo[4] = {};
        alignas(16) float hi[4] = {};
    };
    CullBox _cullBox;
    void takeCullBox(const float* vp, const float* window);
    // What checkVisibility reads before its test (the visiting view's answer, a virtual call; the visible area;
    // the window; the cull box), taken again only when its key changes: the view visiting, the director, the
    // views' scene epoch and matrix stamp (RenderView) and the window geometry (GLView). Nodes drawn one after
    // another then share one take, and each reads the key alone.
    struct CullInputs {
        const void* view = nullptr;
        const void* director = nullptr;
        uint64_t sceneEpoch = 0;
        uint64_t stamp = 0;
        uint64_t geometryVersion = 0;
        // The view's matrix (null: nothing is culled) and the director's window size.
        const float* viewProjection = nullptr;
        const float* window = nullptr;
        // There is a matrix, and its cull box is usable.
        bool boxed = false;
    };
    CullInputs _cullInputs;
    bool cullInputsHold(Director* director) const;
    bool cullInputs(const float** vp, const float** window);
    // Out of line: the check for every node keeps no registers for the rare refresh.
    __attribute__((noinline)) void takeCullInputs(Director* director, const RenderView* visiting);
    // checkVisibility where the CPU has fused multiply-adds, and where not (out of line: the choice between
    // them saves no registers).
    bool checkVisibilityFma(const Mat4& transform, const Size& size);
    // checkVisibilityFma past the box of held inputs.
    __attribute__((noinline)) bool checkVisibilityFmaFully(const Mat4& transform, const Size& size);
    // Its test with the inputs taken (the view's matrix not null).
    bool checkVisibilityFmaTaken(const Mat4& transform, const Size& size, const float* vp, const float* window);
    __attribute__((noinline)) bool checkVisibilityPortable(const Mat4& transform, const Size& size);
};

} // namespace talvik2d
