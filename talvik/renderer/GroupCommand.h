#pragma once

#include "renderer/RenderCommand.h"

namespace talvik2d {

class GroupCommandManager;

// Stands for a render queue of its own: the renderer draws that whole queue where this command is.
// Owners queue it, push its id as a group, queue their children's commands and pop the group.
class GroupCommand : public RenderCommand {
public:
    // Takes an id from the group command manager of the director's renderer.
    GroupCommand();
    ~GroupCommand() override;

    // Stores the order and takes an id again (released ids come back last in, first out, so the command
    // keeps its own).
    void init(float globalZOrder);

    // 0 only when there was no renderer to take an id from; the renderer skips such a group.
    int getRenderQueueID() const { return _renderQueueID; }

private:
    // Retained, so the id goes back to the manager it came from even after the renderer is gone.
    GroupCommandManager* _manager = nullptr;
    int _renderQueueID = 0;
};

} // namespace talvik2d
