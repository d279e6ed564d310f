#pragma once

#include <unordered_map>
#include <vector>

#include "runtime/Ref.h"

namespace talvik2d {

class Renderer;

// Hands out the render queue ids of group commands. Ids released are reused last in, first out;
// new ones come from render queues the renderer appends, so the first id is 1 (0 is the main queue).
class GroupCommandManager : public Ref {
public:
    explicit GroupCommandManager(Renderer* renderer);
    ~GroupCommandManager() override;

    // 0 when the renderer has gone and no released id is left to reuse.
    int getGroupID();
    void releaseGroupID(int groupID);

    // The renderer forgets itself here when it is destroyed; group commands may outlive it.
    void detachRenderer() { _renderer = nullptr; }

private:
    Renderer* _renderer;
    std::unordered_map<int, bool> _groupMapping;
    std::vector<int> _unusedIDs;
};

} // namespace talvik2d
