#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace talvik2d {

class EGLOffscreenContext;
class XShmPresenter;

// Takes the read of each finished frame off the game's thread. The game's context draws into one of two
// surfaces; at the frame's end it hands the frame over and moves on to the other surface, and this thread waits
// for the finished frame's fence, reads it with a context of its own and queues it to the window. As
// offscreen, the game waits at a frame's end until the frame before it is drawn, so the driver has at most one
// frame to draw. It never waits for this thread: when the other surface holds a frame still waiting to be read,
// the new frame covers it and that one is never read; when the thread is still reading it, the new frame is held
// in its own surface and goes at the next frame's start, else the next frame is drawn over it (the window shows
// the newest frame either way). Frames played faster than the screen refreshes are handed over at most one in
// three quarters of a refresh: the others would cost reads, copies and changes of surface for frames no screen
// shows.
class XShmPresentThread {
public:
    // Null when the frames cannot have a second surface or no reader context can be made. frames must
    // outlive the thread. refreshRate is the screen's, in frames a second (below 1: not known, 60 taken).
    static std::unique_ptr<XShmPresentThread> create(EGLOffscreenContext* frames,
                                                     std::unique_ptr<XShmPresenter> presenter, double refreshRate);
    // The name the thread runs under (in /proc/self/task/*/comm).
    static constexpr const char* kThreadName = "talvik-present";

    // Shows the frames handed over before it stops.
    ~XShmPresentThread();
    XShmPresentThread(const XShmPresentThread&) = delete;
    XShmPresentThread& operator=(const XShmPresentThread&) = delete;

    // Ends the frame just drawn: hands it to the thread, and the game's context draws into another surface
    // afterwards; or, while the frame handed over before it is less than most of a refresh old, holds it back
    // and the next frame is drawn over it in the same surface. False once a frame could not be read or shown.
    bool present();
    // Before the next frame's first GL command: waits until the frame last ended is drawn (present() waits for
    // it otherwise), so the driver never bins a frame beside the one before; then hands over a frame held back
    // whose turn has come.
    void beginFrame();
    // Hands over a frame held back, then returns once every frame handed over is read and the X server has
    // taken it.
    void finish();
    // Makes the surface of the newest frame ended the one drawn into, every frame handed over shown first (the
    // game goes on drawing there, over a frame already shown). False when it cannot be had.
    bool makeNewestCurrent();
    // The frames' surfaces and the shared image at the new size; false, the old ones kept, when either
    // cannot be had.
    bool resize(int width, int height);
    int width() const;
    int height() const;
    // Frames read and queued to the window so far, and how long after one is handed over the next may be.
    unsigned long long framesRead() const;
    std::chrono::steady_clock::duration handOverInterval() const { return _handOverInterval; }
    // Shows the frames handed over and ends the thread (also done at the process's exit); present() must not
    // be called afterwards.
    void stop();

private:
    struct Frame {
        void* surface = nullptr;
        // Shared with _pacing: freed by whichever of the two threads lets go of it last.
        std::shared_ptr<void> fence;
    };
    XShmPresentThread() = default;
    void run();
    // Hands _held to the thread and switches to the other surface; while the thread still reads that one,
    // waits for it, or without wait keeps _held.
    bool handOver(bool wait);
    bool holds(void* surface) const;
    // The spare surface when it is free of frames or its frame is not being read; null while it is read.
    void* surfaceToDrawInto() const;
    std::shared_ptr<void> share(void* fence) const;

    EGLOffscreenContext* _frames = nullptr;
    std::unique_ptr<XShmPresenter> _presenter;
    void* _reader = nullptr;
    // The fence of the frame before, which the game waits for as an offscreen view does.
    std::shared_ptr<void> _pacing;
    // The frame last ended while it is not handed over (game's thread only), when the last was handed over, and
    // how long after it the next may be.
    Frame _held;
    // The surface of the frame last handed over.
    void* _newest = nullptr;
    std::chrono::steady_clock::time_point _lastHandOver;
    std::chrono::steady_clock::duration _handOverInterval{};
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    std::deque<Frame> _queued;
    void* _reading = nullptr;
    bool _failed = false;
    unsigned long long _framesRead = 0;
    bool _stop = false;
    std::thread _thread;
};

} // namespace talvik2d
