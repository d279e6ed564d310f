#include "runtime/TimerTargetSelector.h"

#include "runtime/Scheduler.h"

namespace talvik2d {

bool TimerTargetSelector::initWithSelector(Scheduler* scheduler, SchedulerSelector selector, Ref* target, float seconds,
                                           unsigned int repeat, float delay) {
    _scheduler = scheduler;
    _target = target;
    _selector = selector;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetSelector::trigger(float dt) {
    if (_target && _selector) (_target->*_selector)(dt);
}

void TimerTargetSelector::cancel() { _scheduler->unschedule(_selector, _target); }

} // namespace talvik2d
