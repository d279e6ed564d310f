#pragma once

#include "runtime/Timer.h"

namespace talvik2d {

// A member function of a Ref subclass taking the scaled delta time.
using SchedulerSelector = void (Ref::*)(float);

// Turns a member function of a Ref subclass into a SchedulerSelector.
template <class T> SchedulerSelector toSchedulerSelector(void (T::*method)(float)) {
    return static_cast<SchedulerSelector>(method);
}

// Timer that calls a member function on its target; identified by the selector.
class TimerTargetSelector : public Timer {
public:
    TimerTargetSelector() = default;

    bool initWithSelector(Scheduler* scheduler, SchedulerSelector selector, Ref* target, float seconds,
                          unsigned int repeat, float delay);

    SchedulerSelector getSelector() const { return _selector; }
    Ref* getTarget() const { return _target; }

    void trigger(float dt) override;
    void cancel() override;

private:
    Ref* _target = nullptr; // not retained
    SchedulerSelector _selector = nullptr;
};

} // namespace talvik2d
