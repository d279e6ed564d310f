#pragma once

// The scene's 3D physics world, navigation mesh and their debug cameras for scripts: hand-written because
// the scene holds them as its world hooks, which have no script class of their own.
#include "scripting/js-bindings/manual/host/ScriptingCore.h"

namespace talvik2d {

void jsb_register_scene_world_additions(JSContext* cx);

} // namespace talvik2d
