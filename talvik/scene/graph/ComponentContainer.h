#pragma once

#include <string>
#include <unordered_map>

namespace talvik2d {

class Component;
class Node;

// The components of one node by name, each retained while listed. Owned by the node, which removes
// every component before deleting it.
class ComponentContainer {
public:
    explicit ComponentContainer(Node* owner);
    ~ComponentContainer();
    ComponentContainer(const ComponentContainer&) = delete;
    ComponentContainer& operator=(const ComponentContainer&) = delete;

    Component* get(const std::string& name) const;
    // False, and nothing changes, when a component of that name is already listed (or for null).
    bool add(Component* component);
    bool remove(const std::string& name);
    bool remove(Component* component);
    // Also stops the owner's per-frame update.
    void removeAll();
    // Updates every component; the owner and the components stay alive during the loop even when an
    // update detaches them, and components added or removed by an update take effect afterwards.
    void visit(float delta);
    void onEnter();
    void onExit();
    bool isEmpty() const { return _componentMap.empty(); }

private:
    template <class Hook> void forEachRetained(Hook hook);

    std::unordered_map<std::string, Component*> _componentMap;
    Node* _owner;
};

} // namespace talvik2d
