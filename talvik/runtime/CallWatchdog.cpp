#include "runtime/CallWatchdog.h"
#include "runtime/SaturatedInt.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace talvik2d {

int CallWatchdog::s_depth = 0;
std::atomic<uint64_t> CallWatchdog::s_sequence{0};
CallWatchdog* CallWatchdog::s_current = nullptr;
void (*CallWatchdog::s_checkpoint)() = nullptr;

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};
struct sigaction s_actionsBefore[2];

// The signals' pipe: its write end is the handler's, so it lives as long as the process.
std::atomic<int> s_signalRead{-1};
std::atomic<int> s_signalWrite{-1};

// How long a call that runs when a signal came may take to reach a step of its script (where it is told of):
// past it (a native call that blocks), the process ends without its stack.
constexpr std::chrono::seconds kSignalGrace{2};

void onSignal(int signal) {
    const int saved = errno;
    const int pipe = s_signalWrite.load();
    if (pipe >= 0) {
        const unsigned char number = static_cast<unsigned char>(signal);
        const ssize_t written = ::write(pipe, &number, 1);
        (void)written;
    }
    errno = saved;
}

bool openPipe(int ends[2]) { return ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0; }

} // namespace

CallWatchdog::CallWatchdog(const Settings& settings, Hooks hooks) : _settings(settings), _hooks(std::move(hooks)) {
    if (!(_settings.checkEvery > 0)) _settings.checkEvery = 0.1;
    _before = s_current;
    s_current = this;
    if (!openPipe(_wake)) _wake[0] = _wake[1] = -1;
    _thread = std::thread(&CallWatchdog::watch, this);
}

CallWatchdog::~CallWatchdog() {
    if (_signalsTaken)
        for (size_t i = 0; i < 2; ++i) sigaction(kSignals[i], &s_actionsBefore[i], nullptr);
    const unsigned char stop = 0;
    if (_wake[1] >= 0) {
        const ssize_t written = ::write(_wake[1], &stop, 1);
        (void)written;
    }
    _stopping = true;
    if (_thread.joinable()) _thread.join();
    for (int end : _wake)
        if (end >= 0) ::close(end);
    s_current = _before;
}

void CallWatchdog::endOnSignals() {
    if (_signalsTaken) return;
    if (s_signalWrite.load() < 0) {
        int ends[2];
        if (!openPipe(ends)) return;
        s_signalRead = ends[0];
        s_signalWrite = ends[1];
    }
    // What an earlier watch left in the pipe is not this one's.
    unsigned char drained;
    while (::read(s_signalRead.load(), &drained, 1) == 1) {
    }
    for (size_t i = 0; i < 2; ++i) {
        sigaction(kSignals[i], nullptr, &s_actionsBefore[i]);
        // A signal the process was started to ignore (a background job's SIGINT) stays ignored.
        if (s_actionsBefore[i].sa_handler == SIG_IGN) continue;
        struct sigaction action = {};
        action.sa_handler = &onSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(kSignals[i], &action, nullptr);
    }
    _signalsTaken = true;
}

bool CallWatchdog::refuse() {
    if (_hooks.requestInterrupt) _hooks.requestInterrupt();
    return true;
}

void CallWatchdog::endBySignal(int signal) {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    std::_Exit(128 + signal); // not reached: the signal's own action ends the process
}

void CallWatchdog::ask(uint64_t sequence, uint64_t asks) {
    uint64_t before = _asked.load();
    uint64_t next = 0;
    do {
        const uint64_t kept = (before >> ASK_BITS) == sequence ? before & ((1u << ASK_BITS) - 1) : 0;
        next = (sequence << ASK_BITS) | kept | asks;
    } while (!_asked.compare_exchange_weak(before, next));
    if (_hooks.requestInterrupt) _hooks.requestInterrupt();
}

void CallWatchdog::watch() {
    pthread_setname_np(pthread_self(), "talvik-watch");
    using Clock = std::chrono::steady_clock;
    const int tick = std::max(1, saturatedInt(_settings.checkEvery * 1000));
    uint64_t seen = 0;         // the call the watch last saw
    Clock::time_point since{}; // when it first saw it
    bool told = false;         // whether it was told of as slow
    int signal = 0;
    Clock::time_point signalled{};
    while (!_stopping) {
        pollfd waits[2] = {{_wake[0], POLLIN, 0}, {s_signalRead.load(), POLLIN, 0}};
        const int ready = ::poll(waits, waits[1].fd >= 0 ? 2 : 1, tick);
        if (ready < 0 && errno != EINTR) break;
        if (_stopping || (waits[0].revents & (POLLIN | POLLHUP))) break;
        if (waits[1].fd >= 0 && (waits[1].revents & POLLIN)) {
            unsigned char number = 0;
            while (::read(waits[1].fd, &number, 1) == 1) {
                if (!_signalsTaken || number == 0) continue;
                if (signal) endBySignal(number); // a second one: no more waiting for the call
                signal = number;
                signalled = Clock::now();
            }
        }
        const uint64_t sequence = s_sequence.load(std::memory_order_relaxed);
        const Clock::time_point now = Clock::now();
        if ((sequence & 1) == 0) {
            // No script runs: the signal ends the process at once, as it would without the watch.
            if (signal) endBySignal(signal);
            seen = sequence;
            continue;
        }
        const bool seenBefore = sequence == seen;
        if (!seenBefore) {
            seen = sequence;
            since = now;
            told = false;
        }
        if (signal) {
            if (_signal.load() == 0) {
                _signal = signal;
                ask(sequence, SIGNALLED);
            } else if (now - signalled > kSignalGrace) {
                endBySignal(signal);
            }
            continue;
        }
        if (!seenBefore) continue;
        const double lasted = std::chrono::duration<double>(now - since).count();
        uint64_t asks = 0;
        if (_hooks.endRequested || _ending.load()) asks |= CHECK;
        if (_settings.warnAfter > 0 && !told && lasted >= _settings.warnAfter) {
            asks |= WARN;
            told = true;
        }
        if (_settings.limit > 0 && lasted >= _settings.limit) asks |= LIMIT_PASSED;
        if (asks) ask(sequence, asks);
    }
}

bool CallWatchdog::onInterrupt(const std::function<std::string()>& stack) {
    const uint64_t asked = _asked.exchange(0);
    const int signal = _signal.load();
    auto tell = [&](Event event) {
        event.stack = stack ? stack() : std::string();
        if (_hooks.report) _hooks.report(event);
    };
    if (signal) {
        Event event;
        event.kind = Event::Kind::SIGNAL;
        event.signal = signal;
        tell(std::move(event));
        std::fflush(stdout); // what the game logged before, which the signal's end would lose
        endBySignal(signal);
    }
    // The run ends: no script code goes on, whatever was asked and for which call.
    if (ending()) return false;
    // Asked for a call that has returned since.
    if ((asked >> ASK_BITS) != s_sequence.load(std::memory_order_relaxed)) return true;
    if (asked & LIMIT_PASSED) {
        Event event;
        event.kind = Event::Kind::LIMIT;
        event.seconds = _settings.limit;
        tell(std::move(event));
        _outcome = Outcome::LIMIT;
        _ending = true;
        return false;
    }
    if ((asked & CHECK) && _hooks.endRequested) {
        std::string why = _hooks.endRequested();
        if (!why.empty()) {
            Event event;
            event.kind = Event::Kind::ENDED;
            event.why = std::move(why);
            tell(std::move(event));
            _outcome = Outcome::ENDED;
            _ending = true;
            return false;
        }
    }
    if (asked & WARN) {
        Event event;
        event.kind = Event::Kind::SLOW;
        event.seconds = _settings.warnAfter;
        tell(std::move(event));
    }
    return true;
}

} // namespace talvik2d
