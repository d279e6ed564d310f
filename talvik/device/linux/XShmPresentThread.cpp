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
    if (!frames || !presenter) return nullptr;
    std::unique_ptr<XShmPresentThread> result(new XShmPresentThread());
    // Three quarters of a refresh: frames that come at the screen's rate, a little early or late, all go.
    const double rate = refreshRate >= 1 ? std::min(refreshRate, 1000.0) : kRefreshRate;
    result->_handOverInterval =
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(0.75 / rate));
    result->_frames = frames;
    result->_presenter = std::move(presenter);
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
    if (_frames) _frames->finishFence(_pacing);
    _pacing = nullptr;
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

bool XShmPresentThread::turnHasCome() const {
    // By the frames' ends, wherever they are read: the window takes one frame in each interval of their ends,
    // and a paced game's frame read at the next frame's start leaves the turn of the one after as it was.
    return _heldEnded - _lastHandOver >= _handOverInterval;
}

void XShmPresentThread::beginFrame() {
    _frames->finishFence(_pacing);
    _pacing = nullptr;
    // A frame held back is drawn by now: when its turn has come it goes to the window rather than be drawn over.
    if (_held && turnHasCome()) handOver();
    _held = false;
}

bool XShmPresentThread::present() {
    void* frame = _frames->fenceDrawing();
    _frames->finishFence(_pacing);
    _pacing = frame;
    const auto waitStart = std::chrono::steady_clock::now();
    const bool atOnce = _pacing && _frames->waitsAtOnce();
    if (atOnce) {
        _frames->finishFence(_pacing);
        _pacing = nullptr;
    }
    _frames->noteFrameEnd(waitStart, atOnce);
    _held = true;
    _heldEnded = std::chrono::steady_clock::now();
    // Frames played faster than the screen can show them: the window takes one in most of a refresh, and the
    // others are drawn over, as offscreen, at the cost of no read. A frame not drawn yet is read once it is, so
    // the game's next frame still starts while the driver draws this one.
    if (!_pacing && turnHasCome()) handOver();
    std::lock_guard<std::mutex> lock(_mutex);
    return !_failed;
}

void XShmPresentThread::showHeldFrame() {
    if (!_held || !turnHasCome()) return;
    // Read from the frames' surface, whichever context the caller has current.
    if (_frames->isCurrent() || _frames->makeCurrent()) handOver();
}

void XShmPresentThread::handOver() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // The server still has the frame before: this one stays held.
        if (_imageBusy || _failed) return;
    }
    _frames->finishFence(_pacing);
    _pacing = nullptr;
    _presenter->readFrame();
    _lastHandOver = _heldEnded;
    _held = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _imageBusy = true;
        _toPut = true;
    }
    _changed.notify_all();
}

void XShmPresentThread::run() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(_mutex);
            _changed.wait(lock, [&] { return _stop || _toPut; });
            if (!_toPut) return;
            _toPut = false;
        }
        const bool shown = _presenter->put();
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _imageBusy = false;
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
    if (_held) {
        {
            std::unique_lock<std::mutex> lock(_mutex);
            _changed.wait(lock, [&] { return !_imageBusy; });
        }
        if (_frames->isCurrent() || _frames->makeCurrent()) handOver();
    }
    std::unique_lock<std::mutex> lock(_mutex);
    _changed.wait(lock, [&] { return !_imageBusy; });
}

bool XShmPresentThread::resize(int width, int height) {
    finish();
    return _frames->resize(width, height) && _presenter->resize(width, height);
}

unsigned long long XShmPresentThread::framesRead() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _framesRead;
}

int XShmPresentThread::width() const { return _presenter->width(); }

int XShmPresentThread::height() const { return _presenter->height(); }

} // namespace talvik2d
