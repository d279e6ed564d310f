// Scheduler targets that call script functions: the runtime the generated bindings call, not a binding of its own:
// no table form describes it.
#include "scripting/js-bindings/manual/callbacks/JSScheduleWrapper.h"

#include <vector>

#include <js/GCHashTable.h>
#include <js/HeapAPI.h>

#include "runtime/CallWatchdog.h"
#include "runtime/Scheduler.h"
#include "runtime/__Array.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/host/ScriptingCore.h"

namespace JS {
// The arrays are engine objects: nothing for the collector to trace.
template <> struct GCPolicy<talvik2d::__Array*> : public IgnoreGCPolicy<talvik2d::__Array*> {};
} // namespace JS

namespace talvik2d {

namespace {

// Keyed by the cell's unique id, so a moving collection needs no rehash. The keys are traced strongly:
// an entry lives until an unschedule path removes it.
using Table =
    JS::GCHashMap<JS::Heap<JSObject*>, __Array*, js::MovableCellHasher<JS::Heap<JSObject*>>, js::SystemAllocPolicy>;

struct Tables {
    Table functions;
    Table targets;
    JSContext* cx = nullptr;
};

Tables& tables() {
    static auto* instance = new Tables();
    return *instance;
}

constexpr uint64_t kArrayCapacity = 7;

void traceTables(JSTracer* trc, void* data) {
    auto* t = static_cast<Tables*>(data);
    t->functions.trace(trc);
    t->targets.trace(trc);
}

// Table edits never run script code; wrappers and arrays that leave the tables are let go afterwards, when
// nothing iterates any more. Wrappers go through the autorelease pool: one may be leaving from inside its
// own timer call.
class DeferredReleases {
public:
    ~DeferredReleases() {
        for (__Array* array : _arrays) array->release();
        for (JSScheduleWrapper* wrapper : _wrappers) wrapper->autorelease();
    }
    void array(__Array* array) { _arrays.push_back(array); }
    // Takes the wrapper out of the array, keeping it alive until the end.
    void removeFrom(__Array* array, JSScheduleWrapper* wrapper) {
        wrapper->retain();
        _wrappers.push_back(wrapper);
        array->removeObject(wrapper, true);
    }
    void emptyArray(__Array* array) {
        while (array->count() > 0)
            removeFrom(array, static_cast<JSScheduleWrapper*>(array->getObjectAtIndex(array->count() - 1)));
    }

private:
    std::vector<__Array*> _arrays;
    std::vector<JSScheduleWrapper*> _wrappers;
};

JSObject* keyOf(JS::HandleValue value) { return value.isObject() ? &value.toObject() : nullptr; }

void append(Table& table, JSObject* key, JSScheduleWrapper* wrapper) {
    if (!key || !wrapper || !tables().cx) return;
    __Array* array = nullptr;
    if (Table::Ptr p = table.lookup(key)) {
        array = p->value();
    } else {
        array = __Array::createWithCapacity(kArrayCapacity);
        if (!array) return;
        array->retain(); // the entry's own reference; the creation one goes with the pool
        if (!table.put(key, array)) {
            array->release();
            return;
        }
    }
    array->addObject(wrapper);
}

__Array* find(Table& table, JSObject* key) {
    if (!key || table.empty()) return nullptr;
    Table::Ptr p = table.lookup(key);
    return p ? p->value() : nullptr;
}

std::vector<JSScheduleWrapper*> wrappersOf(__Array* array) {
    std::vector<JSScheduleWrapper*> list;
    for (int64_t i = 0; i < array->count(); ++i) {
        Ref* object = array->getObjectAtIndex(i);
        if (!object) break;
        list.push_back(static_cast<JSScheduleWrapper*>(object));
    }
    return list;
}

void clearTable(Table& table, DeferredReleases& deferred) {
    for (Table::Enum e(table); !e.empty(); e.popFront()) {
        deferred.emptyArray(e.front().value());
        deferred.array(e.front().value());
        e.removeFront();
    }
}

// Takes the wrappers `picks` answers true for out of every array of the table; arrays left empty leave it.
template <class Picks> void removeWhere(Table& table, DeferredReleases& deferred, Picks picks) {
    for (Table::Enum e(table); !e.empty(); e.popFront()) {
        __Array* array = e.front().value();
        for (JSScheduleWrapper* wrapper : wrappersOf(array)) {
            if (picks(wrapper)) deferred.removeFrom(array, wrapper);
        }
        if (array->count() == 0) {
            deferred.array(array);
            e.removeFront();
        }
    }
}

} // namespace

JSScheduleWrapper::JSScheduleWrapper() = default;

JSScheduleWrapper::JSScheduleWrapper(JS::HandleValue owner) : JSCallbackWrapper(owner) {}

JSScheduleWrapper::~JSScheduleWrapper() {
    if (_scheduler) {
        _scheduler->unscheduleAllForTarget(this);
        _scheduler->release();
    }
}

void JSScheduleWrapper::setScheduler(Scheduler* scheduler) {
    if (scheduler == _scheduler) return;
    if (scheduler) scheduler->retain();
    if (_scheduler) _scheduler->release();
    _scheduler = scheduler;
}

void JSScheduleWrapper::setPureJSTarget(JS::HandleObject target) {
    JSContext* cx = ScriptingCore::getInstance()->getContext();
    if (!cx) return;
    JS::RootedValue value(cx, target ? JS::ObjectValue(*target) : JS::NullValue());
    _values.set(JSBHeldValues::TARGET, value);
}

void JSScheduleWrapper::setTargetForSchedule(JS::HandleValue function, JSScheduleWrapper* wrapper) {
    append(tables().functions, keyOf(function), wrapper);
}

__Array* JSScheduleWrapper::getTargetForSchedule(JS::HandleValue function) {
    return find(tables().functions, keyOf(function));
}

void JSScheduleWrapper::setTargetForJSObject(JS::HandleObject object, JSScheduleWrapper* wrapper) {
    append(tables().targets, object, wrapper);
}

__Array* JSScheduleWrapper::getTargetForJSObject(JS::HandleObject object) { return find(tables().targets, object); }

void JSScheduleWrapper::removeAllTargets() {
    DeferredReleases deferred;
    clearTable(tables().functions, deferred);
    clearTable(tables().targets, deferred);
}

void JSScheduleWrapper::removeAllTargetsForMinPriority(int minPriority) {
    DeferredReleases deferred;
    auto picks = [minPriority](JSScheduleWrapper* w) {
        return !w->isUpdateSchedule() || w->getPriority() >= minPriority;
    };
    removeWhere(tables().functions, deferred, picks);
    removeWhere(tables().targets, deferred, picks);
}

void JSScheduleWrapper::removeAllTargetsForJSObject(JS::HandleObject object) {
    Tables& t = tables();
    if (!object || t.targets.empty()) return;
    Table::Ptr p = t.targets.lookup(object);
    if (!p) return;
    __Array* removed = p->value();
    t.targets.remove(p);
    DeferredReleases deferred;
    removeWhere(t.functions, deferred, [removed](JSScheduleWrapper* w) { return removed->containsObject(w); });
    deferred.emptyArray(removed);
    deferred.array(removed);
}

void JSScheduleWrapper::removeTargetForJSObject(JS::HandleObject object, JSScheduleWrapper* wrapper) {
    Tables& t = tables();
    if (!wrapper) return;
    DeferredReleases deferred;
    if (object && !t.targets.empty()) {
        if (Table::Ptr p = t.targets.lookup(object)) {
            __Array* array = p->value();
            if (array->containsObject(wrapper)) deferred.removeFrom(array, wrapper);
            if (array->count() == 0) {
                deferred.array(array);
                t.targets.remove(p);
            }
        }
    }
    for (Table::Enum e(t.functions); !e.empty(); e.popFront()) {
        __Array* array = e.front().value();
        std::vector<JSScheduleWrapper*> list = wrappersOf(array);
        bool holds = false;
        for (JSScheduleWrapper* w : list) holds = holds || w == wrapper;
        if (!holds) continue;
        deferred.removeFrom(array, wrapper);
        if (array->count() == 0) {
            deferred.array(array);
            e.removeFront();
        }
        break;
    }
}

size_t JSScheduleWrapper::tableEntryCount() { return tables().functions.count() + tables().targets.count(); }

void JSScheduleWrapper::scheduleFunc(float dt) {
    ScriptingCore* core = ScriptingCore::getInstance();
    JSContext* cx = core->getContext();
    if (!cx || !core->getGlobalObject()) return;
    JSAutoRealm realm(cx, core->getGlobalObject());
    JS::RootedValue function(cx, getJSCallbackFunc());
    if (function.isNullOrUndefined()) return;
    JS::RootedValue thisValue(cx, getJSCallbackThis());
    JS::RootedObject thisObject(cx, thisValue.isObject() ? &thisValue.toObject() : nullptr);
    JS::RootedValueArray<1> args(cx);
    args[0].setDouble(static_cast<double>(dt));
    JS::RootedValue result(cx);
    // The wrapper may be gone once the call returns (a script can unschedule it): nothing of it is read after.
    CallWatchdog::Call call;
    if (call.refused()) return;
    jsb_call_reporting(cx, thisObject, function, args, &result);
}

void JSScheduleWrapper::update(float dt) {
    ScriptingCore* core = ScriptingCore::getInstance();
    JSContext* cx = core->getContext();
    if (!cx || !core->getGlobalObject()) return;
    JSAutoRealm realm(cx, core->getGlobalObject());
    JS::RootedValue owner(cx, getJSCallbackThis());
    JS::RootedValueArray<1> args(cx);
    args[0].setDouble(static_cast<double>(dt));
    core->callOwnerFunction(owner, "update", args);
}

void JSScheduleWrapper::attach(JSContext* cx) {
    Tables& t = tables();
    if (t.cx || !cx) return;
    t.cx = cx;
    JS_AddExtraGCRootsTracer(cx, &traceTables, &t);
}

void JSScheduleWrapper::detach(JSContext* cx) {
    Tables& t = tables();
    if (!cx || t.cx != cx) return;
    removeAllTargets();
    JS_RemoveExtraGCRootsTracer(cx, &traceTables, &t);
    t.cx = nullptr;
}

} // namespace talvik2d
