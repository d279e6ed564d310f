// The script engine's interrupt for the watch on long calls: the runtime the host needs, not a binding of its
// own: no table form describes it.
#include "scripting/js-bindings/manual/host/ScriptInterrupt.h"

#include <mutex>

#include <jsapi.h>
#include <js/Interrupt.h>
#include <js/SavedFrameAPI.h>
#include <js/Stack.h>

#include "runtime/CallWatchdog.h"

namespace talvik2d {

namespace {

// The watch thread asks for interrupts on the context while the game thread may end it: the lock keeps the
// context from going during a request.
std::mutex s_watchedLock;
JSContext* s_watched = nullptr;

constexpr uint32_t kMostFrames = 24;

bool onInterrupt(JSContext* cx) {
    CallWatchdog* watch = CallWatchdog::current();
    return !watch || watch->onInterrupt([cx] { return jsb_script_stack(cx); });
}

std::string utf8(JSContext* cx, JS::HandleString text) {
    if (!text) return std::string();
    JS::UniqueChars bytes = JS_EncodeStringToUTF8(cx, text);
    return bytes ? std::string(bytes.get()) : std::string();
}

} // namespace

void jsb_watch_context(JSContext* cx) {
    if (!cx) return;
    JS_AddInterruptCallback(cx, &onInterrupt);
    std::lock_guard<std::mutex> lock(s_watchedLock);
    s_watched = cx;
}

void jsb_unwatch_context(JSContext* cx) {
    std::lock_guard<std::mutex> lock(s_watchedLock);
    if (s_watched == cx) s_watched = nullptr;
}

void jsb_request_interrupt() {
    std::lock_guard<std::mutex> lock(s_watchedLock);
    if (s_watched) JS_RequestInterruptCallback(s_watched);
}

std::string jsb_script_stack(JSContext* cx) {
    JS::RootedObject frame(cx);
    if (!JS::CaptureCurrentStack(cx, &frame, JS::StackCapture(JS::MaxFrames(kMostFrames)))) {
        JS_ClearPendingException(cx);
        return std::string();
    }
    return jsb_format_stack(cx, frame);
}

std::string jsb_format_stack(JSContext* cx, JSObject* top) {
    JS::RootedObject frame(cx, top);
    std::string text;
    const auto skip = JS::SavedFrameSelfHosted::Exclude;
    for (uint32_t count = 0; frame; ++count) {
        if (count == kMostFrames) {
            text += "    ...\n";
            break;
        }
        JS::RootedString source(cx), name(cx);
        uint32_t line = 0;
        JS::GetSavedFrameSource(cx, nullptr, frame, &source, skip);
        JS::GetSavedFrameLine(cx, nullptr, frame, &line, skip);
        JS::GetSavedFrameFunctionDisplayName(cx, nullptr, frame, &name, skip);
        const std::string function = name ? utf8(cx, name) : std::string();
        const std::string place = utf8(cx, source) + ":" + std::to_string(line);
        text += "    at " + (function.empty() ? place : function + " (" + place + ")") + "\n";
        JS::RootedObject parent(cx);
        JS::GetSavedFrameParent(cx, nullptr, frame, &parent, skip);
        // Past an `await` (or a job) the calls that led to the wait follow: the line that started it is there.
        if (!parent) JS::GetSavedFrameAsyncParent(cx, nullptr, frame, &parent, skip);
        frame = parent;
    }
    JS_ClearPendingException(cx);
    return text;
}

} // namespace talvik2d
