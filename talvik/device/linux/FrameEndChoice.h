#pragma once

#include <array>
#include <chrono>
#include <cstddef>

namespace talvik2d {

// How a frame ends on the software rasterizer. Handed over with a fence and waited for at the next frame's first
// draw, the next frame's update runs while the driver's threads draw this one: the faster way when the cores
// outnumber those threads or the update is long. On few cores the driver's threads, woken while the game's
// thread still runs, end up queued on one core and draw the frame one after the other while another core idles;
// waiting for the frame at once leaves them both cores. Neither can be told in advance, so now and then a trial
// times the two ways in turns and the other way is kept when its frames came clearly faster. Where the driver's
// threads are woken follows the scheduler's record of the last tenths of a second, so a turn lasts 0.3 s and its
// first 0.1 s is not counted. A frame's length from the end of the one before depends on how
// that one ended (its own wait, or the wait for it at this frame's start): each length counts for the way of the
// frame before it.
class FrameEndChoice {
public:
    using Clock = std::chrono::steady_clock;
    // The frames and the time before the first trial (a game's first frames load, and its script is still
    // being compiled for a second or so); a trial's turns, the other way first; a turn's length, and the start
    // of it not counted; at most the frames counted in a turn; the time and the frames between trials (the
    // second trial comes sooner: a game's first scene is often its loading one, and one trial can be misled
    // by the machine's other work); how much faster the other way must be to be kept.
    static constexpr int kFramesBeforeFirstTrial = 60;
    static constexpr Clock::duration kBeforeFirstTrial = std::chrono::seconds(1);
    static constexpr int kTurns = 4;
    static constexpr Clock::duration kTurn = std::chrono::milliseconds(300);
    static constexpr int kTurnFrames = 8;
    static constexpr Clock::duration kSettle = std::chrono::milliseconds(100);
    static constexpr int kSettleFrames = 3;
    static constexpr size_t kCountedInATurn = 64;
    static constexpr Clock::duration kBeforeSecondTrial = std::chrono::seconds(2);
    static constexpr Clock::duration kBetweenTrials = std::chrono::seconds(10);
    static constexpr int kFramesBetweenTrials = 480;
    static constexpr double kClearlyFaster = 0.97;

    // Whether the frame ending at `ended` is to be waited for at once (else at the next frame's first draw).
    bool waitAtOnce(Clock::time_point ended);
    // The way kept (not the way of a trial's frames).
    bool keepsWaitingAtOnce() const { return _waitAtOnce; }
    // Trials taken, and of them the ones that changed the way kept.
    unsigned trials() const { return _trials; }
    unsigned changes() const { return _changes; }

private:
    struct Lengths {
        std::array<Clock::duration, kTurns / 2 * kCountedInATurn> of{};
        size_t count = 0;
        void add(Clock::duration length);
        // Medians: a collection or a hitch in a few frames does not decide.
        Clock::duration median() const;
    };
    bool _waitAtOnce = false;
    bool _started = false;
    Clock::time_point _lastEnd{};
    int _framesUntilTrial = kFramesBeforeFirstTrial;
    // When the first frame ended, then when the last trial did, and the time before the next.
    Clock::time_point _sinceTrial{};
    Clock::duration _untilTrial = kBeforeFirstTrial;
    bool _trying = false;
    int _turn = 0;
    Clock::time_point _turnStart{};
    int _turnFrames = 0;
    size_t _turnCounted = 0;
    Lengths _kept;
    Lengths _other;
    unsigned _trials = 0;
    unsigned _changes = 0;
};

} // namespace talvik2d
