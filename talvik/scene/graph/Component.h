#pragma once

#include <string>

#include "runtime/Ref.h"

namespace talvik2d {

class Node;

// A named piece of behaviour attached to a node: told when it is added and removed, when its node
// enters and exits the running scene, and every frame. With the script host installed the base hooks
// hand each event to the script side.
class Component : public Ref {
public:
    // Hook codes of the component events sent to the script engine.
    enum ScriptAction {
        kComponentOnEnter = 0,
        kComponentOnExit = 1,
        kComponentOnAdd = 2,
        kComponentOnRemove = 3,
        kComponentOnUpdate = 4,
    };

    static Component* create();
    ~Component() override;

    virtual bool init() { return true; }
    bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }
    const std::string& getName() const { return _name; }
    virtual void setName(const std::string& name) { _name = name; }
    Node* getOwner() const { return _owner; }
    virtual void setOwner(Node* owner) { _owner = owner; }

    virtual void update(float delta);
    // Reads settings from a scene-editor record in subclasses.
    virtual bool deserialize(void* data);
    virtual void onEnter();
    virtual void onExit();
    virtual void onAdd();
    virtual void onRemove();

    int getScriptType() const { return _scriptType; }

protected:
    Component();
    // Offers the hook to the script engine unless the call came from the script side.
    void sendScriptEvent(int action);

    Node* _owner = nullptr; // not retained
    std::string _name;
    bool _enabled = true;
    int _scriptType = 0;
};

} // namespace talvik2d
