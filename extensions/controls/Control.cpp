#include "extensions/controls/Control.h"

#include <new>
#include <vector>

#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventListenerTouchOneByOne.h"
#include "runtime/ScriptEngineProtocol.h"
#include "runtime/ScriptEngineRegistry.h"
#include "runtime/Touch.h"
#include "widgets/RetainGuard.h"

namespace talvik2d {
namespace extension {

Control* Control::create() {
    auto* control = new (std::nothrow) Control();
    if (control && control->init()) {
        control->autorelease();
        return control;
    }
    delete control;
    return nullptr;
}

Control::Control() = default;

Control::~Control() {
    // The dispatcher it joined: a control freed after the director ended must not make a new director.
    _touchListener.reset();
}

bool Control::init() {
    if (!Layer::init()) return false;
    _state = State::NORMAL;
    setEnabled(true);
    setSelected(false);
    setHighlighted(false);
    EventDispatcher* dispatcher = _services->eventDispatcher ? _services->eventDispatcher : Director::getInstance()->getEventDispatcher();
    _touchListener.keep(dispatcher, EventListenerTouchOneByOne::create());
    _touchListener->setSwallowTouches(true);
    _touchListener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    _touchListener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    _touchListener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    _touchListener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    dispatcher->addEventListenerWithSceneGraphPriority(_touchListener.get(), this);
    return true;
}

void Control::setEnabled(bool enabled) {
    _enabled = enabled;
    _state = enabled ? State::NORMAL : State::DISABLED;
    needsLayout();
}

void Control::setSelected(bool selected) {
    _selected = selected;
    needsLayout();
}

void Control::setHighlighted(bool highlighted) {
    _highlighted = highlighted;
    needsLayout();
}

void Control::sendActionsForControlEvents(EventType events) {
    ui::RetainGuard keep(this);
    const int mask = static_cast<int>(events);
    for (int i = 0; i < kEventBits; ++i) {
        if (!(mask & (1 << i))) continue;
        // A copy with its records held: a handler may add or remove records, or drop this control.
        const Vector<Invocation*> records = dispatchListForControlEvent(1 << i);
        for (Invocation* invocation : records) invocation->invoke(this);
        if (_scriptType == static_cast<int>(ScriptKind::OTHER)) {
            if (ScriptEngineProtocol* engine = ScriptEngineRegistry::getInstalledEngine()) {
                int sent = mask;
                BasicScriptData data(this, &sent);
                ScriptEvent event(kControlEvent, &data);
                engine->sendEvent(&event);
            }
        }
    }
}

void Control::addTargetWithActionForControlEvents(Ref* target, Handler action, EventType events) {
    for (int i = 0; i < kEventBits; ++i)
        if (static_cast<int>(events) & (1 << i)) addTargetWithActionForControlEvent(target, action, 1 << i);
}

void Control::removeTargetWithActionForControlEvents(Ref* target, Handler action, EventType events) {
    for (int i = 0; i < kEventBits; ++i)
        if (static_cast<int>(events) & (1 << i)) removeTargetWithActionForControlEvent(target, action, 1 << i);
}

void Control::addTargetWithActionForControlEvent(Ref* target, Handler action, int controlEvent) {
    if (Invocation* invocation = Invocation::create(target, action, controlEvent))
        dispatchListForControlEvent(controlEvent).pushBack(invocation);
}

void Control::removeTargetWithActionForControlEvent(Ref* target, Handler action, int controlEvent) {
    Vector<Invocation*>& list = dispatchListForControlEvent(controlEvent);
    if (!target && !action) {
        list.clear();
        return;
    }
    std::vector<Invocation*> matching;
    for (Invocation* invocation : list) {
        const bool sameTarget = !target || invocation->getTarget() == target;
        const bool sameAction = !action || invocation->getAction() == action;
        if (sameTarget && sameAction) matching.push_back(invocation);
    }
    for (Invocation* invocation : matching) list.eraseObject(invocation);
}

Vector<Invocation*>& Control::dispatchListForControlEvent(int controlEvent) {
    std::unique_ptr<Vector<Invocation*>>& list = _dispatchTable[controlEvent];
    if (!list) list.reset(new Vector<Invocation*>());
    return *list;
}

void Control::setOpacityModifyRGB(bool value) {
    _isOpacityModifyRGB = value;
    for (Node* child : getChildren()) child->setOpacityModifyRGB(value);
}

Vec2 Control::getTouchLocation(Touch* touch) {
    if (!touch) return Vec2();
    return convertToNodeSpace(touch->getLocation());
}

bool Control::isTouchInside(Touch* touch) {
    if (!touch || !getParent()) return false;
    const Vec2 location = getParent()->convertToNodeSpace(touch->getLocation());
    return getBoundingBox().containsPoint(location);
}

bool Control::hasVisibleParents() const {
    for (const Node* parent = getParent(); parent; parent = parent->getParent())
        if (!parent->isVisible()) return false;
    return true;
}

} // namespace extension
} // namespace talvik2d
