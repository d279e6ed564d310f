#pragma once

// The action functions written by hand: the variadic creates of zq.Sequence and zq.Spawn, zq.CallFunc over
// script functions, the chainable repeat, repeatForever, _speed and easing of every interval action, and the
// curve actions that take their points as a script array. Scripting code only.
#include <jsapi.h>

namespace talvik2d {

// Defines them on the generated constructors and prototypes found on `zq`.
void jsb_register_action_additions(JSContext* cx, JS::HandleObject zq);

} // namespace talvik2d
