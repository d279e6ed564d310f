#pragma once

// The per-class binding records and native-to-script proxies: the runtime the generated bindings call, not a binding
// of its own: no table form describes it.
#include <typeinfo>

#include <jsapi.h>
#include <js/Object.h>
#include <js/shadow/Object.h>

namespace talvik2d {

class Ref;

// The per-class binding record, registered under the native type's name (first registration wins).
struct JSBindingType {
    JSClass* jsclass = nullptr;
    JS::Heap<JSObject*> proto;
    JS::Heap<JSObject*> parentProto;
    // The binding type whose prototype is parentProto, when that one is registered.
    JSBindingType* parent = nullptr;
    // Natives of this type derive from Ref and are bound by their Ref address; false for plain value classes,
    // whose natives nothing may retain or release.
    bool isRef = true;
};

// Ties one native object to one script object. Script to native never needs a table: objects of bound
// classes (the this-objects of script subclasses among them) carry the record in reserved slot 0; any other
// object (a plain one a game's own class maker made) is found through a move-aware map. Native to script goes
// through a table the collector traces: rooted records strongly, the others weakly.
// The small fields last, packed: 40 bytes for every bound native, carved side by side out of blocks of records.
struct JSBProxy {
    void* native = nullptr;
    JSBindingType* type = nullptr;
    JS::Heap<JSObject*> obj;
    // A value native made by the script constructor belongs to its script object: freed once unbound.
    void (*deleteOwned)(void* native) = nullptr;
    // References the script took through this object's retain() and has not given back: release() gives back
    // only these.
    unsigned scriptRetains = 0;
    bool rooted = false;
    // Owned by the object's reserved slot (else by the map of other objects).
    bool inSlot = false;
};

// Class flag of classes whose objects keep their proxy in reserved slot 0; such a class's finalizer must call
// jsb_proxy_finalize.
constexpr uint32_t JSB_CLASS_HAS_PROXY_SLOT = JSCLASS_USERBIT1;
// Class flag of bound classes whose objects also keep their proxy's native and type in reserved slots 1 and 2
// (the classes jsb_new_bound_class makes): a call finds its native in the object it already reads, where the
// separate record would cost a cache miss a call. The slots follow the record: set with it, cleared when it
// goes or loses its native.
constexpr uint32_t JSB_CLASS_HAS_NATIVE_SLOTS = JSCLASS_USERBIT2;
constexpr uint32_t JSB_NATIVE_SLOT = 1;
constexpr uint32_t JSB_TYPE_SLOT = 2;

// The first reserved slot a bound class may give its objects for their own values.
constexpr uint32_t JSB_FIRST_OWN_SLOT = JSB_TYPE_SLOT + 1;

// A class record for bound script classes: the proxy's, native's and type's slots, then `ownSlots` slots from
// JSB_FIRST_OWN_SLOT, and a finalizer that drops the proxy. Freed by the type registry when registered, else by
// the caller with jsb_free_bound_class.
JSClass* jsb_new_bound_class(const char* name, unsigned ownSlots = 0);
// Defines the class on `ns` and enters it in the type registry: the entry the registry keeps (an earlier one
// stays, and the record that lost is retired), or null when the class cannot be made (the record is freed).
JSBindingType* jsb_define_bound_class(JSContext* cx, JS::HandleObject ns, JSClass* jsclass, const char* typeName,
                                      JS::HandleObject parentProto, JSNative constructor,
                                      const JSPropertySpec* properties, const JSFunctionSpec* methods,
                                      const JSFunctionSpec* statics);
void jsb_free_bound_class(JSClass* jsclass);
// A class record whose objects may outlive its use (a registration that lost to an earlier one): freed with
// the registry's own records, once the context is gone.
void jsb_retire_bound_class(JSClass* jsclass);
// The finalize hook of bound classes; custom classes with a slot-0 proxy call it from their own hook.
void jsb_proxy_finalize(JS::GCContext* gcx, JSObject* obj);
// Whether objects of the class keep their proxy in reserved slot 0.
inline bool jsb_class_has_proxy_slot(const JSClass* jsclass) {
    return jsclass && (jsclass->flags & JSB_CLASS_HAS_PROXY_SLOT) && JSCLASS_RESERVED_SLOTS(jsclass) > 0;
}
__attribute__((always_inline)) inline bool jsb_class_has_native_slots(const JSClass* jsclass) {
    constexpr uint32_t both = JSB_CLASS_HAS_PROXY_SLOT | JSB_CLASS_HAS_NATIVE_SLOTS;
    return jsclass && (jsclass->flags & both) == both && JSCLASS_RESERVED_SLOTS(jsclass) > JSB_TYPE_SLOT;
}
// Set while a record unbound during a collection may have left its native in a live object's slots (the object
// cannot be written while it may be dying): lookups read the records until the collection ends and the slots
// are cleared.
extern bool jsb_native_slots_unsure;

// Type registry.
JSBindingType* jsb_register_type(const char* typeName, JSClass* jsclass, JS::HandleObject proto,
                                 JS::HandleObject parentProto);
JSBindingType* jsb_find_type(const char* typeName);
// Changes whenever a record is added or the registry is emptied: lookups cached under one generation stay
// valid while it lasts. Read inline: every binding call asks.
extern uint64_t jsb_type_generation_counter;
inline uint64_t jsb_type_registry_generation() { return jsb_type_generation_counter; }
// Whether a native of type `type` may be used as `base` (same type or a registered descendant).
inline bool jsb_type_is_a(const JSBindingType* type, const JSBindingType* base) {
    for (; type; type = type->parent) {
        if (type == base) return true;
    }
    return false;
}

template <class T> JSBindingType* jsb_type_for_native(T* native) {
    JSBindingType* type = native ? jsb_find_type(typeid(*native).name()) : nullptr;
    return type ? type : jsb_find_type(typeid(T).name());
}

// Proxies.
JSBProxy* jsb_proxy_new(void* native, JS::HandleObject obj, JSBindingType* type = nullptr);
JSBProxy* jsb_proxy_for_native(void* native);
// The live proxy of a script object; null when it has none or its native object is gone.
JSBProxy* jsb_proxy_for_foreign_js(JSObject* obj);
// Objects of bound classes are answered from their slot without a call; others go through the map. Forced
// inline: every binding call asks, and the large batches of bindings defeat the compiler's own choice.
__attribute__((always_inline)) inline JSBProxy* jsb_proxy_for_js(JSObject* obj) {
    if (!obj) return nullptr;
    if (!jsb_class_has_proxy_slot(JS::GetClass(obj))) return jsb_proxy_for_foreign_js(obj);
    auto* proxy = JS::GetMaybePtrFromReservedSlot<JSBProxy>(obj, 0);
    return proxy && proxy->native ? proxy : nullptr;
}
// What a script object's live proxy stands for; both null when it has none.
struct JSBNativeOf {
    void* native = nullptr;
    JSBindingType* type = nullptr;
};
// The slots of an object of a bound class that keeps its native and type there; null where they cannot
// answer (another class, or slots left unsure by a collection): the record decides then.
__attribute__((always_inline)) inline const JS::Value* jsb_native_slots(JSObject* obj) {
    auto* shadow = reinterpret_cast<const JS::shadow::Object*>(obj);
    // Reserved slots this few lie in the object itself: read there without the general slot lookup.
    if (!jsb_class_has_native_slots(JS::GetClass(obj)) || shadow->numFixedSlots() <= JSB_TYPE_SLOT ||
        jsb_native_slots_unsure)
        return nullptr;
    return shadow->fixedSlots();
}
// The same answer as jsb_proxy_for_js's record, read from the object's own slots where its class has them.
__attribute__((always_inline)) inline JSBNativeOf jsb_native_for_js(JSObject* obj) {
    if (!obj) return {};
    if (const JS::Value* slots = jsb_native_slots(obj)) {
        const JS::Value& native = slots[JSB_NATIVE_SLOT];
        const JS::Value& type = slots[JSB_TYPE_SLOT];
        return {native.isUndefined() ? nullptr : native.toPrivate(),
                type.isUndefined() ? nullptr : static_cast<JSBindingType*>(type.toPrivate())};
    }
    JSBProxy* proxy = jsb_proxy_for_js(obj);
    return proxy ? JSBNativeOf{proxy->native, proxy->type} : JSBNativeOf{};
}
// The native of a script object whose class is TYPE_NAME's registered one or a registered descendant; null
// for an object of any other class (hand-written bindings never take another class's native for theirs).
inline void* jsb_native_of_type(JSObject* obj, const char* typeName) {
    JSBNativeOf found = jsb_native_for_js(obj);
    return found.native && jsb_type_is_a(found.type, jsb_find_type(typeName)) ? found.native : nullptr;
}
void jsb_proxy_remove(JSBProxy* proxy);
void jsb_proxy_remove_pair(JSBProxy* nativeProxy, JSBProxy* jsProxy);
void jsb_proxy_unroot_and_remove(JSContext* cx, void* native);
// Drops every proxy of a dying native object (the current one and any older binding of it).
void jsb_proxy_remove_all_for_native(void* native);
JSBProxy* jsb_proxy_rebind(JSContext* cx, JS::HandleObject obj, JSBProxy* oldProxy, void* oldNative, void* newNative,
                           const char* debugName);
// Makes the proxy's native stand as another registered type (a call that rebinds `this` to a native of
// another class).
void jsb_proxy_set_type(JSBProxy* proxy, JSBindingType* type);
void jsb_proxy_root(JSBProxy* proxy, const char* debugName);
void jsb_proxy_unroot(JSBProxy* proxy);

// Finding or making the script object of a native object.
JSObject* jsb_get_or_new_jsobject(JSContext* cx, void* native, JSBindingType* type, const char* debugName);
JSObject* jsb_new_jsobject_with_proxy(JSContext* cx, void* native, JSBindingType* type, const char* debugName);
JSObject* jsb_new_jsobject_for_new_ref(JSContext* cx, Ref* native, JSBindingType* type, const char* debugName);
void jsb_adopt_script_subclass_object(JSContext* cx, JSBProxy* proxy, Ref* native, const char* debugName);

// Lifetime of the tables, driven by the script host.
void jsb_proxy_table_attach(JSContext* cx);
void jsb_proxy_table_detach(JSContext* cx);
// Drops every root and proxy (ScriptingCore::removeAllRootsAndProxies).
void jsb_proxy_table_clear(JSContext* cx);
// Empties the type registry while the context lives; the class records are kept until
// jsb_type_registry_free_retired_classes, once the context and its objects are gone.
void jsb_type_registry_clear();
void jsb_type_registry_free_retired_classes();
// Native objects that currently have a proxy.
size_t jsb_proxy_native_count();

// Finalize-hook map: for each hook object (script class FinalizeHook) the owner script object it was made for,
// both held weakly. A hook keeps its entry in reserved slot JSB_FINALIZE_HOOK_SLOT, so nothing is keyed by a
// script object. When a collection finds a hook dead, the owner's proxy is looked up while the owner can still
// be read (it usually dies in the same collection) and removed with jsb_proxy_remove_pair; the native it held
// waits in the entry for the hook's finalizer.
constexpr uint32_t JSB_FINALIZE_HOOK_SLOT = 0;
struct JSBFinalizedOwner {
    void* native = nullptr;
    bool isRef = false;
    // The owner's script had a reference of its own outstanding (retain()): the only one a hook may give back.
    bool scriptHeld = false;
};
// Adds the pair unless the hook has an entry already.
bool jsb_finalize_hook_map_set(JS::HandleObject hook, JS::HandleObject owner);
// From the hook's finalizer: erases the hook's entry and gives what its owner's proxy held when the hook was
// found dead (nothing when there was no entry, the owner had no proxy or the owner died first).
JSBFinalizedOwner jsb_finalize_hook_map_take(JSObject* hook);
size_t jsb_finalize_hook_map_size();

} // namespace talvik2d
