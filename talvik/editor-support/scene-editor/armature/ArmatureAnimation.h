#pragma once

#include <functional>
#include <queue>
#include <string>
#include <vector>

#include "editor-support/scene-editor/armature/ArmatureData.h"
#include "editor-support/scene-editor/armature/ProcessBase.h"
#include "editor-support/scene-editor/armature/Tween.h"

namespace talvikstudio {

class Armature;
class Bone;
class Tween;

struct FrameEvent {
    Bone* bone;
    std::string frameEventName;
    int originFrameIndex;
    int currentFrameIndex;
};

struct MovementEvent {
    Armature* armature;
    MovementEventType movementType;
    std::string movementID;
};

// Plays the movements of one armature: one tween per taking-part bone, movement and frame events
// delivered at the end of each update, and lists of movements played one after another.
class ArmatureAnimation : public ProcessBase {
public:
    using MovementEventCallback = std::function<void(Armature*, MovementEventType, const std::string&)>;
    using FrameEventCallback = std::function<void(Bone*, const std::string&, int, int)>;

    static ArmatureAnimation* create(Armature* armature);
    ArmatureAnimation() = default;
    ~ArmatureAnimation() override;

    virtual bool init(Armature* armature);

    virtual void setPlaybackScale(float scale) { setSpeedScale(scale); }
    virtual float getPlaybackScale() const { return getSpeedScale(); }
    virtual void setSpeedScale(float speedScale);
    virtual float getSpeedScale() const { return _speedScale; }
    virtual void setFrameInterval(float) {}

    virtual void play(const std::string& animationName, int durationTo = -1, int loop = -1);
    using ProcessBase::play;
    virtual void playByPosition(int animationIndex, int durationTo = -1, int loop = -1) {
        playWithIndex(animationIndex, durationTo, loop);
    }
    virtual void playWithIndex(int animationIndex, int durationTo = -1, int loop = -1);
    virtual void playWithNames(const std::vector<std::string>& movementNames, int durationTo = -1, bool loop = true);
    virtual void playWithIndexes(const std::vector<int>& movementIndexes, int durationTo = -1, bool loop = true);
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);

    void pause() override;
    void resume() override;
    void stop() override;
    void update(float dt) override;

    ssize_t getMovementCount() const;
    std::string getCurrentMovementID() const;

    void setMovementEventCallFunc(MovementEventCallback callback) { _movementEventListener = std::move(callback); }
    void setFrameEventCallFunc(FrameEventCallback callback) { _frameEventListener = std::move(callback); }

    virtual void setAnimationData(AnimationData* data);
    virtual AnimationData* getAnimationData() const { return _animationData; }
    virtual Ref* getUserObject() { return _userObject; }
    virtual const Ref* getUserObject() const { return _userObject; }
    virtual void setUserObject(Ref* userObject);

    bool isIgnoreFrameEvent() const { return _ignoreFrameEvent; }
    MovementData* getMovementData() const { return _movementData; }
    const Vector<Tween*>& getTweenList() const { return _tweenList; }
    Armature* getArmature() const { return _armature; }

    // Queued by the tweens and the movement clock, delivered at the end of update.
    void frameEvent(Bone* bone, const std::string& frameEventName, int originFrameIndex, int currentFrameIndex);
    void movementEvent(Armature* armature, MovementEventType movementType, const std::string& movementID);
    // A bone leaving the armature takes its tween out of the list.
    void removeTween(Tween* tween) { _tweenList.eraseObject(tween); }
    // The owning armature is going.
    void detachArmature() { _armature = nullptr; }

protected:
    void handleProgress() override;
    void updateMovementList();
    void setMovementData(MovementData* data);

    AnimationData* _animationData = nullptr;
    float _speedScale = 1;
    MovementData* _movementData = nullptr;
    Armature* _armature = nullptr;
    std::string _movementID;
    int _toIndex = 0;
    Vector<Tween*> _tweenList;
    bool _ignoreFrameEvent = false;
    std::queue<FrameEvent> _frameEventQueue;
    std::queue<MovementEvent> _movementEventQueue;
    std::vector<std::string> _movementList;
    bool _onMovementList = false;
    bool _movementListLoop = false;
    unsigned int _movementIndex = 0;
    int _movementListDurationTo = -1;
    Ref* _userObject = nullptr;
    MovementEventCallback _movementEventListener;
    FrameEventCallback _frameEventListener;
};

} // namespace talvikstudio
