#pragma once

#include <functional>
#include <string>

#include "runtime/Rect.h"
#include "scene/graph/Node.h"

namespace talvik2d {

// The callback of a menu item; it receives the item.
using MenuCallback = std::function<void(Ref*)>;

// The base of what a Menu hit-tests, highlights and activates: a callback and the selected and enabled
// flags. Subclasses give it a look.
class MenuItem : public Node {
public:
    static MenuItem* create();
    static MenuItem* create(const MenuCallback& callback);

    MenuItem() = default;
    ~MenuItem() override;

    bool initWithCallback(const MenuCallback& callback);
    void setCallback(const MenuCallback& callback) { _callback = callback; }

    // Calls the callback when enabled (and tells a script engine of kind 1).
    virtual void activate();
    virtual void selected() { _selected = true; }
    virtual void unselected() { _selected = false; }
    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }
    virtual bool isSelected() const { return _selected; }

    // In the parent's space.
    Rect rect() const;
    std::string getDescription() const override;

protected:
    // The steps every initialiser shares.
    void initItemState(const MenuCallback& callback);

    bool _selected = false;
    bool _enabled = false;
    MenuCallback _callback;
};

} // namespace talvik2d
