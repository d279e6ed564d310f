#include "kit/RecordingRenderer.h"

#include "renderer/GroupCommand.h"
#include "renderer/RenderCommandQueue.h"

namespace testkit {

using talvik2d::RenderCommand;
using talvik2d::RenderCommandQueue;

const char* RecordingRenderer::kindName(RenderCommand::Kind kind) {
    switch (kind) {
    case RenderCommand::Kind::None:
        return "None";
    case RenderCommand::Kind::Custom:
        return "Custom";
    case RenderCommand::Kind::Batch:
        return "Batch";
    case RenderCommand::Kind::Group:
        return "Group";
    case RenderCommand::Kind::Mesh:
        return "Mesh";
    case RenderCommand::Kind::Primitive:
        return "Primitive";
    case RenderCommand::Kind::Triangles:
        return "Triangles";
    case RenderCommand::Kind::QuadRun:
        return "QuadRun";
    }
    return "?";
}

void RecordingRenderer::collect(int queueId, int depth, std::vector<QueuedCommand>* out) {
    if (queueId < 0 || static_cast<size_t>(queueId) >= _renderGroups.size()) return;
    RenderCommandQueue& queue = _renderGroups[static_cast<size_t>(queueId)];
    queue.sort();
    for (int group = 0; group < RenderCommandQueue::QUEUE_COUNT; ++group) {
        for (RenderCommand* command : queue.getSubQueue(static_cast<RenderCommandQueue::QueueGroup>(group))) {
            out->push_back(QueuedCommand{command->getType(), command->getGlobalOrder(), command, depth});
            if (command->getType() == RenderCommand::Kind::Group)
                collect(static_cast<talvik2d::GroupCommand*>(command)->getRenderQueueID(), depth + 1, out);
        }
    }
}

std::vector<QueuedCommand> RecordingRenderer::queued() {
    std::vector<QueuedCommand> out;
    collect(0, 0, &out);
    return out;
}

std::vector<std::string> RecordingRenderer::queuedKinds() {
    std::vector<std::string> out;
    for (const QueuedCommand& command : queued()) out.push_back(kindName(command.kind));
    return out;
}

void RecordingRenderer::forget() {
    for (RenderCommandQueue& queue : _renderGroups) queue.clear();
}

} // namespace testkit
