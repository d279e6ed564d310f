#pragma once

#include <vector>

#include "runtime/Value.h"
#include "scene/actions/ActionInterval.h"

namespace talvik2d {

class Animation;
class EventCustom;
class SpriteFrame;

// The user data of "ZQAnimationFrameDisplayedNotification": the sprite and the shown frame's user info.
struct FrameDisplayedInfo {
    Node* target = nullptr;
    const ValueMap* userInfo = nullptr;
};

// Shows the frames of an animation on a sprite, each for its share of the time, for the animation's loops;
// frames with user info announce themselves with a custom event. On a node that is not a sprite it only logs.
class Animate : public ActionInterval {
public:
    static Animate* create(Animation* animation);
    ~Animate() override;

    // Fails for a null animation.
    bool initWithAnimation(Animation* animation);
    void setAnimation(Animation* animation);
    Animation* getAnimation() const { return _animation; }
    int getCurrentFrameIndex() const { return _currentFrameIndex; }

    Animate* clone() const override;
    Animate* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    std::vector<float> _frameStartTimes;
    int _nextFrameIndex = 0;
    SpriteFrame* _originalFrame = nullptr;
    int _currentFrameIndex = 0;
    unsigned int _loopsPlayed = 0;
    Animation* _animation = nullptr;
    EventCustom* _frameEvent = nullptr;
    FrameDisplayedInfo _frameEventInfo;
};

} // namespace talvik2d
