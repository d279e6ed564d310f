#include "device/linux/GCControllerConnectionEventHandler.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <new>
#include <utility>

namespace talvik2d {

namespace {

GCControllerConnectionEventHandler* s_handler = nullptr;

void onJoystickEvent(int joystick, int event) {
    if (!s_handler) return;
    if (event == GLFW_CONNECTED) s_handler->onControllerConnected(joystick);
    if (event == GLFW_DISCONNECTED) s_handler->onControllerDisconnected(joystick);
}

// Sets the joystick callback when GLFW is initialised; false (and no error reported to anyone) otherwise.
bool setJoystickCallback(GLFWjoystickfun callback) {
    GLFWerrorfun previous = glfwSetErrorCallback(nullptr);
    glfwGetError(nullptr);
    glfwSetJoystickCallback(callback);
    const bool set = glfwGetError(nullptr) == GLFW_NO_ERROR;
    glfwSetErrorCallback(previous);
    return set;
}

} // namespace

GCControllerConnectionEventHandler* GCControllerConnectionEventHandler::getInstance() {
    if (!s_handler) s_handler = new (std::nothrow) GCControllerConnectionEventHandler();
    return s_handler;
}

void GCControllerConnectionEventHandler::destroyInstance() {
    delete s_handler;
    s_handler = nullptr;
}

GCControllerConnectionEventHandler::~GCControllerConnectionEventHandler() {
    if (_observing) setJoystickCallback(nullptr);
}

bool GCControllerConnectionEventHandler::observerConnection(ControllerBlock connectionBlock,
                                                            ControllerBlock disconnectionBlock) {
    {
        std::lock_guard<std::mutex> lock(_blocksMutex);
        _connectionBlock = std::move(connectionBlock);
        _disconnectionBlock = std::move(disconnectionBlock);
    }
    _observing = setJoystickCallback(onJoystickEvent);
    return _observing;
}

GCControllerConnectionEventHandler::ControllerBlock GCControllerConnectionEventHandler::connectionBlock() const {
    std::lock_guard<std::mutex> lock(_blocksMutex);
    return _connectionBlock;
}

GCControllerConnectionEventHandler::ControllerBlock GCControllerConnectionEventHandler::disconnectionBlock() const {
    std::lock_guard<std::mutex> lock(_blocksMutex);
    return _disconnectionBlock;
}

void GCControllerConnectionEventHandler::onControllerConnected(int controller) {
    // A copy, so a block that replaces the blocks runs to its end.
    if (ControllerBlock block = connectionBlock()) block(controller);
}

void GCControllerConnectionEventHandler::onControllerDisconnected(int controller) {
    if (ControllerBlock block = disconnectionBlock()) block(controller);
}

} // namespace talvik2d
