#include "scene/actions/ActionEase.h"

namespace talvik2d {

ActionEase* ActionEase::create(ActionInterval* action) {
    return createAutoreleased<ActionEase>([&](ActionEase* e) { return e->initWithAction(action); });
}

ActionEase::~ActionEase() { safeRelease(_inner); }

bool ActionEase::initWithAction(ActionInterval* action) {
    if (!action || !acceptsInner(action) || !ActionInterval::initWithDuration(action->getDuration())) return false;
    replaceInner(_inner, action);
    return true;
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (_inner) _inner->startWithTarget(target);
}

void ActionEase::stop() {
    if (_inner) _inner->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) {
    if (_inner) _inner->update(t);
}

EaseRateAction* EaseRateAction::create(ActionInterval* action, float rate) {
    return createAutoreleased<EaseRateAction>([&](EaseRateAction* e) { return e->initWithAction(action, rate); });
}

bool EaseRateAction::initWithAction(ActionInterval* action, float rate) {
    if (!ActionEase::initWithAction(action)) return false;
    _rate = rate;
    return true;
}

bool EaseElastic::initWithAction(ActionInterval* action, float period) {
    if (!ActionEase::initWithAction(action)) return false;
    _period = period;
    return true;
}

namespace {
// The reverse of an ease: Ease built around the reversed inner action with the given parameter.
template <class Ease> Ease* easeAroundReverse(ActionInterval* inner, float parameter) {
    return inner ? Ease::create(inner->reverse(), parameter) : nullptr;
}
} // namespace

EaseIn* EaseIn::reverse() const { return easeAroundReverse<EaseIn>(_inner, 1.0f / _rate); }

EaseOut* EaseOut::reverse() const { return easeAroundReverse<EaseOut>(_inner, 1.0f / _rate); }

EaseInOut* EaseInOut::reverse() const { return easeAroundReverse<EaseInOut>(_inner, _rate); }

ActionEase* EaseElasticIn::reverse() const { return easeAroundReverse<EaseElasticOut>(_inner, _period); }

ActionEase* EaseElasticOut::reverse() const { return easeAroundReverse<EaseElasticIn>(_inner, _period); }

EaseElasticInOut* EaseElasticInOut::reverse() const { return easeAroundReverse<EaseElasticInOut>(_inner, _period); }

EaseBezierAction* EaseBezierAction::create(ActionInterval* action) {
    return createAutoreleased<EaseBezierAction>([&](EaseBezierAction* e) { return e->initWithAction(action); });
}

void EaseBezierAction::setBezierParamer(float p0, float p1, float p2, float p3) {
    _p[0] = p0;
    _p[1] = p1;
    _p[2] = p2;
    _p[3] = p3;
}

namespace {
EaseBezierAction* bezierEaseWith(ActionInterval* inner, float p0, float p1, float p2, float p3) {
    EaseBezierAction* ease = inner ? EaseBezierAction::create(inner) : nullptr;
    if (ease) ease->setBezierParamer(p0, p1, p2, p3);
    return ease;
}
} // namespace

EaseBezierAction* EaseBezierAction::clone() const {
    return _inner ? bezierEaseWith(_inner->clone(), _p[0], _p[1], _p[2], _p[3]) : nullptr;
}

EaseBezierAction* EaseBezierAction::reverse() const {
    return _inner ? bezierEaseWith(_inner->reverse(), _p[3], _p[2], _p[1], _p[0]) : nullptr;
}

void EaseBezierAction::update(float t) {
    if (_inner) _inner->update(easing::cubicBezier(_p[0], _p[1], _p[2], _p[3], t));
}

} // namespace talvik2d
