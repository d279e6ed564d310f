#pragma once

#include <functional>
#include <map>
#include <string>
#include <unordered_set>

#include "editor-support/scene-editor/timeline/Timeline.h"
#include "runtime/Vector.h"
#include "scene/actions/Action.h"
#include "scene/extras/ParticleSystem.h"

namespace talvik2d {
namespace timeline {

// The action tag of a node, as the editor's extension component holds it.
class ActionTimelineData : public Ref {
public:
    static ActionTimelineData* create(int actionTag);

    virtual void setActionTag(int actionTag) { _actionTag = actionTag; }
    virtual int getActionTag() const { return _actionTag; }
    virtual bool init(int actionTag);

    ActionTimelineData() = default;

protected:
    int _actionTag = 0;
};

// A named frame range of an action timeline, with the function called when a step lands on its end.
struct AnimationInfo {
    AnimationInfo() = default;
    AnimationInfo(const std::string& otherName, int otherStartIndex, int otherEndIndex)
        : name(otherName), startIndex(otherStartIndex), endIndex(otherEndIndex) {}

    std::string name;
    int startIndex = 0;
    int endIndex = 0;
    std::function<void()> clipEndCallBack;
};

// Plays an editor animation on a node tree: started on a node, it binds each group of timelines to the
// node of the tree whose extension component carries the group's action tag, then steps them at a fixed
// frame interval of 1/60 s scaled by its speed, looping or stopping at the end of its range.
class ActionTimeline : public Action, public PlayableProtocol {
public:
    using FrameEventCallFunc = std::function<void(Frame*)>;
    using FrameEndCallFunc = std::function<void()>;

    static ActionTimeline* create();

    ActionTimeline();
    ~ActionTimeline() override;

    virtual void play(const std::string& animationName, bool loop);
    virtual bool init();

    virtual void gotoFrameAndPlay(int startIndex);
    virtual void gotoFrameAndPlay(int startIndex, bool loop);
    virtual void gotoFrameAndPlay(int startIndex, int endIndex, bool loop);
    virtual void gotoFrameAndPlay(int startIndex, int endIndex, int currentFrameIndex, bool loop);
    virtual void gotoFrameAndPause(int startIndex);

    virtual void pause();
    virtual void resume();
    virtual bool isPlaying() const { return _playing; }

    virtual void setTimeSpeed(float speed) { _timeSpeed = speed; }
    virtual float getTimeSpeed() const { return _timeSpeed; }
    virtual void setDuration(int duration) { _duration = duration; }
    virtual int getDuration() const { return _duration; }
    virtual int getStartFrame() const { return _startFrame; }
    virtual int getEndFrame() const { return _endFrame; }
    virtual void setCurrentFrame(int frameIndex);
    virtual int getCurrentFrame() const { return _currentFrame; }

    virtual void addTimeline(Timeline* timeline);
    virtual void removeTimeline(Timeline* timeline);
    virtual const Vector<Timeline*>& getTimelines() const { return _timelineList; }

    virtual void addAnimationInfo(const AnimationInfo& animationInfo);
    virtual void removeAnimationInfo(const std::string& animationName);
    virtual bool IsAnimationInfoExists(const std::string& animationName) const;
    virtual AnimationInfo getAnimationInfo(const std::string& animationName) const;
    virtual void setAnimationEndCallFunc(const std::string& animationName, const FrameEndCallFunc& func);

    void setFrameEventCallFunc(const FrameEventCallFunc& listener) { _frameEventListener = listener; }
    void clearFrameEventCallFunc() { _frameEventListener = nullptr; }
    void setLastFrameCallFunc(const FrameEndCallFunc& listener) { _lastFrameListener = listener; }
    void clearLastFrameCallFunc() { _lastFrameListener = nullptr; }

    virtual void addFrameEndCallFunc(int frameIndex, const std::string& funcKey, const FrameEndCallFunc& func);
    virtual void removeFrameEndCallFunc(int frameIndex, const std::string& funcKey);
    virtual void removeFrameEndCallFuncs(int frameIndex);
    virtual void clearFrameEndCallFuncs();

    // Action
    ActionTimeline* clone() const override;
    ActionTimeline* reverse() const override { return nullptr; }
    bool isDone() const override { return false; }
    void startWithTarget(Node* target) override;
    void step(float delta) override;
    void stop() override { pause(); }
    std::string getDescription() const override;

    // PlayableProtocol: the whole animation, looping.
    void start() override { gotoFrameAndPlay(0); }

    virtual void gotoFrame(int frameIndex);
    virtual void stepToFrame(int frameIndex);
    virtual void fireFrameEndCallFuncs(int frameIndex);
    virtual void fireFrameEvent(Frame* frame);

    static constexpr float kFrameInterval = 1.0f / 60.0f;

    // The timelines whose action link names this action (kept by Timeline::setActionTimeline).
    void linkTimeline(Timeline* timeline) { _linkedTimelines.insert(timeline); }
    void unlinkTimeline(Timeline* timeline) { _linkedTimelines.erase(timeline); }

protected:
    double framesToTime(int frames) const;

    std::map<int, Vector<Timeline*>> _timelineMap;
    Vector<Timeline*> _timelineList;

    int _duration = 0;
    double _time = 0.0;
    float _timeSpeed = 1.0f;
    float _frameInternal = kFrameInterval;
    bool _playing = false;
    int _currentFrame = 0;
    int _startFrame = 0;
    int _endFrame = 0;
    bool _loop = false;

    FrameEventCallFunc _frameEventListener;
    FrameEndCallFunc _lastFrameListener;
    std::map<int, std::map<std::string, FrameEndCallFunc>> _frameEndCallFuncs;
    std::map<std::string, AnimationInfo> _animationInfos;
    std::unordered_set<Timeline*> _linkedTimelines;
};

} // namespace timeline
} // namespace talvik2d
