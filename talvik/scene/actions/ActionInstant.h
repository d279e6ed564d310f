#pragma once

#include <functional>

#include "runtime/Vec2.h"
#include "scene/actions/Action.h"

namespace talvik2d {

// A finite action that does all its work in its first step and is then done.
class ActionInstant : public FiniteTimeAction {
public:
    ActionInstant* clone() const override { return nullptr; }
    ActionInstant* reverse() const override { return nullptr; }
    bool isDone() const override { return true; }
    void step(float dt) override;
    void update(float /*t*/) override {}
};

// An instant action of one class with no parameters; Reversed names the class its reverse makes.
template <class Self, class Reversed = Self> class ParameterlessInstant : public ActionInstant {
public:
    static Self* create() {
        return createAutoreleased<Self>([](Self*) { return true; });
    }
    ActionInstant* clone() const override { return Self::create(); }
    ActionInstant* reverse() const override { return Reversed::create(); }
};

class Hide;

class Show : public ParameterlessInstant<Show, Hide> {
public:
    void update(float t) override;
};

class Hide : public ParameterlessInstant<Hide, Show> {
public:
    void update(float t) override;
};

class ToggleVisibility : public ParameterlessInstant<ToggleVisibility> {
public:
    void update(float t) override;
};

// Removes its target from the parent, with or without cleanup.
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool isNeedCleanUp = true);
    bool init(bool isNeedCleanUp);
    RemoveSelf* clone() const override;
    RemoveSelf* reverse() const override;
    void update(float t) override;

protected:
    bool _cleanupOnRemove = true;
};

// Flips a sprite horizontally; on a node that is not a sprite it only logs.
class FlipX : public ActionInstant {
public:
    static FlipX* create(bool x);
    bool initWithFlipX(bool x);
    FlipX* clone() const override;
    FlipX* reverse() const override;
    void update(float t) override;

protected:
    bool _flipped = false;
};

class FlipY : public ActionInstant {
public:
    static FlipY* create(bool y);
    bool initWithFlipY(bool y);
    FlipY* clone() const override;
    FlipY* reverse() const override;
    void update(float t) override;

protected:
    bool _flipped = false;
};

class Place : public ActionInstant {
public:
    static Place* create(const Vec2& position);
    bool initWithPosition(const Vec2& position);
    Place* clone() const override;
    Place* reverse() const override;
    void update(float t) override;

protected:
    Vec2 _position;
};

// Calls back into game code; an empty callback does nothing.
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(const std::function<void()>& callback);
    bool initWithFunction(const std::function<void()>& callback);
    CallFunc* clone() const override;
    CallFunc* reverse() const override;
    void update(float t) override;
    virtual void execute();

protected:
    std::function<void()> _callback;
};

// Calls back with the node the action runs on.
class CallFuncN : public CallFunc {
public:
    static CallFuncN* create(const std::function<void(Node*)>& callback);
    bool initWithFunction(const std::function<void(Node*)>& callback);
    CallFuncN* clone() const override;
    void execute() override;

protected:
    std::function<void(Node*)> _nodeCallback;
};

} // namespace talvik2d
