#pragma once

#include <string>

namespace talvik2d {

// How a frame ends on the software rasterizer. Handed over with a fence and waited for at the next frame's first
// draw, the next frame's update runs while the driver's threads draw this one. That is the faster way when a core
// is left for the game's thread, and on many cores, where the game's thread takes little from the driver's. On
// two cores with a driver thread for each, the driver's threads, woken while the game's thread still runs, are
// queued on the other core and draw the frame one after the other, and the first core idles once the game's
// thread waits for the frame: a small frame takes a third longer than one waited for at once, which leaves the
// driver's threads both cores (large frames come out level).
class FrameEndChoice {
public:
    // Whether each frame is waited for at once, for a GL of that renderer name, on that many cores, with the
    // software rasterizer given that many threads (-1: its own count, one a core).
    static bool waitAtOnce(const std::string& renderer, int cores, int driverThreads);
    // The same for this process: the cores it may run on, and the threads the rasterizer is told to take.
    static bool waitAtOnceHere(const std::string& renderer);
    // The threads the software rasterizer takes in this process: the count it is told, else one for each core
    // the process may run on (none on one core).
    static int driverThreadsHere();
};

// Where the cores would have each frame waited for at once, the frames the game runs decide, measured as they
// run. A frame waited for at once costs the game's work (W: from the end of the frame before to this one's end)
// plus the drawing (D: the wait); handed over, the two run side by side but the driver's threads draw one after
// the other on the other core, about max(W, 2D). So a game whose frames do more work than drawing (scripts,
// promise jobs, physics) hands its frames over, and one that mostly draws waits at once. Between the two the
// guess fails where other programs take the cores (the driver's threads then need not queue on one core, and
// the drawing waited for grows with the load): there the frames are timed handed over too, and the faster way
// kept. While frames are handed over D cannot be seen: every kProbeEvery frames a few are waited for at once
// again, to measure both anew.
class FrameEndAdapter {
public:
    static constexpr int kSamples = 8;
    static constexpr int kProbeEvery = 120;
    // W past this many D hands the frames over (a margin, so that frames that cost the same both ways keep
    // waiting at once, the way that is not at the scheduler's mercy).
    static constexpr double kHandOverAt = 1.25;
    // W at most this many D keeps waiting at once without a trial: handed over, the drawing alone takes longer.
    static constexpr double kTryAt = 0.5;
    // Frames handed over are kept when they take at most this share of a frame waited for at once.
    static constexpr double kHandedOverFaster = 0.9;

    // candidate: whether the cores' rule waits at once (else frames are always handed over).
    explicit FrameEndAdapter(bool candidate = false) : _candidate(candidate), _atOnce(candidate) {}
    // One way for good, not measured (tests, benchmarks).
    static FrameEndAdapter fixed(bool atOnce);

    // Whether the frame ending now is waited for at once.
    bool waitAtOnce() const { return _atOnce; }
    // The frame has ended: the game's work since the frame before ended, and the wait for its drawing (0 when
    // handed over), in seconds.
    void frameEnded(double work, double wait);

    // How the frames so far ended.
    long framesWaitedAtOnce() const { return _framesAtOnce; }
    long framesHandedOver() const { return _framesHandedOver; }

private:
    void atOnceFrameEnded(double work, double wait);
    void handedOverFrameEnded(double period);
    void handOver(bool trial);
    void waitAtOnceAgain();

    bool _candidate;
    bool _fixed = false;
    bool _atOnce;
    long _framesAtOnce = 0;
    long _framesHandedOver = 0;
    // Waited for at once: the frames measured, their work and waits, and the frames since any was handed over.
    int _samples = 0;
    double _work = 0;
    double _wait = 0;
    int _sinceHandedOver = 0;
    // Handed over: the frames so far, the periods measured (from one frame's end to the next) and their sum.
    int _handedOver = 0;
    int _periods = 0;
    double _period = 0;
    // The last measured mean of both ways (0: none yet), and whether the frames are handed over to be timed.
    double _handedOverPeriod = 0;
    double _atOncePeriod = 0;
    bool _trial = false;
};

} // namespace talvik2d
