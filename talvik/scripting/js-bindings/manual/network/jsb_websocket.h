#pragma once

// The script class WebSocket on the global object, registered outside the class tables.
#include <jsapi.h>

namespace talvik2d {

// The script class WebSocket on the global object.
void js_talvik2dx_extension_WebSocket_register(JSContext* cx, JS::Handle<JSObject*> global);

} // namespace talvik2d
