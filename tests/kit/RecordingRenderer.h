#pragma once

#include <string>
#include <vector>

#include "renderer/RenderCommand.h"
#include "renderer/Renderer.h"

namespace testkit {

// One queued render command: its kind, its global Z, the command itself, and how deep in group queues
// it stands (0 for the main queue).
struct QueuedCommand {
    talvik2d::RenderCommand::Kind kind;
    float globalOrder;
    const talvik2d::RenderCommand* command;
    int groupDepth;
};

// A renderer whose queues a test can read: pass it to visit or Scene::render and ask what was queued,
// in the order render() would draw it (each queue sorted as render sorts it, group queues expanded where
// their group command stands). Needs no GL: render() without a GL view only forgets the commands.
class RecordingRenderer : public talvik2d::Renderer {
public:
    std::vector<QueuedCommand> queued();
    // The kinds of queued() as short texts ("Custom", "Group", ...), for readable comparisons.
    std::vector<std::string> queuedKinds();
    // Forgets the queued commands without drawing them.
    void forget();

    static const char* kindName(talvik2d::RenderCommand::Kind kind);

private:
    void collect(int queueId, int depth, std::vector<QueuedCommand>* out);
};

} // namespace testkit
