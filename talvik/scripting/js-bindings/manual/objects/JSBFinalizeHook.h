#pragma once

// jsb.FinalizeHook: `new jsb.FinalizeHook(owner)` ties the release of the owner's native object to the
// collection of the hook. Scripting code only: includes the engine's headers.
#include <jsapi.h>

namespace talvik2d {

// Defines the class on the namespace object (jsb).
void JSB_FinalizeHook_register(JSContext* cx, JS::HandleObject ns);

bool JSB_FinalizeHook_constructor(JSContext* cx, unsigned argc, JS::Value* vp);
// Releases the native the owner held when the hook was found dead: a native with one reference goes to the
// autorelease pool (freed when the frame's pool drains), any other is released once.
void JSB_FinalizeHook_finalize(JS::GCContext* gcx, JSObject* obj);

} // namespace talvik2d
