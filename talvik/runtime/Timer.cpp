#include "runtime/Timer.h"

#include <cmath>
#include <cstdint>

#include "runtime/Limits.h"
#include "runtime/Scheduler.h"

namespace talvik2d {

void Timer::setupTimerWithInterval(float seconds, unsigned int repeat, float delay) {
    _elapsed = -1.0f;
    _interval = seconds;
    _delay = delay;
    _useDelay = _delay > 0.0f;
    _repeat = repeat;
    _runForever = _repeat == Scheduler::REPEAT_FOREVER;
    _timesExecuted = 0;
}

bool Timer::afterFiring() {
    if (_aborted) return true;
    ++_timesExecuted;
    if (!_runForever && _timesExecuted > _repeat) {
        cancel();
        return true;
    }
    return false;
}

void Timer::update(float dt) {
    if (_aborted) return;
    if (_elapsed == -1.0f) {
        _elapsed = 0.0f;
        _timesExecuted = 0;
        return;
    }

    _elapsed += dt;

    if (_useDelay) {
        if (_elapsed < _delay) return;
        trigger(_delay);
        _elapsed -= _delay;
        _useDelay = false;
        if (afterFiring()) return;
    }

    // An interval of 0 fires once per frame with whatever has accumulated.
    const float step = _interval > 0.0f ? _interval : _elapsed;
    int64_t firings = 0;
    while (_elapsed >= step) {
        // An interval far below the frame's time would fire without end: subtracting it from the elapsed
        // time stops changing it. Past the limit the rest of this update's firings are dropped.
        if (++firings > limits::TIMER_FIRINGS) {
            _elapsed = std::fmod(_elapsed, step);
            break;
        }
        trigger(step);
        const float before = _elapsed;
        _elapsed -= step;
        if (afterFiring()) return;
        if (_elapsed <= 0.0f) break;
        // A step below the precision of the time behind (a huge time scale, a tiny interval) takes nothing
        // off it: the loop would never end. The time that cannot be counted in steps is dropped.
        if (_elapsed == before) {
            _elapsed = 0.0f;
            break;
        }
    }
}

} // namespace talvik2d
