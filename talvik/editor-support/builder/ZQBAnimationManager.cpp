#include "editor-support/builder/ZQBAnimationManager.h"

#include <algorithm>
#include <cstring>

#include "editor-support/builder/ZQBActions.h"
#include "editor-support/builder/ZQBReader.h"
#include "runtime/Log.h"
#include "scene/actions/ActionComposite.h"
#include "scene/actions/ActionEase.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "scene/graph/Node.h"
#include "scene/graph/Sprite.h"
#include "scene/graph/SpriteFrame.h"

using namespace talvik2d;

namespace talvikbuilder {

namespace {
uint8_t byteOf(const ValueMap& map, const char* key) {
    auto it = map.find(key);
    return it == map.end() ? 0 : it->second.asByte();
}

Rgb8Color colorOf(const Value& value) {
    if (value.getType() != Value::Type::MAP) return Rgb8Color(0, 0, 0);
    const ValueMap& map = value.asValueMap();
    return Rgb8Color(byteOf(map, "r"), byteOf(map, "g"), byteOf(map, "b"));
}

std::string valueString(const Value& value, size_t index) {
    if (value.getType() != Value::Type::VECTOR) return std::string();
    const ValueVector& v = value.asValueVector();
    return index < v.size() ? v[index].asString() : std::string();
}
} // namespace

ZQBAnimationManager::ZQBAnimationManager() { init(); }

ZQBAnimationManager::~ZQBAnimationManager() {
    // A root that is not held owned this manager and is going itself (its actions go with it), or it took
    // another user object: its pending completion action finds this manager gone.
    if (_rootHeld && _rootNode) {
        _rootNode->stopAllActions();
        _rootNode->release();
    }
    _rootNode = nullptr;
    setDelegate(nullptr);
    safeRelease(_completionTarget);
}

bool ZQBAnimationManager::init() {
    _completionTarget = nullptr;
    _completionCallback = nullptr;
    return true;
}

template <class T> T* ZQBAnimationManager::entryOf(NodeTable<T>& table, Node* node) {
    for (auto& entry : table) {
        if (entry.first == node) return &entry.second;
    }
    return nullptr;
}

template <class T> const T* ZQBAnimationManager::entryOf(const NodeTable<T>& table, Node* node) {
    for (const auto& entry : table) {
        if (entry.first == node) return &entry.second;
    }
    return nullptr;
}

void ZQBAnimationManager::setRootNode(Node* node) {
    if (node == _rootNode) return;
    if (node) node->retain();
    Node* old = _rootHeld ? _rootNode : nullptr;
    _rootNode = node;
    _rootHeld = node != nullptr;
    // The root is held only as the root: it will own this manager. A former root that was held and is still
    // named in the tables or lists stays held like any other node (one that owned this manager is not
    // touched: it may be going).
    if (node) _heldNodes.eraseObject(node);
    if (old && isKeyed(old)) holdNode(old);
    if (old) old->release();
}

bool ZQBAnimationManager::isKeyed(Node* node) const {
    auto listed = [node](const std::vector<Node*>& nodes) {
        return std::find(nodes.begin(), nodes.end(), node) != nodes.end();
    };
    return entryOf(_nodeSequences, node) || entryOf(_baseValues, node) || entryOf(_objects, node) ||
           listed(_documentOutletNodes) || listed(_documentCallbackNodes);
}

Vector<Node*> ZQBAnimationManager::nodeList(const std::vector<Node*>& nodes) {
    Vector<Node*> out;
    out.reserve(static_cast<ssize_t>(nodes.size()));
    for (Node* node : nodes) out.pushBack(node);
    return out;
}

void ZQBAnimationManager::rootNodeTookManager() {
    if (!_rootHeld || !_rootNode || _rootNode->getUserObject() != this) return;
    _rootHeld = false;
    _rootNode->release();
}

void ZQBAnimationManager::userObjectLetGo(Node* node, bool nodeDestroyed) {
    if (node != _rootNode || _rootHeld) return;
    _rootNode = nullptr;
    if (nodeDestroyed) {
        // Its actions went with it, the completion among them.
        _runningSequence = nullptr;
        forgetNode(node);
    } else if (isKeyed(node)) {
        holdNode(node); // still named here, no longer the owner: held like any other node
    }
}

void ZQBAnimationManager::forgetNode(Node* node) {
    auto erase = [node](auto& table) {
        table.erase(std::remove_if(table.begin(), table.end(), [node](const auto& e) { return e.first == node; }),
                    table.end());
    };
    erase(_nodeSequences);
    erase(_baseValues);
    erase(_objects);
    // Names (and a callback's control events) are aligned with the nodes by index: they go together.
    auto eraseAt = [](ValueVector& values, size_t i) {
        if (i < values.size()) values.erase(values.begin() + static_cast<std::ptrdiff_t>(i));
    };
    for (size_t i = _documentOutletNodes.size(); i-- > 0;) {
        if (_documentOutletNodes[i] != node) continue;
        _documentOutletNodes.erase(_documentOutletNodes.begin() + static_cast<std::ptrdiff_t>(i));
        eraseAt(_documentOutletNames, i);
    }
    for (size_t i = _documentCallbackNodes.size(); i-- > 0;) {
        if (_documentCallbackNodes[i] != node) continue;
        _documentCallbackNodes.erase(_documentCallbackNodes.begin() + static_cast<std::ptrdiff_t>(i));
        eraseAt(_documentCallbackNames, i);
        eraseAt(_documentCallbackControlEvents, i);
    }
}

void ZQBAnimationManager::holdNode(Node* node) {
    if (node && node != _rootNode && !_heldNodes.contains(node)) _heldNodes.pushBack(node);
}

Size ZQBAnimationManager::getContainerSize(Node* node) const {
    return node ? node->getContentSize() : _rootContainerSize;
}

void ZQBAnimationManager::addNodeSequences(Node* node, const ZQBNodeSequences& sequences) {
    if (!node) return;
    holdNode(node);
    if (auto* entry = entryOf(_nodeSequences, node))
        *entry = sequences;
    else
        _nodeSequences.emplace_back(node, sequences);
}

void ZQBAnimationManager::setBaseValue(const Value& value, Node* node, const std::string& propertyName) {
    if (!node) return;
    holdNode(node);
    auto* entry = entryOf(_baseValues, node);
    if (!entry) {
        _baseValues.emplace_back(node, ValueMap());
        entry = &_baseValues.back().second;
    }
    (*entry)[propertyName] = value;
}

Value ZQBAnimationManager::getBaseValue(Node* node, const std::string& propertyName) const {
    const auto* entry = entryOf(_baseValues, node);
    if (!entry) return Value();
    auto it = entry->find(propertyName);
    return it == entry->end() ? Value() : it->second;
}

void ZQBAnimationManager::setObject(Ref* object, Node* node, const std::string& propertyName) {
    if (!object || !node) return;
    holdNode(node);
    auto* entry = entryOf(_objects, node);
    if (!entry) {
        _objects.emplace_back(node, Map<std::string, Ref*>());
        entry = &_objects.back().second;
    }
    entry->insert(propertyName, object);
}

Ref* ZQBAnimationManager::getObject(Node* node, const std::string& propertyName) const {
    const auto* entry = entryOf(_objects, node);
    return entry ? entry->at(propertyName) : nullptr;
}

namespace {
template <class Table> void moveEntry(Table& table, Node* from, Node* to) {
    auto source = table.end();
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (it->first == from) source = it;
    }
    if (source == table.end()) return;
    auto moved = std::move(source->second);
    table.erase(source);
    for (auto& entry : table) {
        if (entry.first == to) {
            entry.second = std::move(moved);
            return;
        }
    }
    table.emplace_back(to, std::move(moved));
}
} // namespace

void ZQBAnimationManager::moveAnimationsFromNode(Node* from, Node* to) {
    if (!from || !to || from == to) return;
    if (entryOf(_baseValues, from) || entryOf(_objects, from) || entryOf(_nodeSequences, from)) holdNode(to);
    moveEntry(_baseValues, from, to);
    moveEntry(_objects, from, to);
    moveEntry(_nodeSequences, from, to);
}

void ZQBAnimationManager::addDocumentOutletNode(Node* node) {
    if (!node) return;
    holdNode(node);
    _documentOutletNodes.push_back(node);
}

void ZQBAnimationManager::addDocumentCallbackNode(Node* node) {
    if (!node) return;
    holdNode(node);
    _documentCallbackNodes.push_back(node);
}

ZQBSequence* ZQBAnimationManager::sequenceWithId(int sequenceId) const {
    for (ZQBSequence* sequence : _sequences) {
        if (sequence->getSequenceId() == sequenceId) return sequence;
    }
    return nullptr;
}

int ZQBAnimationManager::getSequenceId(const char* name) const {
    if (!name) return -1;
    for (ZQBSequence* sequence : _sequences) {
        if (std::strcmp(sequence->getName(), name) == 0) return sequence->getSequenceId();
    }
    return -1;
}

float ZQBAnimationManager::getSequenceDuration(const char* name) const {
    const int id = getSequenceId(name);
    ZQBSequence* sequence = id == -1 ? nullptr : sequenceWithId(id);
    return sequence ? sequence->getDuration() : 0.0f;
}

const char* ZQBAnimationManager::getRunningSequenceName() const {
    return _runningSequence ? _runningSequence->getName() : nullptr;
}

void ZQBAnimationManager::setDelegate(ZQBAnimationManagerDelegate* delegate) {
    if (auto* ref = dynamic_cast<Ref*>(delegate)) ref->retain();
    ZQBAnimationManagerDelegate* old = _delegate;
    _delegate = delegate;
    if (auto* ref = dynamic_cast<Ref*>(old)) ref->release();
}

void ZQBAnimationManager::setCompletedAnimationCallback(Ref* target, ZQBCompletionCallback callback) {
    replaceRetained(_completionTarget, target);
    _completionCallback = callback;
}

void ZQBAnimationManager::setCallFunc(CallFunc* callFunc, const std::string& key) {
    if (callFunc) _keyframeCallFuncs.insert(key, callFunc);
}

void ZQBAnimationManager::runAnimationsForSequenceNamedTweenDuration(const char* name, float tweenDuration) {
    runAnimationsForSequenceIdTweenDuration(getSequenceId(name), tweenDuration);
}

void ZQBAnimationManager::runAnimationsForSequenceNamed(const char* name) {
    runAnimationsForSequenceNamedTweenDuration(name, 0.0f);
}

void ZQBAnimationManager::runAnimationsForSequenceIdTweenDuration(int sequenceId, float tweenDuration) {
    // An id that names no sequence, or a manager without a document, runs nothing and changes nothing.
    ZQBSequence* sequence = sequenceWithId(sequenceId);
    if (!sequence || !_rootNode) return;
    // Keep the sequence alive: a callback of the stopped run may have been the last holder of a script's
    // replacement list. The root may be held by nothing but its running actions (and hold this manager):
    // stopping them must not free it before the new run holds it again.
    HeldRef keep(sequence);
    HeldRef keepSelf(this);
    Node* root = _rootNode;
    HeldRef keepRoot(root);
    root->stopAllActions();

    // A callback run while actions are stopped may change the table; walk a copy of the keys.
    std::vector<Node*> nodes;
    nodes.reserve(_nodeSequences.size());
    for (auto& entry : _nodeSequences) nodes.push_back(entry.first);
    for (Node* node : nodes) {
        auto* sequences = entryOf(_nodeSequences, node);
        if (!sequences) continue;
        node->stopAllActions();
        std::vector<std::string> seen;
        auto timelines = sequences->find(sequenceId);
        if (timelines != sequences->end()) {
            ZQBPropertyMap properties = timelines->second; // retains the timelines for this pass
            for (auto& named : properties) {
                seen.push_back(named.first);
                applyFirstFrame(node, named.second, tweenDuration);
                runPropertyTimeline(node, named.second, tweenDuration);
            }
        }
        auto isSeen = [&](const std::string& name) {
            for (const auto& s : seen) {
                if (s == name) return true;
            }
            return false;
        };
        if (const auto* bases = entryOf(_baseValues, node)) {
            ValueMap copy = *bases;
            for (const auto& base : copy) {
                if (!isSeen(base.first)) applyPropertyValue(base.first, node, base.second, nullptr, tweenDuration);
            }
        }
        if (const auto* objects = entryOf(_objects, node)) {
            Map<std::string, Ref*> copy = *objects;
            for (const auto& object : copy) {
                if (!isSeen(object.first))
                    applyPropertyValue(object.first, node, Value(), object.second, tweenDuration);
            }
        }
    }

    std::weak_ptr<bool> alive = _alive;
    auto* completion = Sequence::createWithTwoActions(DelayTime::create(sequence->getDuration() + tweenDuration),
                                                      CallFunc::create([this, alive]() {
                                                          if (!alive.expired()) finishRunningSequence();
                                                      }));
    if (completion) root->runAction(completion);
    if (ZQBSequenceProperty* channel = sequence->getCallbackChannel()) {
        if (Sequence* action = actionForCallbackChannel(channel)) root->runAction(action);
    }
    if (ZQBSequenceProperty* channel = sequence->getSoundChannel()) {
        if (Sequence* action = actionForSoundChannel(channel)) root->runAction(action);
    }
    _runningSequence = sequence;
}

void ZQBAnimationManager::applyFirstFrame(Node* node, ZQBSequenceProperty* timeline, float tweenDuration) {
    auto& keyframes = timeline->getKeyframes();
    if (!keyframes.empty()) {
        ZQBKeyframe* first = keyframes.at(0);
        applyPropertyValue(timeline->getName(), node, first->getValue(), first->getObject(), tweenDuration);
    } else {
        applyPropertyValue(timeline->getName(), node, getBaseValue(node, timeline->getName()),
                           getObject(node, timeline->getName()), tweenDuration);
    }
}

void ZQBAnimationManager::runPropertyTimeline(Node* node, ZQBSequenceProperty* timeline, float tweenDuration) {
    auto& keyframes = timeline->getKeyframes();
    if (keyframes.size() < 2) return;
    Vector<FiniteTimeAction*> actions;
    const float delay = keyframes.at(0)->getTime() + tweenDuration;
    if (delay > 0.0f) actions.pushBack(DelayTime::create(delay));
    for (ssize_t i = 0; i + 1 < keyframes.size(); ++i) {
        ZQBKeyframe* k0 = keyframes.at(i);
        ZQBKeyframe* k1 = keyframes.at(i + 1);
        if (ActionInterval* action = actionForKeyframes(k0, k1, timeline->getName(), node)) {
            if (ActionInterval* eased = wrapWithEasing(action, k0->getEasingType(), k0->getEasingOpt()))
                actions.pushBack(eased);
        }
    }
    if (!actions.empty()) {
        if (Sequence* sequence = Sequence::create(actions)) node->runAction(sequence);
    }
}

void ZQBAnimationManager::finishRunningSequence() {
    if (!_runningSequence) return;
    HeldRef keepSelf(this);
    const std::string name = _runningSequence->getName();
    const int chained = _runningSequence->getChainedSequenceId();
    _runningSequence = nullptr;
    _lastCompletedSequenceName = name;
    if (chained != -1) runAnimationsForSequenceIdTweenDuration(chained, 0.0f);
    if (_delegate) _delegate->sequenceCompleted(name.c_str());
    if (_completionTarget && _completionCallback) {
        HeldRef keepTarget(_completionTarget);
        (_completionTarget->*_completionCallback)();
    }
}

int ZQBAnimationManager::baseValueType(Node* node, const char* propertyName) const {
    return valueVectorInt(getBaseValue(node, propertyName), 2);
}

ActionInterval* ZQBAnimationManager::actionForKeyframes(ZQBKeyframe* k0, ZQBKeyframe* k1, const std::string& name,
                                                        Node* node) {
    if (!k1) return nullptr;
    const float d = k1->getTime() - (k0 ? k0->getTime() : 0.0f);
    const Value& value = k1->getValue();
    if (name == "rotation") return ZQBRotateTo::create(d, value.asFloat());
    if (name == "rotationX") return ZQBRotateXTo::create(d, value.asFloat());
    if (name == "rotationY") return ZQBRotateYTo::create(d, value.asFloat());
    if (name == "opacity") return FadeTo::create(d, value.asByte());
    if (name == "color") {
        const Rgb8Color c = colorOf(value);
        return TintTo::create(d, c.r, c.g, c.b);
    }
    if (name == "visible") {
        FiniteTimeAction* change = value.asBool() ? static_cast<FiniteTimeAction*>(Show::create())
                                                  : static_cast<FiniteTimeAction*>(Hide::create());
        return Sequence::createWithTwoActions(DelayTime::create(d), change);
    }
    if (name == "displayFrame") {
        return Sequence::createWithTwoActions(DelayTime::create(d),
                                              ZQBSetSpriteFrame::create(dynamic_cast<SpriteFrame*>(k1->getObject())));
    }
    if (name == "position") {
        const int type = baseValueType(node, "position");
        const Vec2 point(valueVectorFloat(value, 0), valueVectorFloat(value, 1));
        const Size container = getContainerSize(node ? node->getParent() : nullptr);
        return MoveTo::create(d, getAbsolutePosition(point, static_cast<PositionType>(type), container, name));
    }
    if (name == "scale") {
        const int type = baseValueType(node, "scale");
        float x = valueVectorFloat(value, 0);
        float y = valueVectorFloat(value, 1);
        if (type == static_cast<int>(ScaleType::MultiplyResolution)) {
            x *= ZQBReader::getResolutionScale();
            y *= ZQBReader::getResolutionScale();
        }
        return ScaleTo::create(d, x, y);
    }
    if (name == "skew") return SkewTo::create(d, valueVectorFloat(value, 0), valueVectorFloat(value, 1));
    log("ZQBReader: Failed to create animation for property: %s", name.c_str());
    return nullptr;
}

void ZQBAnimationManager::applyPropertyValue(const std::string& name, Node* node, const Value& value, Ref* object,
                                             float tweenDuration) {
    if (!node) return;
    if (tweenDuration > 0.0f) {
        ZQBKeyframe* keyframe = ZQBKeyframe::create();
        if (!keyframe) return;
        keyframe->setObject(object);
        keyframe->setValue(value);
        keyframe->setTime(tweenDuration);
        keyframe->setEasingType(static_cast<int>(EasingType::Linear));
        if (ActionInterval* tween = actionForKeyframes(nullptr, keyframe, name, node)) node->runAction(tween);
        return;
    }
    if (name == "position") {
        const int type = baseValueType(node, "position");
        const Vec2 point(valueVectorFloat(value, 0), valueVectorFloat(value, 1));
        const Size container = getContainerSize(node->getParent());
        node->setPosition(getAbsolutePosition(point, static_cast<PositionType>(type), container, name));
    } else if (name == "scale") {
        setRelativeScale(node, valueVectorFloat(value, 0), valueVectorFloat(value, 1),
                         static_cast<ScaleType>(baseValueType(node, "scale")), name);
    } else if (name == "skew") {
        node->setSkewX(valueVectorFloat(value, 0));
        node->setSkewY(valueVectorFloat(value, 1));
    } else if (name == "rotation") {
        node->setRotation(value.asFloat());
    } else if (name == "rotationX") {
        node->setRotationSkewX(value.asFloat());
    } else if (name == "rotationY") {
        node->setRotationSkewY(value.asFloat());
    } else if (name == "opacity") {
        node->setOpacity(value.asByte());
    } else if (name == "displayFrame") {
        auto* sprite = dynamic_cast<Sprite*>(node);
        auto* frame = dynamic_cast<SpriteFrame*>(object);
        if (sprite && frame) sprite->setSpriteFrame(frame);
    } else if (name == "color") {
        node->setColor(colorOf(value));
    } else if (name == "visible") {
        node->setVisible(value.asBool());
    } else {
        log("unsupported property name is %s", name.c_str());
    }
}

ActionInterval* ZQBAnimationManager::wrapWithEasing(ActionInterval* action, int easingType, float easingOpt) {
    if (!action || dynamic_cast<Sequence*>(action)) return action;
    switch (static_cast<EasingType>(easingType)) {
    case EasingType::Instant:
        return ZQBEaseInstant::create(action);
    case EasingType::Linear:
        return action;
    case EasingType::EaseIn:
        return EaseIn::create(action, easingOpt);
    case EasingType::EaseOut:
        return EaseOut::create(action, easingOpt);
    case EasingType::EaseInOut:
        return EaseInOut::create(action, easingOpt);
    case EasingType::ElasticIn:
        return EaseElasticIn::create(action, easingOpt);
    case EasingType::ElasticOut:
        return EaseElasticOut::create(action, easingOpt);
    case EasingType::ElasticInOut:
        return EaseElasticInOut::create(action, easingOpt);
    case EasingType::BounceIn:
        return EaseBounceIn::create(action);
    case EasingType::BounceOut:
        return EaseBounceOut::create(action);
    case EasingType::BounceInOut:
        return EaseBounceInOut::create(action);
    case EasingType::BackIn:
        return EaseBackIn::create(action);
    case EasingType::BackOut:
        return EaseBackOut::create(action);
    case EasingType::BackInOut:
        return EaseBackInOut::create(action);
    }
    log("ZQBReader: Unknown easing type %d", easingType);
    return action;
}

namespace {
// The keyframes of a channel in order, each after the delay since the one before (from the start of the run);
// `append` adds what the keyframe does. Null when nothing was added.
template <class Append> Sequence* channelSequence(ZQBSequenceProperty* channel, Append append) {
    if (!channel) return nullptr;
    Vector<FiniteTimeAction*> actions;
    float last = 0.0f;
    for (ZQBKeyframe* keyframe : channel->getKeyframes()) {
        const float gap = keyframe->getTime() - last;
        last = keyframe->getTime();
        if (gap > 0.0f) actions.pushBack(DelayTime::create(gap));
        append(keyframe->getValue(), actions);
    }
    return actions.empty() ? nullptr : Sequence::create(actions);
}
} // namespace

Sequence* ZQBAnimationManager::actionForCallbackChannel(ZQBSequenceProperty* channel) {
    return channelSequence(channel, [this](const Value& value, Vector<FiniteTimeAction*>& actions) {
        const std::string name = valueString(value, 0);
        const int type = valueVectorInt(value, 1);
        if (_scriptControlled) {
            const std::string key = std::to_string(type) + ":" + name;
            if (CallFunc* stored = _keyframeCallFuncs.at(key)) {
                if (auto* copy = stored->clone()) actions.pushBack(copy);
            }
            return;
        }
        Ref* target = nullptr;
        if (type == static_cast<int>(TargetType::DocumentRoot))
            target = _rootNode;
        else if (type == static_cast<int>(TargetType::Owner))
            target = _owner;
        auto* resolver = dynamic_cast<ZQBSelectorResolver*>(target);
        if (!target || name.empty() || !resolver) return;
        CallFuncCallback callback = resolver->resolveCallFuncSelector(target, name.c_str());
        if (!callback) return;
        // The function object holds the target for as long as it (or a copy) exists.
        HeldRef held(target);
        if (auto* call = CallFuncN::create([held, callback](Node* sender) { callback(sender); }))
            actions.pushBack(call);
    });
}

Sequence* ZQBAnimationManager::actionForSoundChannel(ZQBSequenceProperty* channel) {
    return channelSequence(channel, [](const Value& value, Vector<FiniteTimeAction*>& actions) {
        if (auto* sound = ZQBSoundEffect::create(valueString(value, 0), valueVectorFloat(value, 1),
                                                 valueVectorFloat(value, 2), valueVectorFloat(value, 3)))
            actions.pushBack(sound);
    });
}

} // namespace talvikbuilder
