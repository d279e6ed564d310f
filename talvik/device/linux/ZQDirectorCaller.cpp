#include "device/linux/ZQDirectorCaller.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "device/GLView.h"
#include "device/linux/AppLifecycle.h"
#include "device/linux/GLFWWindow.h"
#include "device/linux/ZQEAGLView.h"
#include "device/linux/ZQES2Renderer.h"
#include "runtime/Director.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

namespace {

ZQDirectorCaller* s_sharedDirectorCaller = nullptr;
bool s_quitRequested = false;
bool s_running = false;
long s_frameCount = 0;

// Before the wait for the next frame: a window reads the frame it holds while the wait costs nothing, rather than
// at the next frame's start, an interval later.
void showHeldFrame() {
    Director* director = Director::getInstanceIfMade();
    GLView* view = director ? director->getOpenGLView() : nullptr;
    auto* eaglView = view ? static_cast<ZQEAGLView*>(view->getEAGLView()) : nullptr;
    GLFWWindow* window = eaglView && eaglView->context() ? eaglView->context()->getWindow() : nullptr;
    if (window) window->showHeldFrame();
}

} // namespace

ZQDirectorCaller* ZQDirectorCaller::sharedDirectorCaller() {
    if (!s_sharedDirectorCaller) s_sharedDirectorCaller = new ZQDirectorCaller();
    return s_sharedDirectorCaller;
}

ZQDirectorCaller* ZQDirectorCaller::existingDirectorCaller() { return s_sharedDirectorCaller; }

void ZQDirectorCaller::destroy() {
    if (!s_sharedDirectorCaller) return;
    s_sharedDirectorCaller->stopMainLoop();
    delete s_sharedDirectorCaller;
    s_sharedDirectorCaller = nullptr;
}

ZQDirectorCaller::ZQDirectorCaller() : _isAppActive(AppLifecycle::isActive()) {}

void ZQDirectorCaller::addDisplayLink() {
    _hasDisplayLink = true;
    _refreshesSinceFire = 0;
}

void ZQDirectorCaller::startMainLoop() {
    stopMainLoop();
    addDisplayLink();
}

void ZQDirectorCaller::stopMainLoop() {
    _hasDisplayLink = false;
    _refreshesSinceFire = 0;
}

void ZQDirectorCaller::setAnimationInterval(double seconds) {
    stopMainLoop();
    _interval = saturatedInt(seconds * kRefreshesPerSecond);
    _animationSeconds = seconds;
    addDisplayLink();
}

void ZQDirectorCaller::waitForNextFrame() {
    using Clock = std::chrono::steady_clock;
    if (Clock::now() < _nextFrame) showHeldFrame();
    const auto now = Clock::now();
    if (now < _nextFrame) std::this_thread::sleep_until(_nextFrame);
    const auto began = std::max(now, _nextFrame);
    const double seconds = _animationSeconds > 0 ? _animationSeconds : 1.0 / kRefreshesPerSecond;
    _nextFrame = began + std::chrono::duration_cast<Clock::duration>(
                             std::chrono::nanoseconds(saturated<int64_t>(seconds * 1e9)));
}

bool ZQDirectorCaller::prepareFrame() {
    if (!_isAppActive) return false;
    Director* director = Director::getInstance();
    if (!director) return false;
    if (GLView* view = director->getOpenGLView())
        if (auto* eaglView = static_cast<ZQEAGLView*>(view->getEAGLView())) eaglView->makeContextCurrent();
    ++s_frameCount;
    return true;
}

void ZQDirectorCaller::doCaller() {
    if (!prepareFrame()) return;
    Director::getInstance()->mainLoop(); // may purge the director and destroy this object
}

void ZQDirectorCaller::stepFrame(float dt) {
    if (!prepareFrame()) return;
    Director::getInstance()->mainLoop(dt);
}

void ZQDirectorCaller::refresh() {
    if (!_hasDisplayLink) return;
    const int every = _interval < 1 ? 1 : _interval;
    if (++_refreshesSinceFire < every) return;
    _refreshesSinceFire = 0;
    doCaller();
}

void ZQDirectorCaller::quit() { s_quitRequested = true; }

long ZQDirectorCaller::getFrameCount() { return s_frameCount; }

bool ZQDirectorCaller::isRunning() { return s_running; }

long ZQDirectorCaller::run(long maxFrames) {
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60));
    s_quitRequested = false;
    const long firstFrame = s_frameCount;
    auto next = Clock::now();
    const bool wasRunning = s_running;
    s_running = true;
    while (!s_quitRequested && s_sharedDirectorCaller) {
        if (maxFrames > 0 && s_frameCount - firstFrame >= maxFrames) break;
        ZQEAGLView::processPlatformEvents(); // input, iconify and restore, pending layouts
        if (!s_sharedDirectorCaller || s_quitRequested) break;
        Director* director = Director::getInstance();
        if (director && director->getOpenGLView() && director->getOpenGLView()->windowShouldClose()) break;
        s_sharedDirectorCaller->refresh();

        next += period;
        const auto now = Clock::now();
        if (next < now) next = now; // a slow frame does not make the following ones hurry
        if (next > now && s_sharedDirectorCaller) showHeldFrame();
        std::this_thread::sleep_until(next);
    }
    s_running = wasRunning;
    return s_frameCount - firstFrame;
}

} // namespace talvik2d
