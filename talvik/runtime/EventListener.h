#pragma once

#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <utility>

#include "runtime/Ref.h"

namespace talvik2d {

class Event;
class Node;

// What the event dispatcher keeps for one interested party: the callbacks, the id it is filed under, and
// the state that decides its order and whether it may run. The dispatcher alone writes that state.
class EventListener : public Ref {
public:
    // 0 and 7 belong to no listener kind.
    enum class Type : int32_t {
        UNKNOWN = 0,
        TOUCH_ONE_BY_ONE = 1,
        TOUCH_ALL_AT_ONCE = 2,
        KEYBOARD = 3,
        MOUSE = 4,
        ACCELERATION = 5,
        FOCUS = 6,
        CUSTOM = 8,
    };

    using ListenerID = std::string;

    // Game-controller events have an id but no listener kind registers under it.
    static const ListenerID GAME_CONTROLLER_LISTENER_ID;

    ~EventListener() override;

    // Whether the listener has what it needs to be registered.
    virtual bool checkAvailable() = 0;
    // A new autoreleased listener of the same kind with the same callbacks, not registered.
    virtual EventListener* clone() = 0;

    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

    Type getType() const { return _type; }
    const ListenerID& getListenerID() const { return _listenerID; }
    bool isRegistered() const { return _isRegistered; }
    bool isPaused() const { return _paused; }
    // 0 for a listener ordered by its node in the scene graph.
    int getFixedPriority() const { return _fixedPriority; }
    Node* getAssociatedNode() const { return _node; }

protected:
    EventListener();

    // The creation convention shared by every kind: allocate without throwing, initialise, autorelease.
    template <class T, class... Args> static T* createListener(Args&&... args) {
        T* ret = new (std::nothrow) T();
        if (ret && ret->init(std::forward<Args>(args)...)) {
            ret->autorelease();
            return ret;
        }
        delete ret;
        return nullptr;
    }

    bool init(Type type, const ListenerID& listenerID, const std::function<void(Event*)>& callback);

    // Called by the dispatcher for every event type except touches.
    std::function<void(Event*)> _onEvent;

private:
    friend class EventDispatcher;

    Type _type = Type::UNKNOWN;
    ListenerID _listenerID;
    bool _isRegistered = false;
    int _fixedPriority = 0;
    Node* _node = nullptr;
    bool _paused = true;
    bool _isEnabled = true;
};

} // namespace talvik2d
