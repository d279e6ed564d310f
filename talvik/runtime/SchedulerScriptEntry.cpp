#include "runtime/SchedulerScriptEntry.h"

#include "runtime/Timer.h"

namespace talvik2d {

SchedulerScriptEntry* SchedulerScriptEntry::create(Timer* timer, int entryId, bool paused) {
    if (!timer) return nullptr;
    auto* entry = new SchedulerScriptEntry(timer, entryId, paused);
    entry->autorelease();
    return entry;
}

SchedulerScriptEntry::SchedulerScriptEntry(Timer* timer, int entryId, bool paused)
    : _timer(timer), _entryId(entryId), _paused(paused) {
    _timer->retain();
}

SchedulerScriptEntry::~SchedulerScriptEntry() { _timer->release(); }

} // namespace talvik2d
