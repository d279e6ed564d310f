#pragma once

#include "runtime/Ref.h"

namespace talvik2d {

class Scheduler;

// One scheduled callback with delay, interval and repeat count. The scheduler owns (retains) its timers.
class Timer : public Ref {
public:
    // elapsed is -1 until the first update: the frame that scheduled a timer never fires it.
    void setupTimerWithInterval(float seconds, unsigned int repeat, float delay);

    // Advances by an already scaled delta time, firing as many times as the accumulated time allows.
    void update(float dt);

    virtual void trigger(float dt) = 0;
    virtual void cancel() = 0;

    float getInterval() const { return _interval; }
    void setInterval(float interval) { _interval = interval; }
    unsigned int getTimesExecuted() const { return _timesExecuted; }

    // Set when the scheduler drops the timer: a timer removed by its own callback must not fire again
    // in the rest of the frame's catch-up loop.
    void setAborted() { _aborted = true; }
    bool isAborted() const { return _aborted; }

protected:
    Timer() = default;
    // True when the firing just made ended the timer (cancelled, or dropped during the callback).
    bool afterFiring();

    Scheduler* _scheduler = nullptr; // not retained
    float _elapsed = -1.0f;
    bool _runForever = false;
    bool _useDelay = false;
    bool _aborted = false;
    unsigned int _timesExecuted = 0;
    unsigned int _repeat = 0;
    float _delay = 0.0f;
    float _interval = 0.0f;
};

} // namespace talvik2d
