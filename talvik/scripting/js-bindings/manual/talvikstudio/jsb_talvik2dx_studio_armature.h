#pragma once

// The armature classes' hand-written bindings: their callbacks are defined on the prototypes by the lines of
// auto/studio/studio.places, which declares them.
#include <jsapi.h>

namespace talvik2d {

// Type records for the data records that have no script class (armature, bone, display and movement-bone
// data): their objects reach scripts as handles without functions and come back as the same records.
void js_talvik2dx_studio_register_armature_handles(JSContext* cx);

// The hand-written registration of the scene-editor module, the 13th of the host's: functions and accessors
// on the prototypes the generated registration made (generated from auto/studio/studio.places).
void js_talvik2dx_studio_register_manual(JSContext* cx, JS::Handle<JSObject*> global);

} // namespace talvik2d
