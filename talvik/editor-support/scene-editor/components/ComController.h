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
    void update(float) override {}
    void onEnter() override;
    void onExit() override {}
    void onAdd() override;
    void onRemove() override {}

protected:
    ComController();
};

} // namespace talvik2d
