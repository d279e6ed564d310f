#include "editor-support/scene-editor/armature/ProcessBase.h"
#include "runtime/SaturatedInt.h"

#include <cmath>

namespace talvikstudio {

void ProcessBase::play(int durationTo, int /*durationTween*/, int /*loop*/, int tweenEasing) {
    _isComplete = false;
    _isPause = false;
    _isPlaying = true;
    _currentFrame = 0;
    _nextFrameIndex = durationTo;
    _tweenEasing = tweenEasing;
}

void ProcessBase::pause() {
    _isPause = true;
    _isPlaying = false;
}

void ProcessBase::resume() {
    _isPause = false;
    _isPlaying = true;
}

void ProcessBase::stop() {
    _isComplete = true;
    _isPlaying = false;
}

void ProcessBase::update(float dt) {
    if (_isComplete || _isPause) return;
    // A delta above one second (a stall, a debugger) is dropped whole.
    if (dt > 1) return;
    if (_rawDuration <= 0) return;
    if (_nextFrameIndex <= 0) {
        _currentPercent = 1;
        _currentFrame = 0;
    } else {
        _currentFrame += _processScale * (dt / _animationInternal);
        _currentPercent = _currentFrame / float(_nextFrameIndex);
        _currentFrame = std::fmod(_currentFrame, float(_nextFrameIndex));
    }
    handleProgress();
}

void ProcessBase::seekFrame(int frameIndex) {
    if (_loopType == BlendThenOnce)
        _loopType = PlayedOut;
    else if (_loopType == BlendThenLoop)
        _loopType = Looping;
    _curFrameIndex = frameIndex;
    _nextFrameIndex = _durationTween;
}

int ProcessBase::getCurrentFrameIndex() {
    const double index = double(_currentPercent) * double(_rawDuration - 1);
    _curFrameIndex = talvik2d::intOrZero(index);
    return _curFrameIndex;
}

float ProcessBase::percentOfFrame(int frameIndex, int duration) const {
    return duration > 1 ? float(frameIndex) / float(duration - 1) : 0.0f;
}

} // namespace talvikstudio
