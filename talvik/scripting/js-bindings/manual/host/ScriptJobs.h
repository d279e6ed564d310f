#pragma once

// The script engine's job queue (promise reactions, async functions' continuations) and its checkpoint: the
// runtime the host needs, not a binding of its own: no table form describes it.
struct JSContext;

namespace talvik2d {

// Jobs queued by scripts run at the end of each outermost call into scripts (CallWatchdog::Call's checkpoint),
// until none is left, each reported like an uncaught exception when it throws; then each promise rejected
// without a handler is reported once. Main thread only; one context at a time.
class ScriptJobs {
public:
    // Gives the context its queue and its rejection tracker; the checkpoint starts running.
    static void attach(JSContext* cx);
    // Drops what is queued and tracked without running it, and queues nothing more: the game ends.
    static void close(JSContext* cx);
    // close, then the queue goes: before the context is destroyed.
    static void detach(JSContext* cx);
    // Runs the queued jobs, then tells of the rejections no handler took. Nothing while one runs.
    static void checkpoint();
    // Jobs waiting.
    static size_t queued();
};

} // namespace talvik2d
