#pragma once

namespace talvik2d {

// The platform application's state and its four transitions, in the order a phone posts them: leaving
// the foreground resigns active first and then enters the background; returning enters the foreground
// and then becomes active. Each transition does the engine's share of the application delegate's work
// (the director's pause and resume, the application object's background and foreground hooks), tells
// the frame driver, then the observers. The window's iconify and restore arrive here.
class AppLifecycle {
public:
    enum class State {
        ACTIVE,
        INACTIVE,
        BACKGROUND,
    };

    // Extra listeners (the application shell forwards the same callbacks to its SDKs).
    class Observer {
    public:
        virtual ~Observer() = default;
        virtual void applicationWillResignActive() {}
        virtual void applicationDidBecomeActive() {}
        virtual void applicationDidEnterBackground() {}
        virtual void applicationWillEnterForeground() {}
    };

    static State getState();
    static bool isActive() { return getState() == State::ACTIVE; }

    // Iconify: resign active, then enter the background. Nothing when already in the background.
    static void enterBackground();
    // Restore: enter the foreground, then become active. Nothing when already active.
    static void enterForeground();

    // The single transitions; each does nothing unless the state allows it.
    static void willResignActive();
    static void didEnterBackground();
    static void willEnterForeground();
    static void didBecomeActive();

    static void addObserver(Observer* observer);
    static void removeObserver(Observer* observer);
};

} // namespace talvik2d
