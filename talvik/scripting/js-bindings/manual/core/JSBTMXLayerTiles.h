#pragma once

// The tile words of a tile layer as scripts read them: the whole array as a Uint32Array, and the flip flags of
// one tile. Scripting code only.
#include <jsapi.h>

namespace talvik2d {

// Defines getTiles and getTileFlagsAt on the prototype of zq.TMXLayer, when that class is registered.
void jsb_register_tmx_layer_tiles(JSContext* cx, JS::HandleObject zq);

} // namespace talvik2d
