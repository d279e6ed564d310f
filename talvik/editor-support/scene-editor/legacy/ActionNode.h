#pragma once

#include <vector>

#include "runtime/Json.h"
#include "runtime/Ref.h"
#include "runtime/Rgb8Color.h"
#include "runtime/Vec2.h"
#include "runtime/Vector.h"

namespace talvik2d {

class Action;
class ActionInterval;
class BinaryJsonLoader;
class Node;
class Sequence;
class Spawn;
struct BinaryJsonNode;

enum ActionFrameType { kKeyframeMove = 0, kKeyframeScale, kKeyframeRotate, kKeyframeTint, kKeyframeFade, kKeyframeMax };

// How many action nodes and key frames one binary UI file may make: its records are found by offset, so a
// small file can name one frame list from every node of every action; what goes past these is left out,
// with a log line.
constexpr int kMaxBinaryActionNodes = 8192;
constexpr int kMaxBinaryActionFrames = 65536;

// What the binary load in progress may still make; shared by every action of the file.
struct BinaryActionBudget {
    int nodesLeft = kMaxBinaryActionNodes;
    int framesLeft = kMaxBinaryActionFrames;
    bool takeNode();
    bool takeFrame();
};

// One key frame of the older action format: an index, a tween type with its easing parameters and the
// value its subclass moves the widget to.
class ActionFrame : public Ref {
public:
    ActionFrame() = default;
    ~ActionFrame() override = default;

    virtual Action* getAction(float duration);
    // The base ignores the source frame; rotation frames turn by the difference from it.
    virtual Action* getAction(float duration, ActionFrame* source);
    virtual void setEasingParameters(const std::vector<float>& parameters);
    virtual Action* getEasingAction(Action* action);

    void setFrameIndex(int index) { _frameIndex = index; }
    int getFrameIndex() const { return _frameIndex; }
    void setTweenType(int type) { _tweenType = type; }
    int getTweenType() const { return _tweenType; }
    int getFrameType() const { return _frameType; }
    const std::vector<float>& getEasingParameters() const { return _easingParameters; }

protected:
    int _frameType = kKeyframeMove;
    int _frameIndex = 0;
    int _tweenType = 0;
    std::vector<float> _easingParameters;
};

class ActionMoveFrame : public ActionFrame {
public:
    ActionMoveFrame() { _frameType = kKeyframeMove; }
    using ActionFrame::getAction;
    Action* getAction(float duration) override;
    void setPosition(const Vec2& position) { _position = position; }
    const Vec2& getPosition() const { return _position; }

private:
    Vec2 _position;
};

class ActionScaleFrame : public ActionFrame {
public:
    ActionScaleFrame() { _frameType = kKeyframeScale; }
    using ActionFrame::getAction;
    Action* getAction(float duration) override;
    void setScaleX(float scale) { _scaleX = scale; }
    void setScaleY(float scale) { _scaleY = scale; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }

private:
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
};

class ActionRotationFrame : public ActionFrame {
public:
    ActionRotationFrame() { _frameType = kKeyframeRotate; }
    Action* getAction(float duration) override;
    Action* getAction(float duration, ActionFrame* source) override;
    void setRotation(float rotation) { _rotation = rotation; }
    float getRotation() const { return _rotation; }

private:
    float _rotation = 0.0f;
};

class ActionTintFrame : public ActionFrame {
public:
    ActionTintFrame() { _frameType = kKeyframeTint; }
    using ActionFrame::getAction;
    Action* getAction(float duration) override;
    void setColor(const Rgb8Color& color) { _color = color; }
    const Rgb8Color& getColor() const { return _color; }

private:
    Rgb8Color _color{255, 255, 255};
};

class ActionFadeFrame : public ActionFrame {
public:
    ActionFadeFrame() { _frameType = kKeyframeFade; }
    using ActionFrame::getAction;
    Action* getAction(float duration) override;
    void setOpacity(int opacity) { _opacity = static_cast<float>(opacity); }
    float getOpacity() const { return _opacity; }

private:
    float _opacity = 255.0f;
};

// The key-frame track of one widget, found by its action tag: one list of frames per frame type, played as
// one sequence per list inside a spawn, or applied at once for a chosen time.
class ActionNode : public Ref {
public:
    ActionNode() = default;
    ~ActionNode() override;

    virtual bool updateToFrameByTime(float time);
    virtual void play();
    virtual void stop();
    virtual void initWithJson(const JsonValue& object, Ref* root);
    // Without a budget the node keeps to one of its own.
    virtual void initWithBinary(BinaryJsonLoader* loader, const BinaryJsonNode* node, Ref* root,
                                BinaryActionBudget* budget = nullptr);
    virtual bool isDone();
    virtual Node* getTargetNode();
    virtual Spawn* rebuildAction();
    virtual void runOnTarget();
    virtual void bindTarget(Ref* root);
    virtual void applyFrameAt(float duration, float progress, ActionFrame* source, ActionFrame* destination);

    void setUnitTime(float unitTime);
    float getUnitTime() const { return _unitTime; }
    void setActionTag(int tag) { _actionTag = tag; }
    int getActionTag() const { return _actionTag; }
    void setTarget(Ref* target);
    Ref* getTarget() const { return _target; }
    void addFrame(ActionFrame* frame);
    const Vector<ActionFrame*>& getFrames(int frameType) const { return _frames[frameType]; }
    int firstFrameIndex() const;
    int lastFrameIndex() const;

private:
    float _unitTime = 0.1f;
    int _actionTag = 0;
    Vector<ActionFrame*> _frames[kKeyframeMax];
    Spawn* _spawn = nullptr;
    Sequence* _runningAction = nullptr;
    Ref* _target = nullptr;
};

} // namespace talvik2d
