#pragma once

// The UI module's hand-written functions, registered right after the generated module (whose prototypes
// they extend): a layout parameter's whole margin as one object, and an edit box's script delegate. Free of
// the engine's headers, so the shell can name the registrar.
#include "scripting/js-bindings/manual/host/ScriptingCore.h"

namespace talvik2d {

void js_talvik2dx_ui_register_manual(JSContext* cx, JS::Handle<JSObject*> global);

} // namespace talvik2d
