#pragma once

#include "runtime/Director.h"

namespace talvik2d {

// The director driven by the platform's frame driver: every tick while the application is active calls
// mainLoop(). Stopping the animation makes ticks do nothing until it starts again.
class DisplayLinkDirector : public Director {
public:
    DisplayLinkDirector() = default;

    void setAnimationInterval(float interval) override;
    void stopAnimation() override;
    void startAnimation() override;
    void mainLoop() override;
    using Director::mainLoop;

    bool isAnimationStopped() const { return _invalid; }

protected:
    bool _invalid = false;
};

} // namespace talvik2d
