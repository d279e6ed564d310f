#include "app/BindingModules.h"

#include "scripting/js-bindings/manual/gl/jsb_opengl_registration.h"
#include "scripting/js-bindings/manual/platform/JavaScriptObjCBridge.h"
#include "scripting/js-bindings/manual/core/JSBCoreAdditions.h"
#include "scripting/js-bindings/manual/3d/JSB3DManual.h"
#include "scripting/js-bindings/manual/chipmunk/js_bindings_chipmunk_manual.h"
#include "scripting/js-bindings/manual/extension/JSBExtensionManual.h"
#include "scripting/js-bindings/manual/navmesh/JSBNavMeshManual.h"
#include "scripting/js-bindings/manual/physics3d/JSBPhysics3DManual.h"
#include "scripting/js-bindings/manual/spine/JSBSpineManual.h"
#include "scripting/js-bindings/manual/ui/JSBUiManual.h"

namespace talvik2d {

// Declared here so the shell needs no engine headers (its own header includes them).
void js_system_register(JSContext* cx, JS::Handle<JSObject*> global);
void js_talvik2dx_extension_WebSocket_register(JSContext* cx, JS::Handle<JSObject*> global);
void js_talvik2dx_XMLHttpRequest_register(JSContext* cx, JS::Handle<JSObject*> global);
void js_talvik2dx_SocketIO_register(JSContext* cx, JS::Handle<JSObject*> global);
void js_talvik2dx_audioengine_register(JSContext* cx, JS::Handle<JSObject*> global);
void js_talvik2dx_builder_register_manual(JSContext* cx, JS::Handle<JSObject*> global);
void js_talvik2dx_studio_register_manual(JSContext* cx, JS::Handle<JSObject*> global);
} // namespace talvik2d

// The generated modules (tools/bindgen), outside the engine's namespace like all generated code.
void js_talvik2dx_register_module(JSContext* cx, JS::Handle<JSObject*> global);
void js_talvik2dx_ui_register(JSContext* cx, JS::Handle<JSObject*> global);
void js_talvik2dx_builder_register(JSContext* cx, JS::Handle<JSObject*> global);
void js_talvik2dx_studio_register_all(JSContext* cx, JS::Handle<JSObject*> global);
void js_talvik2dx_3d_extension_register(JSContext* cx, JS::Handle<JSObject*> global);
void js_talvik2dx_extension_register(JSContext* cx, JS::Handle<JSObject*> global);
void js_talvik2dx_3d_register_all(JSContext* cx, JS::Handle<JSObject*> global);
void js_talvik2dx_physics3d_register(JSContext* cx, JS::Handle<JSObject*> global);
void js_talvik2dx_navmesh_register(JSContext* cx, JS::Handle<JSObject*> global);

namespace talvik2d {

// The order matters: the generated core module first, its hand-written additions right behind it, the
// platform bridge last. A module that is not part of this build stays commented out at its place; adding
// a module is un-commenting its line (and declaring its function).
const std::vector<RegistrationCallback>& bindingModules() {
    static const std::vector<RegistrationCallback> modules = {
        // ---- binding modules, in registration order ----
        js_talvik2dx_register_module,              //  1 generated core module (zq)
        js_talvik2dx_core_register_manual,         //  2 hand-written core additions
        js_system_register,                        //  3 sys.localStorage
        js_talvik2dx_extension_register,           //  4 generated extension module
        js_talvik2dx_extension_register_manual,    //  5 hand-written extension additions
        jsb_cp_register_namespace,                 //  6 2D rigid-body library (cp)
        jsb_opengl_register,                       //  7 OpenGL functions (gl)
        js_talvik2dx_builder_register,             //  8 generated builder-reader module
        js_talvik2dx_builder_register_manual,      //  9 hand-written builder-reader additions
        js_talvik2dx_ui_register,                  // 10 generated UI module (zqui)
        js_talvik2dx_ui_register_manual,           // 11 hand-written UI additions
        js_talvik2dx_studio_register_all,          // 12 generated scene-editor module (zqs)
        js_talvik2dx_studio_register_manual,       // 13 hand-written scene-editor additions
        js_talvik2dx_spine_register,               // 14 generated skeleton module (sp)
        js_talvik2dx_spine_register_manual,        // 15 hand-written skeleton additions
        js_talvik2dx_XMLHttpRequest_register,      // 16 XMLHttpRequest
        js_talvik2dx_extension_WebSocket_register, // 17 WebSocket
        js_talvik2dx_SocketIO_register,            // 18 SocketIO
        js_talvik2dx_3d_register_all,              // 19 generated 3D module (jsb)
        js_talvik2dx_3d_register_manual,           // 20 hand-written 3D additions
        js_talvik2dx_3d_extension_register,        // 21 generated 3D-extension module (jsb)
        js_talvik2dx_physics3d_register,           // 22 generated 3D-physics module
        js_talvik2dx_physics3d_register_manual,    // 23 hand-written 3D-physics additions
        js_talvik2dx_navmesh_register,             // 24 generated navigation-mesh module
        js_talvik2dx_navmesh_register_manual,      // 25 hand-written navigation-mesh additions
        js_talvik2dx_audioengine_register,         // 26 audio-engine module (jsb)
        js_talvik2dx_JSObjCBridge_register,        // 27 JavaScriptObjCBridge
        // ---- end of binding modules ----
    };
    return modules;
}

} // namespace talvik2d
