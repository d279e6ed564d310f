#pragma once

#include <string>
#include <vector>

#include "renderer/BlendFunc.h"
#include "runtime/Ref.h"
#include "runtime/Rgb8Color.h"
#include "runtime/Vec2.h"
#include "scene/actions/Easing.h"

namespace talvik2d {

class Node;
class Sprite;

namespace timeline {

class Timeline;
class ActionTimeline;

// Keeps an object alive for a scope: callbacks run inside loops may drop what the loop uses.
class Hold {
public:
    explicit Hold(Ref* object) : _object(object) { safeRetain(_object); }
    ~Hold() { safeRelease(_object); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    Ref* _object;
};

// One value of one animated property at one frame index. Its timeline decides when it is entered (it sets
// its value) and applies it every step while it is current (it sets the value tweened toward the next
// key frame). The node is held while the frame points at it: scripts may drop a node that timelines use.
class Frame : public Ref {
public:
    ~Frame() override;

    virtual void setFrameIndex(unsigned int frameIndex) { _frameIndex = frameIndex; }
    virtual unsigned int getFrameIndex() const { return _frameIndex; }
    // The timeline learns of the link, so its end clears the link even when it never held this frame.
    virtual void setTimeline(Timeline* timeline);
    virtual Timeline* getTimeline() const { return _timeline; }
    virtual void setNode(Node* node);
    virtual Node* getNode() const { return _node; }
    virtual void setTween(bool tween) { _tween = tween; }
    virtual bool isTween() const { return _tween; }
    // Any number a file holds; those that name no curve ease as the easing function's default.
    virtual void setTweenType(int type) { _tweenType = type; }
    virtual int getTweenType() const { return _tweenType; }
    virtual void setEasingParams(const std::vector<float>& params) { _easingParams = params; }
    virtual const std::vector<float>& getEasingParams() const { return _easingParams; }
    virtual bool isEnterWhenPassed() const { return _enterWhenPassed; }

    // next is the following key frame of the same timeline (this frame itself when there is none).
    virtual void enterFrame(Frame* nextFrame, int currentFrameIndex) = 0;
    virtual void apply(float percent);
    virtual Frame* clone() = 0;

    // The action timeline that holds this frame's timeline, or null.
    ActionTimeline* owningAction() const;

    virtual void applyValue(float /*percent*/) {}
    virtual float easedPercent(float percent);
    virtual void fireEvent();
    virtual void copyFrameProperties(Frame* source);

protected:
    Frame() = default;

    unsigned int _frameIndex = 0;
    bool _tween = true;
    bool _enterWhenPassed = false;
    int _tweenType = easing::Linear;
    std::vector<float> _easingParams;
    Timeline* _timeline = nullptr;
    Node* _node = nullptr;
};

class VisibleFrame : public Frame {
public:
    static VisibleFrame* create();
    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setVisible(bool visible) { _visible = visible; }
    bool isVisible() const { return _visible; }

protected:
    bool _visible = true;
};

class TextureFrame : public Frame {
public:
    static TextureFrame* create();
    void setNode(Node* node) override;
    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setTextureName(const std::string& textureName) { _textureName = textureName; }
    const std::string& getTextureName() const { return _textureName; }

protected:
    Sprite* _sprite = nullptr;
    std::string _textureName;
};

class RotationFrame : public Frame {
public:
    static RotationFrame* create();
    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setRotation(float rotation) { _rotation = rotation; }
    float getRotation() const { return _rotation; }

protected:
    void applyValue(float percent) override;
    float _rotation = 0.0f;
    float _betweenRotation = 0.0f;
};

class SkewFrame : public Frame {
public:
    static SkewFrame* create();
    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setSkewX(float skewx) { _skewX = skewx; }
    float getSkewX() const { return _skewX; }
    void setSkewY(float skewy) { _skewY = skewy; }
    float getSkewY() const { return _skewY; }

protected:
    void applyValue(float percent) override;
    // The differences toward next when it is a frame of this very kind, else none.
    void takeDifferences(Frame* nextFrame);
    virtual void setOnNode(float x, float y);
    float _skewX = 0.0f;
    float _skewY = 0.0f;
    float _betweenSkewX = 0.0f;
    float _betweenSkewY = 0.0f;
};

class RotationSkewFrame : public SkewFrame {
public:
    static RotationSkewFrame* create();
    Frame* clone() override;

protected:
    void setOnNode(float x, float y) override;
};

class PositionFrame : public Frame {
public:
    static PositionFrame* create();
    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setPosition(const Vec2& position) { _position = position; }
    const Vec2& getPosition() const { return _position; }
    void setX(float x) { _position.x = x; }
    void setY(float y) { _position.y = y; }
    float getX() const { return _position.x; }
    float getY() const { return _position.y; }

protected:
    void applyValue(float percent) override;
    Vec2 _position;
    float _betweenX = 0.0f;
    float _betweenY = 0.0f;
};

class ScaleFrame : public Frame {
public:
    static ScaleFrame* create();
    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setScale(float scale) { _scaleX = _scaleY = scale; }
    void setScaleX(float scaleX) { _scaleX = scaleX; }
    float getScaleX() const { return _scaleX; }
    void setScaleY(float scaleY) { _scaleY = scaleY; }
    float getScaleY() const { return _scaleY; }

protected:
    void applyValue(float percent) override;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _betweenScaleX = 0.0f;
    float _betweenScaleY = 0.0f;
};

class AnchorPointFrame : public Frame {
public:
    static AnchorPointFrame* create();
    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setAnchorPoint(const Vec2& point) { _anchorPoint = point; }
    const Vec2& getAnchorPoint() const { return _anchorPoint; }

protected:
    void applyValue(float percent) override;
    Vec2 _betweenAnchorPoint;
    Vec2 _anchorPoint{0.5f, 0.5f};
};

// Any number a file holds; only these three play.
enum InnerActionType : int { LoopAction = 0, NoLoopAction = 1, SingleFrame = 2 };

class InnerActionFrame : public Frame {
public:
    static const std::string AnimationAllName;
    // Inner timelines driving inner timelines: a chain this deep is cut.
    static constexpr int kMaxNesting = 16;

    static InnerActionFrame* create();
    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

    void setInnerActionType(InnerActionType type) { _innerActionType = type; }
    InnerActionType getInnerActionType() const { return _innerActionType; }
    void setEnterWithName(bool isEnterWithName) { _enterWithName = isEnterWithName; }
    bool isEnterWithName() const { return _enterWithName; }
    void setStartFrameIndex(int frameIndex);
    int getStartFrameIndex() const { return _startFrameIndex; }
    void setEndFrameIndex(int frameIndex);
    int getEndFrameIndex() const { return _endFrameIndex; }
    void setAnimationName(const std::string& animationName);
    const std::string& getAnimationName() const { return _animationName; }
    void setSingleFrameIndex(int frameIndex) { _singleFrameIndex = frameIndex; }
    int getSingleFrameIndex() const { return _singleFrameIndex; }

protected:
    InnerActionType _innerActionType = SingleFrame;
    int _startFrameIndex = 0;
    int _endFrameIndex = 0;
    int _singleFrameIndex = 0;
    std::string _animationName;
    bool _enterWithName = false;
};

class ColorFrame : public Frame {
public:
    static ColorFrame* create();
    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setColor(const Rgb8Color& color) { _color = color; }
    const Rgb8Color& getColor() const { return _color; }

protected:
    void applyValue(float percent) override;
    Rgb8Color _color{255, 255, 255};
    int _betweenRed = 0;
    int _betweenGreen = 0;
    int _betweenBlue = 0;
};

class AlphaFrame : public Frame {
public:
    static AlphaFrame* create();
    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setAlpha(uint8_t alpha) { _alpha = alpha; }
    uint8_t getAlpha() const { return _alpha; }

protected:
    void applyValue(float percent) override;
    uint8_t _alpha = 255;
    int _betweenAlpha = 0;
};

class EventFrame : public Frame {
public:
    static EventFrame* create();
    void init();
    void setNode(Node* node) override;
    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setEvent(const std::string& event) { _event = event; }
    const std::string& getEvent() const { return _event; }

protected:
    std::string _event;
    // Whether setNode found an action timeline; the one that fires is looked up through the timeline
    // when the frame is entered, so a dropped action is never reached.
    bool _boundToAction = false;
};

class ZOrderFrame : public Frame {
public:
    static ZOrderFrame* create();
    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setZOrder(int zorder) { _zorder = zorder; }
    int getZOrder() const { return _zorder; }

protected:
    int _zorder = 0;
};

class BlendFuncFrame : public Frame {
public:
    static BlendFuncFrame* create();
    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

protected:
    BlendFunc _blendFunc{1, 0x0303};
};

} // namespace timeline
} // namespace talvik2d
