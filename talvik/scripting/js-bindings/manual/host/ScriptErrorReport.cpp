// Error reporting of the script host: the runtime the generated bindings call, not a binding of its own: no table
// form describes it.
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <js/CallAndConstruct.h>
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/Promise.h>
#include <js/Proxy.h>
#include <js/Warnings.h>
#include <js/friend/ErrorMessages.h>
#include <jsfriendapi.h>

#include "runtime/CallWatchdog.h"
#include "runtime/Log.h"
#include "scripting/js-bindings/manual/host/ScriptInterrupt.h"

namespace talvik2d {

namespace {

constexpr size_t kLogFormatSize = 16384;
char* s_logFormatBuffer = nullptr;

const char* kNoFileName = "<no filename=\"filename\">";

void logReport(const char* file, unsigned line, const char* message) {
    if (!file) file = kNoFileName;
    if (!message) message = "";
    jsb_log_format("%s:%u:%s\n", file, line, message);
    log("%s:%u:%s", file, line, message);
}

} // namespace

namespace {

// Where a script function was written: its own script, through bound functions and callable proxies to the
// function they call. False for a native function or any other value.
bool functionPlace(JSContext* cx, JS::HandleValue called, std::string* file, unsigned* line) {
    if (!called.isObject()) return false;
    JS::RootedObject object(cx, &called.toObject());
    // A chain of bound functions or proxies ends; a proxy may be its own target only through a cycle of them.
    for (int depth = 0; object && depth < 64; ++depth) {
        if (js::IsProxy(object)) {
            object = js::GetProxyTargetObject(object);
            continue;
        }
        JSFunction* function = JS_GetObjectFunction(object);
        if (!function) return false;
        if (JS_IsFunctionBound(function)) {
            object = JS_GetBoundFunctionTarget(function);
            continue;
        }
        JS::RootedFunction rooted(cx, function);
        // Null for a native function.
        JSScript* script = JS_GetFunctionScript(cx, rooted);
        if (!script) {
            JS_ClearPendingException(cx);
            return false;
        }
        const char* name = JS_GetScriptFilename(script);
        if (!name) return false;
        *file = name;
        *line = JS_GetScriptBaseLineNumber(cx, script);
        return true;
    }
    return false;
}

// The one line of an uncaught exception: "file:line:" the prefix and the value's description. An error that
// names no place (the engine raised it before the function ran, as for a class constructor called without
// `new`) is told of at the place of the function that was called, when there is one.
struct ExceptionLine {
    std::string file;
    unsigned line = 0;
    std::string text;
};

ExceptionLine describeException(JSContext* cx, const JS::ExceptionStack& exception, const char* prefix,
                                JS::HandleValue called = JS::UndefinedHandleValue) {
    JS::ErrorReportBuilder builder(cx);
    // Once a call was ended the run ends: a value's own toString is script code, which may not run any more.
    CallWatchdog* watch = CallWatchdog::current();
    const auto sideEffects = watch && watch->ending() ? JS::ErrorReportBuilder::NoSideEffects
                                                      : JS::ErrorReportBuilder::WithSideEffects;
    if (!builder.init(cx, exception, sideEffects)) {
        JS_ClearPendingException(cx);
        return {kNoFileName, 0, std::string(prefix) + "uncaught exception that could not be described"};
    }
    // Describing the value may run script code; whatever that throws is dropped with it.
    JS_ClearPendingException(cx);
    JSErrorReport* report = builder.report();
    const char* message = builder.toStringResult().c_str();
    if (!message && report) message = report->message().c_str();
    std::string text = message ? message : "";
    // A value that is no error reads "uncaught exception: VALUE"; after a prefix of its own, the value alone.
    const std::string plain = "uncaught exception: ";
    if (*prefix && text.compare(0, plain.size(), plain) == 0) text.erase(0, plain.size());
    const char* file = report ? report->filename : nullptr;
    unsigned line = report ? report->lineno : 0;
    std::string place;
    if ((!file || !*file) && functionPlace(cx, called, &place, &line)) file = place.c_str();
    return {file ? file : kNoFileName, line, prefix + text};
}

void reportException(JSContext* cx, const JS::ExceptionStack& exception, const char* prefix,
                     JS::HandleValue called = JS::UndefinedHandleValue) {
    const ExceptionLine described = describeException(cx, exception, prefix, called);
    logReport(described.file.c_str(), described.line, described.text.c_str());
}

} // namespace

bool jsb_report_pending_exception(JSContext* cx, JS::HandleValue called) {
    if (!cx || !JS_IsExceptionPending(cx)) return false;
    JS::ExceptionStack exception(cx);
    if (!JS::StealPendingExceptionStack(cx, &exception)) {
        JS_ClearPendingException(cx);
        logReport(nullptr, 0, "uncaught exception that could not be read");
        return true;
    }
    reportException(cx, exception, "", called);
    return true;
}

std::string jsb_take_pending_exception_line(JSContext* cx) {
    if (!cx || !JS_IsExceptionPending(cx)) return "";
    JS::ExceptionStack exception(cx);
    if (!JS::StealPendingExceptionStack(cx, &exception)) {
        JS_ClearPendingException(cx);
        return std::string(kNoFileName) + ":0:uncaught exception that could not be read";
    }
    const ExceptionLine described = describeException(cx, exception, "");
    return described.file + ":" + std::to_string(described.line) + ":" + described.text;
}

bool jsb_call_reporting(JSContext* cx, JS::HandleValue thisValue, JS::HandleValue function,
                        const JS::HandleValueArray& args, JS::MutableHandleValue out) {
    if (JS::Call(cx, thisValue, function, args, out)) return true;
    jsb_report_pending_exception(cx, function);
    return false;
}

bool jsb_call_reporting(JSContext* cx, JS::HandleObject thisObject, JS::HandleValue function,
                        const JS::HandleValueArray& args, JS::MutableHandleValue out) {
    JS::RootedValue thisValue(cx, JS::ObjectOrNullValue(thisObject));
    return jsb_call_reporting(cx, thisValue, function, args, out);
}

void jsb_report_unhandled_rejection(JSContext* cx, JS::HandleObject promise) {
    JS::RootedValue reason(cx, JS::GetPromiseResult(promise));
    JS::RootedObject errorStack(cx);
    if (reason.isObject()) {
        JS::RootedObject error(cx, &reason.toObject());
        errorStack = JS::ExceptionStackOrNull(error);
    }
    JS::RootedObject place(cx, errorStack ? errorStack.get() : JS::GetPromiseResolutionSite(promise));
    reportException(cx, JS::ExceptionStack(cx, reason, place), "Uncaught (in promise) ");
    if (!errorStack) return;
    const std::string frames = jsb_format_stack(cx, errorStack);
    if (!frames.empty()) log("%s", frames.substr(0, frames.size() - 1).c_str());
}

void jsb_report_warning(JSContext*, JSErrorReport* report) {
    // A call ended by the watch on long calls (its interrupt): the watch told of it with the whole stack.
    if (!report || report->errorNumber == JSMSG_TERMINATED) return;
    logReport(report->filename, report->lineno, report->message().c_str());
}

namespace {

// A TypeError with a message of the host's own.
const JSErrorFormatString kTypeErrorFormat = {"JSMSG_TALVIK_TYPE_ERROR", "{0}", 1, JSEXN_TYPEERR};
const JSErrorFormatString* typeErrorFormat(void*, unsigned) { return &kTypeErrorFormat; }

// The message, and before it the binding's place when there is one.
bool reportBindingError(JSContext* cx, const char* file, int line, const char* function, const char* message,
                        JSExnType type) {
    if (file) log("jsb: ERROR: File %s: Line: %d, Function: %s", file, line, function);
    log("%s", message);
    if (!cx || JS_IsExceptionPending(cx)) return false;
    if (type == JSEXN_TYPEERR) {
        JS_ReportErrorNumberUTF8(cx, typeErrorFormat, nullptr, 0, message);
    } else {
        JS_ReportErrorUTF8(cx, "%s", message);
    }
    return false;
}

} // namespace

bool jsb_report_binding_error(JSContext* cx, const char* file, int line, const char* function, const char* format,
                              ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    return reportBindingError(cx, file, line, function, message, JSEXN_ERR);
}

bool jsb_report_not_a_function(JSContext* cx, const char* file, int line, const char* function, unsigned argument) {
    const std::string message =
        std::string(function) + " : argument " + std::to_string(argument) + " is not a function";
    return reportBindingError(cx, file, line, function, message.c_str(), JSEXN_TYPEERR);
}

bool jsb_report_argument_text(JSContext* cx, const char* message) {
    return reportBindingError(cx, nullptr, 0, nullptr, message, JSEXN_TYPEERR);
}

bool jsb_report_bad_argument(JSContext* cx, const char* function, unsigned argument, const char* expected) {
    const std::string message =
        std::string(function) + " : argument " + std::to_string(argument) + " is not " + expected;
    return reportBindingError(cx, nullptr, 0, function, message.c_str(), JSEXN_TYPEERR);
}

void jsb_log_format(const char* format, ...) {
    if (!s_logFormatBuffer) {
        s_logFormatBuffer = static_cast<char*>(std::calloc(kLogFormatSize + 1, 1));
        if (!s_logFormatBuffer) return;
    }
    va_list args;
    va_start(args, format);
    std::vsnprintf(s_logFormatBuffer, kLogFormatSize, format, args);
    va_end(args);
}

const char* jsb_log_format_text() { return s_logFormatBuffer ? s_logFormatBuffer : ""; }

void jsb_log_format_free() {
    std::free(s_logFormatBuffer);
    s_logFormatBuffer = nullptr;
}

} // namespace talvik2d
