#include "editor-support/scene-editor/components/InputDelegate.h"

#include "device/Device.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventListenerAcceleration.h"
#include "runtime/EventListenerKeyboard.h"
#include "runtime/EventListenerTouchAllAtOnce.h"
#include "runtime/EventListenerTouchOneByOne.h"

namespace talvik2d {

namespace {

EventDispatcher* dispatcher() {
    Director* director = Director::getInstance();
    return director ? director->getEventDispatcher() : nullptr;
}

// From the dispatcher it joined: at exit the director may be gone, and asking for it would make a new one.
void drop(KeptListener<>& listener) { listener.reset(); }

void add(KeptListener<>& kept, EventListener* listener, int priority) {
    EventDispatcher* events = dispatcher();
    if (!listener || !events) return;
    kept.keep(events, listener);
    events->addEventListenerWithFixedPriority(listener, priority);
}

} // namespace

InputDelegate::~InputDelegate() {
    drop(_touchListener);
    drop(_keyboardListener);
    drop(_accelerometerListener);
    // Switched off whether or not this delegate switched it on.
    Device::setAccelerometerEnabled(false);
}

void InputDelegate::setTouchEnabled(bool enabled) {
    if (enabled == _touchEnabled) return;
    _touchEnabled = enabled;
    if (!enabled) {
        drop(_touchListener);
        return;
    }
    if (_touchMode != 0) {
        EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
        if (!listener) return;
        listener->setSwallowTouches(true);
        listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        add(_touchListener, listener, _touchPriority);
    } else {
        EventListenerTouchAllAtOnce* listener = EventListenerTouchAllAtOnce::create();
        if (!listener) return;
        using Touches = const std::vector<Touch*>&;
        listener->onTouchesBegan = [this](Touches touches, Event* event) { onTouchesBegan(touches, event); };
        listener->onTouchesMoved = [this](Touches touches, Event* event) { onTouchesMoved(touches, event); };
        listener->onTouchesEnded = [this](Touches touches, Event* event) { onTouchesEnded(touches, event); };
        listener->onTouchesCancelled = [this](Touches touches, Event* event) { onTouchesCancelled(touches, event); };
        add(_touchListener, listener, _touchPriority);
    }
}

void InputDelegate::restartTouch() {
    if (!_touchEnabled) return;
    setTouchEnabled(false);
    setTouchEnabled(true);
}

void InputDelegate::setTouchMode(int mode) {
    if (mode == _touchMode) return;
    _touchMode = mode;
    restartTouch();
}

void InputDelegate::setTouchPriority(int priority) {
    if (priority == _touchPriority) return;
    _touchPriority = priority;
    restartTouch();
}

void InputDelegate::setAccelerometerEnabled(bool enabled) {
    if (enabled == _accelerometerEnabled) return;
    _accelerometerEnabled = enabled;
    drop(_accelerometerListener);
    Device::setAccelerometerEnabled(enabled);
    if (!enabled) return;
    add(_accelerometerListener, EventListenerAcceleration::create([this](Acceleration* acceleration, Event* event) {
            onAcceleration(acceleration, event);
        }),
        -1);
}

void InputDelegate::setKeypadEnabled(bool enabled) {
    if (enabled == _keypadEnabled) return;
    _keypadEnabled = enabled;
    drop(_keyboardListener);
    if (!enabled) return;
    EventListenerKeyboard* listener = EventListenerKeyboard::create();
    if (!listener) return;
    listener->onKeyPressed = [this](int32_t key, Event* event) { onKeyPressed(key, event); };
    listener->onKeyReleased = [this](int32_t key, Event* event) { onKeyReleased(key, event); };
    add(_keyboardListener, listener, -1);
}

} // namespace talvik2d
