#pragma once

#include "runtime/Ref.h"

namespace talvikstudio {

// The states of the frame clock: at or below BlendLimit a blend into the movement is running.
enum LoopState {
    OneFrame = -4,
    BlendThenOnce = -3,
    BlendThenLoop = -2,
    BlendLimit = -1,
    Looping = 0,
    Initial = 1,
    PlayedOut = 2,
};

enum MovementEventType { MOVEMENT_START = 0, MOVEMENT_COMPLETE = 1, MOVEMENT_LOOP_COMPLETE = 2 };

// The frame clock of a movement and of each bone's tween: frames of 1/60 s whatever the frame rate.
class ProcessBase : public talvik2d::Ref {
public:
    ProcessBase() = default;
    ~ProcessBase() override = default;

    virtual void play(int durationTo, int durationTween, int loop, int tweenEasing);
    virtual void pause();
    virtual void resume();
    virtual void stop();
    virtual void update(float dt);
    virtual int getCurrentFrameIndex();
    virtual void setProcessScale(float processScale) { _processScale = processScale; }
    virtual float getProcessScale() const { return _processScale; }
    virtual void setIsPause(bool pause) { _isPause = pause; }
    virtual bool isPause() const { return _isPause; }
    virtual void setIsComplete(bool complete) { _isComplete = complete; }
    virtual bool isComplete() const { return _isComplete; }
    virtual void setIsPlaying(bool playing) { _isPlaying = playing; }
    virtual bool isPlaying() const { return _isPlaying; }
    virtual float getCurrentPercent() const { return _currentPercent; }
    virtual int getRawDuration() const { return _rawDuration; }
    int getLoopType() const { return _loopType; }
    int getNextFrameIndex() const { return _nextFrameIndex; }
    float getCurrentFrame() const { return _currentFrame; }

protected:
    virtual void seekFrame(int frameIndex);
    virtual void handleProgress() {}
    // percent / (rawDuration - 1), 0 for a movement of one frame or none.
    float percentOfFrame(int frameIndex, int duration) const;

    float _processScale = 1;
    bool _isPause = true;
    bool _isComplete = true;
    bool _isPlaying = false;
    float _currentPercent = 0;
    int _rawDuration = 0;
    int _loopType = Initial;
    int _tweenEasing = 0;
    float _animationInternal = 1.0f / 60;
    int _durationTween = 0;
    float _currentFrame = 0;
    int _curFrameIndex = 0;
    int _nextFrameIndex = 0;
};

} // namespace talvikstudio
