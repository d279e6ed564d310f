#include "renderer/GroupCommand.h"

#include "renderer/GroupCommandManager.h"
#include "renderer/Renderer.h"
#include "runtime/Director.h"

namespace talvik2d {

GroupCommand::GroupCommand() {
    _type = Kind::Group;
    Director* director = Director::getInstance();
    Renderer* renderer = director ? director->getRenderer() : nullptr;
    _manager = renderer ? renderer->getGroupCommandManager() : nullptr;
    safeRetain(_manager);
    if (_manager) _renderQueueID = _manager->getGroupID();
}

GroupCommand::~GroupCommand() {
    if (_manager) _manager->releaseGroupID(_renderQueueID);
    safeRelease(_manager);
}

void GroupCommand::init(float globalZOrder) {
    _globalOrder = globalZOrder;
    if (!_manager) return;
    _manager->releaseGroupID(_renderQueueID);
    _renderQueueID = _manager->getGroupID();
}

} // namespace talvik2d
