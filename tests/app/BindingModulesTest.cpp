// The boot's registration table: the modules of this build in their fixed order.
#include <gtest/gtest.h>

#include <jsapi.h>

#include "app/BindingModules.h"
#include "scripting/js-bindings/manual/gl/jsb_opengl_registration.h"
#include "scripting/js-bindings/manual/localstorage/js_bindings_system_functions.h"
#include "scripting/js-bindings/manual/platform/JavaScriptObjCBridge.h"
#include "scripting/js-bindings/manual/core/JSBCoreAdditions.h"
#include "scripting/js-bindings/manual/3d/JSB3DManual.h"
#include "scripting/js-bindings/manual/audioengine/JSBAudioEngine.h"
#include "scripting/js-bindings/manual/chipmunk/js_bindings_chipmunk_manual.h"
#include "scripting/js-bindings/manual/extension/JSBExtensionManual.h"
#include "scripting/js-bindings/manual/navmesh/JSBNavMeshManual.h"
#include "scripting/js-bindings/manual/physics3d/JSBPhysics3DManual.h"
#include "scripting/js-bindings/manual/spine/JSBSpineManual.h"
#include "scripting/js-bindings/manual/ui/JSBUiManual.h"

void js_talvik2dx_register_module(JSContext* cx, JS::Handle<JSObject*> global);
void js_talvik2dx_ui_register(JSContext* cx, JS::Handle<JSObject*> global);
void js_talvik2dx_builder_register(JSContext* cx, JS::Handle<JSObject*> global);
void js_talvik2dx_studio_register_all(JSContext* cx, JS::Handle<JSObject*> global);
void js_talvik2dx_3d_extension_register(JSContext* cx, JS::Handle<JSObject*> global);
void js_talvik2dx_3d_register_all(JSContext* cx, JS::Handle<JSObject*> global);
void js_talvik2dx_extension_register(JSContext* cx, JS::Handle<JSObject*> global);
void js_talvik2dx_physics3d_register(JSContext* cx, JS::Handle<JSObject*> global);
void js_talvik2dx_navmesh_register(JSContext* cx, JS::Handle<JSObject*> global);
namespace talvik2d {
void js_talvik2dx_builder_register_manual(JSContext* cx, JS::Handle<JSObject*> global);
void js_talvik2dx_studio_register_manual(JSContext* cx, JS::Handle<JSObject*> global);
void js_talvik2dx_extension_WebSocket_register(JSContext* cx, JS::Handle<JSObject*> global);
void js_talvik2dx_XMLHttpRequest_register(JSContext* cx, JS::Handle<JSObject*> global);
void js_talvik2dx_SocketIO_register(JSContext* cx, JS::Handle<JSObject*> global);
} // namespace talvik2d

using namespace talvik2d;

namespace {

TEST(BindingModules, TheGeneratedCoreModuleComesFirstAndTheBridgeLast) {
    // All 27 entries of the table.
    const std::vector<RegistrationCallback> expected = {&js_talvik2dx_register_module,
                                                        &js_talvik2dx_core_register_manual,
                                                        &js_system_register,
                                                        &js_talvik2dx_extension_register,
                                                        &js_talvik2dx_extension_register_manual,
                                                        &jsb_cp_register_namespace,
                                                        &jsb_opengl_register,
                                                        &js_talvik2dx_builder_register,
                                                        &js_talvik2dx_builder_register_manual,
                                                        &js_talvik2dx_ui_register,
                                                        &js_talvik2dx_ui_register_manual,
                                                        &js_talvik2dx_studio_register_all,
                                                        &js_talvik2dx_studio_register_manual,
                                                        &js_talvik2dx_spine_register,
                                                        &js_talvik2dx_spine_register_manual,
                                                        &js_talvik2dx_XMLHttpRequest_register,
                                                        &js_talvik2dx_extension_WebSocket_register,
                                                        &js_talvik2dx_SocketIO_register,
                                                        &js_talvik2dx_3d_register_all,
                                                        &js_talvik2dx_3d_register_manual,
                                                        &js_talvik2dx_3d_extension_register,
                                                        &js_talvik2dx_physics3d_register,
                                                        &js_talvik2dx_physics3d_register_manual,
                                                        &js_talvik2dx_navmesh_register,
                                                        &js_talvik2dx_navmesh_register_manual,
                                                        &js_talvik2dx_audioengine_register,
                                                        &js_talvik2dx_JSObjCBridge_register};
    EXPECT_EQ(bindingModules(), expected);
}

} // namespace
