#pragma once

#include <cstdint>
#include <new>
#include <string>

#include "runtime/Rect.h"
#include "runtime/Ref.h"
#include "runtime/Vec2.h"
#include "scene/graph/NodeUserObject.h"

namespace talvik2d {

class Node;
class ActionInterval;

// Allocates a T, runs init on it and autoreleases it; null (and the object freed) when init fails.
template <class T, class Init> T* createAutoreleased(Init&& init) {
    T* object = new (std::nothrow) T();
    if (object && init(object)) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

// Stores value in slot, retaining it and releasing what the slot held; nothing when it is already there.
// The slot holds the new value before the old one is released, so a destructor that runs meanwhile never
// sees a freed object there.
template <class T> void replaceRetained(T*& slot, T* value) {
    if (slot == value) return;
    safeRetain(value);
    T* old = slot;
    slot = value;
    safeRelease(old);
}

// replaceRetained for a composite's inner action; the one replaced takes back its hold on the node it ran on.
template <class T> void replaceInner(T*& slot, T* value) {
    T* old = slot;
    if (old == value) return;
    safeRetain(old);
    replaceRetained(slot, value);
    if (old) {
        old->leftComposite();
        old->release();
    }
}

// Changes one node over time: started on a target, stepped once per frame by the action manager with the
// frame's delta, stopped and dropped once it reports done. An action holds its target until it stops and its
// original target while it lives: a script may start one by hand on a node nothing else keeps. A target whose
// user object is the action itself, or a composite running it, holds the action already: the action keeps it
// without a reference (the two would keep each other alive), takes one if the node lets go of it, and forgets
// the node when it goes.
class Action : public Ref, public Clonable, public NodeUserObject {
public:
    static constexpr int INVALID_TAG = -1;

    Action();
    ~Action() override;

    virtual std::string getDescription() const;
    Action* clone() const override { return nullptr; }
    virtual Action* reverse() const { return nullptr; }
    virtual bool isDone() const { return true; }
    virtual void startWithTarget(Node* target);
    virtual void stop() { setTarget(nullptr); }
    virtual void step(float /*dt*/) {}
    // t is the normalised progress, 0 at the start and 1 at the end.
    virtual void update(float /*t*/) {}
    // Whether this action is `action` or runs it inside (composites look through their inner actions).
    bool holds(const Action* action) const;
    // The actions this one runs inside it (composites' own), by index; null past the last.
    virtual Action* innerAction(int /*index*/) const { return nullptr; }
    // An inner action that holds this one would make it run, clone and reverse itself without end (and keep
    // itself alive): refused, with a log line.
    bool acceptsInner(const Action* inner) const;

    Node* getTarget() const { return _target; }
    void setTarget(Node* target);
    Node* getOriginalTarget() const { return _originalTarget; }
    void setOriginalTarget(Node* target);
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    unsigned int getFlags() const { return _flags; }
    void setFlags(unsigned int flags) { _flags = flags; }
    int getScriptType() const { return _scriptType; }

    // The node took this action as its user object: a target slot that names the node stops holding it, in
    // this action and in every action it runs inside.
    void becameUserObjectOf(Node* node);
    void userObjectLetGo(Node* node, bool nodeDestroyed) override;
    // This action left the composite it ran inside: a node that no longer holds it through its user object is
    // held again.
    void leftComposite();

protected:
    // Updates action with value, first offering the update to the script host when this action was
    // created while the script host was installed; a handled offer replaces the native update.
    void updateOnBehalf(Action* action, float value);

    // Calls visit on each slot of this action that holds a node, with the slot's flag (set while the node holds
    // this action through its user object, when the slot holds no reference): the target and the original
    // target, and what a subclass adds.
    using NodeSlotVisit = void (*)(const Action* action, Node*& slot, bool& nodeHoldsAction, void* context);
    virtual void visitNodeSlots(NodeSlotVisit visit, void* context);
    // Stores node in a slot of this action: with a reference, unless the node holds this action through its
    // user object.
    void holdNode(Node*& slot, bool& nodeHoldsAction, Node* node) const;

    Node* _originalTarget = nullptr;
    Node* _target = nullptr;
    // Set while the slot's node holds this action as its user object (the slot holds no reference then).
    bool _originalTargetHoldsThis = false;
    bool _targetHoldsThis = false;
    int _tag = INVALID_TAG;
    unsigned int _flags = 0;
    int _scriptType = 0;
};

// An action with a duration in seconds.
class FiniteTimeAction : public Action {
public:
    FiniteTimeAction* clone() const override { return nullptr; }
    FiniteTimeAction* reverse() const override { return nullptr; }

    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }

protected:
    float _duration = 0.0f;
};

// Runs an inner interval action with its time scaled by a factor. Open-ended: not for sequences.
class Speed : public Action {
public:
    static Speed* create(ActionInterval* action, float speed);
    ~Speed() override;

    bool initWithAction(ActionInterval* action, float speed);
    Speed* clone() const override;
    Speed* reverse() const override;
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;

    float getSpeed() const { return _speed; }
    void setSpeed(float speed) { _speed = speed; }
    ActionInterval* getInnerAction() const { return _innerAction; }
    void setInnerAction(ActionInterval* action);
    Action* innerAction(int index) const override;

protected:
    float _speed = 0.0f;
    ActionInterval* _innerAction = nullptr;
};

// Moves its target (a container) so that the followed node stays at the centre of the window, optionally
// kept inside a world rectangle. Done once the followed node stops running.
class Follow : public Action {
public:
    // A zero rectangle means no boundary.
    static Follow* create(Node* followedNode, const Rect& rect = Rect::ZERO);
    ~Follow() override;

    bool initWithTarget(Node* followedNode, const Rect& rect = Rect::ZERO);
    Follow* clone() const override;
    Follow* reverse() const override;
    bool isDone() const override;
    void stop() override;
    void step(float dt) override;

    bool isBoundarySet() const { return _boundarySet; }
    void setBoundarySet(bool value) { _boundarySet = value; }

protected:
    Node* _followedNode = nullptr;
    bool _boundarySet = false;
    bool _pinned = false;
    Vec2 _halfWinSize;
    Vec2 _winSize;
    float _boundLeft = 0.0f;
    float _boundRight = 0.0f;
    float _boundTop = 0.0f;
    float _boundBottom = 0.0f;
    Rect _worldRect;
};

} // namespace talvik2d
