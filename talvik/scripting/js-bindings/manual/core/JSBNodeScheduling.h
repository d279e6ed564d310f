#pragma once

// The scheduling functions of zq.Node written by hand: script functions scheduled through JSScheduleWrapper
// targets, found again through its tables. Scripting code only.
#include <jsapi.h>

namespace talvik2d {

// Defines them on the prototype of zq.Node, over the generated functions of the same names.
void jsb_register_node_scheduling(JSContext* cx);

} // namespace talvik2d
