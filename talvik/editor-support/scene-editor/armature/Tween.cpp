#include "editor-support/scene-editor/armature/Tween.h"
#include "editor-support/scene-editor/armature/ArmatureConstants.h"

#include <cmath>
#include <new>

#include "editor-support/scene-editor/armature/Armature.h"
#include "editor-support/scene-editor/armature/ArmatureAnimation.h"
#include "editor-support/scene-editor/armature/ArmatureTransformMath.h"
#include "editor-support/scene-editor/armature/Bone.h"
#include "editor-support/scene-editor/armature/DataReaderFormats.h"
#include "editor-support/scene-editor/armature/ScriptLinks.h"
#include "scene/actions/Easing.h"
#include "runtime/SaturatedInt.h"

namespace talvikstudio {

using namespace talvik2d;

namespace {

int truncated(float value) { return intOrZero(value); }

// A channel on its way from its start by percent of its step; an infinite percent over no step (NaN) keeps
// the start, and the channels of frames set from scripts may be any int.
int tweenedChannel(int from, float percent, int step) {
    const float value = float(from) + percent * float(step);
    return std::isnan(value) ? from : readerdetail::clampToInt(double(value));
}
} // namespace

Tween* Tween::create(Bone* bone) {
    auto* tween = new (std::nothrow) Tween();
    if (tween && tween->init(bone)) {
        tween->autorelease();
        return tween;
    }
    delete tween;
    return nullptr;
}

Tween::~Tween() {
    scriptlinks::gone(this);
    delete _from;
    delete _between;
    safeRelease(_movementBoneData);
}

bool Tween::init(Bone* bone) {
    delete _from;
    delete _between;
    _from = new (std::nothrow) FrameData();
    _between = new (std::nothrow) FrameData();
    if (!_from || !_between) return false;
    _bone = bone;
    _tweenData = bone ? bone->getTweenFrame() : nullptr;
    if (_tweenData) _tweenData->displayIndex = -1;
    _animation = bone && bone->getArmature() ? bone->getArmature()->getAnimation() : nullptr;
    return true;
}

void Tween::detach() {
    _bone = nullptr;
    _tweenData = nullptr;
    _animation = nullptr;
    stop();
}

void Tween::setMovementBoneData(MovementBoneData* data) {
    if (data == _movementBoneData) return;
    if (data) data->retain();
    safeRelease(_movementBoneData);
    _movementBoneData = data;
}

void Tween::play(MovementBoneData* movementBoneData, int durationTo, int durationTween, int loop, int tweenEasing) {
    ProcessBase::play(durationTo, durationTween, loop, tweenEasing);
    _loopType = loop ? BlendThenLoop : BlendThenOnce;
    _totalDuration = 0;
    _betweenDuration = 0;
    _fromIndex = _toIndex = 0;

    const bool difMovement = movementBoneData != _movementBoneData;
    setMovementBoneData(movementBoneData);
    // Nothing to play: no bone to write, or no key frame.
    if (!_movementBoneData || !_tweenData || !_bone || _movementBoneData->frameList.empty()) {
        _rawDuration = 0;
        stop();
        return;
    }
    _rawDuration = truncated(_movementBoneData->duration);

    FrameData* nextKeyFrame = _movementBoneData->getFrameData(0);
    _tweenData->displayIndex = nextKeyFrame->displayIndex;

    Armature* armature = _bone->getArmature();
    ArmatureData* armatureData = armature ? armature->getArmatureData() : nullptr;
    if (armatureData && armatureData->dataVersion >= kRelativePoseVersion && _bone->getBoneData()) {
        ArmatureTransformMath::subtractPose(*_tweenData, *_bone->getBoneData());
        _tweenData->scaleX += 1;
        _tweenData->scaleY += 1;
    }

    if (_rawDuration == 0) {
        _loopType = OneFrame;
        if (durationTo == 0)
            setBetween(nextKeyFrame, nextKeyFrame);
        else
            setBetween(_tweenData, nextKeyFrame);
        _frameTweenEasing = 0;
    } else if (_movementBoneData->frameList.size() > 1) {
        _durationTween = truncated(float(durationTween) * _movementBoneData->scale);
        if (loop && _movementBoneData->delay != 0) {
            setBetween(_tweenData, tweenNodeTo(updateFrameData(1 - _movementBoneData->delay), _between));
        } else if (!difMovement || durationTo == 0) {
            setBetween(nextKeyFrame, nextKeyFrame);
        } else {
            setBetween(_tweenData, nextKeyFrame);
        }
    }
    tweenNodeTo(0);
}

void Tween::gotoAndPlay(int frameIndex) {
    ProcessBase::seekFrame(frameIndex);
    _totalDuration = 0;
    _betweenDuration = 0;
    _fromIndex = _toIndex = 0;
    _isPlaying = true;
    _isComplete = _isPause = false;
    _currentPercent = percentOfFrame(_curFrameIndex, _rawDuration);
    _currentFrame = float(_nextFrameIndex) * _currentPercent;
}

void Tween::gotoAndPause(int frameIndex) {
    gotoAndPlay(frameIndex);
    pause();
}

void Tween::handleProgress() {
    if (!_bone || !_tweenData || !_movementBoneData || _movementBoneData->frameList.empty()) return;
    float percent = _currentPercent;
    bool done = false;
    if (percent >= 1) {
        switch (_loopType) {
        case OneFrame:
            percent = 1;
            _currentPercent = 1;
            _isComplete = true;
            _isPlaying = false;
            done = true;
            break;
        case BlendThenOnce:
            _loopType = PlayedOut;
            if (_durationTween <= 0)
                _currentPercent = 1;
            else
                _currentPercent = (_currentPercent - 1) * float(_nextFrameIndex) / float(_durationTween);
            if (_currentPercent >= 1) {
                _currentPercent = 1;
                _isComplete = true;
                _isPlaying = false;
                percent = 1;
            } else {
                _nextFrameIndex = _durationTween;
                _currentFrame = _currentPercent * float(_nextFrameIndex);
                _totalDuration = 0;
                _betweenDuration = 0;
                _fromIndex = _toIndex = 0;
                percent = _currentPercent;
            }
            break;
        case BlendThenLoop:
            _loopType = Looping;
            _nextFrameIndex = _durationTween > 1 ? _durationTween : 1;
            if (_movementBoneData->delay != 0) {
                _currentFrame = (1 - _movementBoneData->delay) * float(_nextFrameIndex);
                _currentPercent = _currentFrame / float(_nextFrameIndex);
            } else {
                _currentPercent = 0;
                _currentFrame = 0;
            }
            _totalDuration = 0;
            _betweenDuration = 0;
            _fromIndex = _toIndex = 0;
            percent = _currentPercent;
            break;
        case PlayedOut:
            _currentPercent = 1;
            _isComplete = true;
            _isPlaying = false;
            percent = 1;
            break;
        default:
            if (_nextFrameIndex > 0) _currentFrame = std::fmod(_currentFrame, float(_nextFrameIndex));
            break;
        }
    }
    if (!done) {
        if (_loopType <= BlendLimit) {
            if (percent < 1) {
                percent = float(std::sin(double(percent) * 1.5707963267948966));
                _currentPercent = percent;
            }
        } else {
            percent = updateFrameData(percent);
        }
    }
    if (_frameTweenEasing != kNoInterpolation) tweenNodeTo(percent);
}

void Tween::setBetween(FrameData* from, FrameData* to, bool limit) {
    if (!from || !to) return;
    if (from->displayIndex < 0 && to->displayIndex >= 0) {
        _from->copy(to);
        _between->subtract(to, to, limit);
    } else if (to->displayIndex < 0 && from->displayIndex >= 0) {
        _from->copy(from);
        _between->subtract(to, to, limit);
    } else {
        _from->copy(from);
        _between->subtract(from, to, limit);
    }
    if (!from->isTween && _tweenData) {
        _tweenData->copy(from);
        _tweenData->isTween = true;
    }
    arriveKeyFrame(from);
}

void Tween::arriveKeyFrame(FrameData* keyFrameData) {
    if (!keyFrameData || !_bone) return;
    DisplayManager* displayManager = _bone->getDisplayManager();
    if (!displayManager->isForceChangeDisplay())
        displayManager->changeDisplayWithIndex(keyFrameData->displayIndex, false);
    _tweenData->zOrder = keyFrameData->zOrder;
    _bone->updateZOrder();
    _bone->setBlendFunc(keyFrameData->blendFunc);
    Armature* childArmature = _bone->getChildArmature();
    if (childArmature && !keyFrameData->strMovement.empty() && childArmature->getAnimation())
        childArmature->getAnimation()->play(keyFrameData->strMovement);
}

FrameData* Tween::tweenNodeTo(float percent, FrameData* node) {
    if (!node) node = _tweenData;
    if (!node) return nullptr;
    if (!_from->isTween) percent = 0;
    node->x = _from->x + percent * _between->x;
    node->y = _from->y + percent * _between->y;
    node->scaleX = _from->scaleX + percent * _between->scaleX;
    node->scaleY = _from->scaleY + percent * _between->scaleY;
    node->skewX = _from->skewX + percent * _between->skewX;
    node->skewY = _from->skewY + percent * _between->skewY;
    if (_bone) _bone->setTransformDirty(true);
    if (_between->isUseColorInfo) tweenColorTo(percent, node);
    return node;
}

void Tween::tweenColorTo(float percent, FrameData* node) {
    node->a = tweenedChannel(_from->a, percent, _between->a);
    node->r = tweenedChannel(_from->r, percent, _between->r);
    node->g = tweenedChannel(_from->g, percent, _between->g);
    node->b = tweenedChannel(_from->b, percent, _between->b);
    if (_bone) _bone->updateColor();
}

float Tween::updateFrameData(float currentPercent) {
    if (currentPercent > 1 && _movementBoneData->delay != 0) currentPercent = std::fmod(currentPercent, 1.0f);
    const float playedTime = float(_rawDuration - 1) * currentPercent;
    const Vector<FrameData*>& frames = _movementBoneData->frameList;
    const int length = int(frames.size());

    if (playedTime < float(_totalDuration) || playedTime >= float(int64_t(_totalDuration) + _betweenDuration)) {
        FrameData* first = frames.at(0);
        if (playedTime < float(first->frameID)) {
            setBetween(first, first);
            return _currentPercent;
        }
        FrameData* last = frames.at(length - 1);
        if (playedTime >= float(last->frameID)) {
            if (_passLastFrame) {
                setBetween(last, last);
                return _currentPercent;
            }
            _passLastFrame = true;
        } else {
            _passLastFrame = false;
        }

        const int playedFrame = truncated(playedTime);
        FrameData* from = nullptr;
        FrameData* to = nullptr;
        // Frames come from files: a walk of two full rounds is always enough for ordered ones.
        for (int steps = 0; steps <= 2 * length + 1; ++steps) {
            _fromIndex = _toIndex;
            if (_fromIndex < 0 || _fromIndex >= length) _fromIndex = 0;
            from = frames.at(_fromIndex);
            _totalDuration = from->frameID;
            _toIndex = _fromIndex + 1;
            if (_toIndex >= length) _toIndex = 0;
            to = frames.at(_toIndex);
            if (!from->strEvent.empty() && _animation && !_animation->isIgnoreFrameEvent())
                _animation->frameEvent(_bone, from->strEvent, from->frameID, playedFrame);
            if (playedTime == float(from->frameID) || (_passLastFrame && _fromIndex == length - 1)) break;
            if (float(from->frameID) <= playedTime && playedTime < float(to->frameID)) break;
        }
        _betweenDuration = int(int64_t(to->frameID) - from->frameID);
        _frameTweenEasing = from->tweenEasing;
        setBetween(from, to, false);
    }

    float percent = _betweenDuration ? (playedTime - float(_totalDuration)) / float(_betweenDuration) : 0.0f;
    const int easing = _frameTweenEasing != 0 ? _frameTweenEasing : _tweenEasing;
    if (easing == 0 || easing == kNoInterpolation || _passLastFrame) return percent;
    // The curve of type -1 needs its eight control values; with fewer the percent stays as it is.
    if (easing == easing::Custom && _from->easingParamNumber < 8) return percent;
    // A number no curve has (files give any) eases as sine in-out, as the curves' own fallback does.
    const bool known = easing >= easing::Custom && easing <= easing::BounceInOut;
    return easing::tweenTo(percent, known ? easing::TweenType(easing) : easing::SineInOut,
                           _from->easingParamNumber > 0 ? _from->easingParams : nullptr);
}

} // namespace talvikstudio
