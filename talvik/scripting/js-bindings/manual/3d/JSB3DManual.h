#pragma once

// The 3D module's hand-written functions, registered right after the generated module (whose constructors
// and prototypes they extend): asynchronous sprite creation with a script callback, and the results that are
// plain script objects (a sprite's box, a mesh's vertex attribute, a bundle's triangles). Free of the
// engine's headers, so the shell can name the registrar.
#include "scripting/js-bindings/manual/ScriptingCore.h"

namespace talvik2d {

void js_talvik2dx_3d_register_manual(JSContext* cx, JS::Handle<JSObject*> global);

} // namespace talvik2d
