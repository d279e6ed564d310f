#pragma once

// The registration of the gl object: the runtime the generated bindings call, not a binding of its own: no table
// form describes it.
#include "scripting/js-bindings/manual/host/ScriptingCore.h"

namespace talvik2d {

// The registration of the script object "gl" (OpenGL ES 2.0 for scripts), a RegistrationCallback.
void jsb_opengl_register(JSContext* cx, JS::Handle<JSObject*> global);

} // namespace talvik2d
