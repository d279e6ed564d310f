#include "runtime/TimerTargetCallback.h"

#include "runtime/Scheduler.h"

namespace talvik2d {

bool TimerTargetCallback::initWithCallback(Scheduler* scheduler, const SchedulerCallback& callback, void* target,
                                           const std::string& key, float seconds, unsigned int repeat, float delay) {
    _scheduler = scheduler;
    _target = target;
    _callback = callback;
    _key = key;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetCallback::trigger(float dt) {
    if (_callback) _callback(dt);
}

void TimerTargetCallback::cancel() { _scheduler->unschedule(_key, _target); }

} // namespace talvik2d
