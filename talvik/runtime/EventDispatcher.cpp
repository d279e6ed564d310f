#include "runtime/EventDispatcher.h"

#include <algorithm>
#include <unordered_set>

#include "runtime/Director.h"
#include "runtime/EventCustom.h"
#include "runtime/EventListenerAcceleration.h"
#include "runtime/EventListenerCustom.h"
#include "runtime/EventListenerFocus.h"
#include "runtime/EventListenerKeyboard.h"
#include "runtime/EventListenerMouse.h"
#include "runtime/EventListenerTouchAllAtOnce.h"
#include "runtime/EventListenerTouchOneByOne.h"
#include "runtime/KeptCallback.h"
#include "runtime/EventTouch.h"
#include "runtime/Vector.h"
#include "scene/graph/Camera.h"
#include "scene/graph/Node.h"
#include "scene/graph/Scene.h"

namespace talvik2d {

namespace {

constexpr size_t kListRoom = 100;
constexpr size_t kPendingRoom = 50;

// Keeps the dispatch depth right on every way out of a dispatch.
class DispatchGuard {
public:
    explicit DispatchGuard(int& count) : _count(count) { ++_count; }
    ~DispatchGuard() { --_count; }
    DispatchGuard(const DispatchGuard&) = delete;
    DispatchGuard& operator=(const DispatchGuard&) = delete;

private:
    int& _count;
};

const EventListener::ListenerID& listenerIDForEvent(Event* event) {
    static const EventListener::ListenerID kNone;
    switch (event->getType()) {
    case Event::Type::TOUCH:
        return EventListenerTouchOneByOne::LISTENER_ID;
    case Event::Type::KEYBOARD:
        return EventListenerKeyboard::LISTENER_ID;
    case Event::Type::ACCELERATION:
        return EventListenerAcceleration::LISTENER_ID;
    case Event::Type::MOUSE:
        return EventListenerMouse::LISTENER_ID;
    case Event::Type::FOCUS:
        return EventListenerFocus::LISTENER_ID;
    case Event::Type::GAME_CONTROLLER:
        return EventListener::GAME_CONTROLLER_LISTENER_ID;
    case Event::Type::CUSTOM: {
        // A script can build a plain event with the custom type; it has no name to be filed under.
        auto* customEvent = dynamic_cast<EventCustom*>(event);
        return customEvent ? customEvent->getEventName() : kNone;
    }
    }
    return kNone;
}

bool isEligible(const EventListener* listener) {
    return listener->isEnabled() && !listener->isPaused() && listener->isRegistered();
}

Scene* runningScene() {
    Director* director = Director::getInstance();
    return director ? director->getRunningScene() : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// ListenerBucket

EventDispatcher::ListenerBucket::~ListenerBucket() {
    delete _sceneGraphListeners;
    delete _fixedListeners;
}

bool EventDispatcher::ListenerBucket::empty() const {
    return (!_sceneGraphListeners || _sceneGraphListeners->empty()) && (!_fixedListeners || _fixedListeners->empty());
}

void EventDispatcher::ListenerBucket::push_back(EventListener* listener) {
    std::vector<EventListener*>*& list = listener->getFixedPriority() == 0 ? _sceneGraphListeners : _fixedListeners;
    if (!list) {
        list = new std::vector<EventListener*>();
        list->reserve(kListRoom);
    }
    list->push_back(listener);
}

void EventDispatcher::ListenerBucket::clearSceneGraphListeners() {
    delete _sceneGraphListeners;
    _sceneGraphListeners = nullptr;
}

void EventDispatcher::ListenerBucket::clearFixedPriorityListeners() {
    delete _fixedListeners;
    _fixedListeners = nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Construction

namespace {
// The dispatchers that exist; engine thread only.
std::vector<EventDispatcher*>& liveDispatchers() {
    static auto* list = new std::vector<EventDispatcher*>();
    return *list;
}
} // namespace

void EventDispatcher::forgetNode(Node* node) {
    if (!node) return;
    for (EventDispatcher* dispatcher : liveDispatchers()) dispatcher->removeEventListenersForTarget(node);
}

EventDispatcher::EventDispatcher() {
    liveDispatchers().push_back(this);
    _toAddedListeners.reserve(kPendingRoom);
    _toRemovedListeners.reserve(kPendingRoom);
    _internalCustomListenerIDs.insert("event_come_to_foreground");
    _internalCustomListenerIDs.insert("event_come_to_background");
    _internalCustomListenerIDs.insert("event_renderer_recreated");
}

EventDispatcher::~EventDispatcher() {
    // Emptied first so that the internal listeners go as well.
    _internalCustomListenerIDs.clear();
    removeAllEventListeners();
    for (auto& entry : _listenerMap) delete entry.second;
    _listenerMap.clear();
    // Additions still waiting under an id that has no list yet.
    for (EventListener* listener : _toAddedListeners) {
        listener->_isRegistered = false;
        listener->_node = nullptr;
        listener->release();
    }
    _toAddedListeners.clear();
    std::vector<EventDispatcher*>& live = liveDispatchers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// ---------------------------------------------------------------------------------------------------------
// Registration

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !node || listener->_isRegistered) return;
    if (!listener->checkAvailable()) return;
    listener->_node = node;
    listener->_fixedPriority = 0;
    listener->_isRegistered = true;
    addEventListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
    if (!listener || fixedPriority == 0 || listener->_isRegistered) return;
    if (!listener->checkAvailable()) return;
    listener->_node = nullptr;
    listener->_fixedPriority = fixedPriority;
    listener->_isRegistered = true;
    listener->_paused = false;
    addEventListener(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             const std::function<void(EventCustom*)>& callback) {
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    if (listener && listener->checkAvailable()) addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

void EventDispatcher::addEventListener(EventListener* listener) {
    if (_inDispatch == 0) {
        forceAddEventListener(listener);
    } else {
        _toAddedListeners.push_back(listener);
    }
    listener->retain();
}

void EventDispatcher::forceAddEventListener(EventListener* listener) {
    const EventListener::ListenerID& listenerID = listener->getListenerID();
    ListenerBucket* bucket = getListeners(listenerID);
    if (!bucket) {
        bucket = new ListenerBucket();
        _listenerMap.emplace(listenerID, bucket);
    }
    bucket->push_back(listener);

    if (listener->_fixedPriority != 0) {
        setDirty(listenerID, DIRTY_FIXED_PRIORITY);
        return;
    }
    setDirty(listenerID, DIRTY_SCENE_GRAPH_PRIORITY);
    Node* node = listener->_node;
    associateNodeAndEventListener(node, listener);
    if (node->isRunning()) resumeEventListenersForTarget(node);
}

void EventDispatcher::associateNodeAndEventListener(Node* node, EventListener* listener) {
    _nodeListenersMap[node].push_back(listener);
}

void EventDispatcher::dissociateNodeAndEventListener(Node* node, EventListener* listener) {
    auto found = _nodeListenersMap.find(node);
    if (found == _nodeListenersMap.end()) return;
    std::vector<EventListener*>& listeners = found->second;
    auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it != listeners.end()) listeners.erase(it);
    if (listeners.empty()) _nodeListenersMap.erase(found);
}

// ---------------------------------------------------------------------------------------------------------
// Removal

bool EventDispatcher::isPendingRemoval(EventListener* listener) const {
    return std::find(_toRemovedListeners.begin(), _toRemovedListeners.end(), listener) != _toRemovedListeners.end();
}

void EventDispatcher::erasePendingRemoval(EventListener* listener) {
    auto it = std::find(_toRemovedListeners.begin(), _toRemovedListeners.end(), listener);
    if (it != _toRemovedListeners.end()) _toRemovedListeners.erase(it);
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener) return;
    // Queued for removal once only.
    if (isPendingRemoval(listener)) return;

    bool isFound = false;
    auto removeListenerInVector = [this, listener, &isFound](std::vector<EventListener*>* listeners) {
        if (!listeners) return;
        auto it = std::find(listeners->begin(), listeners->end(), listener);
        if (it == listeners->end()) return;
        listener->retain();
        listener->_isRegistered = false;
        if (listener->_node) {
            dissociateNodeAndEventListener(listener->_node, listener);
            listener->_node = nullptr;
        }
        if (_inDispatch == 0) {
            listeners->erase(it);
            listener->release();
        } else {
            // The list may be walked right now: it only shrinks after the outermost dispatch.
            _toRemovedListeners.push_back(listener);
        }
        isFound = true;
    };

    for (auto iter = _listenerMap.begin(); iter != _listenerMap.end();) {
        ListenerBucket* bucket = iter->second;
        removeListenerInVector(bucket->getSceneGraphPriorityListeners());
        if (isFound) {
            setDirty(listener->getListenerID(), DIRTY_SCENE_GRAPH_PRIORITY);
        } else {
            removeListenerInVector(bucket->getFixedPriorityListeners());
            if (isFound) setDirty(listener->getListenerID(), DIRTY_FIXED_PRIORITY);
        }

        if (bucket->empty()) {
            _priorityDirtyFlagMap.erase(iter->first);
            iter = _listenerMap.erase(iter);
            delete bucket;
        } else {
            ++iter;
        }

        if (isFound) {
            // The reference taken when the listener was accepted.
            listener->release();
            return;
        }
    }

    auto pending = std::find(_toAddedListeners.begin(), _toAddedListeners.end(), listener);
    if (pending != _toAddedListeners.end()) {
        _toAddedListeners.erase(pending);
        listener->_isRegistered = false;
        listener->_node = nullptr;
        listener->release();
    }
}

void EventDispatcher::removeEventListenersForListenerID(const EventListener::ListenerID& listenerID) {
    auto found = _listenerMap.find(listenerID);
    if (found != _listenerMap.end()) {
        ListenerBucket* bucket = found->second;
        auto removeAllListenersInVector = [this](std::vector<EventListener*>* listeners) {
            if (!listeners) return;
            for (auto it = listeners->begin(); it != listeners->end();) {
                EventListener* listener = *it;
                listener->_isRegistered = false;
                if (listener->_node) {
                    dissociateNodeAndEventListener(listener->_node, listener);
                    listener->_node = nullptr;
                }
                if (_inDispatch == 0) {
                    it = listeners->erase(it);
                    listener->release();
                } else {
                    // Settled at the end of the outermost dispatch, whatever id that dispatch served, so no
                    // stale entry is left behind for a later registration of the same listener to double.
                    if (!isPendingRemoval(listener)) _toRemovedListeners.push_back(listener);
                    ++it;
                }
            }
        };
        removeAllListenersInVector(bucket->getSceneGraphPriorityListeners());
        removeAllListenersInVector(bucket->getFixedPriorityListeners());

        _priorityDirtyFlagMap.erase(listenerID);

        if (_inDispatch == 0) {
            _listenerMap.erase(found);
            delete bucket;
        }
    }

    for (auto it = _toAddedListeners.begin(); it != _toAddedListeners.end();) {
        EventListener* listener = *it;
        if (listener->getListenerID() == listenerID) {
            it = _toAddedListeners.erase(it);
            listener->_isRegistered = false;
            listener->_node = nullptr;
            listener->release();
        } else {
            ++it;
        }
    }
}

void EventDispatcher::removeEventListenersForType(EventListener::Type listenerType) {
    switch (listenerType) {
    case EventListener::Type::TOUCH_ONE_BY_ONE:
        removeEventListenersForListenerID(EventListenerTouchOneByOne::LISTENER_ID);
        break;
    case EventListener::Type::TOUCH_ALL_AT_ONCE:
        removeEventListenersForListenerID(EventListenerTouchAllAtOnce::LISTENER_ID);
        break;
    case EventListener::Type::KEYBOARD:
        removeEventListenersForListenerID(EventListenerKeyboard::LISTENER_ID);
        break;
    case EventListener::Type::MOUSE:
        removeEventListenersForListenerID(EventListenerMouse::LISTENER_ID);
        break;
    case EventListener::Type::ACCELERATION:
        removeEventListenersForListenerID(EventListenerAcceleration::LISTENER_ID);
        break;
    default:
        break;
    }
}

void EventDispatcher::removeCustomEventListeners(const std::string& customEventName) {
    removeEventListenersForListenerID(customEventName);
}

void EventDispatcher::removeAllEventListeners() {
    std::vector<EventListener::ListenerID> types;
    types.reserve(_listenerMap.size());
    for (const auto& entry : _listenerMap) {
        if (_internalCustomListenerIDs.count(entry.first) == 0) types.push_back(entry.first);
    }
    for (const auto& type : types) removeEventListenersForListenerID(type);
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive) {
    _nodePriorityMap.erase(target);
    _dirtyNodes.erase(target);

    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end()) {
        const std::vector<EventListener*> listeners = found->second;
        for (EventListener* listener : listeners) removeEventListener(listener);
    }

    for (auto it = _toAddedListeners.begin(); it != _toAddedListeners.end();) {
        EventListener* listener = *it;
        if (listener->_node == target) {
            it = _toAddedListeners.erase(it);
            listener->_node = nullptr;
            listener->_isRegistered = false;
            listener->release();
        } else {
            ++it;
        }
    }

    if (recursive) {
        for (Node* child : target->getChildren()) {
            if (child) removeEventListenersForTarget(child, true);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Pause, resume, priority and dirty marks

void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive) {
    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end()) {
        for (EventListener* listener : found->second) listener->_paused = true;
    }
    for (EventListener* listener : _toAddedListeners) {
        if (listener->_node == target) listener->_paused = true;
    }
    if (recursive) {
        for (Node* child : target->getChildren()) {
            if (child) pauseEventListenersForTarget(child, true);
        }
    }
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive) {
    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end()) {
        for (EventListener* listener : found->second) listener->_paused = false;
    }
    for (EventListener* listener : _toAddedListeners) {
        if (listener->_node == target) listener->_paused = false;
    }
    setDirtyForNode(target);
    if (recursive) {
        for (Node* child : target->getChildren()) {
            if (child) resumeEventListenersForTarget(child, true);
        }
    }
}

void EventDispatcher::setPriority(EventListener* listener, int fixedPriority) {
    if (!listener || fixedPriority == 0) return;
    for (auto& entry : _listenerMap) {
        std::vector<EventListener*>* fixedListeners = entry.second->getFixedPriorityListeners();
        if (!fixedListeners) continue;
        if (std::find(fixedListeners->begin(), fixedListeners->end(), listener) == fixedListeners->end()) continue;
        if (listener->_fixedPriority != fixedPriority) {
            listener->_fixedPriority = fixedPriority;
            setDirty(listener->getListenerID(), DIRTY_FIXED_PRIORITY);
        }
        return;
    }
}

void EventDispatcher::setDirtyForNode(Node* node) {
    if (node && !_nodeListenersMap.empty()) _dirtyNodes.insert(node);
}

void EventDispatcher::setDirty(const EventListener::ListenerID& listenerID, int flag) {
    _priorityDirtyFlagMap[listenerID] |= flag;
}

void EventDispatcher::updateDirtyFlagForSceneGraph() {
    if (_dirtyNodes.empty()) return;
    // A subtree met inside another marked one is walked once: the walk stops at a node already seen.
    std::unordered_set<Node*> seen;
    std::vector<Node*> pending;
    for (Node* root : _dirtyNodes) {
        pending.push_back(root);
        while (!pending.empty()) {
            Node* node = pending.back();
            pending.pop_back();
            if (!seen.insert(node).second) continue;
            ++_dirtyNodeVisits;
            auto found = _nodeListenersMap.find(node);
            if (found != _nodeListenersMap.end()) {
                for (EventListener* listener : found->second)
                    setDirty(listener->getListenerID(), DIRTY_SCENE_GRAPH_PRIORITY);
            }
            for (Node* child : node->getChildren()) {
                if (child) pending.push_back(child);
            }
        }
    }
    _dirtyNodes.clear();
}

// ---------------------------------------------------------------------------------------------------------
// Sorting

EventDispatcher::ListenerBucket* EventDispatcher::getListeners(const EventListener::ListenerID& listenerID) const {
    auto found = _listenerMap.find(listenerID);
    return found == _listenerMap.end() ? nullptr : found->second;
}

void EventDispatcher::sortEventListeners(const EventListener::ListenerID& listenerID) {
    auto found = _priorityDirtyFlagMap.find(listenerID);
    if (found == _priorityDirtyFlagMap.end() || found->second == DIRTY_NONE) return;
    const int dirtyFlag = found->second;
    found->second = DIRTY_NONE;

    if (dirtyFlag & DIRTY_FIXED_PRIORITY) sortEventListenersOfFixedPriority(listenerID);
    if (dirtyFlag & DIRTY_SCENE_GRAPH_PRIORITY) {
        if (Scene* scene = runningScene()) {
            sortEventListenersOfSceneGraphPriority(listenerID, scene);
        } else {
            // Nothing to rank against yet: sort when a scene runs.
            _priorityDirtyFlagMap[listenerID] = DIRTY_SCENE_GRAPH_PRIORITY;
        }
    }
}

void EventDispatcher::sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerID) {
    ListenerBucket* bucket = getListeners(listenerID);
    if (!bucket) return;
    std::vector<EventListener*>* fixedListeners = bucket->getFixedPriorityListeners();
    if (!fixedListeners) return;

    std::sort(fixedListeners->begin(), fixedListeners->end(), [](const EventListener* l1, const EventListener* l2) {
        return l1->getFixedPriority() < l2->getFixedPriority();
    });

    ssize_t index = 0;
    for (const EventListener* listener : *fixedListeners) {
        if (listener->getFixedPriority() >= 0) break;
        ++index;
    }
    bucket->setGt0Index(index);
}

void EventDispatcher::sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerID,
                                                             Node* rootNode) {
    ListenerBucket* bucket = getListeners(listenerID);
    if (!bucket) return;
    std::vector<EventListener*>* sceneGraphListeners = bucket->getSceneGraphPriorityListeners();
    if (!sceneGraphListeners) return;

    _nodePriorityIndex = 0;
    _nodePriorityMap.clear();
    visitTarget(rootNode, true);

    // Unranked nodes (not in the running scene) count as 0 and so come after every ranked one.
    auto rankOf = [this](Node* node) {
        auto found = _nodePriorityMap.find(node);
        return found == _nodePriorityMap.end() ? 0 : found->second;
    };
    std::sort(sceneGraphListeners->begin(), sceneGraphListeners->end(),
              [&rankOf](const EventListener* l1, const EventListener* l2) {
                  return rankOf(l1->getAssociatedNode()) > rankOf(l2->getAssociatedNode());
              });
}

void EventDispatcher::appendToGlobalZOrderList(Node* node) {
    if (_nodeListenersMap.count(node) != 0) _globalZOrderNodeMap[node->getGlobalZOrder()].push_back(node);
}

void EventDispatcher::visitTarget(Node* node, bool isRootNode) {
    node->sortAllChildren();

    const Vector<Node*>& children = node->getChildren();
    const ssize_t childrenCount = children.size();
    if (childrenCount > 0) {
        // Children behind the node (negative local z) are drawn before it, the others after it.
        ssize_t i = 0;
        for (; i < childrenCount; ++i) {
            Node* child = children.at(i);
            if (child && child->getLocalZOrder() < 0) {
                visitTarget(child, false);
            } else {
                break;
            }
        }
        appendToGlobalZOrderList(node);
        for (; i < childrenCount; ++i) {
            Node* child = children.at(i);
            if (child) visitTarget(child, false);
        }
    } else {
        appendToGlobalZOrderList(node);
    }

    if (isRootNode) {
        for (const auto& entry : _globalZOrderNodeMap) {
            for (Node* ranked : entry.second) _nodePriorityMap[ranked] = ++_nodePriorityIndex;
        }
        _globalZOrderNodeMap.clear();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Dispatch

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* optionalUserData) {
    EventCustom event(eventName);
    event.setUserData(optionalUserData);
    dispatchEvent(&event);
}

void EventDispatcher::dispatchEvent(Event* event) {
    if (!_isEnabled || !event) return;

    updateDirtyFlagForSceneGraph();

    DispatchGuard guard(_inDispatch);

    if (event->getType() == Event::Type::TOUCH) {
        if (auto* touchEvent = dynamic_cast<EventTouch*>(event)) dispatchTouchEvent(touchEvent);
        return;
    }

    // The event's own name (or a built-in id) is the key: the event outlives its dispatch, so no copy.
    const EventListener::ListenerID& listenerID = listenerIDForEvent(event);
    sortEventListeners(listenerID);

    if (ListenerBucket* bucket = getListeners(listenerID)) {
        auto onEvent = [event](EventListener* listener) {
            event->setCurrentTarget(listener->_node);
            // Touch listeners filed under a custom event's name have no general callback.
            callKeptCallback(listener->_onEvent, event);
            return event->isStopped();
        };
        if (event->getType() == Event::Type::MOUSE) {
            dispatchTouchEventToListeners(bucket, onEvent);
        } else {
            dispatchEventToListeners(bucket, onEvent);
        }
    }

    updateListeners(event);
}

bool EventDispatcher::dispatchFixedPriorityBelowZero(ListenerBucket* listeners, const ListenerStep& onEvent,
                                                     ssize_t& index) {
    std::vector<EventListener*>* fixedListeners = listeners->getFixedPriorityListeners();
    if (!fixedListeners || fixedListeners->empty()) return false;
    // The boundary is read again before every listener: a nested dispatch may have re-sorted the list.
    for (; index < listeners->getGt0Index() && index < static_cast<ssize_t>(fixedListeners->size()); ++index) {
        EventListener* listener = (*fixedListeners)[index];
        if (isEligible(listener) && onEvent(listener)) return true;
    }
    return false;
}

void EventDispatcher::dispatchFixedPriorityFrom(ListenerBucket* listeners, const ListenerStep& onEvent, ssize_t index) {
    std::vector<EventListener*>* fixedListeners = listeners->getFixedPriorityListeners();
    if (!fixedListeners) return;
    for (; index < static_cast<ssize_t>(fixedListeners->size()); ++index) {
        EventListener* listener = (*fixedListeners)[index];
        if (isEligible(listener) && onEvent(listener)) return;
    }
}

void EventDispatcher::dispatchEventToListeners(ListenerBucket* listeners, const ListenerStep& onEvent) {
    ssize_t index = 0;
    if (dispatchFixedPriorityBelowZero(listeners, onEvent, index)) return;

    if (std::vector<EventListener*>* sceneGraphListeners = listeners->getSceneGraphPriorityListeners()) {
        for (size_t i = 0; i < sceneGraphListeners->size(); ++i) {
            EventListener* listener = (*sceneGraphListeners)[i];
            if (isEligible(listener) && onEvent(listener)) return;
        }
    }

    dispatchFixedPriorityFrom(listeners, onEvent, index);
}

void EventDispatcher::dispatchTouchEventToListeners(ListenerBucket* listeners, const ListenerStep& onEvent) {
    ssize_t index = 0;
    if (dispatchFixedPriorityBelowZero(listeners, onEvent, index)) return;

    std::vector<EventListener*>* sceneGraphListeners = listeners->getSceneGraphPriorityListeners();
    Scene* scene = sceneGraphListeners ? runningScene() : nullptr;
    if (scene) {
        std::vector<EventListener*> eligible;
        eligible.reserve(sceneGraphListeners->size());
        for (EventListener* listener : *sceneGraphListeners) {
            if (isEligible(listener)) eligible.push_back(listener);
        }

        // Retained for the walk: a callback may take a camera out of the scene.
        Vector<Camera*> cameras;
        const std::vector<Camera*>& sceneCameras = scene->getCameras();
        cameras.reserve(static_cast<ssize_t>(sceneCameras.size()));
        for (Camera* camera : sceneCameras) cameras.pushBack(camera);

        bool stopped = false;
        for (ssize_t c = cameras.size() - 1; c >= 0 && !stopped; --c) {
            Camera* camera = cameras.at(c);
            if (!camera->isVisible()) continue;
            Camera::setVisitingCamera(camera);
            const unsigned short cameraFlag = camera->getCameraFlag();
            for (EventListener* listener : eligible) {
                // Removal clears the node, so a listener removed by an earlier callback is passed over.
                Node* node = listener->getAssociatedNode();
                if (!node || (node->getCameraMask() & cameraFlag) == 0) continue;
                if (onEvent(listener)) {
                    stopped = true;
                    break;
                }
            }
        }
        Camera::setVisitingCamera(nullptr);
        // The listeners' storage may be gone: a stopping touch step cleans up before it answers.
        if (stopped) return;
    }

    dispatchFixedPriorityFrom(listeners, onEvent, index);
}

void EventDispatcher::dispatchTouchEvent(EventTouch* event) {
    sortEventListeners(EventListenerTouchOneByOne::LISTENER_ID);
    sortEventListeners(EventListenerTouchAllAtOnce::LISTENER_ID);

    if (!getListeners(EventListenerTouchOneByOne::LISTENER_ID) &&
        !getListeners(EventListenerTouchAllAtOnce::LISTENER_ID))
        return;

    const bool isNeedsMutableSet =
        getListeners(EventListenerTouchOneByOne::LISTENER_ID) && getListeners(EventListenerTouchAllAtOnce::LISTENER_ID);

    // Swallowed touches leave the working copy, which the all-at-once listeners then hear.
    std::vector<Touch*> mutableTouches(event->getTouches());
    size_t cursor = 0;

    // The event's list is read by index: a callback may replace it, and no entry is ever read past its end.
    for (size_t t = 0; t < event->getTouches().size(); ++t) {
        ListenerBucket* oneByOneListeners = getListeners(EventListenerTouchOneByOne::LISTENER_ID);
        if (!oneByOneListeners) break;
        Touch* touch = event->getTouches()[t];
        bool isSwallowed = false;

        auto onTouchEvent = [&](EventListener* l) {
            auto* listener = dynamic_cast<EventListenerTouchOneByOne*>(l);
            // A custom listener named like the touch id has no touch callbacks.
            if (!listener || !listener->_isRegistered) return false;
            event->setCurrentTarget(listener->_node);

            bool isClaimed = false;
            std::vector<Touch*>& claimed = listener->_claimedTouches;
            const EventTouch::EventCode eventCode = event->getEventCode();
            if (eventCode == EventTouch::EventCode::BEGAN) {
                if (listener->onTouchBegan) {
                    isClaimed = callKeptCallback(listener->onTouchBegan, touch, event);
                    if (isClaimed && listener->_isRegistered) claimed.push_back(touch);
                }
            } else if (std::find(claimed.begin(), claimed.end(), touch) != claimed.end()) {
                isClaimed = true;
                // Looked up again after the callback, which may have changed the list.
                auto unclaim = [&]() {
                    if (!listener->_isRegistered) return;
                    auto it = std::find(claimed.begin(), claimed.end(), touch);
                    if (it != claimed.end()) claimed.erase(it);
                };
                switch (eventCode) {
                case EventTouch::EventCode::MOVED:
                    callKeptCallback(listener->onTouchMoved, touch, event);
                    break;
                case EventTouch::EventCode::ENDED:
                    callKeptCallback(listener->onTouchEnded, touch, event);
                    unclaim();
                    break;
                case EventTouch::EventCode::CANCELLED:
                    callKeptCallback(listener->onTouchCancelled, touch, event);
                    unclaim();
                    break;
                default:
                    break;
                }
            }

            if (event->isStopped()) {
                updateListeners(event);
                return true;
            }

            if (isClaimed && listener->_isRegistered && listener->_needSwallow) {
                if (isNeedsMutableSet && cursor < mutableTouches.size()) {
                    mutableTouches.erase(mutableTouches.begin() + static_cast<ssize_t>(cursor));
                    isSwallowed = true;
                }
                return true;
            }
            return false;
        };

        dispatchTouchEventToListeners(oneByOneListeners, onTouchEvent);
        if (event->isStopped()) return;
        if (!isSwallowed) ++cursor;
    }

    ListenerBucket* allAtOnceListeners = getListeners(EventListenerTouchAllAtOnce::LISTENER_ID);
    if (allAtOnceListeners && !mutableTouches.empty()) {
        auto onTouchesEvent = [&](EventListener* l) {
            auto* listener = dynamic_cast<EventListenerTouchAllAtOnce*>(l);
            if (!listener || !listener->_isRegistered) return false;
            event->setCurrentTarget(listener->_node);

            const std::function<void(const std::vector<Touch*>&, Event*)>* callback = nullptr;
            switch (event->getEventCode()) {
            case EventTouch::EventCode::BEGAN:
                callback = &listener->onTouchesBegan;
                break;
            case EventTouch::EventCode::MOVED:
                callback = &listener->onTouchesMoved;
                break;
            case EventTouch::EventCode::ENDED:
                callback = &listener->onTouchesEnded;
                break;
            case EventTouch::EventCode::CANCELLED:
                callback = &listener->onTouchesCancelled;
                break;
            default:
                break;
            }
            if (callback) callKeptCallback(*callback, mutableTouches, event);

            if (event->isStopped()) {
                updateListeners(event);
                return true;
            }
            return false;
        };

        dispatchTouchEventToListeners(allAtOnceListeners, onTouchesEvent);
        if (event->isStopped()) return;
    }

    updateListeners(event);
}

// ---------------------------------------------------------------------------------------------------------
// Clean-up after the outermost dispatch

void EventDispatcher::removeUnregisteredListeners(const EventListener::ListenerID& listenerID) {
    ListenerBucket* bucket = getListeners(listenerID);
    if (!bucket) return;

    auto purge = [this](std::vector<EventListener*>* listeners) {
        if (!listeners) return;
        for (auto it = listeners->begin(); it != listeners->end();) {
            EventListener* listener = *it;
            if (!listener->_isRegistered) {
                it = listeners->erase(it);
                erasePendingRemoval(listener);
                listener->release();
            } else {
                ++it;
            }
        }
    };
    purge(bucket->getSceneGraphPriorityListeners());
    purge(bucket->getFixedPriorityListeners());

    if (bucket->getSceneGraphPriorityListeners() && bucket->getSceneGraphPriorityListeners()->empty())
        bucket->clearSceneGraphListeners();
    if (bucket->getFixedPriorityListeners() && bucket->getFixedPriorityListeners()->empty())
        bucket->clearFixedPriorityListeners();
}

void EventDispatcher::updateListeners(Event* event) {
    // Only the outermost dispatch settles the lists.
    if (_inDispatch > 1) return;

    if (event->getType() == Event::Type::TOUCH) {
        removeUnregisteredListeners(EventListenerTouchOneByOne::LISTENER_ID);
        removeUnregisteredListeners(EventListenerTouchAllAtOnce::LISTENER_ID);
    } else {
        removeUnregisteredListeners(listenerIDForEvent(event));
    }

    // Removals are settled before additions: a listener removed and registered again within one dispatch
    // then keeps exactly its new entry, whichever list that is in.
    std::vector<EventListener*> toRemove;
    toRemove.swap(_toRemovedListeners);
    for (EventListener* listener : toRemove) {
        ListenerBucket* bucket = getListeners(listener->getListenerID());
        if (!bucket) continue;
        int lists = 0;
        if (std::vector<EventListener*>* sceneGraphListeners = bucket->getSceneGraphPriorityListeners()) {
            auto it = std::find(sceneGraphListeners->begin(), sceneGraphListeners->end(), listener);
            if (it != sceneGraphListeners->end()) {
                sceneGraphListeners->erase(it);
                ++lists;
            }
            if (sceneGraphListeners->empty()) bucket->clearSceneGraphListeners();
        }
        if (std::vector<EventListener*>* fixedListeners = bucket->getFixedPriorityListeners()) {
            auto it = std::find(fixedListeners->begin(), fixedListeners->end(), listener);
            if (it != fixedListeners->end()) {
                fixedListeners->erase(it);
                ++lists;
            }
            if (fixedListeners->empty()) bucket->clearFixedPriorityListeners();
        }
        for (int i = 0; i < lists; ++i) listener->release();
    }
    if (_toRemovedListeners.empty()) {
        _toRemovedListeners.swap(toRemove);
        _toRemovedListeners.clear();
    }

    for (auto iter = _listenerMap.begin(); iter != _listenerMap.end();) {
        if (iter->second->empty()) {
            _priorityDirtyFlagMap.erase(iter->first);
            delete iter->second;
            iter = _listenerMap.erase(iter);
        } else {
            ++iter;
        }
    }

    if (!_toAddedListeners.empty()) {
        std::vector<EventListener*> toAdd;
        toAdd.swap(_toAddedListeners);
        for (EventListener* listener : toAdd) forceAddEventListener(listener);
        if (_toAddedListeners.empty()) {
            _toAddedListeners.swap(toAdd);
            _toAddedListeners.clear();
        }
    }
}

} // namespace talvik2d
