#pragma once

#include <string>

#include "runtime/Value.h"
#include "runtime/ArgumentList.h"
#include "runtime/Vector.h"
#include "scene/graph/Layer.h"

namespace talvik2d {

class Camera;
class MenuItem;

// A full-window layer of menu items: it follows one touch at a time, highlights the item under it and
// activates the item the touch ends on. It also lays its children out in a stack, a row, or a grid.
class Menu : public Layer {
public:
    enum class TouchState {
        WAITING = 0,
        TRACKING_TOUCH = 1,
    };

    static Menu* create();
    // create(a, b, c) or create(a, b, c, nullptr); a null first item gives an empty menu.
    template <class... More, class = ArgumentListOf<MenuItem, More...>>
    static Menu* create(MenuItem* item, More... more) {
        return createWithArray(argumentList<MenuItem>(item, more...));
    }
    static Menu* createWithArray(const Vector<MenuItem*>& items);
    static Menu* createWithItem(MenuItem* item);

    ~Menu() override;

    bool init() override;
    bool initWithArray(const Vector<MenuItem*>& items);

    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }
    // The visible, enabled item under the touch seen through camera; the child drawn last wins.
    virtual MenuItem* getItemForTouch(Touch* touch, const Camera* camera);

    void alignItemsVertically();
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsHorizontally();
    void alignItemsHorizontallyWithPadding(float padding);
    // rows[i] children in row i, from the top. A list that runs out ends the layout; counts below 1 count as 1.
    void alignItemsInColumnsWithArray(const ValueVector& rows);
    // columns[i] children in column i, from the left; the same rules for the list.
    void alignItemsInRowsWithArray(const ValueVector& columns);

    void removeChild(Node* child, bool cleanup = true) override;
    using Node::removeChild;
    // Also forgets the selected item, which would otherwise be left pointing at a freed child.
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void onEnter() override;
    void onExit() override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    std::string getDescription() const override;
    TouchState getTouchState() const { return _state; }
    MenuItem* getSelectedItem() const { return _selectedItem; }

protected:
    bool _enabled = false;
    TouchState _state = TouchState::WAITING;
    MenuItem* _selectedItem = nullptr;           // a child: not retained
    const Camera* _selectedWithCamera = nullptr; // not retained: checked against the scene before use
};

} // namespace talvik2d
