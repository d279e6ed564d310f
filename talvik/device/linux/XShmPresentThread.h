#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace talvik2d {

class EGLOffscreenContext;
class XShmPresenter;

// Takes the window's side of each finished frame off the game's thread. The game's context draws every frame into
// its one surface; a frame whose turn has come is read into the window's shared image on the game's thread once
// it is drawn (a fifth of a millisecond at 960x640, where reading on this thread took a second surface and a
// context of its own, 8.9 MB), and this thread puts the image on the window and waits for the server to take it. As
// offscreen, the game waits at a frame's end until the frame before it is drawn, so the driver has at most one
// frame to draw. It never waits for this thread: while the server still has the image, the frame stays in the
// surface and is read at the next frame's start, else the next frame is drawn over it (the window shows the
// newest frame either way). Frames played faster than the screen refreshes are read at most one in three
// quarters of a refresh: the others would cost reads and copies for frames no screen shows.
class XShmPresentThread {
public:
    // Null without frames or a presenter. frames must outlive the thread. refreshRate is the screen's, in frames
    // a second (below 1: not known, 60 taken).
    static std::unique_ptr<XShmPresentThread> create(EGLOffscreenContext* frames,
                                                     std::unique_ptr<XShmPresenter> presenter, double refreshRate);
    // The name the thread runs under (in /proc/self/task/*/comm).
    static constexpr const char* kThreadName = "talvik-present";

    // Shows the frames handed over before it stops.
    ~XShmPresentThread();
    XShmPresentThread(const XShmPresentThread&) = delete;
    XShmPresentThread& operator=(const XShmPresentThread&) = delete;

    // Ends the frame just drawn and holds it: a frame waited for here whose turn has come is read into the image
    // and handed to the thread at once; the others wait for showHeldFrame() or the next beginFrame(). A frame
    // less than most of a refresh after the one handed over before it, or ended while the server still has the
    // image, stays held. False once a frame could not be shown.
    bool present();
    // Before the next frame's first GL command: waits until the frame last ended is drawn (present() waits for
    // it otherwise), so the driver never bins a frame beside the one before; then hands over a frame held back
    // whose turn has come while the image is free.
    void beginFrame();
    // Before the game waits for its next frame: a frame held whose turn has come is read now, when waiting for
    // it to be drawn costs the game nothing, rather than at the next frame's start.
    void showHeldFrame();
    // Hands over a frame held back (once the image is free), then returns once the X server has taken every
    // frame handed over.
    void finish();
    // The frames' surface and the shared image at the new size; false, the old ones kept, when either
    // cannot be had.
    bool resize(int width, int height);
    int width() const;
    int height() const;
    // Frames the server has taken so far, and how long after one is handed over the next may be.
    unsigned long long framesRead() const;
    std::chrono::steady_clock::duration handOverInterval() const { return _handOverInterval; }
    // Shows the frames handed over and ends the thread (also done at the process's exit); present() must not
    // be called afterwards.
    void stop();

private:
    XShmPresentThread() = default;
    void run();
    // Waits for the frame held to be drawn, reads it into the image and hands it to the thread, unless the thread
    // still has the image.
    void handOver();
    // Whether the frame held ended most of a refresh after the one last handed over.
    bool turnHasCome() const;

    EGLOffscreenContext* _frames = nullptr;
    std::unique_ptr<XShmPresenter> _presenter;
    // The fence of the frame last ended until it is waited for (game's thread only).
    void* _pacing = nullptr;
    // The frame last ended is in the surface and not handed over (game's thread only), when it ended, when the
    // one last handed over ended, and how long after that the next may be.
    bool _held = false;
    std::chrono::steady_clock::time_point _heldEnded;
    std::chrono::steady_clock::time_point _lastHandOver;
    std::chrono::steady_clock::duration _handOverInterval{};
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    // The image holds a frame for the thread to put; the image is the thread's until the server took it.
    bool _toPut = false;
    bool _imageBusy = false;
    bool _failed = false;
    unsigned long long _framesRead = 0;
    bool _stop = false;
    std::thread _thread;
};

} // namespace talvik2d
