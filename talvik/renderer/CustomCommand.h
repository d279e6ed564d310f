#pragma once

#include <functional>

#include "renderer/RenderCommand.h"

namespace talvik2d {

// A command that runs its owner's own GL code at its place in the queue.
class CustomCommand : public RenderCommand {
public:
    CustomCommand();
    ~CustomCommand() override;

    // The order only; the 3D flag and depth stay as they were.
    void init(float globalZOrder);
    void init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags);

    // Calls the callback; an empty one does nothing.
    void execute();

    // Renderer::commandFor's mark (QueueStamp::take).
    bool takeForQueue(const void* queue, uint64_t epoch) { return _queueStamp.take(queue, epoch); }

    std::function<void()> func;

private:
    QueueStamp _queueStamp;
};

} // namespace talvik2d
