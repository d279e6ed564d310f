#pragma once

// Scheduler targets that call script functions, and the two tables through which the scheduling bindings and
// the node events find them again. Scripting code only: includes the engine's headers.
#include <jsapi.h>

#include "scripting/js-bindings/manual/callbacks/JSCallbackWrapper.h"

namespace talvik2d {

class Scheduler;
class __Array;

class JSScheduleWrapper : public JSCallbackWrapper {
public:
    JSScheduleWrapper();
    explicit JSScheduleWrapper(JS::HandleValue owner);
    ~JSScheduleWrapper() override;

    // The tables: by scheduled function object and by script target object, each entry an array that
    // retains its wrappers. No duplicate check.
    static void setTargetForSchedule(JS::HandleValue function, JSScheduleWrapper* wrapper);
    static __Array* getTargetForSchedule(JS::HandleValue function);
    static void setTargetForJSObject(JS::HandleObject object, JSScheduleWrapper* wrapper);
    static __Array* getTargetForJSObject(JS::HandleObject object);

    static void removeAllTargets();
    // Interval wrappers whatever their priority, update wrappers of at least this priority.
    static void removeAllTargetsForMinPriority(int minPriority);
    static void removeAllTargetsForJSObject(JS::HandleObject object);
    // From the object's entry, and from the first function entry that holds it.
    static void removeTargetForJSObject(JS::HandleObject object, JSScheduleWrapper* wrapper);
    // Entries of both tables together.
    static size_t tableEntryCount();

    // The selector of interval timers: calls the function with the this-object and the delta.
    void scheduleFunc(float dt);
    // The per-frame update: the this-object's "update" function, looked up on every call.
    void update(float dt);

    void setTarget(Ref* target) { _target = target; }
    Ref* getTarget() const { return _target; }
    void setPureJSTarget(JS::HandleObject target);
    void setPriority(int priority) { _priority = priority; }
    int getPriority() const { return _priority; }
    void setUpdateSchedule(bool isUpdate) { _isUpdateSchedule = isUpdate; }
    bool isUpdateSchedule() const { return _isUpdateSchedule; }
    // The scheduler the wrapper is scheduled with (retained): a dying wrapper unschedules itself there, so
    // no timer outlives its target.
    void setScheduler(Scheduler* scheduler);
    Scheduler* getScheduler() const { return _scheduler; }

    // Driven by the script host: tracing on a new context; emptying the tables before it dies.
    static void attach(JSContext* cx);
    static void detach(JSContext* cx);

private:
    Ref* _target = nullptr;
    int _priority = 0;
    bool _isUpdateSchedule = false;
    Scheduler* _scheduler = nullptr;
};

} // namespace talvik2d
