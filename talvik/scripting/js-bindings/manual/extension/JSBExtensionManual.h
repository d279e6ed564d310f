#pragma once

// The extension module's hand-written functions, registered right after the generated module (whose
// prototypes and constructors they extend): script delegates and data sources of the scroll and table views,
// script targets of the controls, retain and release of the assets manager and its manifests. Free of the
// engine's headers, so the shell can name the registrar (generated from auto/extension/extension.places).
#include "scripting/js-bindings/manual/host/ScriptingCore.h"

namespace talvik2d {

void js_talvik2dx_extension_register_manual(JSContext* cx, JS::Handle<JSObject*> global);

} // namespace talvik2d
