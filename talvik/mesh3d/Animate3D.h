#pragma once

#include <unordered_map>
#include <utility>
#include <vector>

#include "mesh3d/Animation3D.h"
#include "runtime/Value.h"
#include "scene/actions/ActionInterval.h"

namespace talvik2d {

class Bone3D;
class EventCustom;
class Node;

enum class Animate3DBlendState : int32_t {
    FadeIn = 0,
    FadeOut = 1,
    Running = 2,
};

enum class Animate3DQuality : int32_t {
    None = 0,
    Low = 1,
    High = 2,
};

// Plays an animation, or a range of it, on a 3D sprite's bones and named nodes, or on the named nodes of
// any node tree through their additional transform. A second animation started on a busy target fades
// the running one out and itself in over the class-wide transition time. Key frames with user
// information dispatch "ZQAnimate3DDisplayedNotification" as they are passed.
class Animate3D : public ActionInterval {
public:
    struct KeyFrameEventInfo {
        int frame = 0;
        Node* target = nullptr;
        ValueMap* userInfo = nullptr;
    };

    static constexpr const char* kDisplayedEventName = "ZQAnimate3DDisplayedNotification";

    static Animate3D* create(Animation3D* animation);
    static Animate3D* create(Animation3D* animation, float fromTime, float duration);
    static Animate3D* createWithFrames(Animation3D* animation, int startFrame, int endFrame, float frameRate = 30.0f);

    // Each needs an animation; false without one.
    bool init(Animation3D* animation);
    bool init(Animation3D* animation, float fromTime, float duration);
    bool initWithFrames(Animation3D* animation, int startFrame, int endFrame, float frameRate);

    Animate3D* clone() const override;
    Animate3D* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

    void setSpeed(float speed);
    float getSpeed() const { return _playReverse ? -_absSpeed : _absSpeed; }
    void setWeight(float weight);
    float getWeight() const { return _weight; }
    void setOriginInterval(float interval) { _originInterval = interval; }
    float getOriginInterval() const { return _originInterval; }
    void setQuality(Animate3DQuality quality);
    Animate3DQuality getQuality() const { return _quality; }
    void setKeyFrameUserInfo(int keyFrame, const ValueMap& userInfo);
    const ValueMap* getKeyFrameUserInfo(int keyFrame) const;
    // Takes this action out of the class-wide maps where it is the target's entry.
    void removeFromMap();

    Animate3DBlendState getBlendState() const { return _state; }
    Animation3D* getAnimation() const { return _animation; }
    float getStart() const { return _start; }
    float getLast() const { return _last; }
    float getFrameRate() const { return _frameRate; }
    size_t getBoundBoneCount() const { return _boneCurves.size(); }
    size_t getBoundNodeCount() const { return _nodeCurves.size(); }

    static float getTransitionTime() { return _transitionTime; }
    // Negative values are ignored.
    static void setTransitionTime(float transitionTime);
    // The action playing, fading in or fading out on the target; null when none.
    static Animate3D* getRunning(Node* target);
    static Animate3D* getFadingIn(Node* target);
    static Animate3D* getFadingOut(Node* target);

    Animate3D();
    ~Animate3D() override;

private:
    // Drops the bound bones and nodes (they are retained while bound).
    void clearBindings();
    void bindCurves(Node* target);
    void dispatchKeyFrames(float keyTime, float preKeyTime);

    Animate3DBlendState _state = Animate3DBlendState::Running;
    Animation3D* _animation = nullptr;
    float _absSpeed = 1.0f;
    float _weight = 1.0f;
    float _start = 0.0f;
    float _last = 1.0f;
    bool _playReverse = false;
    float _accTransTime = 0.0f;
    float _lastTime = 0.0f;
    float _originInterval = 0.0f;
    float _frameRate = 30.0f;
    CurveEvaluation _translateEvaluate = CurveEvaluation::Linear;
    CurveEvaluation _roteEvaluate = CurveEvaluation::QuatSlerp;
    CurveEvaluation _scaleEvaluate = CurveEvaluation::Linear;
    Animate3DQuality _quality = Animate3DQuality::High;
    // The target the curves were bound for (retained with the bindings).
    Node* _boundTarget = nullptr;
    // A bound bone or node with its curves and where each curve's key search ended last update.
    template <class T> struct Binding {
        T* target;
        Animation3D::Curve* curve;
        int translateKey = -1;
        int rotateKey = -1;
        int scaleKey = -1;
        // The record's translation and rotation curves at binding when their key times are the same (both
        // retained, so no other curve takes their place): while the record still holds them, one key
        // search serves both.
        AnimationCurve<3>* pairedTranslate = nullptr;
        AnimationCurve<4>* pairedRotate = nullptr;
        Binding(T* t, Animation3D::Curve* c) : target(t), curve(c) {}
    };
    // Walked every update: flat lists, each bone or node once.
    std::vector<Binding<Bone3D>> _boneCurves;
    std::vector<Binding<Node>> _nodeCurves;
    std::unordered_map<int, ValueMap> _keyFrameUserInfos;
    std::unordered_map<int, EventCustom*> _keyFrameEvent; // owned
    std::unordered_map<int, KeyFrameEventInfo> _displayedEventInfo;

    static float _transitionTime;
};

} // namespace talvik2d
