#pragma once

// console.log for scripts. Scripting code only: includes the engine's headers.
#include <jsapi.h>

namespace talvik2d {

// Defines "log" on the console object (the registrar finds or makes `console` on the global object).
void jsb_register_console_log(JSContext* cx, JS::HandleObject console);

// console.log(text): one string or number, written to the engine log.
bool js_console_log(JSContext* cx, unsigned argc, JS::Value* vp);

} // namespace talvik2d
