#pragma once

#include "runtime/Ref.h"

namespace talvik2d {

class Timer;

// A script-owned schedule: a timer advanced at the end of each update, after the target timers.
class SchedulerScriptEntry : public Ref {
public:
    // Retains the timer; null when the timer is null.
    static SchedulerScriptEntry* create(Timer* timer, int entryId, bool paused);
    ~SchedulerScriptEntry() override;

    Timer* getTimer() const { return _timer; }
    int getEntryId() const { return _entryId; }
    bool isPaused() const { return _paused; }
    void setPaused(bool paused) { _paused = paused; }
    bool isMarkedForDeletion() const { return _markedForDeletion; }
    void markForDeletion() { _markedForDeletion = true; }

private:
    SchedulerScriptEntry(Timer* timer, int entryId, bool paused);

    Timer* _timer;
    int _entryId;
    bool _paused;
    bool _markedForDeletion = false;
};

} // namespace talvik2d
