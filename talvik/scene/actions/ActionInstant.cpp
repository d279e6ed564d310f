#include "scene/actions/ActionInstant.h"

#include "runtime/KeptCallback.h"
#include "scene/graph/Node.h"

namespace talvik2d {

void ActionInstant::step(float /*dt*/) { updateOnBehalf(this, 1.0f); }

void Show::update(float /*t*/) {
    if (_target) _target->setVisible(true);
}

void Hide::update(float /*t*/) {
    if (_target) _target->setVisible(false);
}

void ToggleVisibility::update(float /*t*/) {
    if (_target) _target->setVisible(!_target->isVisible());
}

// RemoveSelf

RemoveSelf* RemoveSelf::create(bool isNeedCleanUp) {
    return createAutoreleased<RemoveSelf>([&](RemoveSelf* a) { return a->init(isNeedCleanUp); });
}

bool RemoveSelf::init(bool isNeedCleanUp) {
    _cleanupOnRemove = isNeedCleanUp;
    return true;
}

RemoveSelf* RemoveSelf::clone() const { return RemoveSelf::create(_cleanupOnRemove); }

RemoveSelf* RemoveSelf::reverse() const { return RemoveSelf::create(_cleanupOnRemove); }

void RemoveSelf::update(float /*t*/) {
    if (_target) _target->removeFromParentAndCleanup(_cleanupOnRemove);
}

// Place

Place* Place::create(const Vec2& position) {
    return createAutoreleased<Place>([&](Place* a) { return a->initWithPosition(position); });
}

bool Place::initWithPosition(const Vec2& position) {
    _position = position;
    return true;
}

Place* Place::clone() const { return Place::create(_position); }

Place* Place::reverse() const { return clone(); }

void Place::update(float /*t*/) {
    if (_target) _target->setPosition(_position);
}

// CallFunc / CallFuncN

CallFunc* CallFunc::create(const std::function<void()>& callback) {
    return createAutoreleased<CallFunc>([&](CallFunc* a) { return a->initWithFunction(callback); });
}

bool CallFunc::initWithFunction(const std::function<void()>& callback) {
    _callback = callback;
    return true;
}

CallFunc* CallFunc::clone() const { return CallFunc::create(_callback); }

CallFunc* CallFunc::reverse() const { return clone(); }

void CallFunc::update(float /*t*/) { execute(); }

// A callback may initialise its action again, replacing the function that runs.
void CallFunc::execute() { callKeptCallback(_callback); }

CallFuncN* CallFuncN::create(const std::function<void(Node*)>& callback) {
    return createAutoreleased<CallFuncN>([&](CallFuncN* a) { return a->initWithFunction(callback); });
}

bool CallFuncN::initWithFunction(const std::function<void(Node*)>& callback) {
    _nodeCallback = callback;
    return true;
}

CallFuncN* CallFuncN::clone() const { return CallFuncN::create(_nodeCallback); }

// A node callback needs its node: executed before it was started, it does nothing.
void CallFuncN::execute() {
    if (_target) callKeptCallback(_nodeCallback, _target);
}

} // namespace talvik2d
