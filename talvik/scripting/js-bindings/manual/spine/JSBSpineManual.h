#pragma once

// The skeleton module's registrars: the generated classes sp.Skeleton and sp.SkeletonAnimation (entry 14 of
// the registration list), then the hand-written addAnimation on its prototype (entry 15, generated from
// auto/spine/spine.places).
// Free of the engine's headers, so the shell can name them.
#include "scripting/js-bindings/manual/host/ScriptingCore.h"

void js_talvik2dx_spine_register(JSContext* cx, JS::Handle<JSObject*> global);

namespace talvik2d {

void js_talvik2dx_spine_register_manual(JSContext* cx, JS::Handle<JSObject*> global);

} // namespace talvik2d
