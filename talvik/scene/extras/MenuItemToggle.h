#pragma once

#include <cstdint>

#include "runtime/ArgumentList.h"
#include "runtime/Vector.h"
#include "scene/extras/MenuItem.h"

namespace talvik2d {

// An item that shows one of its sub-items and moves on to the next one each time it is activated.
class MenuItemToggle : public MenuItem {
public:
    static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

    static MenuItemToggle* create();
    static MenuItemToggle* create(MenuItem* item);
    static MenuItemToggle* createWithCallback(const MenuCallback& callback, const Vector<MenuItem*>& items);
    // createWithCallback(callback, a, b) or (callback, a, b, nullptr).
    template <class... More, class = ArgumentListOf<MenuItem, More...>>
    static MenuItemToggle* createWithCallback(const MenuCallback& callback, MenuItem* item, More... more) {
        return createWithCallback(callback, argumentList<MenuItem>(item, more...));
    }

    ~MenuItemToggle() override;

    bool initWithItem(MenuItem* item);
    bool initWithCallback(const MenuCallback& callback, const Vector<MenuItem*>& items);

    // Sub-items are selected, enabled and cleaned up with the toggle: one the toggle is, lies under or
    // reaches through sub-items of its own is refused (logged and left out), as such walks would not end.
    void addSubItem(MenuItem* item);
    const Vector<MenuItem*>& getSubItems() const { return _subItems; }
    void setSubItems(const Vector<MenuItem*>& items);

    // An index at or past the end of the list is ignored.
    void setSelectedIndex(uint32_t index);
    uint32_t getSelectedIndex() const { return _selectedIndex; }
    // Null while no valid index is selected.
    MenuItem* getSelectedItem() const;

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;
    void cleanup() override;

protected:
    uint32_t _selectedIndex = kNoIndex;
    MenuItem* _selectedItem = nullptr; // the shown sub-item, a child
    Vector<MenuItem*> _subItems;
};

} // namespace talvik2d
