#pragma once

// The navigation module's hand-written function: an agent's move with its per-frame callback. Free of the
// engine's headers, so the shell can name the registrar (generated from auto/navmesh/navmesh.places).
#include "scripting/js-bindings/manual/host/ScriptingCore.h"

namespace talvik2d {

void js_talvik2dx_navmesh_register_manual(JSContext* cx, JS::Handle<JSObject*> global);

} // namespace talvik2d
