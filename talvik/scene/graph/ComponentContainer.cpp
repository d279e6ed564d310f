#include "scene/graph/ComponentContainer.h"

#include <vector>

#include "scene/graph/Component.h"
#include "scene/graph/Node.h"

namespace talvik2d {

ComponentContainer::ComponentContainer(Node* owner) : _owner(owner) { _componentMap.max_load_factor(1.0f); }

ComponentContainer::~ComponentContainer() = default;

Component* ComponentContainer::get(const std::string& name) const {
    auto it = _componentMap.find(name);
    return it == _componentMap.end() ? nullptr : it->second;
}

bool ComponentContainer::add(Component* component) {
    if (!component) return false;
    if (_componentMap.find(component->getName()) != _componentMap.end()) return false;
    _componentMap.emplace(component->getName(), component);
    component->retain();
    component->setOwner(_owner);
    component->onAdd();
    return true;
}

bool ComponentContainer::remove(const std::string& name) {
    auto it = _componentMap.find(name);
    if (it == _componentMap.end()) return false;
    Component* component = it->second;
    _componentMap.erase(it);
    component->onRemove();
    component->setOwner(nullptr);
    component->release();
    return true;
}

bool ComponentContainer::remove(Component* component) {
    if (!component) return false;
    // Only the listed object itself: another component may carry the same name.
    auto it = _componentMap.find(component->getName());
    if (it == _componentMap.end() || it->second != component) return false;
    return remove(component->getName());
}

void ComponentContainer::removeAll() {
    if (_componentMap.empty()) return;
    // Taken out first so a hook that touches the container sees it empty.
    std::unordered_map<std::string, Component*> components;
    components.swap(_componentMap);
    for (auto& entry : components) {
        entry.second->onRemove();
        entry.second->setOwner(nullptr);
        entry.second->release();
    }
    if (_owner) _owner->unscheduleUpdate();
}

template <class Hook> void ComponentContainer::forEachRetained(Hook hook) {
    // A snapshot: a hook may add or remove components of this container.
    std::vector<Component*> snapshot;
    snapshot.reserve(_componentMap.size());
    for (auto& entry : _componentMap) {
        entry.second->retain();
        snapshot.push_back(entry.second);
    }
    for (Component* component : snapshot) {
        // Skips a component removed by an earlier hook of this pass.
        if (get(component->getName()) == component) hook(component);
    }
    for (Component* component : snapshot) component->release();
}

void ComponentContainer::visit(float delta) {
    if (_componentMap.empty()) return;
    Node* owner = _owner;
    if (owner) owner->retain();
    forEachRetained([delta](Component* component) { component->update(delta); });
    if (owner) owner->release();
}

void ComponentContainer::onEnter() {
    forEachRetained([](Component* component) { component->onEnter(); });
}

void ComponentContainer::onExit() {
    forEachRetained([](Component* component) { component->onExit(); });
}

} // namespace talvik2d
