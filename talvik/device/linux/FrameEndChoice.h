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
};

} // namespace talvik2d
