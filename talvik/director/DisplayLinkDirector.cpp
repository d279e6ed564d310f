#include "director/DisplayLinkDirector.h"

#include <cmath>

#include "device/Application.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/CallWatchdog.h"
#include "director/Console.h"
#include "runtime/Log.h"

namespace talvik2d {

void DisplayLinkDirector::setAnimationInterval(float interval) {
    if (!std::isfinite(interval)) {
        log("Director::setAnimationInterval: %g refused, the interval stays %g", static_cast<double>(interval),
            static_cast<double>(_animationInterval));
        return;
    }
    _animationInterval = interval;
    if (_invalid) return;
    stopAnimation();
    startAnimation();
}

void DisplayLinkDirector::stopAnimation() { _invalid = true; }

void DisplayLinkDirector::startAnimation() {
    readClock(_lastUpdate);
    _invalid = false;
    // The platform's frame driver runs at this interval from now on.
    if (Application* application = Application::getInstance()) application->setAnimationInterval(_animationInterval);
    _nextDeltaTimeZero = true;
}

void DisplayLinkDirector::mainLoop() {
    if (tearingDown("Director::mainLoop")) return;
    // What scripts free in this tick waits for its end (or the teardown's), where no frame below uses it.
    Ref::Turn turn;
    if (_drawingFrame) {
        log("Director: mainLoop called from inside a frame; ignored");
        return;
    }
    if ((_purgeDirectorInNextLoop || _restartDirectorInNextLoop) && CallWatchdog::inCall()) {
        // A script called this loop: the end or restart would free the script context and the objects the
        // script is using under it. It waits for the loop's next tick, outside every script call.
        log("Director: mainLoop called from a script while an end or restart waits; left to the next frame");
        return;
    }
    if (_purgeDirectorInNextLoop) {
        _purgeDirectorInNextLoop = false;
        purgeDirector(); // deletes this director
        return;
    }
    if (_restartDirectorInNextLoop) {
        _restartDirectorInNextLoop = false;
        restartDirector();
        return;
    }
    // Console requests that must reach a paused or stopped loop, whose scheduler runs nothing. After the
    // purge test, so that an end asked for here takes effect at the next tick, as it does from a frame.
    if (_console) _console->performLoopRequests();
    if (!_invalid) {
        drawScene();
        Ref::settleFrees();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
}

} // namespace talvik2d
