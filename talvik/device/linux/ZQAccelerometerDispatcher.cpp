#include "device/linux/ZQAccelerometerDispatcher.h"

#include <new>

#include "runtime/Acceleration.h"
#include "runtime/Director.h"
#include "runtime/EventAcceleration.h"
#include "runtime/EventDispatcher.h"
#include "runtime/Log.h"

namespace talvik2d {

namespace {
ZQAccelerometerDispatcher* s_sharedDispatcher = nullptr;
}

ZQAccelerometerDispatcher* ZQAccelerometerDispatcher::sharedAccelerometerDispatcher() {
    if (!s_sharedDispatcher) {
        auto* dispatcher = new (std::nothrow) ZQAccelerometerDispatcher();
        if (dispatcher && !dispatcher->init()) {
            delete dispatcher;
            dispatcher = nullptr;
        }
        s_sharedDispatcher = dispatcher;
    }
    return s_sharedDispatcher;
}

void ZQAccelerometerDispatcher::destroyInstance() { delete s_sharedDispatcher; }

bool ZQAccelerometerDispatcher::init() {
    _acceleration = new (std::nothrow) Acceleration();
    return _acceleration != nullptr;
}

ZQAccelerometerDispatcher::~ZQAccelerometerDispatcher() {
    if (s_sharedDispatcher == this) s_sharedDispatcher = nullptr;
    delete _acceleration;
}

void ZQAccelerometerDispatcher::setAccelerometerEnabled(bool isEnabled) { _enabled = isEnabled; }

void ZQAccelerometerDispatcher::setAccelerometerInterval(float interval) { _interval = interval; }

void ZQAccelerometerDispatcher::accelerometer(const Sample& sample) {
    if (!_enabled) return;
    Acceleration& a = *_acceleration;
    a.x = sample.x;
    a.y = sample.y;
    a.z = sample.z;
    a.timestamp = sample.timestamp;

    // Device axes to screen axes; z points out of the screen whatever the orientation.
    const double x0 = a.x, y0 = a.y;
    switch (_orientation) {
    case Orientation::PORTRAIT:
        break;
    case Orientation::PORTRAIT_UPSIDE_DOWN:
        a.x = -y0;
        a.y = -x0;
        break;
    case Orientation::LANDSCAPE_RIGHT:
        a.x = -y0;
        a.y = x0;
        break;
    case Orientation::LANDSCAPE_LEFT:
        a.x = y0;
        a.y = -x0;
        break;
    default:
        log("Assertion failure: unknow orientation");
        break;
    }

    Director* director = Director::getInstance();
    EventDispatcher* dispatcher = director ? director->getEventDispatcher() : nullptr;
    if (!dispatcher) return;
    EventAcceleration event(a);
    dispatcher->dispatchEvent(&event);
}

} // namespace talvik2d
