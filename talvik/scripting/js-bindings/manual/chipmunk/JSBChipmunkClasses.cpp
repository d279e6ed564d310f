// The cp classes' script objects and their records of library objects: the runtime the generated bindings call, not
// a binding of its own: no table form describes it.
#include "scripting/js-bindings/manual/chipmunk/JSBChipmunkClasses.h"

#include <js/Object.h>

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <js/Array.h>

#include "runtime/CallWatchdog.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/host/ScriptingCore.h"
#include "scripting/js-bindings/manual/chipmunk/JSBChipmunkConversions.h"
#include "scripting/js-bindings/manual/chipmunk/JSBChipmunkObjects.h"
#include "scripting/js-bindings/manual/chipmunk/jsb_cp_runtime.hpp"

namespace talvik2d {
namespace jsb {
namespace cp {

namespace {

void finalizeObject(JS::GCContext* gcx, JSObject* obj);

const JSClassOps kClassOps = {nullptr, nullptr,         nullptr, nullptr, nullptr,
                              nullptr, &finalizeObject, nullptr, nullptr, nullptr};

struct Tables {
    JSClass classes[kClassCount] = {};
    std::unique_ptr<JS::PersistentRootedObject> prototypes[kClassCount];
    std::unordered_map<const void*, std::vector<Record*>> byHandle;
    std::unordered_set<Record*> records;
    JSContext* cx = nullptr;
};

// Never destroyed: the host's last detach can run from an exit handler after function statics are gone.
Tables& tables() {
    static auto* t = new Tables();
    return *t;
}

void forget(Record* record) {
    auto it = tables().byHandle.find(record->handle);
    if (it == tables().byHandle.end()) return;
    auto& list = it->second;
    for (auto r = list.begin(); r != list.end(); ++r) {
        if (*r == record) {
            list.erase(r);
            break;
        }
    }
    if (list.empty()) tables().byHandle.erase(it);
}

// A finalizer never calls scripts: an owned library object goes to the runtime, which frees it once that
// is safe (out of any step, out of its space).
void finalizeObject(JS::GCContext*, JSObject* obj) {
    auto* record = JS::GetMaybePtrFromReservedSlot<Record>(obj, 0);
    if (!record) return;
    forget(record);
    if (record->handle && record->flags == 0) release(record->handle);
    tables().records.erase(record);
    delete record;
}

void traceRoots(JSTracer* trc, void*) {
    for (Record* record : tables().records)
        if (record->root && record->jsobj.unbarrieredGet()) JS::TraceEdge(trc, &record->jsobj, record->root);
}

void updateWeak(JSTracer* trc, void*) {
    for (Record* record : tables().records)
        if (!record->root && record->jsobj.unbarrieredGet()) JS_UpdateWeakPointerAfterGC(trc, &record->jsobj);
}

// A freed library object leaves every record naming it empty.
void libraryObjectFreed(void* object) {
    auto it = tables().byHandle.find(object);
    if (it == tables().byHandle.end()) return;
    for (Record* record : it->second) {
        record->handle = nullptr;
        record->root = nullptr;
    }
    tables().byHandle.erase(it);
}

} // namespace

bool defineClasses(JSContext* cx, JS::HandleObject ns, const ClassSpec* specs, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const ClassSpec& spec = specs[i];
        JSClass& jsclass = tables().classes[spec.id];
        jsclass.name = spec.name;
        jsclass.flags = JSCLASS_HAS_RESERVED_SLOTS(1) | JSCLASS_FOREGROUND_FINALIZE;
        jsclass.cOps = &kClassOps;
        JS::RootedObject parent(cx, spec.parent == kNoClass ? nullptr : prototypeOf(spec.parent));
        JS::RootedObject proto(
            cx, JS_InitClass(cx, ns, parent, &jsclass, spec.constructor, 0, nullptr, spec.methods, nullptr, nullptr));
        if (!proto) return false;
        tables().prototypes[spec.id] = std::make_unique<JS::PersistentRootedObject>(cx, proto);
    }
    return true;
}

JSObject* prototypeOf(ClassId cls) {
    if (cls < 0 || cls >= kClassCount || !tables().prototypes[cls]) return nullptr;
    return tables().prototypes[cls]->get();
}

Record* recordOf(JSObject* obj) {
    if (!obj || JS::GetClass(obj)->cOps != &kClassOps) return nullptr;
    return JS::GetMaybePtrFromReservedSlot<Record>(obj, 0);
}

void (*newObjectHook)() = nullptr;

void setNewObjectHook(void (*hook)()) { newObjectHook = hook; }

JSObject* newObject(JSContext* cx, ClassId cls) {
    if (newObjectHook) newObjectHook();
    JS::RootedObject proto(cx, prototypeOf(cls));
    if (!proto) return nullptr;
    return JS_NewObjectWithGivenProto(cx, &tables().classes[cls], proto);
}

void attach(JSObject* obj, void* handle, uint32_t flags) {
    detachRecord(obj);
    auto* record = new Record;
    record->flags = flags;
    record->handle = handle;
    record->jsobj = obj;
    const JSClass* jsclass = JS::GetClass(obj);
    record->cls = static_cast<ClassId>(jsclass - tables().classes);
    tables().records.insert(record);
    if (handle) tables().byHandle[handle].push_back(record);
    JS::SetReservedSlot(obj, 0, JS::PrivateValue(record));
}

void detachRecord(JSObject* obj) {
    Record* record = recordOf(obj);
    if (!record) return;
    forget(record);
    tables().records.erase(record);
    JS::SetReservedSlot(obj, 0, JS::UndefinedValue());
    delete record;
}

JSObject* registered(const void* handle) {
    auto it = tables().byHandle.find(handle);
    if (it == tables().byHandle.end()) return nullptr;
    for (auto r = it->second.rbegin(); r != it->second.rend(); ++r)
        if (JSObject* obj = (*r)->jsobj) return obj;
    return nullptr;
}

JS::Value objectFor(JSContext* cx, void* handle, ClassId cls) {
    if (!handle) return JS::NullValue();
    if (JSObject* obj = registered(handle)) return JS::ObjectValue(*obj);
    JS::RootedObject obj(cx, newObject(cx, cls));
    if (!obj) return JS::NullValue();
    attach(obj, handle, 1);
    return JS::ObjectValue(*obj);
}

void rootObjects(const void* handle, const char* name) {
    auto it = tables().byHandle.find(handle);
    if (it == tables().byHandle.end()) return;
    for (Record* record : it->second) record->root = name;
}

void unrootObjects(const void* handle) {
    auto it = tables().byHandle.find(handle);
    if (it == tables().byHandle.end()) return;
    for (Record* record : it->second) record->root = nullptr;
}

size_t recordCount() { return tables().records.size(); }

bool abstractConstructor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (args.length() != 0)
        return jsb_report_binding_error(cx, kChipmunkManualSource, __LINE__, "abstractConstructor", "%s",
                                        "Invalid number of arguments");
    jsb_report_binding_error(cx, kChipmunkManualSource, __LINE__, "abstractConstructor", "%s", "No constructor");
    // Reported, and no object: the call still throws here, as `new` with no object cannot succeed.
    return false;
}

void classesAttach(JSContext* cx) {
    if (tables().cx == cx) return;
    if (tables().cx) classesDetach(tables().cx);
    tables().cx = cx;
    JS_AddExtraGCRootsTracer(cx, &traceRoots, nullptr);
    JS_AddWeakPointerZonesCallback(cx, &updateWeak, nullptr);
    addObjectFreedHook(libraryObjectFreed);
    setObjectLeftSpaceHook(unrootObjects);
}

void classesDetach(JSContext* cx) {
    if (tables().cx != cx) return;
    JS_RemoveExtraGCRootsTracer(cx, &traceRoots, nullptr);
    JS_RemoveWeakPointerZonesCallback(cx, &updateWeak);
    // The objects die with the context; their records would otherwise outlive it.
    for (Record* record : tables().records) {
        record->root = nullptr;
        record->handle = nullptr;
    }
    tables().byHandle.clear();
    for (auto& proto : tables().prototypes) proto.reset();
    tables().cx = nullptr;
}

// ---- what the generated methods answer beyond plain values ----

bool Call::doneRecord(const cpPointQueryInfo& info) const {
    JS::RootedValue found(cx, objectFor(cx, const_cast<cpShape*>(info.shape), kShapeClass));
    args.rval().set(cpPointQueryInfo_to_jsval(cx, info, found));
    return true;
}

bool Call::doneRecord(const cpSegmentQueryInfo& info) const {
    JS::RootedValue found(cx, objectFor(cx, const_cast<cpShape*>(info.shape), kShapeClass));
    args.rval().set(cpSegmentQueryInfo_to_jsval(cx, info, found));
    return true;
}

bool Call::list(ClassId cls, std::initializer_list<void*> objects) const {
    JS::RootedObject array(cx, JS::NewArrayObject(cx, objects.size()));
    if (!array) return false;
    uint32_t i = 0;
    for (void* object : objects) {
        JS::RootedValue v(cx, cls == kNoClass ? opaque_to_jsval(cx, object) : objectFor(cx, object, cls));
        if (!JS_SetElement(cx, array, i++, v)) return false;
    }
    args.rval().setObject(*array);
    return true;
}

// The objects were listed before the first call, so a script that changes the space or frees what comes
// next leaves nothing dangling: each is checked again just before its call.
bool Call::each(JS::HandleValue fn, const std::vector<void*>& objects, uint32_t kinds) const {
    ScriptingCore* core = ScriptingCore::getInstance();
    JS::RootedObject global(cx, core ? core->getGlobalObject() : nullptr);
    if (!global) return false;
    JSAutoRealm realm(cx, global);
    for (void* object : objects) {
        if (!lookup(object, kinds)) continue;
        JSObject* registeredObject = registered(object);
        if (!registeredObject) continue;
        JS::RootedValue arg(cx, JS::ObjectValue(*registeredObject));
        JS::RootedValue ignored(cx);
        // A failure does not stop the walk; it is reported, not left pending over the next call.
        CallWatchdog::Call call;
        jsb_call_reporting(cx, JS::NullHandleValue, fn, JS::HandleValueArray(arg), &ignored);
    }
    args.rval().setUndefined();
    return true;
}

} // namespace cp
} // namespace jsb
} // namespace talvik2d
