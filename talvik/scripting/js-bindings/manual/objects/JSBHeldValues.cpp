// Script values native callback holders keep: the runtime the generated bindings call, not a binding of its own: no
// table form describes it.
#include "scripting/js-bindings/manual/objects/JSBHeldValues.h"

#include <unordered_set>

#include <js/HeapAPI.h>
#include <js/Object.h>

#include "scripting/js-bindings/manual/objects/JSBNativeRefs.h"
#include "scripting/js-bindings/manual/host/ScriptingCore.h"

namespace talvik2d {

namespace {

constexpr unsigned kOwnerSlot = JSBHeldValues::SLOT_COUNT;

const JSClass kKeeperClass = {"JSBHeldValues",   JSCLASS_HAS_RESERVED_SLOTS(kOwnerSlot + 1),
                              nullptr,           JS_NULL_CLASS_SPEC,
                              JS_NULL_CLASS_EXT, JS_NULL_OBJECT_OPS};

struct Registry {
    std::unordered_set<JSBHeldValues*> holders;
    JSContext* cx = nullptr;
};

Registry& registry() {
    static auto* instance = new Registry();
    return *instance;
}

// Script code cannot run while the collector works (a holder can die in a finalizer's release).
bool canCallScripts() { return !JS::RuntimeHeapIsBusy(); }

} // namespace

JSBHeldValues::JSBHeldValues(JS::HandleValue owner) { init(owner); }

JSBHeldValues::JSBHeldValues() {
    JSContext* cx = ScriptingCore::getInstance()->getContext();
    if (!cx) return;
    JS::RootedObject root(cx);
    jsb_resolve_object_path("jsb._root", &root);
    JS::RootedValue owner(cx, root ? JS::ObjectValue(*root) : JS::UndefinedValue());
    init(owner);
}

void JSBHeldValues::init(JS::HandleValue owner) {
    Registry& r = registry();
    JSContext* cx = ScriptingCore::getInstance()->getContext();
    JS::HandleObject global = ScriptingCore::getInstance()->getGlobalObject();
    if (!cx || cx != r.cx || !global) return;
    JSAutoRealm realm(cx, global);
    JS::RootedObject keeper(cx, JS_NewObjectWithGivenProto(cx, &kKeeperClass, nullptr));
    if (!keeper) {
        ScriptingCore::getInstance()->reportPendingException(cx);
        return;
    }
    _keeper = keeper;
    _weak = owner.isObject();
    r.holders.insert(this);
    if (_weak) {
        JS::SetReservedSlot(keeper, kOwnerSlot, owner);
        JS::RootedValue keeperValue(cx, JS::ObjectValue(*keeper));
        jsb_register_native_ref(owner, keeperValue);
    }
}

JSBHeldValues::~JSBHeldValues() {
    Registry& r = registry();
    r.holders.erase(this);
    if (!_keeper.unbarrieredGet()) return;
    JSContext* cx = r.cx;
    if (_weak && cx && canCallScripts()) {
        JSAutoRealm realm(cx, ScriptingCore::getInstance()->getGlobalObject());
        JS::RootedObject keeper(cx, _keeper);
        JS::RootedValue ownerValue(cx, JS::GetReservedSlot(keeper, kOwnerSlot));
        JS::RootedValue keeperValue(cx, JS::ObjectValue(*keeper));
        jsb_release_native_ref(ownerValue, keeperValue);
    }
    _keeper = nullptr;
}

void JSBHeldValues::set(Slot slot, JS::HandleValue value) {
    if (slot >= SLOT_COUNT) return;
    if (JSObject* keeper = _keeper) JS::SetReservedSlot(keeper, slot, value);
}

JS::Value JSBHeldValues::get(Slot slot) const {
    JSObject* keeper = _keeper;
    return keeper && slot < SLOT_COUNT ? JS::GetReservedSlot(keeper, slot) : JS::UndefinedValue();
}

JS::Value JSBHeldValues::owner() const {
    JSObject* keeper = _keeper;
    return keeper ? JS::GetReservedSlot(keeper, kOwnerSlot) : JS::UndefinedValue();
}

bool JSBHeldValues::isAlive() const { return _keeper.unbarrieredGet() != nullptr; }

void JSBHeldValues::traceRoots(JSTracer* trc, void* data) {
    for (JSBHeldValues* holder : static_cast<Registry*>(data)->holders) {
        if (!holder->_weak && holder->_keeper.unbarrieredGet()) JS::TraceEdge(trc, &holder->_keeper, "held values");
    }
}

void JSBHeldValues::updateWeak(JSTracer* trc, void* data) {
    for (JSBHeldValues* holder : static_cast<Registry*>(data)->holders) {
        if (holder->_weak && holder->_keeper.unbarrieredGet()) JS_UpdateWeakPointerAfterGC(trc, &holder->_keeper);
    }
}

void JSBHeldValues::attach(JSContext* cx) {
    Registry& r = registry();
    if (r.cx || !cx) return;
    r.cx = cx;
    JS_AddExtraGCRootsTracer(cx, &JSBHeldValues::traceRoots, &r);
    JS_AddWeakPointerZonesCallback(cx, &JSBHeldValues::updateWeak, &r);
}

void JSBHeldValues::detach(JSContext* cx) {
    Registry& r = registry();
    if (!cx || r.cx != cx) return;
    // Holders can outlive the context (engine objects that keep callbacks); they read as empty from now on.
    for (JSBHeldValues* holder : r.holders) holder->_keeper = nullptr;
    r.holders.clear();
    JS_RemoveWeakPointerZonesCallback(cx, &JSBHeldValues::updateWeak);
    JS_RemoveExtraGCRootsTracer(cx, &JSBHeldValues::traceRoots, &r);
    r.cx = nullptr;
}

size_t JSBHeldValues::liveCount() {
    size_t count = 0;
    for (JSBHeldValues* holder : registry().holders) count += holder->isAlive() ? 1 : 0;
    return count;
}

} // namespace talvik2d
