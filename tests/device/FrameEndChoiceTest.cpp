#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "device/linux/FrameEndChoice.h"

using talvik2d::FrameEndChoice;
using namespace std::chrono;

namespace {

// A frame's length in milliseconds by its number and how the frame before it ended (true: waited for at once).
using Cost = std::function<double(long frame, bool atOnce)>;

struct Played {
    long frames = 0;
    double spentMs = 0;
    double bestMs = 0; // had every frame gone the way faster for it
    long slowerWayFrames = 0;
    long atOnceFrames = 0;
    bool atOnceInTheFirstFrames = false;
    FrameEndChoice choice;
};

// Frames for `seconds` of their own time; `hitch` adds to a frame's length whichever way the frame before ended.
Played play(double seconds, const Cost& cost, const std::function<double(long)>& hitch = nullptr) {
    Played played;
    FrameEndChoice::Clock::time_point now{};
    bool atOnce = false; // how the frame before ended
    for (long frame = 1; played.spentMs < seconds * 1e3; ++frame) {
        const double extra = hitch ? hitch(frame) : 0;
        const double ms = cost(frame, atOnce) + extra;
        played.spentMs += ms;
        played.bestMs += std::min(cost(frame, true), cost(frame, false)) + extra;
        played.slowerWayFrames += cost(frame, atOnce) > cost(frame, !atOnce);
        now += duration_cast<FrameEndChoice::Clock::duration>(duration<double, std::milli>(ms));
        atOnce = played.choice.waitAtOnce(now);
        played.atOnceFrames += atOnce;
        if (frame <= FrameEndChoice::kFramesBeforeFirstTrial && atOnce) played.atOnceInTheFirstFrames = true;
        played.frames = frame;
    }
    return played;
}

} // namespace

// The way kept is the faster one as the frames show it, found by the first trial and followed when the frames
// change; a level or barely different pair keeps the frame handed over while the next is made, and hitches do not
// decide. Frames go the slower way only before the first trial, in half of each trial, and until a trial after
// the game changed: the choice costs little against the faster way throughout.
TEST(FrameEndChoiceTest, TheFasterWayIsKeptAndTheOtherTriedNowAndThen) {
    constexpr double kSeconds = 120;
    const auto steady = [](double handedOver, double atOnce) {
        return Cost([=](long, bool waited) { return waited ? atOnce : handedOver; });
    };
    struct Case {
        const char* name;
        Cost cost;
        bool keptAtOnce;
        unsigned changes;
        double slowerShare; // at most this share of the frames go the way slower for them
        double costShare;   // and cost at most this share more than the faster way throughout
        std::function<double(long)> hitch;
    } cases[] = {
        {"a small frame on two cores: waiting at once is faster", steady(1.9, 1.15), true, 1, 0.06, 0.03, nullptr},
        {"many cores or a long update: handing over is faster", steady(6.0, 7.2), false, 0, 0.06, 0.03, nullptr},
        {"paced frames: level", steady(16.7, 16.7), false, 0, 0, 0, nullptr},
        {"waiting at once barely faster", steady(1.00, 0.99), false, 0, 1, 0.011, nullptr},
        {"the game's frames grow at frame 20,000",
         Cost([](long frame, bool waited) { return frame < 20000 ? (waited ? 1.15 : 1.9) : (waited ? 7.2 : 6.0); }),
         false, 2, 0.12, 0.04, nullptr},
        {"a 40 ms hitch in every fiftieth frame", steady(1.9, 1.15), true, 1, 0.06, 0.03,
         [](long frame) { return frame % 50 == 0 ? 40.0 : 0.0; }},
    };
    for (const Case& c : cases) {
        const Played played = play(kSeconds, c.cost, c.hitch);
        EXPECT_FALSE(played.atOnceInTheFirstFrames) << c.name;
        EXPECT_EQ(played.choice.keepsWaitingAtOnce(), c.keptAtOnce) << c.name;
        EXPECT_EQ(played.choice.changes(), c.changes) << c.name;
        // A trial every ten seconds or so (and every few hundred frames at the least).
        EXPECT_GE(played.choice.trials(), 8u) << c.name;
        EXPECT_LE(played.choice.trials(), static_cast<unsigned>(kSeconds / 10) + 2) << c.name;
        EXPECT_LE(static_cast<double>(played.slowerWayFrames), c.slowerShare * static_cast<double>(played.frames))
            << c.name;
        EXPECT_LE(played.spentMs, (1 + c.costShare) * played.bestMs) << c.name;
    }
}
