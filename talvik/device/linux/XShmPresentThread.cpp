#include "device/linux/XShmPresentThread.h"

#include "device/linux/EGLOffscreenContext.h"
#include "device/linux/XShmPresenter.h"

#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace talvik2d {

namespace {
constexpr int kSurfaces = 2;
// A screen that does not say.
constexpr double kRefreshRate = 60;

// The threads still running. A process that exits with a window open (std::exit from a script's close(), a
// host that never lets go of its view) would otherwise unload GL and Xlib beneath a thread in the middle of
// a frame: the threads are stopped first, each after showing what it was handed.
std::mutex s_liveMutex;
std::vector<XShmPresentThread*> s_live;

void stopAtExit() {
    // Held throughout: a thread object destroyed meanwhile on another thread waits until it is stopped here.
    std::lock_guard<std::mutex> lock(s_liveMutex);
    for (XShmPresentThread* thread : s_live) thread->stop();
    s_live.clear();
}
} // namespace

std::unique_ptr<XShmPresentThread>
XShmPresentThread::create(EGLOffscreenContext* frames, std::unique_ptr<XShmPresenter> presenter, double refreshRate) {
    if (!frames || !presenter || !frames->addSurfaces(kSurfaces)) return nullptr;
    std::unique_ptr<XShmPresentThread> result(new XShmPresentThread());
    // Three quarters of a refresh: frames that come at the screen's rate, a little early or late, all go.
    const double rate = refreshRate >= 1 ? std::min(refreshRate, 1000.0) : kRefreshRate;
    result->_handOverInterval =
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(0.75 / rate));
    result->_frames = frames;
    result->_presenter = std::move(presenter);
    result->_reader = frames->createReaderContext();
    if (!result->_reader) return nullptr;
    result->_thread = std::thread([self = result.get()] {
        pthread_setname_np(pthread_self(), kThreadName);
        self->run();
    });
    static const bool registered = std::atexit(stopAtExit) == 0;
    (void)registered;
    std::lock_guard<std::mutex> lock(s_liveMutex);
    s_live.push_back(result.get());
    return result;
}

XShmPresentThread::~XShmPresentThread() {
    {
        std::lock_guard<std::mutex> lock(s_liveMutex);
        s_live.erase(std::remove(s_live.begin(), s_live.end(), this), s_live.end());
    }
    stop();
    if (_frames) {
        _frames->waitFence(_pacing.get());
        _pacing.reset();
        _frames->destroyReaderContext(_reader);
    }
    _presenter.reset();
}

void XShmPresentThread::stop() {
    if (!_thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stop = true;
    }
    _changed.notify_all();
    _thread.join();
}

bool XShmPresentThread::holds(void* surface) const { // under _mutex
    if (_reading == surface) return true;
    for (const Frame& frame : _queued)
        if (frame.surface == surface) return true;
    return false;
}

void* XShmPresentThread::surfaceToDrawInto() const { // under _mutex
    for (void* spare : _frames->spareSurfaces())
        if (!holds(spare)) return spare;
    // Else the oldest frame not being read.
    for (const Frame& frame : _queued)
        if (frame.surface != _reading) return frame.surface;
    return nullptr;
}

std::shared_ptr<void> XShmPresentThread::share(void* fence) const {
    if (!fence) return nullptr;
    EGLOffscreenContext* const frames = _frames;
    return std::shared_ptr<void>(fence, [frames](void* shared) { frames->freeFence(shared); });
}

void XShmPresentThread::beginFrame() {
    _frames->waitFence(_pacing.get());
    _pacing.reset();
    // A frame held back is drawn by now: once its turn has come it goes to the window rather than be drawn over.
    if (_held.surface && std::chrono::steady_clock::now() - _lastHandOver >= _handOverInterval) handOver(false);
}

bool XShmPresentThread::present() {
    // One fence for both waits on the frame: the reader's before it reads and the game's before its next frame.
    _held = Frame{_frames->drawSurface(), share(_frames->fenceDrawing())};
    _frames->waitFence(_pacing.get());
    _pacing = _held.fence;
    const auto waitStart = std::chrono::steady_clock::now();
    const bool atOnce = _pacing && _frames->waitsAtOnce();
    if (atOnce) {
        _frames->waitFence(_pacing.get());
        _pacing.reset();
    }
    _frames->noteFrameEnd(waitStart, atOnce);
    // Frames played faster than the screen can show them: the window takes one in most of a refresh, and the
    // others are drawn over in the same surface, as offscreen, at the cost of neither a read nor a change of
    // surface (which costs the game's thread a fifth of a millisecond in the driver).
    if (std::chrono::steady_clock::now() - _lastHandOver < _handOverInterval) {
        std::lock_guard<std::mutex> lock(_mutex);
        return !_failed;
    }
    return handOver(false);
}

bool XShmPresentThread::handOver(bool wait) {
    void* next = nullptr;
    {
        std::unique_lock<std::mutex> lock(_mutex);
        if (wait)
            _changed.wait(lock, [&] { return (next = surfaceToDrawInto()) != nullptr; });
        else
            next = surfaceToDrawInto();
        // The thread still reads the other surface: the frame stays held, and goes at the next frame's start
        // unless the next frame, drawn over it, comes first.
        if (!next) return !_failed;
        // A frame handed over and not read yet is covered by this one: it is never read.
        _queued.erase(std::remove_if(_queued.begin(), _queued.end(), [&](const Frame& f) { return f.surface == next; }),
                      _queued.end());
    }
    _lastHandOver = std::chrono::steady_clock::now();
    Frame frame = std::move(_held);
    _held = Frame();
    _newest = frame.surface;
    // The thread can only take the surface once this context has let go of it.
    const bool switched = _frames->switchSurfaces(next);
    std::lock_guard<std::mutex> lock(_mutex);
    if (!switched) {
        _failed = true;
        return false;
    }
    _queued.push_back(std::move(frame));
    _changed.notify_all();
    return !_failed;
}

void XShmPresentThread::run() {
    for (;;) {
        Frame frame;
        {
            std::unique_lock<std::mutex> lock(_mutex);
            _changed.wait(lock, [&] { return _stop || !_queued.empty(); });
            if (_queued.empty()) return;
            frame = std::move(_queued.front());
            _queued.pop_front();
            _reading = frame.surface;
        }
        // The fence is waited for (and let go of) with the reader current: it may be GL's, which the reader shares.
        bool shown = _frames->bindReader(_reader, frame.surface);
        _frames->waitFence(frame.fence.get());
        frame.fence.reset();
        if (shown) shown = _presenter->present();
        _frames->bindReader(_reader, nullptr);
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _reading = nullptr;
            if (!shown)
                _failed = true;
            else
                ++_framesRead;
        }
        _changed.notify_all();
    }
}

void XShmPresentThread::finish() {
    // The newest frame is shown, its turn come or not.
    if (_held.surface) handOver(true);
    {
        std::unique_lock<std::mutex> lock(_mutex);
        _changed.wait(lock, [&] { return _queued.empty() && _reading == nullptr; });
    }
    // The thread is idle until the next frame, so its connection is this thread's for now.
    _presenter->sync();
}

bool XShmPresentThread::resize(int width, int height) {
    finish();
    const bool sameSize = width == _frames->width() && height == _frames->height();
    if (!_frames->resize(width, height)) return false;
    // The newest frame's surface went with the old size.
    if (!sameSize) _newest = nullptr;
    return _presenter->resize(width, height);
}

bool XShmPresentThread::makeNewestCurrent() {
    // A frame held back is the one drawn into now.
    if (_held.surface || !_newest || _newest == _frames->drawSurface()) return true;
    // Read and shown: no longer the thread's.
    finish();
    return _frames->switchSurfaces(_newest);
}

unsigned long long XShmPresentThread::framesRead() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _framesRead;
}

int XShmPresentThread::width() const { return _presenter->width(); }

int XShmPresentThread::height() const { return _presenter->height(); }

} // namespace talvik2d
