#include "device/linux/AppLifecycle.h"

#include <algorithm>
#include <vector>

#include "device/Application.h"
#include "device/linux/ZQDirectorCaller.h"
#include "runtime/Director.h"

namespace talvik2d {

namespace {

AppLifecycle::State s_state = AppLifecycle::State::ACTIVE;
std::vector<AppLifecycle::Observer*> s_observers;

template <class Call> void notify(Call call) {
    const std::vector<AppLifecycle::Observer*> snapshot = s_observers;
    for (AppLifecycle::Observer* observer : snapshot)
        if (std::find(s_observers.begin(), s_observers.end(), observer) != s_observers.end()) call(observer);
}

} // namespace

AppLifecycle::State AppLifecycle::getState() { return s_state; }

void AppLifecycle::enterBackground() {
    willResignActive();
    didEnterBackground();
}

void AppLifecycle::enterForeground() {
    willEnterForeground();
    didBecomeActive();
}

void AppLifecycle::willResignActive() {
    if (s_state != State::ACTIVE) return;
    s_state = State::INACTIVE;
    if (Director* director = Director::getInstance()) director->pause();
    if (ZQDirectorCaller* caller = ZQDirectorCaller::existingDirectorCaller()) caller->appDidBecomeInactive();
    notify([](Observer* o) { o->applicationWillResignActive(); });
}

void AppLifecycle::didEnterBackground() {
    if (s_state != State::INACTIVE) return;
    s_state = State::BACKGROUND;
    if (Application* app = Application::getInstance()) app->applicationDidEnterBackground();
    notify([](Observer* o) { o->applicationDidEnterBackground(); });
}

void AppLifecycle::willEnterForeground() {
    if (s_state != State::BACKGROUND) return;
    s_state = State::INACTIVE;
    if (Application* app = Application::getInstance()) app->applicationWillEnterForeground();
    notify([](Observer* o) { o->applicationWillEnterForeground(); });
}

void AppLifecycle::didBecomeActive() {
    if (s_state != State::INACTIVE) return;
    s_state = State::ACTIVE;
    if (Director* director = Director::getInstance()) director->resume();
    if (ZQDirectorCaller* caller = ZQDirectorCaller::existingDirectorCaller()) caller->appDidBecomeActive();
    notify([](Observer* o) { o->applicationDidBecomeActive(); });
}

void AppLifecycle::addObserver(Observer* observer) {
    if (observer && std::find(s_observers.begin(), s_observers.end(), observer) == s_observers.end())
        s_observers.push_back(observer);
}

void AppLifecycle::removeObserver(Observer* observer) {
    s_observers.erase(std::remove(s_observers.begin(), s_observers.end(), observer), s_observers.end());
}

} // namespace talvik2d
