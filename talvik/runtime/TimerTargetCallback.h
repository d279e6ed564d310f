#pragma once

#include <functional>
#include <string>

#include "runtime/Timer.h"

namespace talvik2d {

// A function taking the scaled delta time.
using SchedulerCallback = std::function<void(float)>;

// Timer that calls a function object for an opaque target; identified by its key.
class TimerTargetCallback : public Timer {
public:
    TimerTargetCallback() = default;

    bool initWithCallback(Scheduler* scheduler, const SchedulerCallback& callback, void* target, const std::string& key,
                          float seconds, unsigned int repeat, float delay);

    const SchedulerCallback& getCallback() const { return _callback; }
    const std::string& getKey() const { return _key; }
    void* getTarget() const { return _target; }

    void trigger(float dt) override;
    void cancel() override;

private:
    void* _target = nullptr;
    SchedulerCallback _callback;
    std::string _key;
};

} // namespace talvik2d
