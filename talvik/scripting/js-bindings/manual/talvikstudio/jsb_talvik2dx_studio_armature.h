#pragma once

// The armature classes' hand-written bindings: their callbacks are registered by the module's hand-written
// registration.
#include <jsapi.h>

namespace talvik2d {

// Type records for the data records that have no script class (armature, bone, display and movement-bone
// data): their objects reach scripts as handles without functions and come back as the same records.
void js_talvik2dx_studio_register_armature_handles(JSContext* cx);

// The hand-written registration of the scene-editor module, the 13th of the host's: functions and accessors
// on the prototypes the generated registration made (generated from auto/studio/manual.after).
void js_talvik2dx_studio_register_manual(JSContext* cx, JS::Handle<JSObject*> global);

} // namespace talvik2d

bool js_talvik2dx_ArmatureAnimation_setMovementEventCallFunc(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_talvik2dx_ArmatureAnimation_setFrameEventCallFunc(JSContext* cx, unsigned argc, JS::Value* vp);
bool jsb_Animation_addArmatureFileInfoAsyncCallFunc(JSContext* cx, unsigned argc, JS::Value* vp);
