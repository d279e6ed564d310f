#include "editor-support/scene-editor/armature/ArmatureAnimation.h"

#include <cmath>
#include <new>

#include "editor-support/scene-editor/armature/Armature.h"
#include "editor-support/scene-editor/armature/Bone.h"
#include "editor-support/scene-editor/armature/Tween.h"
#include "editor-support/scene-editor/armature/ScriptLinks.h"

namespace talvikstudio {

using namespace talvik2d;

ArmatureAnimation* ArmatureAnimation::create(Armature* armature) {
    auto* animation = new (std::nothrow) ArmatureAnimation();
    if (animation && animation->init(armature)) {
        animation->autorelease();
        return animation;
    }
    delete animation;
    return nullptr;
}

ArmatureAnimation::~ArmatureAnimation() {
    scriptlinks::gone(this);
    for (Tween* tween : _tweenList)
        if (tween->getAnimation() == this) tween->setAnimation(nullptr);
    safeRelease(_animationData);
    safeRelease(_movementData);
    safeRelease(_userObject);
}

bool ArmatureAnimation::init(Armature* armature) {
    _armature = armature;
    _tweenList.clear();
    return true;
}

void ArmatureAnimation::setAnimationData(AnimationData* data) {
    if (data == _animationData) return;
    if (data) data->retain();
    safeRelease(_animationData);
    _animationData = data;
}

void ArmatureAnimation::setMovementData(MovementData* data) {
    if (data == _movementData) return;
    if (data) data->retain();
    safeRelease(_movementData);
    _movementData = data;
}

void ArmatureAnimation::setUserObject(Ref* userObject) {
    if (userObject) userObject->retain();
    safeRelease(_userObject);
    _userObject = userObject;
}

void ArmatureAnimation::pause() {
    for (Tween* tween : _tweenList) tween->pause();
    ProcessBase::pause();
}

void ArmatureAnimation::resume() {
    for (Tween* tween : _tweenList) tween->resume();
    ProcessBase::resume();
}

void ArmatureAnimation::stop() {
    for (Tween* tween : _tweenList) tween->stop();
    _tweenList.clear();
    ProcessBase::stop();
}

void ArmatureAnimation::setSpeedScale(float speedScale) {
    if (speedScale == _speedScale) return;
    _speedScale = speedScale;
    _processScale = _movementData ? _speedScale * _movementData->scale : _speedScale;
    if (!_armature) return;
    for (const auto& entry : _armature->getBoneDic()) {
        Bone* bone = entry.second;
        if (Tween* tween = bone->getTween()) tween->setProcessScale(_processScale);
        if (Armature* child = bone->getChildArmature())
            if (child->getAnimation()) child->getAnimation()->setSpeedScale(_processScale);
    }
}

void ArmatureAnimation::play(const std::string& animationName, int durationTo, int loop) {
    if (animationName.empty() || !_animationData) return;
    MovementData* movement = _animationData->getMovement(animationName);
    setMovementData(movement);
    if (!_movementData) return;

    _rawDuration = _movementData->duration;
    _movementID = animationName;
    _processScale = _speedScale * _movementData->scale;
    durationTo = durationTo == -1 ? _movementData->durationTo : durationTo;
    const int durationTween = _movementData->durationTween == 0 ? _rawDuration : _movementData->durationTween;
    const int tweenEasing = _movementData->tweenEasing;
    loop = loop < 0 ? int(_movementData->loop) : loop;

    _onMovementList = false;
    ProcessBase::play(durationTo, durationTween, loop, tweenEasing);
    if (_rawDuration == 0) {
        _loopType = OneFrame;
    } else {
        _loopType = loop ? BlendThenLoop : BlendThenOnce;
        _durationTween = durationTween;
    }

    _tweenList.clear();
    if (!_armature) return;
    // Held for the length of the call: the movement's data and the armature outlive any callback.
    MovementData* playing = _movementData;
    playing->retain();
    const Map<std::string, Bone*> bones = _armature->getBoneDic();
    for (const auto& entry : bones) {
        Bone* bone = entry.second;
        MovementBoneData* movementBoneData = playing->getMovementBoneData(bone->getName());
        Tween* tween = bone->getTween();
        if (movementBoneData && !movementBoneData->frameList.empty()) {
            _tweenList.pushBack(tween);
            movementBoneData->duration = float(playing->duration);
            tween->play(movementBoneData, durationTo, durationTween, loop, tweenEasing);
            tween->setProcessScale(_processScale);
            if (Armature* child = bone->getChildArmature())
                if (child->getAnimation()) child->getAnimation()->setSpeedScale(_processScale);
        } else if (!bone->isIgnoreMovementBoneData()) {
            bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
            tween->stop();
        }
    }
    playing->release();
    _armature->update(0);
}

void ArmatureAnimation::playWithIndex(int animationIndex, int durationTo, int loop) {
    if (!_animationData) return;
    if (animationIndex < 0 || size_t(animationIndex) >= _animationData->movementNames.size()) return;
    play(_animationData->movementNames[size_t(animationIndex)], durationTo, loop);
}

void ArmatureAnimation::playWithNames(const std::vector<std::string>& movementNames, int durationTo, bool loop) {
    _movementList.clear();
    _movementListLoop = loop;
    _movementListDurationTo = durationTo;
    _onMovementList = true;
    _movementIndex = 0;
    _movementList = movementNames;
    updateMovementList();
}

void ArmatureAnimation::playWithIndexes(const std::vector<int>& movementIndexes, int durationTo, bool loop) {
    std::vector<std::string> names;
    if (_animationData)
        for (int index : movementIndexes)
            if (index >= 0 && size_t(index) < _animationData->movementNames.size())
                names.push_back(_animationData->movementNames[size_t(index)]);
    playWithNames(names, durationTo, loop);
}

void ArmatureAnimation::updateMovementList() {
    if (!_onMovementList) return;
    if (_movementListLoop) {
        if (!_movementList.empty()) {
            if (_movementIndex >= _movementList.size()) _movementIndex = 0;
            play(_movementList[_movementIndex], _movementListDurationTo, 0);
            ++_movementIndex;
            if (_movementIndex >= _movementList.size()) _movementIndex = 0;
        }
    } else {
        if (_movementIndex < _movementList.size()) {
            play(_movementList[_movementIndex], _movementListDurationTo, 0);
            ++_movementIndex;
        } else {
            _onMovementList = false;
        }
    }
    // play() clears the flag.
    _onMovementList = true;
}

void ArmatureAnimation::gotoAndPlay(int frameIndex) {
    if (!_movementData || frameIndex < 0 || frameIndex >= _movementData->duration) return;
    const bool ignoreFrameEvent = _ignoreFrameEvent;
    _ignoreFrameEvent = true;
    _isPlaying = true;
    _isComplete = _isPause = false;
    ProcessBase::seekFrame(frameIndex);
    _currentPercent = percentOfFrame(_curFrameIndex, _movementData->duration);
    _currentFrame = float(_nextFrameIndex) * _currentPercent;
    for (Tween* tween : _tweenList) tween->gotoAndPlay(frameIndex);
    if (_armature) _armature->update(0);
    _ignoreFrameEvent = ignoreFrameEvent;
}

void ArmatureAnimation::gotoAndPause(int frameIndex) {
    gotoAndPlay(frameIndex);
    pause();
}

ssize_t ArmatureAnimation::getMovementCount() const { return _animationData ? _animationData->getMovementCount() : 0; }

std::string ArmatureAnimation::getCurrentMovementID() const { return _isComplete ? std::string() : _movementID; }

void ArmatureAnimation::update(float dt) {
    ProcessBase::update(dt);
    // Over a copy: a tween's key frame may start a movement elsewhere.
    const Vector<Tween*> tweens = _tweenList;
    for (Tween* tween : tweens) tween->update(dt);

    if (!_frameEventQueue.empty() || !_movementEventQueue.empty()) {
        if (_armature) {
            _armature->retain();
            _armature->autorelease();
        }
    }
    // Held while the callbacks run: one of them may drop the armature and with it this animation, or the bones
    // of events still queued.
    retain();
    Vector<Bone*> eventBones;
    for (std::queue<FrameEvent> pending = _frameEventQueue; !pending.empty(); pending.pop())
        if (pending.front().bone) eventBones.pushBack(pending.front().bone);
    while (!_frameEventQueue.empty()) {
        FrameEvent event = _frameEventQueue.front();
        _frameEventQueue.pop();
        _ignoreFrameEvent = true;
        // A copy: the callback may install another one, which frees this one.
        const FrameEventCallback listener = _frameEventListener;
        if (listener) listener(event.bone, event.frameEventName, event.originFrameIndex, event.currentFrameIndex);
        _ignoreFrameEvent = false;
    }
    while (!_movementEventQueue.empty()) {
        MovementEvent event = _movementEventQueue.front();
        _movementEventQueue.pop();
        const MovementEventCallback listener = _movementEventListener;
        if (listener) listener(event.armature, event.movementType, event.movementID);
    }
    // The bones go before this animation may: a bone's tween still names it.
    eventBones.clear();
    release();
}

void ArmatureAnimation::handleProgress() {
    if (_currentPercent < 1) return;
    switch (_loopType) {
    case PlayedOut:
    case OneFrame:
        _currentPercent = 1;
        _isComplete = true;
        _isPlaying = false;
        movementEvent(_armature, MOVEMENT_COMPLETE, _movementID);
        updateMovementList();
        break;
    case BlendThenOnce:
        _loopType = PlayedOut;
        _currentFrame = (_currentPercent - 1) * float(_nextFrameIndex);
        _currentPercent = _durationTween > 0 ? _currentFrame / float(_durationTween) : 1.0f;
        if (_currentPercent < 1) {
            _nextFrameIndex = _durationTween;
            movementEvent(_armature, MOVEMENT_START, _movementID);
        }
        break;
    case BlendThenLoop:
        _loopType = Looping;
        _currentPercent = std::fmod(_currentPercent, 1.0f);
        _currentFrame = _nextFrameIndex == 0 ? 0 : std::fmod(_currentFrame, float(_nextFrameIndex));
        _nextFrameIndex = _durationTween >= 2 ? _durationTween : 1;
        movementEvent(_armature, MOVEMENT_START, _movementID);
        break;
    default:
        if (_nextFrameIndex > 0) _currentFrame = std::fmod(_currentFrame, float(_nextFrameIndex));
        movementEvent(_armature, MOVEMENT_LOOP_COMPLETE, _movementID);
        break;
    }
}

void ArmatureAnimation::frameEvent(Bone* bone, const std::string& frameEventName, int originFrameIndex,
                                   int currentFrameIndex) {
    if (_frameEventListener)
        _frameEventQueue.push(FrameEvent{bone, frameEventName, originFrameIndex, currentFrameIndex});
}

void ArmatureAnimation::movementEvent(Armature* armature, MovementEventType movementType,
                                      const std::string& movementID) {
    if (_movementEventListener) _movementEventQueue.push(MovementEvent{armature, movementType, movementID});
}

} // namespace talvikstudio
