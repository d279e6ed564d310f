// The watch on the game thread's calls into scripts, with this thread standing in for the script engine: a call
// loops, and whenever the watch asked for an interrupt it calls onInterrupt, as the engine does between two of a
// script's steps.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "runtime/CallWatchdog.h"

namespace watchtest {

using namespace talvik2d;
using namespace std::chrono_literals;
using Kind = CallWatchdog::Event::Kind;

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = 30s;
// How late an event may come past its setting: many checks' worth, less than ten times the settings used.
constexpr double kLateness = 2.0;
const char* const kStack = "    at spin (main.js:2)\n";

class Watched : public testing::Test {
protected:
    // A watch whose interrupts this thread takes; endRequested, when given, is asked at every check.
    void watch(double warnAfter, double limit, std::function<std::string()> endRequested = nullptr) {
        CallWatchdog::Settings settings;
        settings.warnAfter = warnAfter;
        settings.limit = limit;
        settings.checkEvery = 0.02;
        CallWatchdog::Hooks hooks;
        hooks.requestInterrupt = [this] {
            _interrupt = true;
            ++_requests;
        };
        hooks.endRequested = std::move(endRequested);
        hooks.report = [this](const CallWatchdog::Event& event) {
            _events.push_back(event);
            _toldAfter.push_back(std::chrono::duration<double>(Clock::now() - _callStart).count());
        };
        _watch = std::make_unique<CallWatchdog>(settings, hooks);
    }

    // One call that runs until done() holds, the watch ends it or the patience runs out; false when the watch
    // ended it. done() sees the interrupts taken so far.
    bool call(const std::function<bool(int interrupts)>& done) {
        CallWatchdog::Call call;
        _callStart = Clock::now();
        EXPECT_TRUE(CallWatchdog::inCall());
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        int interrupts = 0;
        while (!done(interrupts)) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the call ran out of patience";
                return true;
            }
            if (_interrupt.exchange(false)) {
                ++interrupts;
                if (!_watch->onInterrupt([] { return std::string(kStack); })) return false;
            }
        }
        return true;
    }
    size_t eventsOf(Kind kind) const {
        size_t count = 0;
        for (const CallWatchdog::Event& event : _events) count += event.kind == kind ? 1 : 0;
        return count;
    }

    std::atomic<bool> _interrupt{false};
    std::atomic<int> _requests{0};
    std::vector<CallWatchdog::Event> _events; // this thread only: reports come from onInterrupt
    std::vector<double> _toldAfter;           // seconds from its call's start to each event
    Clock::time_point _callStart;
    std::unique_ptr<CallWatchdog> _watch;
};

TEST_F(Watched, ACallThatRunsLongIsToldOfOnceAndGoesOn) {
    watch(0.3, 0, [] { return std::string(); });
    // Checks go on after the warning: it is not told again.
    EXPECT_TRUE(call([&](int interrupts) { return eventsOf(Kind::SLOW) == 1 && interrupts >= 10; }));
    ASSERT_EQ(_events.size(), 1u);
    EXPECT_EQ(_events[0].kind, Kind::SLOW);
    EXPECT_DOUBLE_EQ(_events[0].seconds, 0.3);
    EXPECT_EQ(_events[0].stack, kStack);
    EXPECT_FALSE(CallWatchdog::inCall());
    EXPECT_GE(_toldAfter[0], 0.3);
    EXPECT_LT(_toldAfter[0], 0.3 + kLateness);
    EXPECT_FALSE(_watch->ending());
    // The next call is another one: it is told of too.
    EXPECT_TRUE(call([&](int) { return eventsOf(Kind::SLOW) == 2; }));
    EXPECT_EQ(_watch->outcome(), CallWatchdog::Outcome::NONE);
}

TEST_F(Watched, ACallPastTheBoundIsEndedAndEveryCallAfterItIsRefused) {
    watch(0.3, 0.6);
    EXPECT_FALSE(call([](int) { return false; }));
    ASSERT_EQ(_events.size(), 2u);
    EXPECT_EQ(_events[1].kind, Kind::LIMIT);
    EXPECT_DOUBLE_EQ(_events[1].seconds, 0.6);
    EXPECT_EQ(_events[1].stack, kStack);
    EXPECT_EQ(_watch->outcome(), CallWatchdog::Outcome::LIMIT);
    // The warning first, each at its own time.
    EXPECT_EQ(_events[0].kind, Kind::SLOW);
    EXPECT_GE(_toldAfter[0], 0.3);
    EXPECT_LT(_toldAfter[0], 0.3 + kLateness);
    EXPECT_GE(_toldAfter[1], 0.6);
    EXPECT_LT(_toldAfter[1], 0.6 + kLateness);
    // The run ends: a later call (the game's exit handlers) is refused at its entry, and whatever script code
    // it runs is ended at its first step, untold.
    {
        CallWatchdog::Call later;
        EXPECT_TRUE(later.refused());
        EXPECT_TRUE(_interrupt.exchange(false));
        EXPECT_FALSE(_watch->onInterrupt([] { return std::string(kStack); }));
    }
    EXPECT_FALSE(call([](int) { return false; }));
    EXPECT_EQ(_events.size(), 2u);
}

// Only the outermost call's end reaches the checkpoint, still inside the call.
TEST(CallWatchdogCheckpoint, RunsAtTheEndOfTheOutermostCall) {
    static int runs = 0;
    static bool inside = false;
    CallWatchdog::setCheckpoint([] {
        ++runs;
        inside = CallWatchdog::inCall();
    });
    {
        CallWatchdog::Call outer;
        {
            CallWatchdog::Call nested;
            EXPECT_FALSE(nested.refused());
        }
        EXPECT_EQ(runs, 0);
    }
    CallWatchdog::setCheckpoint(nullptr);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(inside);
    EXPECT_FALSE(CallWatchdog::inCall());
}

TEST_F(Watched, AnEndAskedForWhileACallRunsEndsIt) {
    std::atomic<bool> closed{false};
    watch(0, 0, [&] { return closed ? std::string("the window was closed") : std::string(); });
    EXPECT_FALSE(call([&](int interrupts) {
        if (interrupts >= 3) closed = true; // a few checks go by before the close
        return false;
    }));
    ASSERT_EQ(_events.size(), 1u);
    EXPECT_EQ(_events[0].kind, Kind::ENDED);
    EXPECT_EQ(_events[0].why, "the window was closed");
    EXPECT_EQ(_events[0].stack, kStack);
    EXPECT_EQ(_watch->outcome(), CallWatchdog::Outcome::ENDED);
}

// The watch asked to end a call that returned before it could be told: the next call is not ended for it.
TEST_F(Watched, WhatWasAskedForACallThatReturnedIsDropped) {
    // The next call is asked nothing of its own before it has run half a second.
    watch(0, 0.5);
    {
        CallWatchdog::Call longCall;
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (_requests == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
        ASSERT_GT(_requests.load(), 0);
    }
    CallWatchdog::Call next;
    EXPECT_TRUE(_interrupt.exchange(false));
    EXPECT_TRUE(_watch->onInterrupt([] { return std::string(kStack); }));
    EXPECT_TRUE(_events.empty());
}

// SIGINT and SIGTERM end the process by the signal itself (a shell sees 130 and 143): a call that runs is told
// of first; without one the end comes at once; a signal the process ignores stays ignored.
TEST(CallWatchdogSignals, EndTheProcessByTheSignalTellingOfTheCallThatRuns) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto runUntilTheEnd = [](int signal, bool inCall) {
        std::atomic<bool> interrupt{false};
        CallWatchdog::Settings settings;
        settings.warnAfter = 0;
        CallWatchdog::Hooks hooks;
        hooks.requestInterrupt = [&] { interrupt = true; };
        hooks.report = [](const CallWatchdog::Event& event) {
            std::fprintf(stderr, "told: signal %d\n%s", event.signal, event.stack.c_str());
        };
        std::signal(signal, SIG_DFL); // whatever the test's own process was given
        CallWatchdog watch(settings, hooks);
        watch.endOnSignals();
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        if (inCall) {
            CallWatchdog::Call call;
            ::kill(::getpid(), signal);
            while (std::chrono::steady_clock::now() < deadline)
                if (interrupt.exchange(false)) watch.onInterrupt([] { return std::string(kStack); });
        } else {
            ::kill(::getpid(), signal);
            while (std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
        }
        std::fprintf(stderr, "not ended\n");
        std::_Exit(3);
    };
    EXPECT_EXIT(runUntilTheEnd(SIGINT, true), testing::KilledBySignal(SIGINT),
                "told: signal 2\n    at spin \\(main.js:2\\)\n");
    EXPECT_EXIT(runUntilTheEnd(SIGTERM, true), testing::KilledBySignal(SIGTERM), "told: signal 15\n");
    EXPECT_EXIT(runUntilTheEnd(SIGINT, false), testing::KilledBySignal(SIGINT), "^$");
    auto ignored = [] {
        std::signal(SIGINT, SIG_IGN);
        CallWatchdog watch{CallWatchdog::Settings{}, CallWatchdog::Hooks{}};
        watch.endOnSignals();
        ::raise(SIGINT);
        std::_Exit(0);
    };
    EXPECT_EXIT(ignored(), testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

} // namespace watchtest
