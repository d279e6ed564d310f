#include "renderer/GroupCommandManager.h"

#include "renderer/Renderer.h"

namespace talvik2d {

GroupCommandManager::GroupCommandManager(Renderer* renderer) : _renderer(renderer) {
    _groupMapping.max_load_factor(1.0f);
}

GroupCommandManager::~GroupCommandManager() = default;

int GroupCommandManager::getGroupID() {
    int groupID = 0;
    if (!_unusedIDs.empty()) {
        groupID = _unusedIDs.back();
        _unusedIDs.pop_back();
    } else if (_renderer) {
        groupID = _renderer->createRenderQueue();
    } else {
        return 0;
    }
    _groupMapping[groupID] = true;
    return groupID;
}

void GroupCommandManager::releaseGroupID(int groupID) {
    if (groupID <= 0) return; // never handed out
    _groupMapping[groupID] = false;
    _unusedIDs.push_back(groupID);
}

} // namespace talvik2d
