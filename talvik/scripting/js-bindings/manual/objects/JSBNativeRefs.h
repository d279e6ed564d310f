#pragma once

// Script-side references between script values: the runtime the generated bindings call, not a binding of its own:
// no table form describes it.
#include <jsapi.h>

namespace talvik2d {

// Script-side references: keeping one script value alive as long as another through the boot scripts'
// jsb.registerNativeRef / jsb.unregisterNativeRef, with jsb._root as the owner of values that have none.
// Every function is silent: a missing jsb object or missing script functions make it do nothing.

// The parent's property `name` when it holds an object; a new plain object set there when it is undefined.
bool jsb_get_or_create_object(JSContext* cx, JS::HandleObject parent, const char* name, JS::MutableHandleObject out);
// Walks a dotted path from the host's global object, making missing steps; `out` is left alone for an empty
// path or one ending in '.'.
void jsb_resolve_object_path(const char* path, JS::MutableHandleObject out);

void jsb_register_native_ref(JS::HandleValue owner, JS::HandleValue target);
void jsb_unregister_native_ref(JS::HandleValue owner, JS::HandleValue target);
void jsb_unregister_all_native_refs(JS::HandleValue owner);
// jsb.unregisterNativeRef for any object target, bound to a native or not: what a native holder registered
// itself it can always take back.
void jsb_release_native_ref(JS::HandleValue owner, JS::HandleValue target);
void jsb_root_object(JS::HandleValue value);
void jsb_unroot_object(JS::HandleValue value);

// retain() and release() of bound reference-counted classes. Natives of Ref classes are bound by their
// Ref address (the one Ref's destructor reports).
bool js_talvik2dx_retain(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_talvik2dx_release(JSContext* cx, unsigned argc, JS::Value* vp);

} // namespace talvik2d
