#include "scene/actions/ActionManager.h"

namespace talvik2d {

ActionManager::~ActionManager() { removeAllActions(); }

void ActionManager::update(float /*dt*/) {}

void ActionManager::pauseTarget(Node* /*target*/) {}

void ActionManager::resumeTarget(Node* /*target*/) {}

void ActionManager::removeAllActionsFromTarget(Node* /*target*/) {}

void ActionManager::removeAllActions() {}

} // namespace talvik2d
