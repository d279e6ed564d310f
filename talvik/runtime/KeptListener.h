#pragma once

#include <utility>

#include "runtime/EventDispatcher.h"
#include "runtime/EventListener.h"

namespace talvik2d {

// The one way engine code keeps a listener it removes later. It holds a reference to the listener and to the
// dispatcher the listener joined: the dispatcher lets go of (and may free) its listeners at a reset and when a
// script removes them all, and a freed listener's address is where the next one is made, which a removal by a
// kept raw pointer would take instead. The dispatcher is held because the keeper may outlive its game.
template <class Listener = EventListener> class KeptListener {
public:
    KeptListener() = default;
    ~KeptListener() { reset(); }
    KeptListener(const KeptListener&) = delete;
    KeptListener& operator=(const KeptListener&) = delete;
    KeptListener(KeptListener&& other) noexcept
        : _listener(std::exchange(other._listener, nullptr)), _dispatcher(std::exchange(other._dispatcher, nullptr)) {}
    KeptListener& operator=(KeptListener&& other) noexcept {
        if (this != &other) {
            reset();
            _listener = std::exchange(other._listener, nullptr);
            _dispatcher = std::exchange(other._dispatcher, nullptr);
        }
        return *this;
    }

    // Keeps a listener the caller registered (or will register) with the dispatcher, which may be null for a
    // listener kept while no dispatcher is there. What was kept before is removed first.
    void keep(EventDispatcher* dispatcher, Listener* listener) {
        if (listener) listener->retain();
        if (dispatcher) dispatcher->retain();
        reset();
        _listener = listener;
        _dispatcher = listener ? dispatcher : nullptr;
        if (!listener && dispatcher) dispatcher->release();
    }

    // Takes the listener out of its dispatcher, then lets go of both. Cleared before anything is released: a
    // listener's last release destroys its callback, which may reach this keeper again.
    void reset() {
        Listener* listener = std::exchange(_listener, nullptr);
        EventDispatcher* dispatcher = std::exchange(_dispatcher, nullptr);
        if (dispatcher && listener) dispatcher->removeEventListener(listener);
        if (listener) listener->release();
        if (dispatcher) dispatcher->release();
    }

    // Lets go of both and leaves the listener with its dispatcher, which holds it and removes it in its time.
    void leaveRegistered() {
        Listener* listener = std::exchange(_listener, nullptr);
        EventDispatcher* dispatcher = std::exchange(_dispatcher, nullptr);
        if (listener) listener->release();
        if (dispatcher) dispatcher->release();
    }

    // Still in a dispatcher: false once the dispatcher let go of it, whoever asked, so that the keeper can tell
    // it must register again.
    bool isRegistered() const { return _listener && _listener->isRegistered(); }

    Listener* get() const { return _listener; }
    Listener* operator->() const { return _listener; }
    explicit operator bool() const { return _listener != nullptr; }
    EventDispatcher* dispatcher() const { return _dispatcher; }

private:
    Listener* _listener = nullptr;
    EventDispatcher* _dispatcher = nullptr;
};

} // namespace talvik2d
