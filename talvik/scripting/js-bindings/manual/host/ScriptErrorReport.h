#pragma once

// Error reporting of the script host. Scripting code only: includes the engine's headers.
#include <string>

#include <js/CallAndConstruct.h>
#include <jsapi.h>

namespace talvik2d {

// The one way every C++-to-script entry reports an uncaught exception: takes the pending exception off the
// context, logs "file:line:message" and leaves nothing pending. Returns false when nothing was pending. An
// error that names no place of its own is told of at the place where `called` (the script function the engine
// called, when it was one) was written.
bool jsb_report_pending_exception(JSContext* cx, JS::HandleValue called = JS::UndefinedHandleValue);

// The same line ("file:line:message") of the pending exception, taken off the context and not logged; "" when
// nothing was pending.
std::string jsb_take_pending_exception_line(JSContext* cx);

// The engine's call of a script function: what it throws is reported as above, with the function, and false
// returned.
bool jsb_call_reporting(JSContext* cx, JS::HandleValue thisValue, JS::HandleValue function,
                        const JS::HandleValueArray& args, JS::MutableHandleValue out);
// The same with an object as `this`; null gives the function null.
bool jsb_call_reporting(JSContext* cx, JS::HandleObject thisObject, JS::HandleValue function,
                        const JS::HandleValueArray& args, JS::MutableHandleValue out);

// A promise rejected that no handler took: its reason as an uncaught exception's line, the message after
// "Uncaught (in promise) ", then, for an Error, the error's stack a frame a line.
void jsb_report_unhandled_rejection(JSContext* cx, JS::HandleObject promise);

// The context's warning reporter: the same "file:line:message" line.
void jsb_report_warning(JSContext* cx, JSErrorReport* report);

// The binding error report: two log lines ("jsb: ERROR: File %s: Line: %d, Function: %s", then the message),
// then the message raised as a script error unless one is already pending. Always returns false.
bool jsb_report_binding_error(JSContext* cx, const char* file, int line, const char* function, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// What a binding keeps as a script function to call later: whatever the language can call (a function of any
// kind, a callable proxy of one). Every binding that tests for a function tests this.
inline bool jsb_is_function(JS::HandleValue v) { return v.isObject() && JS::IsCallable(&v.toObject()); }

// A callback argument that is no function, reported the same way: "FUNCTION : argument N is not a function"
// (N from 1), raised as a TypeError unless an exception is already pending. Always returns false.
bool jsb_report_not_a_function(JSContext* cx, const char* file, int line, const char* function, unsigned argument);

// An argument of the wrong kind whose binding has a text of its own for it ("Object must be an array"): that
// text alone, logged in one line (no line of the binding's own source) and raised as a TypeError unless an
// exception is already pending. Always returns false.
bool jsb_report_argument_text(JSContext* cx, const char* message);

// An argument of the wrong kind, told in one line that names the binding and the argument, for a game maker to
// read: "FUNCTION : argument N is not EXPECTED" (N from 1), logged alone (no line of the binding's own source)
// and raised as a TypeError unless an exception is already pending. Always returns false.
bool jsb_report_bad_argument(JSContext* cx, const char* function, unsigned argument, const char* expected);

// Formats into the host's log-format buffer without writing it anywhere.
void jsb_log_format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// What the last jsb_log_format produced ("" before the first call).
const char* jsb_log_format_text();
void jsb_log_format_free();

} // namespace talvik2d

// Reports a binding error from the current line and returns false from the calling binding.
#define JSB_REPORT_ERROR_AND_RETURN(cx, source, function, ...)                                                         \
    return ::talvik2d::jsb_report_binding_error(cx, source, __LINE__, function, __VA_ARGS__)
