#pragma once

#include <functional>
#include <mutex>

namespace talvik2d {

// Reports game controllers as they connect and disconnect, through GLFW's joystick events. A controller is
// named by its GLFW joystick id. The events arrive while the window polls its events, so on the main thread;
// without an initialised GLFW (no window) nothing is observed, though the handlers can still be called.
class GCControllerConnectionEventHandler {
public:
    using ControllerBlock = std::function<void(int controller)>;

    static GCControllerConnectionEventHandler* getInstance();
    // Stops observing and forgets the handlers.
    static void destroyInstance();

    // Keeps both blocks and starts observing; true when GLFW's joystick events now reach them.
    bool observerConnection(ControllerBlock connectionBlock, ControllerBlock disconnectionBlock);
    bool isObserving() const { return _observing; }

    void onControllerConnected(int controller);
    void onControllerDisconnected(int controller);

    ~GCControllerConnectionEventHandler();
    GCControllerConnectionEventHandler(const GCControllerConnectionEventHandler&) = delete;
    GCControllerConnectionEventHandler& operator=(const GCControllerConnectionEventHandler&) = delete;

private:
    GCControllerConnectionEventHandler() = default;
    ControllerBlock connectionBlock() const;
    ControllerBlock disconnectionBlock() const;

    // The blocks are set and read as a whole, whichever thread asks.
    mutable std::mutex _blocksMutex;
    ControllerBlock _connectionBlock;
    ControllerBlock _disconnectionBlock;
    bool _observing = false;
};

} // namespace talvik2d
