#pragma once

#include <vector>

#include "runtime/KeptListener.h"
#include "scene/graph/Node.h"

namespace talvik2d {

class Acceleration;
class Event;
class EventListener;
class EventListenerAcceleration;
class EventListenerKeyboard;
class Touch;

// A window-sized node that takes input: touch, keyboard and accelerometer listeners are registered
// while each is switched on and call the overridable hooks below.
class Layer : public Node {
public:
    enum class TouchMode {
        ALL_AT_ONCE = 0,
        ONE_BY_ONE = 1,
    };

    static Layer* create();
    ~Layer() override;

    std::string getDescription() const override;
    // Content size = the director's window size.
    bool init() override;

    // Old hooks kept for old subclasses; they do nothing.
    virtual bool legacyTouchBegan(Touch* /*touch*/, Event* /*event*/) { return false; }
    virtual void legacyTouchMoved(Touch* /*touch*/, Event* /*event*/) {}
    virtual void legacyTouchEnded(Touch* /*touch*/, Event* /*event*/) {}
    virtual void legacyTouchCancelled(Touch* /*touch*/, Event* /*event*/) {}
    virtual void legacyTouchesBegan(const std::vector<Touch*>& /*touches*/, Event* /*event*/) {}
    virtual void legacyTouchesMoved(const std::vector<Touch*>& /*touches*/, Event* /*event*/) {}
    virtual void legacyTouchesEnded(const std::vector<Touch*>& /*touches*/, Event* /*event*/) {}
    virtual void legacyTouchesCancelled(const std::vector<Touch*>& /*touches*/, Event* /*event*/) {}

    // True: a one-by-one listener claims every touch that reaches it.
    virtual bool onTouchBegan(Touch* /*touch*/, Event* /*event*/) { return true; }
    virtual void onTouchMoved(Touch* /*touch*/, Event* /*event*/) {}
    virtual void onTouchEnded(Touch* /*touch*/, Event* /*event*/) {}
    virtual void onTouchCancelled(Touch* /*touch*/, Event* /*event*/) {}
    virtual void onTouchesBegan(const std::vector<Touch*>& /*touches*/, Event* /*event*/) {}
    virtual void onTouchesMoved(const std::vector<Touch*>& /*touches*/, Event* /*event*/) {}
    virtual void onTouchesEnded(const std::vector<Touch*>& /*touches*/, Event* /*event*/) {}
    virtual void onTouchesCancelled(const std::vector<Touch*>& /*touches*/, Event* /*event*/) {}

    virtual void legacyAccelerate(Acceleration* /*acceleration*/) {}
    // Sends the accelerometer script event when the layer was made under a script engine.
    virtual void onAcceleration(Acceleration* acceleration, Event* event);
    virtual void legacyRegisterTouch() {}

    virtual void setTouchMode(TouchMode mode);
    virtual TouchMode getTouchMode() const { return _touchMode; }
    virtual void setSwallowsTouches(bool swallowsTouches);
    virtual bool isSwallowsTouches() const { return _swallowsTouches; }
    virtual bool isAccelerometerEnabled() const { return _accelerometerEnabled; }
    virtual void setAccelerometerEnabled(bool enabled);
    // Only while the accelerometer is on and the layer is running.
    virtual void setAccelerometerInterval(double interval);
    virtual bool isKeyboardEnabled() const { return _keyboardEnabled; }
    virtual void setKeyboardEnabled(bool enabled);
    virtual void legacyKeyBack() {}
    virtual void legacyKeyMenu() {}
    virtual void onKeyPressed(int32_t /*keyCode*/, Event* /*event*/) {}
    // Sends the keypad script event when the layer was made under a script engine.
    virtual void onKeyReleased(int32_t keyCode, Event* event);
    virtual bool isKeypadEnabled() const { return _keyboardEnabled; }
    virtual void setKeypadEnabled(bool enabled) { setKeyboardEnabled(enabled); }
    virtual void legacyKeyPressed(int32_t /*keyCode*/) {}
    virtual void legacyKeyReleased(int32_t /*keyCode*/) {}

    // Not virtual: registers or drops the touch listener of the current mode.
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }

    EventListener* getTouchListener() const { return _touchListener.get(); }
    EventListenerKeyboard* getKeyboardListener() const { return _keyboardListener.get(); }
    EventListenerAcceleration* getAccelerationListener() const { return _accelerationListener.get(); }

protected:
    Layer();

    bool _touchEnabled = false;
    bool _accelerometerEnabled = false;
    bool _keyboardEnabled = false;
    KeptListener<> _touchListener;
    KeptListener<EventListenerKeyboard> _keyboardListener;
    KeptListener<EventListenerAcceleration> _accelerationListener;
    TouchMode _touchMode = TouchMode::ALL_AT_ONCE;
    bool _swallowsTouches = true;
};

} // namespace talvik2d
