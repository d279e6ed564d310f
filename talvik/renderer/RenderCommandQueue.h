#pragma once

#include <sys/types.h>
#include <vector>

#include "renderer/RenderCommand.h"

namespace talvik2d {

// The commands of one render queue in five lists, drawn in this order, and the GL state saved while
// the queue is drawn.
class RenderCommandQueue {
public:
    enum QueueGroup {
        GLOBALZ_NEG = 0, // global order below 0
        OPAQUE_3D = 1,   // 3D, order 0, not transparent
        TRANSPARENT_3D = 2,
        GLOBALZ_ZERO = 3, // other commands of order 0
        GLOBALZ_POS = 4,
        QUEUE_COUNT = 5,
    };

    // Order 0 and not-a-number go to the order-0 lists.
    void push_back(RenderCommand* command) {
        const float z = command->getGlobalOrder();
        if (z < 0) {
            _commands[GLOBALZ_NEG].push_back(command);
        } else if (z > 0) {
            _commands[GLOBALZ_POS].push_back(command);
        } else if (!command->is3D()) {
            _commands[GLOBALZ_ZERO].push_back(command);
        } else if (command->isTransparent()) {
            _commands[TRANSPARENT_3D].push_back(command);
        } else {
            _commands[OPAQUE_3D].push_back(command);
        }
    }
    ssize_t size() const;
    // Transparent 3D by depth, farthest first; negative and positive order by global order, smallest first.
    // Opaque 3D and order 0 keep the order they were queued in.
    void sort();
    RenderCommand* operator[](ssize_t index) const;
    void clear();
    void realloc(size_t reserveSize);

    std::vector<RenderCommand*>& getSubQueue(QueueGroup group) { return _commands[group]; }
    const std::vector<RenderCommand*>& getSubQueue(QueueGroup group) const { return _commands[group]; }
    ssize_t getSubQueueSize(QueueGroup group) const { return static_cast<ssize_t>(_commands[group].size()); }

    // Depth test, cull face and depth write mask from GL, and back.
    void saveRenderState();
    void restoreRenderState();

private:
    std::vector<RenderCommand*> _commands[QUEUE_COUNT];
    bool _isCullEnabled = false;
    bool _isDepthEnabled = false;
    bool _isDepthWrite = false;
};

} // namespace talvik2d
