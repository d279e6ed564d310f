#pragma once

#include <cstdint>

#include "runtime/Mat4.h"

namespace talvik2d {

// The unit of work a node hands to the renderer. Commands live inside their owners, are initialised
// again every frame and are referenced by the renderer only until the end of that frame's render.
class RenderCommand {
public:
    enum class Kind : int32_t {
        None = 0,
        Custom = 2,
        Batch = 3,
        Group = 4,
        Mesh = 5,
        Primitive = 6,
        Triangles = 7,
        // Renderer::addQuad's quads (QuadRunCommand).
        QuadRun = 8,
    };

    // The flags bit of the scene graph that asks for 3D rendering.
    static constexpr uint32_t FLAGS_RENDER_AS_3D = 8;

    virtual ~RenderCommand();

    // Stores the order; with the 3D bit, marks the command 3D and takes its depth in front of the
    // visiting camera (kept as it was when no camera is visiting); otherwise 2D at depth 0.
    // Inline: every quad of every frame passes here.
    void init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags) {
        _globalOrder = globalZOrder;
        if (flags & FLAGS_RENDER_AS_3D) {
            init3D(modelViewTransform);
        } else {
            _is3D = false;
            _depth = 0.0f;
        }
    }

    Kind getType() const { return _type; }
    float getGlobalOrder() const { return _globalOrder; }
    bool isTransparent() const { return _isTransparent; }
    void setTransparent(bool transparent) { _isTransparent = transparent; }
    bool isSkipBatching() const { return _skipBatching; }
    void setSkipBatching(bool skip) { _skipBatching = skip; }
    bool is3D() const { return _is3D; }
    void set3D(bool value) { _is3D = value; }
    float getDepth() const { return _depth; }
    // The order, the transparency, the 3D mark and the depth of another command: for a command that stands in
    // for it (the batching mark follows a command's own material).
    void takeMarksOf(const RenderCommand& other) {
        _globalOrder = other._globalOrder;
        _isTransparent = other._isTransparent;
        _is3D = other._is3D;
        _depth = other._depth;
    }

protected:
    RenderCommand() = default;
    RenderCommand(const RenderCommand&) = delete;
    RenderCommand& operator=(const RenderCommand&) = delete;

    void init3D(const Mat4& modelViewTransform);

    Kind _type = Kind::None;
    float _globalOrder = 0.0f;
    bool _isTransparent = true;
    bool _skipBatching = false;
    bool _is3D = false;
    float _depth = 0.0f;
};

// Which queue a command was last taken for, and in which of its epochs (a number the queue steps whenever it is
// emptied): an owner that queues one command of its own each visit tells from it whether that command is queued
// already.
struct QueueStamp {
    const void* queue = nullptr;
    uint64_t epoch = 0;
    // False when taken for that queue in that epoch already: then it is left as it is.
    bool take(const void* to, uint64_t at) {
        if (queue == to && epoch == at) return false;
        queue = to;
        epoch = at;
        return true;
    }
};

} // namespace talvik2d
