#include "runtime/Scheduler.h"

#include <cmath>

#include "runtime/Log.h"
#include "runtime/zqArray.h"

namespace talvik2d {

namespace {
constexpr uint64_t kTimersPerTarget = 10;
constexpr ssize_t kReservedScriptEntries = 20;
constexpr size_t kReservedFunctions = 30;

// Index of the first timer of kind T that matches, or -1.
template <class T, class Match> int64_t findTimer(const zqArray* timers, Match match) {
    if (!timers) return -1;
    for (int64_t i = 0; i < timers->num; ++i) {
        auto* timer = dynamic_cast<T*>(timers->arr[i]);
        if (timer && match(timer)) return i;
    }
    return -1;
}
} // namespace

struct Scheduler::UpdateEntry {
    UpdateEntry* prev = nullptr;
    UpdateEntry* next = nullptr;
    SchedulerCallback callback;
    void* target = nullptr;
    int priority = 0;
    bool paused = false;
    bool markedForDeletion = false;
};

struct Scheduler::TimerElement {
    TimerElement* prev = nullptr;
    TimerElement* next = nullptr;
    zqArray* timers = nullptr;
    void* target = nullptr;
    int timerIndex = 0;
    Timer* currentTimer = nullptr;
    bool currentTimerSalvaged = false;
    bool paused = false;
};

Scheduler::Scheduler() {
    _scriptHandlerEntries.reserve(kReservedScriptEntries);
    _functionsToPerform.reserve(kReservedFunctions);
}

Scheduler::~Scheduler() {
    // First, while the scheduler is whole: what the functions hold may touch it as it goes, or post again.
    while (!takePostedFunctions().empty()) {
    }
    unscheduleAll();
}

// ---- timers ----

Scheduler::TimerElement* Scheduler::findTimerElement(const void* target) const {
    auto it = _hashForTimers.find(target);
    return it == _hashForTimers.end() ? nullptr : it->second;
}

Scheduler::TimerElement* Scheduler::getOrCreateTimerElement(void* target, bool paused) {
    TimerElement* element = findTimerElement(target);
    if (element) {
        if (!element->timers) element->timers = zqArrayNew(kTimersPerTarget);
        return element;
    }
    element = new TimerElement();
    element->timers = zqArrayNew(kTimersPerTarget);
    element->target = target;
    element->paused = paused;
    element->prev = _timersTail;
    if (_timersTail)
        _timersTail->next = element;
    else
        _timersHead = element;
    _timersTail = element;
    _hashForTimers.emplace(target, element);
    return element;
}

void Scheduler::removeTimerElement(TimerElement* element) {
    zqArrayFree(element->timers);
    if (element->prev)
        element->prev->next = element->next;
    else
        _timersHead = element->next;
    if (element->next)
        element->next->prev = element->prev;
    else
        _timersTail = element->prev;
    _hashForTimers.erase(element->target);
    delete element;
}

void Scheduler::addTimer(TimerElement* element, Timer* timer) {
    zqArrayEnsureExtraCapacity(element->timers, 1);
    zqArrayAppendObject(element->timers, timer);
    timer->release();
}

void Scheduler::removeTimerAt(TimerElement* element, int64_t index) {
    Timer* timer = static_cast<Timer*>(element->timers->arr[index]);
    timer->setAborted();
    // A timer removed by its own callback stays alive until its update returns.
    if (timer == element->currentTimer && !element->currentTimerSalvaged) {
        timer->retain();
        element->currentTimerSalvaged = true;
    }
    zqArrayRemoveObjectAtIndex(element->timers, index, true);
    // Keeps the running loop from skipping the timer that moved into the freed slot.
    if (element->timerIndex >= index) element->timerIndex--;

    if (element->timers->num == 0) {
        if (_currentTarget == element)
            _currentTargetSalvaged = true;
        else
            removeTimerElement(element);
    }
}

void Scheduler::removeAllTimers(TimerElement* element) {
    zqArray* timers = element->timers;
    if (timers) {
        for (int64_t i = 0; i < timers->num; ++i) static_cast<Timer*>(timers->arr[i])->setAborted();
        if (element->currentTimer && zqArrayContainsObject(timers, element->currentTimer) &&
            !element->currentTimerSalvaged) {
            element->currentTimer->retain();
            element->currentTimerSalvaged = true;
        }
        zqArrayRemoveAllObjects(timers);
    }
    if (_currentTarget == element)
        _currentTargetSalvaged = true;
    else
        removeTimerElement(element);
}

void Scheduler::schedule(const SchedulerCallback& callback, void* target, float interval, unsigned int repeat,
                         float delay, bool paused, const std::string& key) {
    TimerElement* element = getOrCreateTimerElement(target, paused);
    const int64_t existing =
        findTimer<TimerTargetCallback>(element->timers, [&](TimerTargetCallback* t) { return t->getKey() == key; });
    if (existing >= 0) {
        static_cast<Timer*>(element->timers->arr[existing])->setInterval(interval);
        return;
    }
    auto* timer = new TimerTargetCallback();
    timer->initWithCallback(this, callback, target, key, interval, repeat, delay);
    addTimer(element, timer);
}

void Scheduler::schedule(const SchedulerCallback& callback, void* target, float interval, bool paused,
                         const std::string& key) {
    schedule(callback, target, interval, REPEAT_FOREVER, 0.0f, paused, key);
}

void Scheduler::schedule(SchedulerSelector selector, Ref* target, float interval, unsigned int repeat, float delay,
                         bool paused) {
    TimerElement* element = getOrCreateTimerElement(target, paused);
    const int64_t existing = findTimer<TimerTargetSelector>(
        element->timers, [&](TimerTargetSelector* t) { return t->getSelector() == selector; });
    if (existing >= 0) {
        static_cast<Timer*>(element->timers->arr[existing])->setInterval(interval);
        return;
    }
    auto* timer = new TimerTargetSelector();
    timer->initWithSelector(this, selector, target, interval, repeat, delay);
    addTimer(element, timer);
}

void Scheduler::schedule(SchedulerSelector selector, Ref* target, float interval, bool paused) {
    schedule(selector, target, interval, REPEAT_FOREVER, 0.0f, paused);
}

void Scheduler::unschedule(const std::string& key, void* target) {
    if (!target || key.empty()) return;
    TimerElement* element = findTimerElement(target);
    if (!element) return;
    const int64_t index =
        findTimer<TimerTargetCallback>(element->timers, [&](TimerTargetCallback* t) { return t->getKey() == key; });
    if (index >= 0) removeTimerAt(element, index);
}

void Scheduler::unschedule(SchedulerSelector selector, Ref* target) {
    if (!target || !selector) return;
    TimerElement* element = findTimerElement(target);
    if (!element) return;
    const int64_t index = findTimer<TimerTargetSelector>(
        element->timers, [&](TimerTargetSelector* t) { return t->getSelector() == selector; });
    if (index >= 0) removeTimerAt(element, index);
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    TimerElement* element = findTimerElement(target);
    return element && findTimer<TimerTargetCallback>(element->timers,
                                                     [&](TimerTargetCallback* t) { return t->getKey() == key; }) >= 0;
}

// ---- per-frame updates ----

void Scheduler::insertUpdateEntry(UpdateList& list, UpdateEntry* entry) {
    // Before the first entry of greater priority: equal priorities keep the order they were added in.
    UpdateEntry* before = list.head;
    while (before && before->priority <= entry->priority) before = before->next;
    if (before) {
        entry->next = before;
        entry->prev = before->prev;
        if (before->prev)
            before->prev->next = entry;
        else
            list.head = entry;
        before->prev = entry;
    } else {
        entry->prev = list.tail;
        if (list.tail)
            list.tail->next = entry;
        else
            list.head = entry;
        list.tail = entry;
    }
}

void Scheduler::schedulePerFrame(const SchedulerCallback& callback, void* target, int priority, bool paused) {
    auto it = _hashForUpdates.find(target);
    if (it != _hashForUpdates.end()) {
        UpdateEntry* existing = it->second.entry;
        if (existing->priority == priority || _updateHashLocked) {
            existing->markedForDeletion = false;
            existing->paused = paused;
            return;
        }
        removeUpdateEntry(existing);
    }

    auto* entry = new UpdateEntry();
    entry->callback = callback;
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused;

    UpdateList* list = priority == 0 ? &_updates0List : (priority < 0 ? &_updatesNegList : &_updatesPosList);
    if (priority == 0) {
        entry->prev = list->tail;
        if (list->tail)
            list->tail->next = entry;
        else
            list->head = entry;
        list->tail = entry;
    } else {
        insertUpdateEntry(*list, entry);
    }
    _hashForUpdates[target] = UpdateIndexEntry{list, entry};
}

void Scheduler::removeUpdateEntry(UpdateEntry* entry) {
    auto it = _hashForUpdates.find(entry->target);
    if (it == _hashForUpdates.end() || it->second.entry != entry) return;
    UpdateList& list = *it->second.list;
    if (entry->prev)
        entry->prev->next = entry->next;
    else
        list.head = entry->next;
    if (entry->next)
        entry->next->prev = entry->prev;
    else
        list.tail = entry->prev;
    _hashForUpdates.erase(it);
    delete entry;
}

void Scheduler::unscheduleUpdateEntry(UpdateEntry* entry) {
    // The lists are being walked: unlinking waits for the end of the update.
    if (_updateHashLocked)
        entry->markedForDeletion = true;
    else
        removeUpdateEntry(entry);
}

void Scheduler::unscheduleUpdate(void* target) {
    if (!target) return;
    auto it = _hashForUpdates.find(target);
    if (it != _hashForUpdates.end()) unscheduleUpdateEntry(it->second.entry);
}

void Scheduler::unscheduleAllForTarget(void* target) {
    if (!target) return;
    if (TimerElement* element = findTimerElement(target)) removeAllTimers(element);
    unscheduleUpdate(target);
}

void Scheduler::removeUpdatesWithMinPriority(UpdateList& list, int minPriority) {
    for (UpdateEntry* entry = list.head; entry;) {
        UpdateEntry* next = entry->next;
        if (entry->priority >= minPriority) unscheduleUpdateEntry(entry);
        entry = next;
    }
}

void Scheduler::unscheduleAll() { unscheduleAllWithMinPriority(PRIORITY_SYSTEM); }

void Scheduler::unscheduleAllWithMinPriority(int minPriority) {
    for (TimerElement* element = _timersHead; element;) {
        TimerElement* next = element->next;
        void* target = element->target;
        removeAllTimers(element);
        auto it = _hashForUpdates.find(target);
        if (it != _hashForUpdates.end()) unscheduleUpdateEntry(it->second.entry);
        element = next;
    }
    if (minPriority < 0) removeUpdatesWithMinPriority(_updatesNegList, minPriority);
    if (minPriority <= 0) removeUpdatesWithMinPriority(_updates0List, minPriority);
    removeUpdatesWithMinPriority(_updatesPosList, minPriority);
    _scriptHandlerEntries.clear();
}

void Scheduler::unscheduleScriptEntry(unsigned int entryId) {
    for (ssize_t i = _scriptHandlerEntries.size() - 1; i >= 0; --i) {
        SchedulerScriptEntry* entry = _scriptHandlerEntries.at(i);
        if (static_cast<unsigned int>(entry->getEntryId()) == entryId) {
            entry->markForDeletion();
            return;
        }
    }
}

// ---- pausing ----

void Scheduler::pauseTarget(void* target) {
    if (TimerElement* element = findTimerElement(target)) element->paused = true;
    auto it = _hashForUpdates.find(target);
    if (it != _hashForUpdates.end()) it->second.entry->paused = true;
}

void Scheduler::resumeTarget(void* target) {
    if (TimerElement* element = findTimerElement(target)) element->paused = false;
    auto it = _hashForUpdates.find(target);
    if (it != _hashForUpdates.end()) it->second.entry->paused = false;
}

bool Scheduler::isTargetPaused(void* target) const {
    if (TimerElement* element = findTimerElement(target)) return element->paused;
    auto it = _hashForUpdates.find(target);
    return it != _hashForUpdates.end() && it->second.entry->paused;
}

// ---- other threads ----

void Scheduler::performFunctionInTalvikThread(EngineTask function) {
    // Moved, never copied: the poster keeps nothing the engine thread lets go of.
    std::lock_guard<std::mutex> lock(_performMutex);
    _functionsToPerform.push_back(std::move(function));
}

size_t Scheduler::postedFunctionCount() {
    std::lock_guard<std::mutex> lock(_performMutex);
    return _functionsToPerform.size();
}

std::vector<EngineTask> Scheduler::takePostedFunctions() {
    std::vector<EngineTask> taken;
    std::lock_guard<std::mutex> lock(_performMutex);
    taken.swap(_functionsToPerform);
    _functionsToPerform.reserve(kReservedFunctions);
    return taken;
}

void Scheduler::setTimeScale(float timeScale) {
    if (!std::isfinite(timeScale)) {
        log("Scheduler::setTimeScale: %g refused, the scale stays %g", static_cast<double>(timeScale),
            static_cast<double>(_timeScale));
        return;
    }
    _timeScale = timeScale;
}

// ---- one frame ----

void Scheduler::update(float dt) {
    if (_updating) {
        log("Scheduler::update: called from inside its own update; ignored");
        return;
    }
    _updating = true;
    ++_updateCount;
    _updateHashLocked = true;
    if (_timeScale != 1.0f) dt *= _timeScale;

    // Nothing is unlinked while locked, so the next entry stays valid across the call.
    for (UpdateList* list : {&_updatesNegList, &_updates0List, &_updatesPosList}) {
        for (UpdateEntry* entry = list->head; entry;) {
            UpdateEntry* next = entry->next;
            if (!entry->paused && !entry->markedForDeletion && entry->callback) entry->callback(dt);
            entry = next;
        }
    }

    for (TimerElement* element = _timersHead; element;) {
        _currentTarget = element;
        _currentTargetSalvaged = false;
        if (!element->paused && element->timers) {
            // The count is read again after every timer: callbacks add and remove timers.
            for (element->timerIndex = 0; element->timerIndex < element->timers->num; ++element->timerIndex) {
                element->currentTimer = static_cast<Timer*>(element->timers->arr[element->timerIndex]);
                element->currentTimerSalvaged = false;
                element->currentTimer->update(dt);
                if (element->currentTimerSalvaged) element->currentTimer->release();
                element->currentTimer = nullptr;
            }
        }
        // Read after the callbacks, which may have removed the element that followed.
        TimerElement* next = element->next;
        if (_currentTargetSalvaged && (!element->timers || element->timers->num == 0)) removeTimerElement(element);
        element = next;
    }

    for (UpdateList* list : {&_updatesNegList, &_updates0List, &_updatesPosList}) {
        for (UpdateEntry* entry = list->head; entry;) {
            UpdateEntry* next = entry->next;
            if (entry->markedForDeletion) removeUpdateEntry(entry);
            entry = next;
        }
    }

    _updateHashLocked = false;
    _currentTarget = nullptr;

    // From the last to the first; a script timer may clear the list under us.
    for (ssize_t i = _scriptHandlerEntries.size() - 1; i >= 0; --i) {
        if (i >= _scriptHandlerEntries.size()) continue;
        SchedulerScriptEntry* entry = _scriptHandlerEntries.at(i);
        if (entry->isMarkedForDeletion()) {
            _scriptHandlerEntries.erase(i);
        } else if (!entry->isPaused()) {
            entry->retain();
            entry->getTimer()->update(dt);
            entry->release();
        }
    }

    // Posted functions may update this scheduler again: its lists are settled by now.
    _updating = false;
    std::vector<EngineTask> functions;
    {
        std::lock_guard<std::mutex> lock(_performMutex);
        if (!_functionsToPerform.empty()) {
            functions.swap(_functionsToPerform);
            _functionsToPerform.reserve(kReservedFunctions);
        }
    }
    for (EngineTask& function : functions) function.run();
}

} // namespace talvik2d
