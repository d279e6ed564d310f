#include "scene/actions/ActionComposite.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/Limits.h"
#include "scene/actions/ActionInstant.h"
#include "scene/graph/Node.h"

namespace talvik2d {

namespace {
constexpr float kCompositeEpsilon = 1.1920929e-7f; // 2^-23

// Folds actions into left-nested pairs made by makePair; a single action is paired with an ExtraAction.
// The list ends at its first null. Null when the list is empty or a pair cannot be made.
template <class Pair> Pair* foldIntoPairs(const std::vector<FiniteTimeAction*>& actions) {
    size_t count = 0;
    while (count < actions.size() && actions[count]) ++count;
    if (count == 0) return nullptr;
    if (count == 1) return Pair::createWithTwoActions(actions[0], ExtraAction::create());
    FiniteTimeAction* prev = actions[0];
    for (size_t i = 1; i < count && prev; ++i) prev = Pair::createWithTwoActions(prev, actions[i]);
    return static_cast<Pair*>(prev);
}

// init(vector) of a pair: the same fold, the last pair made by initWithTwoActions on self.
template <class Pair> bool initPairFromList(Pair* self, const Vector<FiniteTimeAction*>& actions) {
    const ssize_t count = actions.size();
    if (count == 0) return false;
    if (count == 1) return self->initWithTwoActions(actions.at(0), ExtraAction::create());
    FiniteTimeAction* prev = actions.at(0);
    for (ssize_t i = 1; i < count - 1 && prev; ++i) prev = Pair::createWithTwoActions(prev, actions.at(i));
    return self->initWithTwoActions(prev, actions.at(count - 1));
}

template <class Pair> Pair* createPairFromList(const Vector<FiniteTimeAction*>& actions) {
    return createAutoreleased<Pair>([&](Pair* p) { return p->init(actions); });
}

template <class T> T* cloneOrNull(const T* action) { return action ? action->clone() : nullptr; }
} // namespace

// ExtraAction

ExtraAction* ExtraAction::create() {
    return createAutoreleased<ExtraAction>([](ExtraAction*) { return true; });
}

ExtraAction* ExtraAction::clone() const { return ExtraAction::create(); }

ExtraAction* ExtraAction::reverse() const { return ExtraAction::create(); }

// Sequence

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions) {
    return foldIntoPairs<Sequence>(std::vector<FiniteTimeAction*>(actions));
}

Sequence* Sequence::create(const Vector<FiniteTimeAction*>& actions) { return createPairFromList<Sequence>(actions); }

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    return createAutoreleased<Sequence>([&](Sequence* s) { return s->initWithTwoActions(first, second); });
}

Sequence::~Sequence() {
    safeRelease(_actions[0]);
    safeRelease(_actions[1]);
}

bool Sequence::init(const Vector<FiniteTimeAction*>& actions) { return initPairFromList(this, actions); }

bool Sequence::initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    if (!first || !second || !acceptsInner(first) || !acceptsInner(second)) return false;
    ActionInterval::initWithDuration(first->getDuration() + second->getDuration());
    replaceInner(_actions[0], first);
    replaceInner(_actions[1], second);
    return true;
}

Action* Sequence::innerAction(int index) const { return index == 0 || index == 1 ? _actions[index] : nullptr; }

Sequence* Sequence::clone() const {
    FiniteTimeAction* first = cloneOrNull(_actions[0]);
    FiniteTimeAction* second = cloneOrNull(_actions[1]);
    return createWithTwoActions(first, second);
}

Sequence* Sequence::reverse() const {
    FiniteTimeAction* second = _actions[1] ? _actions[1]->reverse() : nullptr;
    FiniteTimeAction* first = _actions[0] ? _actions[0]->reverse() : nullptr;
    return createWithTwoActions(second, first);
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // A sequence never initialised (made by a script constructor) has no actions to split between; a first action
    // that never ends holds the whole sequence (Infinity / Infinity would be no split at all).
    const float first = _actions[0] ? _actions[0]->getDuration() : _duration;
    _splitPoint = _actions[0] && std::isfinite(first) ? first / _duration : 1.0f;
    _lastPlayed = -1;
}

void Sequence::stop() {
    if (_lastPlayed != -1) _actions[_lastPlayed]->stop();
    ActionInterval::stop();
}

void Sequence::update(float t) {
    if (!_actions[0] || !_actions[1]) return;
    int found;
    float newT;
    const float first = _actions[0]->getDuration();
    if (std::isinf(_duration) && std::isfinite(first)) {
        // A finite first action in a sequence of no finite length: a fraction of the whole says nothing of where
        // the first one ends, the time played does.
        found = _elapsed < first ? 0 : 1;
        newT = found == 0 ? (first > 0.0f ? _elapsed / first : 1.0f)
                          : std::min(1.0f, (_elapsed - first) / _actions[1]->getDuration());
    } else if (t < _splitPoint) {
        found = 0;
        newT = _splitPoint != 0.0f ? t / _splitPoint : 1.0f;
    } else {
        found = 1;
        newT = _splitPoint == 1.0f ? 1.0f : (t - _splitPoint) / (1.0f - _splitPoint);
    }
    if (found == 0 && _lastPlayed == 1) {
        // Time went back across the split.
        updateOnBehalf(_actions[1], 0.0f);
        _actions[1]->stop();
    } else if (found == 1 && _lastPlayed == -1) {
        _actions[0]->startWithTarget(_target);
        updateOnBehalf(_actions[0], 1.0f);
        _actions[0]->stop();
    } else if (found == 1 && _lastPlayed == 0) {
        updateOnBehalf(_actions[0], 1.0f);
        _actions[0]->stop();
    }
    FiniteTimeAction* current = _actions[found];
    if (found == _lastPlayed && current->isDone()) return;
    if (found != _lastPlayed) current->startWithTarget(_target);
    updateOnBehalf(current, newT);
    _lastPlayed = found;
}

// Spawn

Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> actions) {
    return foldIntoPairs<Spawn>(std::vector<FiniteTimeAction*>(actions));
}

Spawn* Spawn::create(const Vector<FiniteTimeAction*>& actions) { return createPairFromList<Spawn>(actions); }

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    return createAutoreleased<Spawn>([&](Spawn* s) { return s->initWithTwoActions(first, second); });
}

Spawn::~Spawn() {
    safeRelease(_one);
    safeRelease(_two);
}

bool Spawn::init(const Vector<FiniteTimeAction*>& actions) { return initPairFromList(this, actions); }

bool Spawn::initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    if (!first || !second || !acceptsInner(first) || !acceptsInner(second)) return false;
    const float d1 = first->getDuration();
    const float d2 = second->getDuration();
    ActionInterval::initWithDuration(std::max(d1, d2));
    FiniteTimeAction* one = first;
    FiniteTimeAction* two = second;
    if (d1 > d2) {
        two = Sequence::createWithTwoActions(second, DelayTime::create(d1 - d2));
    } else if (d1 < d2) {
        one = Sequence::createWithTwoActions(first, DelayTime::create(d2 - d1));
    }
    if (!one || !two) return false;
    replaceInner(_one, one);
    replaceInner(_two, two);
    return true;
}

Action* Spawn::innerAction(int index) const { return index == 0 ? _one : index == 1 ? _two : nullptr; }

Spawn* Spawn::clone() const { return createWithTwoActions(cloneOrNull(_one), cloneOrNull(_two)); }

Spawn* Spawn::reverse() const {
    FiniteTimeAction* one = _one ? _one->reverse() : nullptr;
    FiniteTimeAction* two = _two ? _two->reverse() : nullptr;
    return createWithTwoActions(one, two);
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (_one) _one->startWithTarget(target);
    if (_two) _two->startWithTarget(target);
}

void Spawn::stop() {
    if (_one) _one->stop();
    if (_two) _two->stop();
    ActionInterval::stop();
}

void Spawn::update(float t) {
    if (_one) updateOnBehalf(_one, t);
    if (_two) updateOnBehalf(_two, t);
}

// Repeat

Repeat* Repeat::create(FiniteTimeAction* action, unsigned int times) {
    return createAutoreleased<Repeat>([&](Repeat* r) { return r->initWithAction(action, times); });
}

bool Repeat::initWithAction(FiniteTimeAction* action, unsigned int times) {
    if (!action || !acceptsInner(action)) return false;
    if (!withinLimit("Repeat", "repetitions", times, limits::REPEATS)) return false;
    ActionInterval::initWithDuration(action->getDuration() * static_cast<float>(times));
    _repeatCount = times;
    setInnerAction(action);
    _innerIsInstant = dynamic_cast<ActionInstant*>(action) != nullptr;
    _completed = 0;
    return true;
}

Repeat* Repeat::clone() const { return _innerAction ? Repeat::create(_innerAction->clone(), _repeatCount) : nullptr; }

Repeat* Repeat::reverse() const {
    return _innerAction ? Repeat::create(_innerAction->reverse(), _repeatCount) : nullptr;
}

void Repeat::startWithTarget(Node* target) {
    _completed = 0;
    const float innerDuration = _innerAction ? _innerAction->getDuration() : 0.0f;
    _nextBoundary = innerDuration / _duration;
    ActionInterval::startWithTarget(target);
    if (_innerAction) _innerAction->startWithTarget(target);
}

void Repeat::stop() {
    if (_innerAction) _innerAction->stop();
    ActionInterval::stop();
}

void Repeat::update(float t) {
    if (!_innerAction) return;
    // Zero repetitions are done at once; an inner action of (nearly) no duration would otherwise run once.
    if (_repeatCount == 0) return;
    const float share = _innerAction->getDuration() / _duration;
    if (t >= _nextBoundary) {
        while (_completed < _repeatCount) {
            updateOnBehalf(_innerAction, 1.0f);
            ++_completed;
            _innerAction->stop();
            _innerAction->startWithTarget(_target);
            _nextBoundary = share * static_cast<float>(_completed + 1);
            if (t < _nextBoundary) break;
        }
        // The final repetition ends exactly in the last frame.
        if (std::fabs(t - 1.0f) < kCompositeEpsilon && _completed < _repeatCount) {
            updateOnBehalf(_innerAction, 1.0f);
            ++_completed;
        }
        if (_innerIsInstant) return;
        if (_completed == _repeatCount) {
            _innerAction->stop();
        } else {
            updateOnBehalf(_innerAction, t - (_nextBoundary - share));
        }
    } else {
        updateOnBehalf(_innerAction, std::fmod(static_cast<float>(_repeatCount) * t, 1.0f));
    }
}

// RepeatForever

RepeatForever* RepeatForever::create(ActionInterval* action) {
    return createAutoreleased<RepeatForever>([&](RepeatForever* r) { return r->initWithAction(action); });
}

bool RepeatForever::initWithAction(ActionInterval* action) {
    if (!action || !acceptsInner(action)) return false;
    setInnerAction(action);
    return true;
}

RepeatForever* RepeatForever::clone() const {
    return _innerAction ? RepeatForever::create(_innerAction->clone()) : nullptr;
}

RepeatForever* RepeatForever::reverse() const {
    return _innerAction ? RepeatForever::create(_innerAction->reverse()) : nullptr;
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (_innerAction) _innerAction->startWithTarget(target);
}

void RepeatForever::step(float dt) {
    if (!_innerAction) return;
    _innerAction->step(dt);
    if (!_innerAction->isDone()) return;
    const float innerDuration = _innerAction->getDuration();
    float overshoot = _innerAction->getElapsed() - innerDuration;
    if (overshoot > innerDuration) overshoot = std::fmod(overshoot, innerDuration);
    _innerAction->startWithTarget(_target);
    _innerAction->step(0.0f);
    _innerAction->step(overshoot);
}

// DelayTime

DelayTime* DelayTime::create(float duration) {
    return createAutoreleased<DelayTime>([&](DelayTime* d) { return d->initWithDuration(duration); });
}

DelayTime* DelayTime::clone() const { return DelayTime::create(_duration); }

DelayTime* DelayTime::reverse() const { return DelayTime::create(_duration); }

// ReverseTime

ReverseTime* ReverseTime::create(FiniteTimeAction* action) {
    if (!action) return nullptr;
    FiniteTimeAction* copy = action->clone();
    return createAutoreleased<ReverseTime>([&](ReverseTime* r) { return r->initWithAction(copy); });
}

bool ReverseTime::initWithAction(FiniteTimeAction* action) {
    if (!action || !acceptsInner(action)) return false;
    ActionInterval::initWithDuration(action->getDuration());
    setInnerAction(action);
    return true;
}

ReverseTime* ReverseTime::clone() const { return _innerAction ? ReverseTime::create(_innerAction) : nullptr; }

ActionInterval* ReverseTime::reverse() const {
    FiniteTimeAction* copy = cloneOrNull(_innerAction);
    if (auto* interval = dynamic_cast<ActionInterval*>(copy)) return interval;
    return copy ? Sequence::createWithTwoActions(copy, ExtraAction::create()) : nullptr;
}

void ReverseTime::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (_innerAction) _innerAction->startWithTarget(target);
}

void ReverseTime::stop() {
    if (_innerAction) _innerAction->stop();
    ActionInterval::stop();
}

void ReverseTime::update(float t) {
    if (_innerAction) updateOnBehalf(_innerAction, 1.0f - t);
}

// TargetedAction

TargetedAction* TargetedAction::create(Node* target, FiniteTimeAction* action) {
    return createAutoreleased<TargetedAction>([&](TargetedAction* a) { return a->initWithTarget(target, action); });
}

TargetedAction::~TargetedAction() {
    if (!_forcedTargetHoldsThis) safeRelease(_forcedTarget);
}

bool TargetedAction::initWithTarget(Node* target, FiniteTimeAction* action) {
    if (!action || !target || !acceptsInner(action)) return false;
    ActionInterval::initWithDuration(action->getDuration());
    setForcedTarget(target);
    setInnerAction(action);
    return true;
}

TargetedAction* TargetedAction::clone() const {
    return _innerAction ? TargetedAction::create(_forcedTarget, _innerAction->clone()) : nullptr;
}

TargetedAction* TargetedAction::reverse() const {
    return _innerAction ? TargetedAction::create(_forcedTarget, _innerAction->reverse()) : nullptr;
}

void TargetedAction::setForcedTarget(Node* forcedTarget) {
    holdNode(_forcedTarget, _forcedTargetHoldsThis, forcedTarget);
}

void TargetedAction::visitNodeSlots(NodeSlotVisit visit, void* context) {
    ActionInterval::visitNodeSlots(visit, context);
    visit(this, _forcedTarget, _forcedTargetHoldsThis, context);
}

void TargetedAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (_innerAction && _forcedTarget) _innerAction->startWithTarget(_forcedTarget);
}

void TargetedAction::stop() {
    if (_innerAction) _innerAction->stop();
}

void TargetedAction::update(float t) {
    // Without a forced target the inner action was never started.
    if (_innerAction && _innerAction->getTarget()) updateOnBehalf(_innerAction, t);
}

} // namespace talvik2d
