// The per-class binding records and native-to-script proxies: the runtime the generated bindings call, not a binding
// of its own: no table form describes it.
#include "scripting/js-bindings/manual/objects/JSBProxy.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <js/GCHashTable.h>
#include <js/HeapAPI.h>
#include <js/Object.h>

#include "runtime/Ref.h"

namespace talvik2d {

namespace {

const JSClassOps kBoundClassOps = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &jsb_proxy_finalize,
                                   nullptr, nullptr, nullptr};

bool heapIsCollecting() { return JS::RuntimeHeapIsCollecting(); }

// The copy of the record's native and type in its object, for classes that keep one.
void writeNativeSlots(JSObject* obj, void* native, JSBindingType* type) {
    if (!jsb_class_has_native_slots(JS::GetClass(obj))) return;
    JS::SetReservedSlot(obj, JSB_NATIVE_SLOT, native ? JS::PrivateValue(native) : JS::UndefinedValue());
    JS::SetReservedSlot(obj, JSB_TYPE_SLOT, native && type ? JS::PrivateValue(type) : JS::UndefinedValue());
}

// Script objects without the proxy slot. Keyed by the cell's unique id, so a moving collection needs no
// rehash; a key that dies takes its record with it.
struct ForeignEntryPolicy {
    static bool traceWeak(JSTracer* trc, JS::Heap<JSObject*>* key, JSBProxy** value);
};
using ForeignMap = JS::GCHashMap<JS::Heap<JSObject*>, JSBProxy*, js::MovableCellHasher<JS::Heap<JSObject*>>,
                                 js::SystemAllocPolicy, ForeignEntryPolicy>;

// One entry of the finalize-hook map, owned by the table and pointed to by the hook's reserved slot.
struct HookEntry {
    JS::Heap<JSObject*> hook;
    JS::Heap<JSObject*> owner;
    bool collected = false;
    JSBFinalizedOwner result;
};

// The records of one native in one word, so that the map's entry is three: nearly every native has one record,
// held in place; a native bound to several script objects holds a list of its own, tagged in the low bit.
class ProxyList {
public:
    ProxyList() = default;
    ProxyList(const ProxyList&) = delete;
    ProxyList& operator=(const ProxyList&) = delete;
    ProxyList(ProxyList&& other) noexcept : _one(other._one) { other._one = nullptr; }
    ProxyList& operator=(ProxyList&& other) noexcept {
        if (this != &other) {
            delete many();
            _one = other._one;
            other._one = nullptr;
        }
        return *this;
    }
    ~ProxyList() { delete many(); }

    JSBProxy* const* begin() const { return many() ? many()->data() : &_one; }
    JSBProxy* const* end() const { return many() ? many()->data() + many()->size() : &_one + (_one ? 1 : 0); }
    bool empty() const { return !_one; }
    JSBProxy* back() const { return many() ? many()->back() : _one; }

    void push_back(JSBProxy* proxy) {
        if (!_one) {
            _one = proxy;
        } else if (auto* list = many()) {
            list->push_back(proxy);
        } else {
            setMany(new std::vector<JSBProxy*>{_one, proxy});
        }
    }
    void remove(JSBProxy* proxy) {
        auto* list = many();
        if (!list) {
            if (_one == proxy) _one = nullptr;
            return;
        }
        auto at = std::find(list->begin(), list->end(), proxy);
        if (at != list->end()) list->erase(at);
        // Back to one record in place once the others are gone.
        if (list->size() == 1) {
            _one = list->front();
            delete list;
        }
    }

private:
    std::vector<JSBProxy*>* many() const {
        const auto word = reinterpret_cast<uintptr_t>(_one);
        return word & 1 ? reinterpret_cast<std::vector<JSBProxy*>*>(word & ~uintptr_t(1)) : nullptr;
    }
    void setMany(std::vector<JSBProxy*>* list) {
        _one = reinterpret_cast<JSBProxy*>(reinterpret_cast<uintptr_t>(list) | 1);
    }

    JSBProxy* _one = nullptr;
};

// Every bound native's records, by the native's address: open addressing in one array of two-word entries (no
// node, no bucket a native, as a node-based map takes), kept at most three quarters full. It grows by half: by
// doubling it would be as little as three eighths full past a growth (2 MB for 50,000 natives, half of it room),
// so its size is no power of two and a native's home is its hash scaled to the size.
class NativeTable {
public:
    struct Entry {
        void* native = nullptr; // null: a free entry
        ProxyList records;
    };

    NativeTable() = default;
    NativeTable(const NativeTable&) = delete;
    NativeTable& operator=(const NativeTable&) = delete;

    ProxyList* find(void* native) {
        if (_count == 0) return nullptr;
        for (size_t i = home(native);; i = next(i)) {
            if (_entries[i].native == native) return &_entries[i].records;
            if (!_entries[i].native) return nullptr;
        }
    }
    // The native's records, an empty list entered for it when it has none.
    ProxyList& at(void* native) {
        if ((_count + 1) * 4 > _entries.size() * 3) grow();
        size_t i = home(native);
        while (_entries[i].native && _entries[i].native != native) i = next(i);
        if (!_entries[i].native) {
            _entries[i].native = native;
            ++_count;
        }
        return _entries[i].records;
    }
    void erase(void* native) {
        if (_count == 0) return;
        size_t hole = home(native);
        while (_entries[hole].native != native) {
            if (!_entries[hole].native) return;
            hole = next(hole);
        }
        // Each later entry of the probe run that may stand in the hole (its home is not past the hole) moves into
        // it, so that no search stops short at a free entry.
        for (size_t later = next(hole); _entries[later].native; later = next(later)) {
            const size_t want = home(_entries[later].native);
            const bool staysPut = hole <= later ? hole < want && want <= later : hole < want || want <= later;
            if (staysPut) continue;
            _entries[hole] = std::move(_entries[later]);
            hole = later;
        }
        _entries[hole].native = nullptr;
        _entries[hole].records = ProxyList();
        --_count;
    }
    size_t size() const { return _count; }
    void clear() {
        _entries.clear();
        _entries.shrink_to_fit();
        _count = 0;
    }
    // Each entry in use; the table must not change while it runs.
    template <class Visit> void forEach(Visit&& visit) const {
        for (const Entry& entry : _entries) {
            if (entry.native) visit(entry.records);
        }
    }

private:
    size_t home(void* native) const {
        // Natives are aligned blocks: the multiply spreads the low bits into the high ones, whose top 32 scaled to
        // the size make the home.
        const uint64_t mixed = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(native)) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(((mixed >> 32) * _entries.size()) >> 32);
    }
    size_t next(size_t i) const { return i + 1 == _entries.size() ? 0 : i + 1; }
    void grow() {
        std::vector<Entry> old = std::move(_entries);
        _entries = std::vector<Entry>(old.empty() ? 64 : old.size() + old.size() / 2);
        for (Entry& entry : old) {
            if (!entry.native) continue;
            size_t i = home(entry.native);
            while (_entries[i].native) i = next(i);
            _entries[i] = std::move(entry);
        }
    }

    std::vector<Entry> _entries;
    size_t _count = 0;
};

// The records themselves, carved out of blocks of a hundred, so that a record takes its own 40 bytes and no heap
// header; a freed one is taken again first. Main thread only, as the table is (bound classes finalize there).
// Under the address sanitizer each record is a block of its own, where it finds use after free.
class RecordSlab {
public:
    RecordSlab() = default;
    RecordSlab(const RecordSlab&) = delete;
    RecordSlab& operator=(const RecordSlab&) = delete;
    ~RecordSlab() {
        for (Slot* block : _blocks) ::operator delete(block);
    }

    JSBProxy* make() {
#if defined(__SANITIZE_ADDRESS__)
        return new JSBProxy();
#else
        if (!_free) addBlock();
        Slot* slot = _free;
        _free = slot->next;
        return new (slot->bytes) JSBProxy();
#endif
    }
    void unmake(JSBProxy* proxy) {
#if defined(__SANITIZE_ADDRESS__)
        delete proxy;
#else
        proxy->~JSBProxy();
        auto* slot = reinterpret_cast<Slot*>(proxy);
        slot->next = _free;
        _free = slot;
#endif
    }

private:
    union Slot {
        Slot* next;
        alignas(JSBProxy) unsigned char bytes[sizeof(JSBProxy)];
    };
    // A block of this many records fits a 4 KB heap block with its header.
    static constexpr size_t kSlotsABlock = (4096 - 16) / sizeof(Slot);

    void addBlock() {
        auto* block = static_cast<Slot*>(::operator new(sizeof(Slot) * kSlotsABlock));
        _blocks.push_back(block);
        for (size_t i = kSlotsABlock; i-- > 0;) {
            block[i].next = _free;
            _free = &block[i];
        }
    }

    Slot* _free = nullptr;
    std::vector<Slot*> _blocks;
};

struct ProxyTable {
    // Every native with a proxy; the last record is the current one, earlier ones are older bindings of
    // the same native to other script objects, dropped with it.
    NativeTable natives;
    RecordSlab records;
    ForeignMap foreign;
    std::unordered_set<HookEntry*> hooks;
    std::unordered_map<std::string, JSBindingType*> types;
    std::vector<JSClass*> retiredClasses;
    // Records unbound during a collection but left in their objects, which may have been dying there: no longer
    // traced through `natives`, so they are updated weakly here (an object the collector moves must not be
    // reached at its old address) until the object's finalizer, the foreign map's sweep or a later drop frees
    // them.
    std::unordered_set<JSBProxy*> leftBehind;
    // Bound records whose type changed during a collection: their objects' slots are written once it ends.
    std::unordered_set<JSBProxy*> retyped;
    JSContext* cx = nullptr;

    void detachFromNative(JSBProxy* proxy) {
        if (!proxy->native) return;
        if (ProxyList* list = natives.find(proxy->native)) {
            list->remove(proxy);
            if (list->empty()) natives.erase(proxy->native);
        }
        void* native = proxy->native;
        proxy->native = nullptr;
        proxy->rooted = false;
        if (auto deleteOwned = proxy->deleteOwned) {
            proxy->deleteOwned = nullptr;
            deleteOwned(native);
        }
    }

    // Unbinds the record and, outside a collection, frees it. During a collection the object may be dying,
    // so it is left alone: its finalizer (or the map's sweep) frees the record. So is the record of an object
    // that died in an unfinished incremental collection (its address already cleared, its finalizer to come).
    void drop(JSBProxy* proxy) {
        if (!retyped.empty()) retyped.erase(proxy);
        giveBackScriptRetains(proxy);
        detachFromNative(proxy);
        JSObject* obj = proxy->obj.unbarrieredGet();
        if (heapIsCollecting() || !obj) {
            // A live object would still name the native in its slots: lookups read the records until the
            // collection's end clears them.
            if (obj && proxy->inSlot) jsb_native_slots_unsure = true;
            leftBehind.insert(proxy);
            return;
        }
        leftBehind.erase(proxy);
        if (proxy->inSlot) {
            JS::SetReservedSlot(obj, 0, JS::UndefinedValue());
            writeNativeSlots(obj, nullptr, nullptr);
        } else if (ForeignMap::Ptr p = foreign.lookup(obj)) {
            foreign.remove(p);
        }
        records.unmake(proxy);
    }

    // The references the script took through a record that goes while its native lives (input objects lose
    // their records after each call): handed to the autorelease pool, which is safe during a collection too.
    static void giveBackScriptRetains(JSBProxy* proxy) {
        unsigned owed = proxy->scriptRetains;
        proxy->scriptRetains = 0;
        if (!owed || !proxy->native || (proxy->type && !proxy->type->isRef)) return;
        auto* ref = static_cast<Ref*>(proxy->native);
        // A native in its destructor has nothing left to give back.
        if (ref->getReferenceCount() == 0) return;
        for (unsigned i = 0; i < owed; ++i) ref->autorelease();
    }

    // A record its object's finalizer or the foreign map's sweep frees.
    void forget(JSBProxy* proxy) {
        if (!retyped.empty()) retyped.erase(proxy);
        giveBackScriptRetains(proxy);
        detachFromNative(proxy);
        leftBehind.erase(proxy);
        records.unmake(proxy);
    }

    // The record attached to a script object, live or not.
    JSBProxy* recordOf(JSObject* obj) {
        if (!obj) return nullptr;
        if (jsb_class_has_proxy_slot(JS::GetClass(obj))) return JS::GetMaybePtrFromReservedSlot<JSBProxy>(obj, 0);
        if (foreign.empty()) return nullptr;
        ForeignMap::Ptr p = foreign.lookup(obj);
        return p ? p->value() : nullptr;
    }

    static void traceRoots(JSTracer* trc, void* data) {
        auto* table = static_cast<ProxyTable*>(data);
        table->natives.forEach([trc](const ProxyList& list) {
            for (JSBProxy* proxy : list) {
                if (proxy->rooted) JS::TraceEdge(trc, &proxy->obj, "jsb proxy");
            }
        });
        for (auto& entry : table->types) {
            JS::TraceEdge(trc, &entry.second->proto, "jsb binding prototype");
            JS::TraceEdge(trc, &entry.second->parentProto, "jsb binding parent prototype");
        }
    }

    // Runs before the other weak edges are swept: a dying owner's proxy must still be found.
    void sweepHooks(JSTracer* trc) {
        for (HookEntry* entry : hooks) {
            if (entry->collected) continue;
            JSObject* owner = entry->owner.unbarrieredGet();
            JS_UpdateWeakPointerAfterGC(trc, &entry->hook);
            if (!entry->hook.unbarrieredGet()) {
                entry->collected = true;
                JSBProxy* jsProxy = owner ? recordOf(owner) : nullptr;
                if (jsProxy && jsProxy->native) {
                    entry->result.native = jsProxy->native;
                    entry->result.isRef = !jsProxy->type || jsProxy->type->isRef;
                    entry->result.scriptHeld = jsProxy->scriptRetains > 0;
                    // The hook's finalizer gives back that one; the record's drop the rest.
                    if (entry->result.scriptHeld) --jsProxy->scriptRetains;
                    jsb_proxy_remove_pair(jsb_proxy_for_native(jsProxy->native), jsProxy);
                }
            }
            if (entry->owner.unbarrieredGet()) JS_UpdateWeakPointerAfterGC(trc, &entry->owner);
        }
    }

    // Every object left with a record unbound during the collection and not finalized in it lives on: its
    // native slots are cleared, and lookups read them again.
    static void collectionEnded(JS::GCContext*, JSFinalizeStatus status, void* data) {
        if (status != JSFINALIZE_COLLECTION_END || !jsb_native_slots_unsure) return;
        auto* table = static_cast<ProxyTable*>(data);
        for (JSBProxy* proxy : table->leftBehind) {
            JSObject* obj = proxy->obj.unbarrieredGet();
            if (obj && proxy->inSlot && !proxy->native) writeNativeSlots(obj, nullptr, nullptr);
        }
        for (JSBProxy* proxy : table->retyped) {
            if (JSObject* obj = proxy->obj.unbarrieredGet()) writeNativeSlots(obj, proxy->native, proxy->type);
        }
        table->retyped.clear();
        jsb_native_slots_unsure = false;
    }

    static void updateWeak(JSTracer* trc, void* data) {
        auto* table = static_cast<ProxyTable*>(data);
        table->sweepHooks(trc);
        table->foreign.traceWeak(trc);
        table->natives.forEach([trc](const ProxyList& list) {
            for (JSBProxy* proxy : list) {
                if (!proxy->rooted && proxy->obj.unbarrieredGet()) JS_UpdateWeakPointerAfterGC(trc, &proxy->obj);
            }
        });
        for (JSBProxy* proxy : table->leftBehind) {
            if (proxy->obj.unbarrieredGet()) JS_UpdateWeakPointerAfterGC(trc, &proxy->obj);
        }
    }
};

ProxyTable& table() {
    static ProxyTable* instance = new ProxyTable();
    return *instance;
}

bool ForeignEntryPolicy::traceWeak(JSTracer* trc, JS::Heap<JSObject*>* key, JSBProxy** value) {
    if (JS::GCPolicy<JS::Heap<JSObject*>>::traceWeak(trc, key)) return true;
    table().forget(*value);
    return false;
}

JSObject* newObjectOfType(JSContext* cx, JSBindingType* type) {
    if (!cx || !type || !type->jsclass) return nullptr;
    JS::RootedObject proto(cx, type->proto);
    return JS_NewObjectWithGivenProto(cx, type->jsclass, proto);
}

JSObject* newObjectWithProxy(JSContext* cx, void* native, JSBindingType* type, const char* debugName) {
    if (!native) return nullptr;
    JS::RootedObject obj(cx, newObjectOfType(cx, type));
    if (!obj) return nullptr;
    JSBProxy* proxy = jsb_proxy_new(native, obj, type);
    if (!proxy) return nullptr;
    jsb_proxy_root(proxy, debugName);
    return obj;
}

} // namespace

JSClass* jsb_new_bound_class(const char* name, unsigned ownSlots) {
    auto* jsclass = static_cast<JSClass*>(std::calloc(1, sizeof(JSClass)));
    if (!jsclass) return nullptr;
    jsclass->name = name;
    jsclass->flags = JSCLASS_HAS_RESERVED_SLOTS(JSB_FIRST_OWN_SLOT + ownSlots) | JSCLASS_FOREGROUND_FINALIZE |
                     JSB_CLASS_HAS_PROXY_SLOT | JSB_CLASS_HAS_NATIVE_SLOTS;
    jsclass->cOps = &kBoundClassOps;
    return jsclass;
}

JSBindingType* jsb_define_bound_class(JSContext* cx, JS::HandleObject ns, JSClass* jsclass, const char* typeName,
                                      JS::HandleObject parentProto, JSNative constructor,
                                      const JSPropertySpec* properties, const JSFunctionSpec* methods,
                                      const JSFunctionSpec* statics) {
    if (!jsclass) return nullptr;
    JS::RootedObject proto(
        cx, JS_InitClass(cx, ns, parentProto, jsclass, constructor, 0, properties, methods, nullptr, statics));
    if (!proto) {
        jsb_free_bound_class(jsclass);
        return nullptr;
    }
    JSBindingType* type = jsb_register_type(typeName, jsclass, proto, parentProto);
    if (!type || type->jsclass != jsclass) jsb_retire_bound_class(jsclass);
    return type;
}

void jsb_free_bound_class(JSClass* jsclass) { std::free(jsclass); }

void jsb_retire_bound_class(JSClass* jsclass) {
    if (jsclass) table().retiredClasses.push_back(jsclass);
}

void jsb_proxy_finalize(JS::GCContext*, JSObject* obj) {
    auto* proxy = JS::GetMaybePtrFromReservedSlot<JSBProxy>(obj, 0);
    if (!proxy) return;
    table().forget(proxy);
}

JSBindingType* jsb_register_type(const char* typeName, JSClass* jsclass, JS::HandleObject proto,
                                 JS::HandleObject parentProto) {
    if (!typeName) return nullptr;
    ProxyTable& t = table();
    auto it = t.types.find(typeName);
    if (it != t.types.end()) return it->second;
    auto* type = new JSBindingType();
    type->jsclass = jsclass;
    type->proto = proto;
    type->parentProto = parentProto;
    if (parentProto) {
        for (auto& entry : t.types) {
            if (entry.second->proto.unbarrieredGet() == parentProto.get()) {
                type->parent = entry.second;
                break;
            }
        }
    }
    t.types.emplace(typeName, type);
    ++jsb_type_generation_counter;
    return type;
}

JSBindingType* jsb_find_type(const char* typeName) {
    if (!typeName) return nullptr;
    ProxyTable& t = table();
    auto it = t.types.find(typeName);
    return it == t.types.end() ? nullptr : it->second;
}

JSBProxy* jsb_proxy_new(void* native, JS::HandleObject obj, JSBindingType* type) {
    if (!native || !obj) return nullptr;
    ProxyTable& t = table();
    if (JSBProxy* stale = t.recordOf(obj)) t.drop(stale);
    JSBProxy* proxy = t.records.make();
    proxy->native = native;
    proxy->type = type;
    proxy->obj = obj;
    if (jsb_class_has_proxy_slot(JS::GetClass(obj))) {
        proxy->inSlot = true;
        JS::SetReservedSlot(obj, 0, JS::PrivateValue(proxy));
        writeNativeSlots(obj, native, type);
    } else if (!t.foreign.put(obj, proxy)) {
        t.records.unmake(proxy);
        return nullptr;
    }
    t.natives.at(native).push_back(proxy);
    return proxy;
}

JSBProxy* jsb_proxy_for_native(void* native) {
    ProxyTable& t = table();
    const ProxyList* list = t.natives.find(native);
    return !list || list->empty() ? nullptr : list->back();
}

JSBProxy* jsb_proxy_for_foreign_js(JSObject* obj) {
    JSBProxy* proxy = table().recordOf(obj);
    return proxy && proxy->native ? proxy : nullptr;
}

void jsb_proxy_remove(JSBProxy* proxy) {
    if (proxy) table().drop(proxy);
}

void jsb_proxy_remove_pair(JSBProxy* nativeProxy, JSBProxy* jsProxy) {
    if (nativeProxy) {
        jsb_proxy_remove(nativeProxy);
    } else if (jsProxy) {
        jsb_proxy_remove(jsProxy);
    }
}

void jsb_proxy_unroot_and_remove(JSContext*, void* native) {
    if (JSBProxy* proxy = jsb_proxy_for_native(native)) {
        jsb_proxy_unroot(proxy);
        jsb_proxy_remove(proxy);
    }
}

void jsb_proxy_remove_all_for_native(void* native) {
    ProxyTable& t = table();
    const ProxyList* records = t.natives.find(native);
    if (!records) return;
    const std::vector<JSBProxy*> list(records->begin(), records->end());
    for (JSBProxy* proxy : list) t.drop(proxy);
}

JSBProxy* jsb_proxy_rebind(JSContext*, JS::HandleObject obj, JSBProxy* oldProxy, void* oldNative, void* newNative,
                           const char* debugName) {
    JSBindingType* type = oldProxy ? oldProxy->type : nullptr;
    // The script's own references move with the object it holds them through: the new native takes them over
    // before the old one gives them back (the new one usually holds the old).
    unsigned scriptRetains = oldProxy ? oldProxy->scriptRetains : 0;
    Ref* oldRef = scriptRetains && type && type->isRef ? static_cast<Ref*>(oldNative) : nullptr;
    if (oldProxy) {
        oldProxy->scriptRetains = 0;
        jsb_proxy_unroot(oldProxy);
        jsb_proxy_remove(oldProxy);
    }
    JSBProxy* proxy = jsb_proxy_new(newNative, obj, type);
    if (proxy) jsb_proxy_root(proxy, debugName);
    if (oldRef && proxy && newNative) {
        for (unsigned i = 0; i < scriptRetains; ++i) static_cast<Ref*>(newNative)->retain();
        proxy->scriptRetains = scriptRetains;
    }
    if (oldRef) {
        for (unsigned i = 0; i < scriptRetains; ++i) oldRef->release();
    }
    return proxy;
}

void jsb_proxy_set_type(JSBProxy* proxy, JSBindingType* type) {
    if (!proxy) return;
    proxy->type = type;
    JSObject* obj = proxy->obj.unbarrieredGet();
    if (!proxy->inSlot || !obj || !proxy->native) return;
    if (heapIsCollecting()) {
        jsb_native_slots_unsure = true;
        table().retyped.insert(proxy);
        return;
    }
    writeNativeSlots(obj, proxy->native, type);
}

void jsb_proxy_root(JSBProxy* proxy, const char*) {
    if (proxy && proxy->native) proxy->rooted = true;
}

void jsb_proxy_unroot(JSBProxy* proxy) {
    if (proxy) proxy->rooted = false;
}

JSObject* jsb_get_or_new_jsobject(JSContext* cx, void* native, JSBindingType* type, const char* debugName) {
    if (JSBProxy* proxy = jsb_proxy_for_native(native)) {
        if (JSObject* obj = proxy->obj) return obj;
    }
    return newObjectWithProxy(cx, native, type, debugName);
}

JSObject* jsb_new_jsobject_with_proxy(JSContext* cx, void* native, JSBindingType* type, const char* debugName) {
    return newObjectWithProxy(cx, native, type, debugName);
}

JSObject* jsb_new_jsobject_for_new_ref(JSContext* cx, Ref* native, JSBindingType* type, const char* debugName) {
    JSObject* obj = newObjectWithProxy(cx, native, type, debugName);
    if (obj) native->autorelease();
    return obj;
}

void jsb_adopt_script_subclass_object(JSContext*, JSBProxy* proxy, Ref* native, const char* debugName) {
    if (native) native->autorelease();
    jsb_proxy_root(proxy, debugName);
}

void jsb_proxy_table_attach(JSContext* cx) {
    ProxyTable& t = table();
    if (t.cx) return;
    t.cx = cx;
    JS_AddExtraGCRootsTracer(cx, &ProxyTable::traceRoots, &t);
    JS_AddWeakPointerZonesCallback(cx, &ProxyTable::updateWeak, &t);
    JS_AddFinalizeCallback(cx, &ProxyTable::collectionEnded, &t);
}

void jsb_proxy_table_detach(JSContext* cx) {
    ProxyTable& t = table();
    if (t.cx != cx || !cx) return;
    JS_RemoveFinalizeCallback(cx, &ProxyTable::collectionEnded);
    JS_RemoveWeakPointerZonesCallback(cx, &ProxyTable::updateWeak);
    JS_RemoveExtraGCRootsTracer(cx, &ProxyTable::traceRoots, &t);
    t.cx = nullptr;
}

void jsb_proxy_table_clear(JSContext* cx) {
    ProxyTable& t = table();
    // No half-swept objects: every record below belongs to a live object.
    if (cx && JS::IsIncrementalGCInProgress(cx)) JS::FinishIncrementalGC(cx, JS::GCReason::API);
    std::vector<JSBProxy*> all;
    t.natives.forEach([&all](const ProxyList& list) { all.insert(all.end(), list.begin(), list.end()); });
    for (ForeignMap::Range r = t.foreign.all(); !r.empty(); r.popFront()) {
        if (!r.front().value()->native) all.push_back(r.front().value());
    }
    // The references scripts took with retain() and never gave back: no script is left to give them back.
    std::vector<std::pair<Ref*, unsigned>> scriptHeld;
    for (JSBProxy* proxy : all) {
        if (proxy->scriptRetains && proxy->native && (!proxy->type || proxy->type->isRef))
            scriptHeld.emplace_back(static_cast<Ref*>(proxy->native), proxy->scriptRetains);
        proxy->scriptRetains = 0;
    }
    for (JSBProxy* proxy : all) t.drop(proxy);
    t.natives.clear();
    t.foreign.clear();
    for (HookEntry* entry : t.hooks) {
        if (JSObject* hook = entry->hook) JS::SetReservedSlot(hook, JSB_FINALIZE_HOOK_SLOT, JS::UndefinedValue());
        delete entry;
    }
    t.hooks.clear();
    // Given back once the tables are empty: what they free finds no proxy left to drop.
    for (auto& held : scriptHeld) {
        for (unsigned i = 0; i < held.second; ++i) held.first->release();
    }
}

void jsb_type_registry_clear() {
    ProxyTable& t = table();
    // Objects of these classes live until the context goes, so the class records are freed after it.
    for (auto& entry : t.types) {
        if (entry.second->jsclass) t.retiredClasses.push_back(entry.second->jsclass);
        delete entry.second;
    }
    t.types.clear();
    ++jsb_type_generation_counter;
}

uint64_t jsb_type_generation_counter = 0;
bool jsb_native_slots_unsure = false;

void jsb_type_registry_free_retired_classes() {
    ProxyTable& t = table();
    for (JSClass* jsclass : t.retiredClasses) std::free(jsclass);
    t.retiredClasses.clear();
}

size_t jsb_proxy_native_count() { return table().natives.size(); }

bool jsb_finalize_hook_map_set(JS::HandleObject hook, JS::HandleObject owner) {
    if (!hook || !owner || JSCLASS_RESERVED_SLOTS(JS::GetClass(hook)) <= JSB_FINALIZE_HOOK_SLOT) return false;
    if (JS::GetMaybePtrFromReservedSlot<HookEntry>(hook, JSB_FINALIZE_HOOK_SLOT)) return false;
    auto* entry = new HookEntry();
    entry->hook = hook;
    entry->owner = owner;
    table().hooks.insert(entry);
    JS::SetReservedSlot(hook, JSB_FINALIZE_HOOK_SLOT, JS::PrivateValue(entry));
    return true;
}

JSBFinalizedOwner jsb_finalize_hook_map_take(JSObject* hook) {
    auto* entry = hook ? JS::GetMaybePtrFromReservedSlot<HookEntry>(hook, JSB_FINALIZE_HOOK_SLOT) : nullptr;
    if (!entry) return {};
    ProxyTable& t = table();
    if (t.hooks.erase(entry) == 0) return {};
    JSBFinalizedOwner result = entry->collected ? entry->result : JSBFinalizedOwner();
    delete entry;
    return result;
}

size_t jsb_finalize_hook_map_size() { return table().hooks.size(); }

} // namespace talvik2d
