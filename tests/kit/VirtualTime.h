#pragma once

#include "runtime/Director.h"
#include "runtime/Scheduler.h"

namespace testkit {

// Steps the director's scheduler through the seconds in frames of 1/60 s: virtual time for timers,
// delays and animations.
inline void advanceVirtualSeconds(float seconds) {
    talvik2d::Scheduler* scheduler = talvik2d::Director::getInstance()->getScheduler();
    const int steps = static_cast<int>(seconds * 60 + 0.5f);
    for (int i = 0; i < steps; ++i) scheduler->update(1.0f / 60);
}

} // namespace testkit
