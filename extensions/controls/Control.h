#pragma once

#include <map>
#include <memory>

#include "extensions/controls/Invocation.h"
#include "runtime/Vector.h"
#include "scene/graph/Layer.h"

namespace talvik2d {

class Touch;
class EventListenerTouchOneByOne;

namespace extension {

// The base of the touch controls: enabled, selected and highlighted flags, a state, and target-action
// dispatch of nine control events, one bit each.
class Control : public Layer {
public:
    enum class State { NORMAL = 1, HIGHLIGHTED = 2, DISABLED = 4 };
    enum class EventType {
        TOUCH_DOWN = 1 << 0,
        DRAG_INSIDE = 1 << 1,
        DRAG_OUTSIDE = 1 << 2,
        DRAG_ENTER = 1 << 3,
        DRAG_EXIT = 1 << 4,
        TOUCH_UP_INSIDE = 1 << 5,
        TOUCH_UP_OUTSIDE = 1 << 6,
        TOUCH_CANCEL = 1 << 7,
        VALUE_CHANGED = 1 << 8,
    };
    static constexpr int kEventBits = 9;
    using Handler = Invocation::Handler;

    static Control* create();
    Control();
    ~Control() override;

    bool init() override;

    virtual void setEnabled(bool enabled);
    virtual bool isEnabled() const { return _enabled; }
    virtual void setSelected(bool selected);
    virtual bool isSelected() const { return _selected; }
    virtual void setHighlighted(bool highlighted);
    virtual bool isHighlighted() const { return _highlighted; }
    virtual void needsLayout() {}
    virtual void sendActionsForControlEvents(EventType events);
    void sendActionsForControlEvents(int events) { sendActionsForControlEvents(static_cast<EventType>(events)); }
    virtual void addTargetWithActionForControlEvents(Ref* target, Handler action, EventType events);
    virtual void removeTargetWithActionForControlEvents(Ref* target, Handler action, EventType events);
    virtual Vec2 getTouchLocation(Touch* touch);
    virtual bool isTouchInside(Touch* touch);
    virtual State getState() const { return _state; }
    bool hasVisibleParents() const;

    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }

    bool onTouchBegan(Touch*, Event*) override { return false; }
    void onTouchMoved(Touch*, Event*) override {}
    void onTouchEnded(Touch*, Event*) override {}
    void onTouchCancelled(Touch*, Event*) override {}

    // Objects that stand behind script targets: retained here, out of the scripts' reach, until the control
    // goes (a dispatch in progress may still call one that was removed).
    void keepTarget(Ref* target) { _keptTargets.pushBack(target); }
    const Vector<Ref*>& getKeptTargets() const { return _keptTargets; }

    // The records of one event bit (made empty on first use).
    Vector<Invocation*>& dispatchListForControlEvent(int controlEvent);

protected:
    void addTargetWithActionForControlEvent(Ref* target, Handler action, int controlEvent);
    void removeTargetWithActionForControlEvent(Ref* target, Handler action, int controlEvent);

    bool _enabled = false;
    bool _selected = false;
    bool _highlighted = false;
    std::map<int, std::unique_ptr<Vector<Invocation*>>> _dispatchTable;
    bool _isOpacityModifyRGB = false;
    State _state = State::NORMAL;
    KeptListener<EventListenerTouchOneByOne> _touchListener;
    Vector<Ref*> _keptTargets;
};

inline Control::EventType operator|(Control::EventType a, Control::EventType b) {
    return static_cast<Control::EventType>(static_cast<int>(a) | static_cast<int>(b));
}

} // namespace extension
} // namespace talvik2d
