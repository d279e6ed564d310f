#include "runtime/DisplayLinkDirector.h"

#include "device/Application.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Console.h"

namespace talvik2d {

void DisplayLinkDirector::setAnimationInterval(float interval) {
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
    // Console requests that must reach a paused or stopped loop, whose scheduler runs nothing.
    if (_console) _console->performLoopRequests();
    if (_purgeDirectorInNextLoop) {
        _purgeDirectorInNextLoop = false;
        purgeDirector(); // deletes this director
    } else if (_restartDirectorInNextLoop) {
        _restartDirectorInNextLoop = false;
        restartDirector();
    } else if (!_invalid) {
        drawScene();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
}

} // namespace talvik2d
