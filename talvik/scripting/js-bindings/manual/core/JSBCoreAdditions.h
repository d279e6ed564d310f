#pragma once

// The registrar of the hand-written core additions and the small functions of the same source. Free of the
// engine's headers, so the shell can name the registrar.
#include "scripting/js-bindings/manual/host/ScriptingCore.h"

namespace talvik2d {

// Runs right after the generated core module's registration: defines the hand-written functions on the
// namespaces, constructors and stored prototypes that exist, and the small script classes.
void js_talvik2dx_core_register_manual(JSContext* cx, JS::Handle<JSObject*> global);

// Evaluates a snippet in the global under the file name "(string)"; undefined when it fails (the error is
// reported).
JS::Value jsb_eval_string(JSContext* cx, JS::Handle<JSObject*> global, const char* source);

// zq.RenderTexture's format names: RGBA8888 (the pixel format that reads back), NO_DEPTH_STENCIL and
// DEPTH24_STENCIL8 (the depth and stencil buffers a clipping node drawn into it needs).
void jsb_define_render_texture_formats(JSContext* cx, JS::Handle<JSObject*> zq);

// garbageCollect(): one full collection.
bool js_talvik2dx_garbageCollect(JSContext* cx, unsigned argc, JS::Value* vp);

} // namespace talvik2d
