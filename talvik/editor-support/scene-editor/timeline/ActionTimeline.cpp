#include "editor-support/scene-editor/timeline/ActionTimeline.h"

#include <climits>
#include <cmath>
#include <new>
#include <vector>

#include "editor-support/scene-editor/components/ComExtensionData.h"
#include "runtime/StringUtils.h"
#include "scene/graph/Node.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {
namespace timeline {

namespace {

// Time over the frame interval as a frame index, truncated; speeds from files may push it past int.
int frameAt(double time, float interval) {
    const double frames = time / interval;
    if (!(frames > static_cast<double>(INT_MIN) && frames < static_cast<double>(INT_MAX)))
        return frames > 0 ? INT_MAX : (frames < 0 ? INT_MIN : 0);
    return saturatedInt(frames);
}

} // namespace

// ActionTimelineData

ActionTimelineData* ActionTimelineData::create(int actionTag) {
    auto* data = new (std::nothrow) ActionTimelineData();
    if (data && data->init(actionTag)) {
        data->autorelease();
        return data;
    }
    delete data;
    return nullptr;
}

bool ActionTimelineData::init(int actionTag) {
    _actionTag = actionTag;
    return true;
}

// ActionTimeline

ActionTimeline* ActionTimeline::create() {
    auto* action = new (std::nothrow) ActionTimeline();
    if (action && action->init()) {
        action->autorelease();
        return action;
    }
    delete action;
    return nullptr;
}

ActionTimeline::ActionTimeline() = default;

ActionTimeline::~ActionTimeline() {
    // Timelines a script still holds must not point back at a freed action, whether this action held them or a
    // script only set the link.
    for (Timeline* timeline : std::vector<Timeline*>(_linkedTimelines.begin(), _linkedTimelines.end()))
        timeline->setActionTimeline(nullptr);
}

bool ActionTimeline::init() { return true; }

std::string ActionTimeline::getDescription() const {
    return StringUtils::format("<ActionTimeline | Tag = %d, Duration = %d>", _tag, _duration);
}

void ActionTimeline::play(const std::string& name, bool loop) {
    auto it = _animationInfos.find(name);
    if (it == _animationInfos.end()) return;
    gotoFrameAndPlay(it->second.startIndex, it->second.endIndex, loop);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex) { gotoFrameAndPlay(startIndex, true); }

void ActionTimeline::gotoFrameAndPlay(int startIndex, bool loop) { gotoFrameAndPlay(startIndex, _duration, loop); }

void ActionTimeline::gotoFrameAndPlay(int startIndex, int endIndex, bool loop) {
    gotoFrameAndPlay(startIndex, endIndex, startIndex, loop);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex, int endIndex, int currentFrameIndex, bool loop) {
    _startFrame = startIndex;
    _endFrame = endIndex;
    _currentFrame = currentFrameIndex;
    _loop = loop;
    _time = framesToTime(_currentFrame);
    resume();
    gotoFrame(_currentFrame);
}

void ActionTimeline::gotoFrameAndPause(int startIndex) {
    _startFrame = _currentFrame = startIndex;
    _time = framesToTime(_currentFrame);
    pause();
    gotoFrame(_currentFrame);
}

// In double precision: a float product rounded up makes a steady 60 Hz step look shorter than a frame
// every few steps, which would skip frames and their frame-end callbacks.
double ActionTimeline::framesToTime(int frames) const {
    return static_cast<double>(_frameInternal) * static_cast<double>(frames);
}

void ActionTimeline::pause() { _playing = false; }

void ActionTimeline::resume() { _playing = true; }

void ActionTimeline::setCurrentFrame(int frameIndex) {
    if (frameIndex < _startFrame || frameIndex > _endFrame) return;
    _currentFrame = frameIndex;
    _time = framesToTime(_currentFrame);
}

void ActionTimeline::addTimeline(Timeline* timeline) {
    if (!timeline) return;
    Vector<Timeline*>& group = _timelineMap[timeline->getActionTag()];
    if (group.contains(timeline)) return;
    _timelineList.pushBack(timeline);
    group.pushBack(timeline);
    timeline->setActionTimeline(this);
}

void ActionTimeline::removeTimeline(Timeline* timeline) {
    if (!timeline) return;
    auto it = _timelineMap.find(timeline->getActionTag());
    if (it == _timelineMap.end() || !it->second.contains(timeline)) return;
    Hold hold(timeline);
    timeline->setActionTimeline(nullptr);
    it->second.eraseObject(timeline);
    _timelineList.eraseObject(timeline);
}

void ActionTimeline::gotoFrame(int frameIndex) {
    if (!_target) return;
    Hold self(this);
    for (Timeline* timeline : Vector<Timeline*>(_timelineList))
        if (timeline->getActionTimeline() == this) timeline->gotoFrame(frameIndex);
}

void ActionTimeline::stepToFrame(int frameIndex) {
    Hold self(this);
    for (Timeline* timeline : Vector<Timeline*>(_timelineList))
        if (timeline->getActionTimeline() == this) timeline->stepToFrame(frameIndex);
}

void ActionTimeline::fireFrameEvent(Frame* frame) {
    if (!_frameEventListener) return;
    const FrameEventCallFunc listener = _frameEventListener;
    Hold hold(frame);
    listener(frame);
}

void ActionTimeline::addFrameEndCallFunc(int frameIndex, const std::string& funcKey, const FrameEndCallFunc& func) {
    if (!func) return;
    _frameEndCallFuncs[frameIndex][funcKey] = func;
}

void ActionTimeline::removeFrameEndCallFunc(int frameIndex, const std::string& funcKey) {
    auto it = _frameEndCallFuncs.find(frameIndex);
    if (it == _frameEndCallFuncs.end()) return;
    it->second.erase(funcKey);
    if (it->second.empty()) _frameEndCallFuncs.erase(it);
}

void ActionTimeline::removeFrameEndCallFuncs(int frameIndex) { _frameEndCallFuncs.erase(frameIndex); }

void ActionTimeline::clearFrameEndCallFuncs() { _frameEndCallFuncs.clear(); }

void ActionTimeline::fireFrameEndCallFuncs(int frameIndex) {
    auto it = _frameEndCallFuncs.find(frameIndex);
    if (it == _frameEndCallFuncs.end()) return;
    // A callback may change the stored map: this pass calls the copies.
    const std::map<std::string, FrameEndCallFunc> calls = it->second;
    Hold self(this);
    for (const auto& entry : calls) entry.second();
}

void ActionTimeline::addAnimationInfo(const AnimationInfo& animationInfo) {
    if (_animationInfos.count(animationInfo.name)) return;
    _animationInfos[animationInfo.name] = animationInfo;
    addFrameEndCallFunc(animationInfo.endIndex, animationInfo.name, animationInfo.clipEndCallBack);
}

void ActionTimeline::removeAnimationInfo(const std::string& animationName) {
    auto it = _animationInfos.find(animationName);
    if (it == _animationInfos.end()) return;
    removeFrameEndCallFunc(it->second.endIndex, animationName);
    _animationInfos.erase(animationName);
}

bool ActionTimeline::IsAnimationInfoExists(const std::string& animationName) const {
    return _animationInfos.count(animationName) != 0;
}

AnimationInfo ActionTimeline::getAnimationInfo(const std::string& animationName) const {
    auto it = _animationInfos.find(animationName);
    return it == _animationInfos.end() ? AnimationInfo() : it->second;
}

void ActionTimeline::setAnimationEndCallFunc(const std::string& animationName, const FrameEndCallFunc& func) {
    auto it = _animationInfos.find(animationName);
    if (it == _animationInfos.end()) return;
    it->second.clipEndCallBack = func;
    addFrameEndCallFunc(it->second.endIndex, animationName, func);
}

ActionTimeline* ActionTimeline::clone() const {
    ActionTimeline* action = create();
    if (!action) return nullptr;
    action->setDuration(_duration);
    action->setTimeSpeed(_timeSpeed);
    for (const auto& group : _timelineMap)
        for (Timeline* timeline : group.second) action->addTimeline(timeline->clone());
    for (const auto& info : _animationInfos) action->addAnimationInfo(info.second);
    return action;
}

void ActionTimeline::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    if (!target) return;
    _tag = target->getTag();
    // Depth first, a node before its children; an explicit stack, as trees built by scripts may be deep.
    std::vector<Node*> pending{target};
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        auto* data = dynamic_cast<ComExtensionData*>(node->getComponent(ComExtensionData::COMPONENT_NAME));
        if (data) {
            auto group = _timelineMap.find(data->getActionTag());
            if (group != _timelineMap.end())
                for (Timeline* timeline : Vector<Timeline*>(group->second)) timeline->setNode(node);
        }
        const auto& children = node->getChildren();
        for (ssize_t i = children.size() - 1; i >= 0; --i) pending.push_back(children.at(i));
    }
}

void ActionTimeline::step(float delta) {
    if (!_playing || _timelineMap.empty() || _duration == 0) return;
    // A callback may drop this action or its target while the step still uses them.
    Hold self(this);
    Hold target(_target);

    _time += static_cast<double>(delta * _timeSpeed);
    const double sinceCurrent = _time - framesToTime(_currentFrame);
    if (std::fabs(static_cast<float>(sinceCurrent)) < _frameInternal) return;

    const double endTime = framesToTime(_endFrame);
    const float remain = static_cast<float>(_time - endTime);
    if (remain < _frameInternal) {
        _currentFrame = frameAt(_time, _frameInternal);
        stepToFrame(_currentFrame);
        fireFrameEndCallFuncs(_currentFrame);
        if (remain >= 0 && _lastFrameListener) {
            const FrameEndCallFunc last = _lastFrameListener;
            last();
        }
        return;
    }
    _playing = _loop;
    if (_playing) {
        gotoFrameAndPlay(_startFrame, _endFrame, true);
        return;
    }
    _time = endTime;
    if (_currentFrame == _endFrame) return;
    _currentFrame = _endFrame;
    stepToFrame(_endFrame);
    fireFrameEndCallFuncs(_endFrame);
    if (_lastFrameListener) {
        const FrameEndCallFunc last = _lastFrameListener;
        last();
    }
}

} // namespace timeline
} // namespace talvik2d
