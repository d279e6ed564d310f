// Error reporting of the script host: the runtime the generated bindings call, not a binding of its own: no table
// form describes it.
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/Promise.h>
#include <js/Warnings.h>
#include <js/friend/ErrorMessages.h>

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

// The one line of an uncaught exception: "file:line:" the prefix and the value's description.
void reportException(JSContext* cx, const JS::ExceptionStack& exception, const char* prefix) {
    JS::ErrorReportBuilder builder(cx);
    if (!builder.init(cx, exception, JS::ErrorReportBuilder::WithSideEffects)) {
        JS_ClearPendingException(cx);
        logReport(nullptr, 0, (std::string(prefix) + "uncaught exception that could not be described").c_str());
        return;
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
    logReport(report ? report->filename : nullptr, report ? report->lineno : 0, (prefix + text).c_str());
}

} // namespace

bool jsb_report_pending_exception(JSContext* cx) {
    if (!cx || !JS_IsExceptionPending(cx)) return false;
    JS::ExceptionStack exception(cx);
    if (!JS::StealPendingExceptionStack(cx, &exception)) {
        JS_ClearPendingException(cx);
        logReport(nullptr, 0, "uncaught exception that could not be read");
        return true;
    }
    reportException(cx, exception, "");
    return true;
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

bool jsb_report_binding_error(JSContext* cx, const char* file, int line, const char* function, const char* format,
                              ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    log("jsb: ERROR: File %s: Line: %d, Function: %s", file, line, function);
    log("%s", message);
    if (cx && !JS_IsExceptionPending(cx)) JS_ReportErrorUTF8(cx, "%s", message);
    return false;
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
