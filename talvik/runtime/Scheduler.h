#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/EngineTask.h"
#include "runtime/Ref.h"
#include "runtime/SchedulerScriptEntry.h"
#include "runtime/TimerTargetCallback.h"
#include "runtime/TimerTargetSelector.h"
#include "runtime/Vector.h"

namespace talvik2d {

// Drives per-frame updates and timers of targets. Targets are plain addresses and never retained;
// timers are retained. Everything but performFunctionInTalvikThread belongs to the engine thread.
class Scheduler : public Ref {
public:
    // The action manager's priority: its update runs before every other per-frame update.
    static constexpr int PRIORITY_SYSTEM = INT_MIN;
    // A timer with this repeat count never cancels itself.
    static constexpr unsigned int REPEAT_FOREVER = UINT_MAX - 1;

    Scheduler();
    ~Scheduler() override;

    float getTimeScale() const { return _timeScale; }
    // A scale that is not finite is refused with a log line and the one before kept: every delta is
    // multiplied by it.
    void setTimeScale(float timeScale);

    // One frame: per-frame updates by priority, then the timers of every target in the order the targets
    // got their first timer, then deferred removals, script entries and the functions posted from other threads.
    // A call from a callback of this scheduler's own update, before its posted functions, is refused with a
    // log line: the running update holds entries and targets that the inner one would free.
    void update(float dt);

    // Keyed callback timer. Scheduling a key the target already has only changes that timer's interval;
    // paused applies only when this is the target's first timer.
    void schedule(const SchedulerCallback& callback, void* target, float interval, unsigned int repeat, float delay,
                  bool paused, const std::string& key);
    void schedule(const SchedulerCallback& callback, void* target, float interval, bool paused, const std::string& key);
    // Member-function timer, identified by the selector.
    void schedule(SchedulerSelector selector, Ref* target, float interval, unsigned int repeat, float delay,
                  bool paused);
    void schedule(SchedulerSelector selector, Ref* target, float interval, bool paused);

    void unschedule(const std::string& key, void* target);
    void unschedule(SchedulerSelector selector, Ref* target);
    bool isScheduled(const std::string& key, const void* target) const;

    // Calls target->update(dt) every frame; lower priorities run first.
    template <class T> void scheduleUpdate(T* target, int priority, bool paused) {
        schedulePerFrame([target](float dt) { target->update(dt); }, target, priority, paused);
    }
    // Adds the target's per-frame callback or re-uses the one it has (a priority does not change while
    // the scheduler runs callbacks).
    void schedulePerFrame(const SchedulerCallback& callback, void* target, int priority, bool paused);
    // Deferred to the end of the update when called from a callback.
    void unscheduleUpdate(void* target);

    void unscheduleAllForTarget(void* target);
    void unscheduleAll();
    // Every timer of every target, updates of priority >= minPriority and all script entries.
    void unscheduleAllWithMinPriority(int minPriority);
    void unscheduleScriptEntry(unsigned int entryId);

    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;

    // Callable from any thread: the function runs on the engine thread at the end of the next update, and
    // what it holds goes as soon as it returns. One that no update runs is dropped with what it holds when the
    // scheduler goes, or when its game ends (Director).
    void performFunctionInTalvikThread(EngineTask function);
    // Any thread: how many posted functions wait for the next update.
    size_t postedFunctionCount();
    // Any thread: the posted functions no update has run, taken off this scheduler for a caller that hands them
    // to another or drops them (on the engine thread: what they hold goes with them).
    std::vector<EngineTask> takePostedFunctions();

    // Updates begun so far, and whether one is running its updates, timers or script entries now (not its
    // posted functions): together they tell which frame a call belongs to.
    uint64_t getUpdateCount() const { return _updateCount; }
    bool isUpdating() const { return _updating; }

protected:
    // Script hosts that manage their own schedules add entries here.
    Vector<SchedulerScriptEntry*> _scriptHandlerEntries;

private:
    struct UpdateEntry;
    struct UpdateList {
        UpdateEntry* head = nullptr;
        UpdateEntry* tail = nullptr;
    };
    struct UpdateIndexEntry {
        UpdateList* list;
        UpdateEntry* entry;
    };
    struct TimerElement;

    TimerElement* findTimerElement(const void* target) const;
    TimerElement* getOrCreateTimerElement(void* target, bool paused);
    void removeTimerElement(TimerElement* element);
    void removeTimerAt(TimerElement* element, int64_t index);
    void removeAllTimers(TimerElement* element);
    void addTimer(TimerElement* element, Timer* timer);

    void insertUpdateEntry(UpdateList& list, UpdateEntry* entry);
    void unscheduleUpdateEntry(UpdateEntry* entry);
    void removeUpdateEntry(UpdateEntry* entry);
    void removeUpdatesWithMinPriority(UpdateList& list, int minPriority);

    float _timeScale = 1.0f;

    UpdateList _updatesNegList;
    UpdateList _updates0List;
    UpdateList _updatesPosList;
    std::unordered_map<const void*, UpdateIndexEntry> _hashForUpdates;

    // Lookup by address, iteration in the order the targets got their first timer.
    std::unordered_map<const void*, TimerElement*> _hashForTimers;
    TimerElement* _timersHead = nullptr;
    TimerElement* _timersTail = nullptr;

    TimerElement* _currentTarget = nullptr;
    bool _currentTargetSalvaged = false;
    bool _updateHashLocked = false;
    bool _updating = false; // from the start of update to its posted functions
    uint64_t _updateCount = 0;

    std::vector<EngineTask> _functionsToPerform;
    std::mutex _performMutex;
};

} // namespace talvik2d
