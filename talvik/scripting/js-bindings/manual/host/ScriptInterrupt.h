#pragma once

// The script engine's interrupt, for the watch on long calls (runtime/CallWatchdog).
#include <string>

struct JSContext;
class JSObject;

namespace talvik2d {

// The context's interrupts reach the current watch (CallWatchdog::onInterrupt), until jsb_unwatch_context,
// which comes before the context is destroyed.
void jsb_watch_context(JSContext* cx);
void jsb_unwatch_context(JSContext* cx);
// From any thread: the watched context's script stops at its next step to call the watch.
void jsb_request_interrupt();
// The running script's frames, innermost first, a line each ("    at NAME (FILE:LINE)", or
// "    at FILE:LINE" for a script's top level and a function without a name); "" when none runs.
std::string jsb_script_stack(JSContext* cx);
// The same lines for a captured stack (a SavedFrame chain: an Error's stack); "" for null.
std::string jsb_format_stack(JSContext* cx, JSObject* frame);

} // namespace talvik2d
