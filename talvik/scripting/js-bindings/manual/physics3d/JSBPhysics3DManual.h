#pragma once

// The 3D physics module's hand-written functions, registered right after the generated module (whose
// constructors and prototypes they extend): bodies and sprites from description objects, mesh and
// height-field shapes from script arrays, collision callbacks and ray casts. Free of the engine's headers,
// so the shell can name the registrar (generated from auto/physics3d/physics3d.places).
#include "scripting/js-bindings/manual/host/ScriptingCore.h"

namespace talvik2d {

void js_talvik2dx_physics3d_register_manual(JSContext* cx, JS::Handle<JSObject*> global);

} // namespace talvik2d
