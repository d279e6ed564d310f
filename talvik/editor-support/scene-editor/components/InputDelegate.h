#pragma once

#include <cstdint>
#include <vector>

#include "runtime/EventListener.h"
#include "runtime/KeptListener.h"
#include "runtime/RefPtr.h"

namespace talvik2d {

class Acceleration;
class Event;
class Touch;

// Touch, keyboard and accelerometer input for a class that derives from it: up to three listeners in the
// director's event dispatcher, each forwarding to a virtual handler.
class InputDelegate {
public:
    virtual ~InputDelegate();

    virtual bool isTouchEnabled() const { return _touchEnabled; }
    virtual void setTouchEnabled(bool enabled);
    virtual bool isAccelerometerEnabled() const { return _accelerometerEnabled; }
    virtual void setAccelerometerEnabled(bool enabled);
    virtual bool isKeypadEnabled() const { return _keypadEnabled; }
    virtual void setKeypadEnabled(bool enabled);
    // 0 takes all touches at once; any other mode one touch at a time, swallowed.
    virtual void setTouchMode(int mode);
    virtual int getTouchMode() const { return _touchMode; }
    virtual void setTouchPriority(int priority);
    virtual int getTouchPriority() const { return _touchPriority; }

    // Older hooks that no listener calls.
    virtual void didAccelerate(Acceleration*) {}
    virtual bool ccTouchBegan(Touch*, Event*) { return false; }
    virtual void ccTouchMoved(Touch*, Event*) {}
    virtual void ccTouchEnded(Touch*, Event*) {}
    virtual void ccTouchCancelled(Touch*, Event*) {}
    virtual void ccTouchesBegan(const std::vector<Touch*>&, Event*) {}
    virtual void ccTouchesMoved(const std::vector<Touch*>&, Event*) {}
    virtual void ccTouchesEnded(const std::vector<Touch*>&, Event*) {}
    virtual void ccTouchesCancelled(const std::vector<Touch*>&, Event*) {}

    virtual void onAcceleration(Acceleration*, Event*) {}
    virtual void onKeyPressed(int32_t, Event*) {}
    virtual void onKeyReleased(int32_t, Event*) {}
    virtual bool onTouchBegan(Touch*, Event*) { return true; }
    virtual void onTouchMoved(Touch*, Event*) {}
    virtual void onTouchEnded(Touch*, Event*) {}
    virtual void onTouchCancelled(Touch*, Event*) {}
    virtual void onTouchesBegan(const std::vector<Touch*>&, Event*) {}
    virtual void onTouchesMoved(const std::vector<Touch*>&, Event*) {}
    virtual void onTouchesEnded(const std::vector<Touch*>&, Event*) {}
    virtual void onTouchesCancelled(const std::vector<Touch*>&, Event*) {}

    EventListener* getTouchListener() const { return _touchListener.get(); }
    EventListener* getKeyboardListener() const { return _keyboardListener.get(); }
    EventListener* getAccelerometerListener() const { return _accelerometerListener.get(); }

protected:
    InputDelegate() = default;

private:
    void restartTouch();

    // Held: the director's reset removes (and frees) every listener of the dispatcher, this delegate's too.
    bool _touchEnabled = false;
    KeptListener<> _touchListener;
    bool _accelerometerEnabled = false;
    KeptListener<> _accelerometerListener;
    bool _keypadEnabled = false;
    KeptListener<> _keyboardListener;
    int _touchPriority = -1;
    int _touchMode = 0;
};

} // namespace talvik2d
