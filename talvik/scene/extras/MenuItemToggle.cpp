#include "scene/extras/MenuItemToggle.h"

#include <unordered_set>
#include <vector>

#include "runtime/Log.h"
#include "scene/actions/Action.h"
#include "scene/graph/NodeLinks.h"

namespace talvik2d {

namespace {
// Whether toggle is item, lies under it, or is reached from it through the sub-items of toggles.
bool subItemReaches(MenuItem* item, const MenuItemToggle* toggle) {
    std::vector<MenuItem*> pending{item};
    std::unordered_set<const MenuItem*> seen{item};
    while (!pending.empty()) {
        MenuItem* at = pending.back();
        pending.pop_back();
        if (isUnderOrSame(toggle, at)) return true;
        if (auto* inner = dynamic_cast<MenuItemToggle*>(at))
            for (MenuItem* sub : inner->getSubItems())
                if (seen.insert(sub).second) pending.push_back(sub);
    }
    return false;
}

Vector<MenuItem*> acceptedSubItems(const MenuItemToggle* toggle, const Vector<MenuItem*>& items) {
    Vector<MenuItem*> accepted;
    for (MenuItem* item : items) {
        if (subItemReaches(item, toggle))
            log("MenuItemToggle: a toggle cannot take itself, a node it lies under or a toggle of its own");
        else
            accepted.pushBack(item);
    }
    return accepted;
}
} // namespace

MenuItemToggle* MenuItemToggle::create() { return create(nullptr); }

MenuItemToggle* MenuItemToggle::create(MenuItem* item) {
    return createAutoreleased<MenuItemToggle>([&](MenuItemToggle* toggle) { return toggle->initWithItem(item); });
}

MenuItemToggle* MenuItemToggle::createWithCallback(const MenuCallback& callback, const Vector<MenuItem*>& items) {
    return createAutoreleased<MenuItemToggle>(
        [&](MenuItemToggle* toggle) { return toggle->initWithCallback(callback, items); });
}

MenuItemToggle::~MenuItemToggle() = default; // the vector releases the sub-items

bool MenuItemToggle::initWithItem(MenuItem* item) {
    Vector<MenuItem*> items;
    if (item) items.pushBack(item);
    return initWithCallback(MenuCallback(), items);
}

bool MenuItemToggle::initWithCallback(const MenuCallback& callback, const Vector<MenuItem*>& items) {
    initItemState(callback);
    _subItems = acceptedSubItems(this, items);
    _selectedIndex = kNoIndex;
    setSelectedIndex(0);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemToggle::addSubItem(MenuItem* item) {
    if (!item) return;
    Vector<MenuItem*> accepted = acceptedSubItems(this, Vector<MenuItem*>{item});
    if (!accepted.empty()) _subItems.pushBack(item);
}

void MenuItemToggle::setSubItems(const Vector<MenuItem*>& items) { _subItems = acceptedSubItems(this, items); }

void MenuItemToggle::setSelectedIndex(uint32_t index) {
    if (index == _selectedIndex || _subItems.empty()) return;
    if (index >= static_cast<uint32_t>(_subItems.size())) {
        log("MenuItemToggle::setSelectedIndex: index %u is past the %zd sub-items", index, _subItems.size());
        return;
    }
    _selectedIndex = index;
    if (_selectedItem) _selectedItem->removeFromParentAndCleanup(false);
    _selectedItem = _subItems.at(static_cast<ssize_t>(index));
    addChild(_selectedItem);
    const Size size = _selectedItem->getContentSize();
    setContentSize(size);
    _selectedItem->setPosition(size.width / 2, size.height / 2);
}

MenuItem* MenuItemToggle::getSelectedItem() const {
    if (_selectedIndex >= static_cast<uint32_t>(_subItems.size())) return nullptr;
    return _subItems.at(static_cast<ssize_t>(_selectedIndex));
}

void MenuItemToggle::activate() {
    if (!_enabled) return;
    if (!_subItems.empty()) {
        // Unsigned: the no-index value wraps to 0.
        setSelectedIndex((_selectedIndex + 1u) % static_cast<uint32_t>(_subItems.size()));
    }
    MenuItem::activate();
}

void MenuItemToggle::selected() {
    MenuItem::selected();
    if (MenuItem* item = getSelectedItem()) item->selected();
}

void MenuItemToggle::unselected() {
    MenuItem::unselected();
    if (MenuItem* item = getSelectedItem()) item->unselected();
}

void MenuItemToggle::setEnabled(bool enabled) {
    if (_enabled == enabled) return;
    MenuItem::setEnabled(enabled);
    for (MenuItem* item : _subItems) item->setEnabled(enabled);
}

void MenuItemToggle::cleanup() {
    for (MenuItem* item : _subItems) item->cleanup();
    Node::cleanup();
}

} // namespace talvik2d
