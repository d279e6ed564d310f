#pragma once

#include "editor-support/scene-editor/components/InputDelegate.h"
#include "scene/graph/Component.h"

namespace talvik2d {

// The editor's logic component: its owner updates every frame once it is added or enters the scene, and
// input arrives through the delegate's handlers. Games derive from it.
class ComController : public Component, public InputDelegate {
public:
    static const char* const COMPONENT_NAME;

    static ComController* create();
    static Ref* createInstance();

    bool init() override { return true; }
    // Each also reaches a script subclass's function of the same name.
    void update(float delta) override { Component::update(delta); }
    void onEnter() override;
    void onExit() override { Component::onExit(); }
    void onAdd() override;
    void onRemove() override { Component::onRemove(); }

protected:
    ComController();
};

} // namespace talvik2d
