#include "editor-support/scene-editor/components/ComController.h"

#include <new>

#include "scene/graph/Node.h"

namespace talvik2d {

const char* const ComController::COMPONENT_NAME = "ZQComController";

ComController::ComController() { _name = COMPONENT_NAME; }

ComController* ComController::create() {
    auto* component = new (std::nothrow) ComController();
    if (!component) return nullptr;
    component->init();
    component->autorelease();
    return component;
}

Ref* ComController::createInstance() { return create(); }

void ComController::onEnter() {
    if (_owner) _owner->scheduleUpdate();
    Component::onEnter();
}

void ComController::onAdd() {
    if (_owner) _owner->scheduleUpdate();
    Component::onAdd();
}

} // namespace talvik2d
