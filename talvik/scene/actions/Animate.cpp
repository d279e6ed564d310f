#include "scene/actions/Animate.h"

#include <cmath>

#include "runtime/Director.h"
#include "runtime/EventCustom.h"
#include "runtime/EventDispatcher.h"
#include "runtime/Log.h"
#include "scene/graph/Animation.h"
#include "scene/graph/AnimationFrame.h"
#include "scene/graph/Sprite.h"
#include "scene/graph/SpriteFrame.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

namespace {
const char* const kAnimationFrameDisplayedEvent = "ZQAnimationFrameDisplayedNotification";
} // namespace

Animate* Animate::create(Animation* animation) {
    return createAutoreleased<Animate>([&](Animate* a) { return a->initWithAnimation(animation); });
}

Animate::~Animate() {
    safeRelease(_animation);
    safeRelease(_originalFrame);
    safeRelease(_frameEvent);
}

bool Animate::initWithAnimation(Animation* animation) {
    if (!animation) {
        log("Animate: no animation to play");
        return false;
    }
    const float single = animation->getDuration();
    ActionInterval::initWithDuration(single * static_cast<float>(animation->getLoops()));
    _nextFrameIndex = 0;
    setAnimation(animation);
    safeRelease(_originalFrame);
    _loopsPlayed = 0;
    const Vector<AnimationFrame*>& frames = animation->getFrames();
    _frameStartTimes.clear();
    _frameStartTimes.reserve(static_cast<size_t>(frames.size()));
    const float unit = single / animation->getTotalDelayUnits();
    float accumulated = 0.0f;
    for (AnimationFrame* frame : frames) {
        _frameStartTimes.push_back((unit * accumulated) / single);
        accumulated += frame->getDelayUnits();
    }
    return true;
}

void Animate::setAnimation(Animation* animation) { replaceRetained(_animation, animation); }

Animate* Animate::clone() const { return _animation ? Animate::create(_animation->clone()) : nullptr; }

Animate* Animate::reverse() const {
    if (!_animation) return nullptr;
    const Vector<AnimationFrame*>& frames = _animation->getFrames();
    Vector<AnimationFrame*> reversed(frames.size());
    for (ssize_t i = frames.size() - 1; i >= 0; --i) {
        AnimationFrame* frame = frames.at(i);
        if (!frame) break;
        reversed.pushBack(frame->clone());
    }
    Animation* animation = Animation::create(reversed, _animation->getDelayPerUnit(), _animation->getLoops());
    if (!animation) return nullptr;
    animation->setRestoreOriginalFrame(_animation->getRestoreOriginalFrame());
    return Animate::create(animation);
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    safeRelease(_originalFrame);
    auto* sprite = dynamic_cast<Sprite*>(target);
    if (target && !sprite) log("Animate: the target is not a sprite; no frame is shown");
    if (sprite && _animation && _animation->getRestoreOriginalFrame()) {
        _originalFrame = sprite->getSpriteFrame();
        safeRetain(_originalFrame);
    }
    _nextFrameIndex = 0;
    _loopsPlayed = 0;
}

void Animate::stop() {
    auto* sprite = dynamic_cast<Sprite*>(_target);
    if (sprite && _animation && _animation->getRestoreOriginalFrame()) sprite->setSpriteFrame(_originalFrame);
    ActionInterval::stop();
}

void Animate::update(float t) {
    auto* sprite = dynamic_cast<Sprite*>(_target);
    if (!sprite || !_animation) return;
    if (t < 1.0f) {
        t *= static_cast<float>(_animation->getLoops());
        const unsigned int loop = t > 0.0f ? saturated<unsigned>(t) : 0u;
        if (_loopsPlayed < loop) {
            _nextFrameIndex = 0;
            ++_loopsPlayed;
        }
        t = std::fmod(t, 1.0f);
    }
    // Held with its frames: a listener may give this action another animation.
    Animation* animation = _animation;
    animation->retain();
    const Vector<AnimationFrame*>& frames = animation->getFrames();
    const auto frameCount = static_cast<size_t>(frames.size());
    for (size_t i = static_cast<size_t>(_nextFrameIndex); i < frameCount && i < _frameStartTimes.size(); ++i) {
        if (!(_frameStartTimes[i] <= t)) break;
        _currentFrameIndex = static_cast<int>(i);
        AnimationFrame* frame = frames.at(static_cast<ssize_t>(i));
        sprite->setSpriteFrame(frame->getSpriteFrame());
        _nextFrameIndex = static_cast<int>(i) + 1;
        const ValueMap& userInfo = frame->getUserInfo();
        if (userInfo.empty()) continue;
        if (!_frameEvent) _frameEvent = new EventCustom(kAnimationFrameDisplayedEvent);
        _frameEventInfo.target = _target;
        _frameEventInfo.userInfo = &userInfo;
        _frameEvent->setUserData(&_frameEventInfo);
        Director::getInstance()->getEventDispatcher()->dispatchEvent(_frameEvent);
        // A listener may have removed this action's target or the frame list: read them again.
        if (_target != sprite || _animation != animation ||
            static_cast<size_t>(animation->getFrames().size()) != frameCount)
            break;
    }
    animation->release();
}

} // namespace talvik2d
