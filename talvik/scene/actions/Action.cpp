#include "scene/actions/Action.h"

#include <algorithm>

#include "runtime/Director.h"
#include "runtime/Log.h"
#include "runtime/ScriptEngineRegistry.h"
#include "runtime/StringUtils.h"
#include "scene/actions/ActionInterval.h"
#include "scene/graph/Node.h"

namespace talvik2d {

namespace {
constexpr int kActionUpdateEvent = 0;
} // namespace

Action::Action() : _scriptType(static_cast<int>(ScriptEngineRegistry::currentScriptKind())) {}

Action::~Action() {
    if (!_targetHoldsThis) safeRelease(_target);
    if (!_originalTargetHoldsThis) safeRelease(_originalTarget);
}

std::string Action::getDescription() const { return StringUtils::format("<Action | Tag = %d", _tag); }

void Action::startWithTarget(Node* target) {
    setOriginalTarget(target);
    setTarget(target);
}

bool Action::acceptsInner(const Action* inner) const {
    if (!inner || !inner->holds(this)) return true;
    log("%s: an action cannot run inside itself; refused", getDescription().c_str());
    return false;
}

bool Action::holds(const Action* action) const {
    if (action == this) return true;
    for (int i = 0; const Action* inner = innerAction(i); ++i)
        if (inner->holds(action)) return true;
    return false;
}

namespace {
// Calls visit on the action and on every action it runs inside, to any depth.
template <class Visit> void visitTree(Action* action, const Visit& visit) {
    visit(action);
    for (int i = 0; Action* inner = action->innerAction(i); ++i) visitTree(inner, visit);
}

// Whether the node holds the action through its user object: the action itself or a composite running it.
bool userObjectHolds(Node* node, const Action* action) {
    const auto* owner = node ? dynamic_cast<const Action*>(node->getUserObject()) : nullptr;
    return owner && owner->holds(action);
}

void nodeLetGo(Node*& slot, bool& nodeHoldsAction, Node* node, bool nodeDestroyed) {
    if (slot != node || !nodeHoldsAction) return;
    nodeHoldsAction = false;
    if (nodeDestroyed)
        slot = nullptr;
    else
        node->retain();
}

void nodeTookAction(Node*& slot, bool& nodeHoldsAction, Node* node) {
    if (slot != node || nodeHoldsAction) return;
    nodeHoldsAction = true;
    // Later, not now: the reference given back may be the node's last, and the node is still at work.
    node->autorelease();
}
} // namespace

void Action::setTarget(Node* target) { holdNode(_target, _targetHoldsThis, target); }

void Action::setOriginalTarget(Node* target) { holdNode(_originalTarget, _originalTargetHoldsThis, target); }

void Action::holdNode(Node*& slot, bool& nodeHoldsAction, Node* node) const {
    if (slot == node) return;
    const bool holdsAction = userObjectHolds(node, this);
    if (!holdsAction) safeRetain(node);
    Node* old = slot;
    const bool oldHeldAction = nodeHoldsAction;
    slot = node;
    nodeHoldsAction = holdsAction;
    if (!oldHeldAction) safeRelease(old);
}

void Action::visitNodeSlots(NodeSlotVisit visit, void* context) {
    visit(this, _target, _targetHoldsThis, context);
    visit(this, _originalTarget, _originalTargetHoldsThis, context);
}

void Action::becameUserObjectOf(Node* node) {
    visitTree(this, [node](Action* a) {
        a->visitNodeSlots(
            [](const Action*, Node*& slot, bool& held, void* n) { nodeTookAction(slot, held, static_cast<Node*>(n)); },
            node);
    });
}

void Action::userObjectLetGo(Node* node, bool nodeDestroyed) {
    struct LetGo {
        Node* node;
        bool destroyed;
    } letGo{node, nodeDestroyed};
    visitTree(this, [&letGo](Action* a) {
        a->visitNodeSlots(
            [](const Action*, Node*& slot, bool& held, void* context) {
                const auto* g = static_cast<LetGo*>(context);
                nodeLetGo(slot, held, g->node, g->destroyed);
            },
            &letGo);
    });
}

void Action::leftComposite() {
    visitTree(this, [](Action* a) {
        a->visitNodeSlots(
            [](const Action* owner, Node*& slot, bool& held, void*) {
                if (held && !userObjectHolds(slot, owner)) nodeLetGo(slot, held, slot, false);
            },
            nullptr);
    });
}

void Action::updateOnBehalf(Action* action, float value) {
    if (!action) return;
    if (_scriptType == static_cast<int>(ScriptKind::JAVASCRIPT) &&
        ScriptEngineRegistry::sendActionEventToJS(action, kActionUpdateEvent, &value))
        return;
    action->update(value);
}

// Speed

Speed* Speed::create(ActionInterval* action, float speed) {
    return createAutoreleased<Speed>([&](Speed* s) { return s->initWithAction(action, speed); });
}

Speed::~Speed() { safeRelease(_innerAction); }

bool Speed::initWithAction(ActionInterval* action, float speed) {
    if (!action || !acceptsInner(action)) return false;
    setInnerAction(action);
    _speed = speed;
    return true;
}

Speed* Speed::clone() const { return _innerAction ? Speed::create(_innerAction->clone(), _speed) : nullptr; }

Speed* Speed::reverse() const { return _innerAction ? Speed::create(_innerAction->reverse(), _speed) : nullptr; }

bool Speed::isDone() const { return !_innerAction || _innerAction->isDone(); }

void Speed::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    if (_innerAction) _innerAction->startWithTarget(target);
}

void Speed::stop() {
    if (_innerAction) _innerAction->stop();
    Action::stop();
}

void Speed::step(float dt) {
    if (_innerAction) _innerAction->step(dt * _speed);
}

void Speed::setInnerAction(ActionInterval* action) {
    if (acceptsInner(action)) replaceInner(_innerAction, action);
}

Action* Speed::innerAction(int index) const { return index == 0 ? _innerAction : nullptr; }

// Follow

Follow* Follow::create(Node* followedNode, const Rect& rect) {
    return createAutoreleased<Follow>([&](Follow* f) { return f->initWithTarget(followedNode, rect); });
}

Follow::~Follow() { safeRelease(_followedNode); }

bool Follow::initWithTarget(Node* followedNode, const Rect& rect) {
    if (!followedNode) return false;
    replaceRetained(_followedNode, followedNode);
    _worldRect = rect;
    _boundarySet =
        !(rect.origin.x == 0.0f && rect.origin.y == 0.0f && rect.size.width == 0.0f && rect.size.height == 0.0f);
    _pinned = false;
    const Size& win = Director::getInstance()->getWinSize();
    _winSize = Vec2(win.width, win.height);
    _halfWinSize = _winSize * 0.5f;
    if (_boundarySet) {
        _boundLeft = -((rect.origin.x + rect.size.width) - _winSize.x);
        _boundRight = -rect.origin.x;
        _boundTop = -rect.origin.y;
        _boundBottom = -((rect.origin.y + rect.size.height) - _winSize.y);
        if (_boundRight < _boundLeft) _boundRight = _boundLeft = (_boundLeft + _boundRight) / 2;
        if (_boundTop < _boundBottom) _boundTop = _boundBottom = (_boundTop + _boundBottom) / 2;
        if (_boundTop == _boundBottom && _boundLeft == _boundRight) _pinned = true;
    }
    return true;
}

Follow* Follow::clone() const { return Follow::create(_followedNode, _worldRect); }

Follow* Follow::reverse() const { return clone(); }

bool Follow::isDone() const { return !_followedNode || !_followedNode->isRunning(); }

void Follow::stop() { Action::stop(); }

void Follow::step(float /*dt*/) {
    if (!_target || !_followedNode) return;
    const Vec2 p = _halfWinSize - _followedNode->getPosition();
    if (_boundarySet) {
        if (_pinned) return;
        const float x = std::clamp(p.x, std::min(_boundLeft, _boundRight), std::max(_boundLeft, _boundRight));
        const float y = std::clamp(p.y, std::min(_boundTop, _boundBottom), std::max(_boundTop, _boundBottom));
        _target->setPosition(Vec2(x, y));
    } else {
        _target->setPosition(p);
    }
}

} // namespace talvik2d
