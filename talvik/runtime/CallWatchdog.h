#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "runtime/Ref.h"

namespace talvik2d {

// Watches the game thread's calls into scripts from a thread of its own. A call that runs long is told of once,
// one that runs past a bound is ended, and while one goes on the owner is asked whether the run must end (its
// window was closed); SIGINT and SIGTERM end the process the way they would without the watch, but a call that
// runs then is told of first. The watch thread never touches the game: it asks for an interrupt
// (Hooks::requestInterrupt, the script engine's), and the game thread does the rest in onInterrupt, inside the
// call, between two of the script's steps.
class CallWatchdog {
public:
    // Marks a call from the engine into scripts on the game thread; calls made inside it belong to it. Once a
    // call was ended (the run ends), a call is refused at its entry: refused() says so, and script code that
    // runs in it anyway is ended at its first step.
    class Call {
    public:
        Call() {
            if (s_depth++ == 0) {
                s_sequence.store(s_sequence.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
                Ref::scriptCallBegins();
            }
            if (CallWatchdog* watch = s_current; watch && watch->ending()) _refused = watch->refuse();
        }
        ~Call() {
            // The end of the outermost call, still inside it (watched): what the scripts queued runs now.
            if (s_depth == 1 && s_checkpoint) s_checkpoint();
            if (--s_depth == 0) {
                s_sequence.store(s_sequence.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
                Ref::scriptCallEnds();
            }
        }
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;
        bool refused() const { return _refused; }

    private:
        bool _refused = false;
    };
    // What the game thread runs at the end of each outermost call (the script engine's queued jobs), or null.
    static void setCheckpoint(void (*checkpoint)()) { s_checkpoint = checkpoint; }
    // Whether the game thread is inside a call.
    static bool inCall() { return (s_sequence.load(std::memory_order_relaxed) & 1) != 0; }

    struct Settings {
        double warnAfter = 3;    // seconds a call runs before it is told of; 0: never
        double limit = 0;        // seconds a call may run; 0: no bound
        double checkEvery = 0.1; // how often the watch looks at the call that runs
    };

    // What the game thread tells of: a call that runs long, one ended by the bound, one ended because the run
    // ends (`why` says why), or one that ran when a signal came (the process ends with that signal right after).
    struct Event {
        enum class Kind { SLOW, LIMIT, ENDED, SIGNAL } kind = Kind::SLOW;
        double seconds = 0; // SLOW: Settings::warnAfter, LIMIT: Settings::limit
        int signal = 0;
        std::string why;
        std::string stack; // the script's frames, innermost first, a line each
    };

    struct Hooks {
        // From the watch thread: makes the game thread call onInterrupt soon if it runs script code.
        std::function<void()> requestInterrupt;
        // On the game thread, while a call goes on (about every checkEvery): why the run must end now, or "".
        std::function<std::string()> endRequested;
        // On the game thread: tells of an event (on standard error).
        std::function<void(const Event&)> report;
    };

    // Starts the watch thread. One watch at a time: the last one made is the one onInterrupt reaches.
    CallWatchdog(const Settings& settings, Hooks hooks);
    // Stops the thread and gives SIGINT and SIGTERM back their actions of before.
    ~CallWatchdog();
    CallWatchdog(const CallWatchdog&) = delete;
    CallWatchdog& operator=(const CallWatchdog&) = delete;

    // SIGINT and SIGTERM from now on: the call that runs (if any) is told of, then the process ends by the
    // signal, as it would have at once.
    void endOnSignals();

    // The watch that onInterrupt reaches, or null.
    static CallWatchdog* current() { return s_current; }
    // On the game thread, from the script engine's interrupt callback: false ends the call that runs. stack
    // gives its frames; it is asked for only when something is told.
    bool onInterrupt(const std::function<std::string()>& stack);

    enum class Outcome { NONE, LIMIT, ENDED };
    // NONE until a call was ended: by the bound (the run ends with status 1) or because the run ends. Game thread.
    Outcome outcome() const { return _outcome; }
    // Whether a call was ended: the run should stop after this frame; every later call is refused.
    bool ending() const { return _outcome != Outcome::NONE; }

private:
    enum Ask : uint64_t { WARN = 1, LIMIT_PASSED = 2, CHECK = 4, SIGNALLED = 8, ASK_BITS = 4 };
    void watch();
    void ask(uint64_t sequence, uint64_t asks);
    [[noreturn]] static void endBySignal(int signal);
    // A call entered after the end: the engine is asked to end whatever script code it runs. Always true.
    bool refuse();

    static int s_depth;                      // game thread only
    static std::atomic<uint64_t> s_sequence; // odd while the game thread is inside a call
    static CallWatchdog* s_current;          // game thread
    static void (*s_checkpoint)();           // game thread

    Settings _settings;
    Hooks _hooks;
    int _wake[2] = {-1, -1};         // the watch thread's pipe: 0 stops it, a signal's number tells it of one
    std::atomic<uint64_t> _asked{0}; // the call's sequence number << ASK_BITS | what it is asked
    std::atomic<int> _signal{0};
    std::atomic<bool> _ending{false}; // read by the watch thread, which then checks each call that goes on
    std::atomic<bool> _signalsTaken{false};
    std::atomic<bool> _stopping{false};
    Outcome _outcome = Outcome::NONE;
    CallWatchdog* _before = nullptr;
    std::thread _thread;
};

} // namespace talvik2d
