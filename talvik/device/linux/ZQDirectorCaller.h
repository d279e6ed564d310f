#pragma once

#include <chrono>

namespace talvik2d {

// Turns display refreshes (60 a second) into engine frames. While it has a display link, every
// `interval`-th refresh calls doCaller(), which runs the director's main loop with the GL view's context
// current, but only while the application is active. The refreshes come from run() (a real-time loop
// that also polls the windows' events) or, in headless runs and tests, from refresh() and stepFrame().
class ZQDirectorCaller {
public:
    static constexpr int kRefreshesPerSecond = 60;

    // Created on the first call.
    static ZQDirectorCaller* sharedDirectorCaller();
    // The singleton when it exists; never creates it.
    static ZQDirectorCaller* existingDirectorCaller();
    // Stops the loop and deletes the singleton; a later sharedDirectorCaller() makes a new one.
    static void destroy();

    // Replaces the display link with a new one.
    void startMainLoop();
    void stopMainLoop();
    // interval = (int)(seconds x 60); then a new display link, even when none ran.
    void setAnimationInterval(double seconds);
    // The animation interval last given, in seconds (1/60 until one is).
    double getAnimationSeconds() const { return _animationSeconds; }
    // For a host that runs the frames itself in real time: sleeps until a whole animation interval has passed
    // since the frame before began (the first call returns at once). A late frame does not make the next
    // ones hurry, and a driver that returns from its swap at once gets no more frames for it. Before it sleeps,
    // a window shows the frame it still holds (GLFWWindow::showHeldFrame), as run() does.
    void waitForNextFrame();

    // One display-link callback: nothing while inactive, else the context current and one main loop.
    void doCaller();
    // The same with the given delta time instead of the clock (headless, reproducible frames).
    void stepFrame(float dt);
    // One display refresh; the display link fires on every interval-th one (an interval below 1 fires
    // on every refresh). This object may be gone afterwards (the director purged).
    void refresh();

    int getInterval() const { return _interval; }
    void setInterval(int interval) { _interval = interval; }
    bool isAppActive() const { return _isAppActive; }
    void appDidBecomeActive() { _isAppActive = true; }
    void appDidBecomeInactive() { _isAppActive = false; }
    bool hasDisplayLink() const { return _hasDisplayLink; }

    // Real-time refreshes until the director's view wants to close, the singleton is destroyed (the
    // director purged), quit() is called, or maxFrames main loops ran (0: no limit). Returns the
    // number of main loops run.
    static long run(long maxFrames = 0);
    // Whether run() is looping (it handles the platform events of every refresh itself).
    static bool isRunning();
    static void quit();

    // Main loops run through doCaller() or stepFrame() since the process started.
    static long getFrameCount();

    ZQDirectorCaller(const ZQDirectorCaller&) = delete;
    ZQDirectorCaller& operator=(const ZQDirectorCaller&) = delete;

private:
    ZQDirectorCaller();
    ~ZQDirectorCaller() = default;

    void addDisplayLink();
    // Returns false (and runs nothing) while inactive.
    bool prepareFrame();

    bool _hasDisplayLink = false;
    int _refreshesSinceFire = 0;
    int _interval = 1;
    double _animationSeconds = 1.0 / kRefreshesPerSecond;
    std::chrono::steady_clock::time_point _nextFrame{};
    bool _isAppActive = true;
};

} // namespace talvik2d
