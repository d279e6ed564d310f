#pragma once

// The scheduling functions of zq.Node and zq.Scheduler written by hand: script functions scheduled through
// JSScheduleWrapper targets, found again through its tables. Scripting code only.
#include <jsapi.h>

namespace talvik2d {

// Defines them on the prototypes of zq.Node and zq.Scheduler, over the generated functions of the same names.
void jsb_register_scheduling(JSContext* cx);

} // namespace talvik2d
