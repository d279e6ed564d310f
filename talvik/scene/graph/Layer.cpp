#include "scene/graph/Layer.h"

#include <cstdio>
#include <new>

#include "device/Device.h"
#include "runtime/Acceleration.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventListenerAcceleration.h"
#include "runtime/EventListenerKeyboard.h"
#include "runtime/EventListenerTouchAllAtOnce.h"
#include "runtime/EventListenerTouchOneByOne.h"
#include "runtime/ScriptEngineRegistry.h"

namespace talvik2d {

Layer* Layer::create() {
    Layer* layer = new (std::nothrow) Layer();
    if (layer && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

Layer::Layer() {
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Layer::~Layer() {
    // The layer keeps its own reference to each listener, so a listener removed elsewhere never dangles here.
    _touchListener.reset();
    _keyboardListener.reset();
    _accelerationListener.reset();
}

std::string Layer::getDescription() const {
    char text[48];
    std::snprintf(text, sizeof(text), "<Layer | Tag = %d>", _tag);
    return text;
}

bool Layer::init() {
    if (_director) setContentSize(_director->getWinSize());
    return true;
}

void Layer::setTouchEnabled(bool enabled) {
    if (_touchEnabled == enabled) return;
    _touchEnabled = enabled;
    if (!enabled) {
        _touchListener.reset();
        return;
    }
    if (_touchListener || !_services->eventDispatcher) return;
    if (_touchMode == TouchMode::ONE_BY_ONE) {
        EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(_swallowsTouches);
        listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        _touchListener.keep(_services->eventDispatcher, listener);
    } else {
        EventListenerTouchAllAtOnce* listener = EventListenerTouchAllAtOnce::create();
        using Touches = const std::vector<Touch*>&;
        listener->onTouchesBegan = [this](Touches touches, Event* event) { onTouchesBegan(touches, event); };
        listener->onTouchesMoved = [this](Touches touches, Event* event) { onTouchesMoved(touches, event); };
        listener->onTouchesEnded = [this](Touches touches, Event* event) { onTouchesEnded(touches, event); };
        listener->onTouchesCancelled = [this](Touches touches, Event* event) { onTouchesCancelled(touches, event); };
        _touchListener.keep(_services->eventDispatcher, listener);
    }
    _services->eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener.get(), this);
}

void Layer::setTouchMode(TouchMode mode) {
    if (_touchMode == mode) return;
    _touchMode = mode;
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void Layer::setSwallowsTouches(bool swallowsTouches) {
    if (_swallowsTouches == swallowsTouches) return;
    _swallowsTouches = swallowsTouches;
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void Layer::setAccelerometerEnabled(bool enabled) {
    if (enabled == _accelerometerEnabled) return;
    _accelerometerEnabled = enabled;
    Device::setAccelerometerEnabled(enabled);
    _accelerationListener.reset();
    if (!enabled || !_services->eventDispatcher) return;
    _accelerationListener.keep(_services->eventDispatcher,
                               EventListenerAcceleration::create([this](Acceleration* acceleration, Event* event) {
                                   onAcceleration(acceleration, event);
                               }));
    _services->eventDispatcher->addEventListenerWithSceneGraphPriority(_accelerationListener.get(), this);
}

void Layer::setAccelerometerInterval(double interval) {
    if (_accelerometerEnabled && _running) Device::setAccelerometerInterval(static_cast<float>(interval));
}

void Layer::setKeyboardEnabled(bool enabled) {
    if (enabled == _keyboardEnabled) return;
    _keyboardEnabled = enabled;
    _keyboardListener.reset();
    if (!enabled || !_services->eventDispatcher) return;
    _keyboardListener.keep(_services->eventDispatcher, EventListenerKeyboard::create());
    _keyboardListener->onKeyPressed = [this](int32_t keyCode, Event* event) { onKeyPressed(keyCode, event); };
    _keyboardListener->onKeyReleased = [this](int32_t keyCode, Event* event) { onKeyReleased(keyCode, event); };
    _services->eventDispatcher->addEventListenerWithSceneGraphPriority(_keyboardListener.get(), this);
}

void Layer::onAcceleration(Acceleration* acceleration, Event* /*event*/) {
    if (_scriptType == static_cast<int>(ScriptKind::NONE)) return;
    ScriptEngineProtocol* engine = ScriptEngineRegistry::getInstalledEngine();
    if (!engine) return;
    BasicScriptData data(this, acceleration);
    ScriptEvent scriptEvent(kAccelerometerEvent, &data);
    engine->sendEvent(&scriptEvent);
}

void Layer::onKeyReleased(int32_t keyCode, Event* /*event*/) {
    if (_scriptType == static_cast<int>(ScriptKind::NONE)) return;
    ScriptEngineProtocol* engine = ScriptEngineRegistry::getInstalledEngine();
    if (!engine) return;
    KeypadScriptData keypad(keyCode, this);
    ScriptEvent scriptEvent(kKeypadEvent, &keypad);
    engine->sendEvent(&scriptEvent);
}

} // namespace talvik2d
