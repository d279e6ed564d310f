#pragma once

#include <initializer_list>

#include "runtime/ArgumentList.h"
#include "runtime/Vector.h"
#include "scene/actions/ActionInterval.h"

namespace talvik2d {

// The empty action that completes a pair when a list has one element.
class ExtraAction : public FiniteTimeAction {
public:
    static ExtraAction* create();
    ExtraAction* clone() const override;
    ExtraAction* reverse() const override;
    void step(float /*dt*/) override {}
    void update(float /*t*/) override {}
};

// Holds one retained inner action; the base of the composites that wrap a single action.
template <class Inner> class ActionWithInner : public ActionInterval {
public:
    ~ActionWithInner() override { safeRelease(_innerAction); }
    Inner* getInnerAction() const { return _innerAction; }
    void setInnerAction(Inner* action) {
        if (this->acceptsInner(action)) replaceInner(_innerAction, action);
    }
    Action* innerAction(int index) const override { return index == 0 ? _innerAction : nullptr; }

protected:
    Inner* _innerAction = nullptr;
};

// Runs two actions one after the other; longer lists fold into left-nested pairs.
class Sequence : public ActionInterval {
public:
    static Sequence* create(std::initializer_list<FiniteTimeAction*> actions);
    // create(a, b, c) or create(a, b, c, nullptr).
    template <class... More, class = ArgumentListOf<FiniteTimeAction, More...>>
    static Sequence* create(FiniteTimeAction* first, More... more) {
        return create(argumentList<FiniteTimeAction>(first, more...));
    }
    static Sequence* create(const Vector<FiniteTimeAction*>& actions);
    static Sequence* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);
    ~Sequence() override;

    bool init(const Vector<FiniteTimeAction*>& actions);
    bool initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);

    Sequence* clone() const override;
    Sequence* reverse() const override;
    Action* innerAction(int index) const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

    FiniteTimeAction* getFirstAction() const { return _actions[0]; }
    FiniteTimeAction* getSecondAction() const { return _actions[1]; }

protected:
    FiniteTimeAction* _actions[2] = {nullptr, nullptr};
    float _splitPoint = 0.0f;
    int _lastPlayed = -1;
};

// Runs two actions at once; the shorter one is padded with a delay.
class Spawn : public ActionInterval {
public:
    static Spawn* create(std::initializer_list<FiniteTimeAction*> actions);
    // create(a, b, c) or create(a, b, c, nullptr).
    template <class... More, class = ArgumentListOf<FiniteTimeAction, More...>>
    static Spawn* create(FiniteTimeAction* first, More... more) {
        return create(argumentList<FiniteTimeAction>(first, more...));
    }
    static Spawn* create(const Vector<FiniteTimeAction*>& actions);
    static Spawn* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);
    ~Spawn() override;

    bool init(const Vector<FiniteTimeAction*>& actions);
    bool initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);

    Spawn* clone() const override;
    Spawn* reverse() const override;
    Action* innerAction(int index) const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

    FiniteTimeAction* getOne() const { return _one; }
    FiniteTimeAction* getTwo() const { return _two; }

protected:
    FiniteTimeAction* _one = nullptr;
    FiniteTimeAction* _two = nullptr;
};

// Runs an action a fixed number of times.
class Repeat : public ActionWithInner<FiniteTimeAction> {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned int times);
    bool initWithAction(FiniteTimeAction* action, unsigned int times);

    Repeat* clone() const override;
    Repeat* reverse() const override;
    bool isDone() const override { return _completed == _repeatCount; }
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

    unsigned int getRepeatCount() const { return _repeatCount; }

protected:
    unsigned int _repeatCount = 0;
    unsigned int _completed = 0;
    float _nextBoundary = 0.0f;
    bool _innerIsInstant = false;
};

// Loops an interval action until it is removed.
class RepeatForever : public ActionWithInner<ActionInterval> {
public:
    static RepeatForever* create(ActionInterval* action);
    bool initWithAction(ActionInterval* action);

    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    bool isDone() const override { return false; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;
};

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);
    DelayTime* clone() const override;
    DelayTime* reverse() const override;
    void update(float /*t*/) override {}
};

// Plays its inner action backwards.
class ReverseTime : public ActionWithInner<FiniteTimeAction> {
public:
    // Keeps a clone of action.
    static ReverseTime* create(FiniteTimeAction* action);
    bool initWithAction(FiniteTimeAction* action);

    ReverseTime* clone() const override;
    // A clone of the inner action (an instant one comes paired with an ExtraAction, to be an interval).
    ActionInterval* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
};

// Runs its inner action on a forced target instead of its own.
class TargetedAction : public ActionWithInner<FiniteTimeAction> {
public:
    static TargetedAction* create(Node* target, FiniteTimeAction* action);
    ~TargetedAction() override;
    bool initWithTarget(Node* target, FiniteTimeAction* action);

    TargetedAction* clone() const override;
    TargetedAction* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

    Node* getForcedTarget() const { return _forcedTarget; }
    void setForcedTarget(Node* forcedTarget);

protected:
    void visitNodeSlots(NodeSlotVisit visit, void* context) override;

    Node* _forcedTarget = nullptr;
    bool _forcedTargetHoldsThis = false;
};

} // namespace talvik2d
