#pragma once

// The hand-written "create" of the input listener classes: each engine callback of the new listener calls the
// listener script object's handler by name ("onTouchBegan" and the like). Scripting code only.
#include <jsapi.h>

namespace talvik2d {

bool js_EventListenerTouchOneByOne_create(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_EventListenerTouchAllAtOnce_create(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_EventListenerMouse_create(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_EventListenerKeyboard_create(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_EventListenerFocus_create(JSContext* cx, unsigned argc, JS::Value* vp);

// Defines the five functions on the constructors of the namespace that exist.
void jsb_register_event_listener_creation(JSContext* cx, JS::HandleObject ns);

} // namespace talvik2d
