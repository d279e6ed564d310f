#pragma once

// Free of the engine's headers, so the shell can name it.
#include <cstddef>

#include "scripting/js-bindings/manual/host/ScriptingCore.h"

namespace talvik2d {

// The rigid-body namespace `cp` (a new one at every start of the script host: its plain functions, the
// hand-written ones) and the physics node classes zq.PhysicsSprite and zq.PhysicsDebugNode.
void jsb_cp_register_namespace(JSContext* cx, JS::Handle<JSObject*> global);

// Collision-handler records that scripts have set (for tests).
size_t jsb_cp_handler_record_count();
// Post-step callbacks of the class form not yet run (for tests).
size_t jsb_cp_post_step_count();

} // namespace talvik2d
