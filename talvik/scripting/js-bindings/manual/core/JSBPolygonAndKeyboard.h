#pragma once

// jsb.PolygonInfo, jsb.AutoPolygon and zq.EventKeyboard, registered by hand beside the generated classes: a record
// and key callbacks no table form converts.
#include <jsapi.h>

namespace talvik2d {

// jsb.PolygonInfo and jsb.AutoPolygon on `jsbObject`, zq.EventKeyboard on `zq` (after the generated Event).
void jsb_register_polygon_and_keyboard(JSContext* cx, JS::HandleObject zq, JS::HandleObject jsbObject);

} // namespace talvik2d
