#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <sys/types.h>

#include "runtime/EventListener.h"
#include "runtime/Ref.h"

namespace talvik2d {

class Event;
class EventCustom;
class EventListenerCustom;
class EventTouch;
class Node;

// Keeps the registered listeners by listener id and delivers events to them in order: negative fixed
// priorities (lowest first), then scene-graph listeners from the topmost node down, then positive fixed
// priorities. Callbacks may add, remove, pause and dispatch while a dispatch runs: structural changes
// wait for the end of the outermost dispatch, so no list shrinks or grows under its walker.
class EventDispatcher : public Ref {
public:
    EventDispatcher();
    ~EventDispatcher() override;

    // Ordered by the node's place in the running scene. Refused without a node, for a listener that is
    // already registered, or one that fails checkAvailable.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // Priority 0 marks scene-graph listeners and is refused here.
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    // Registered at priority 1 when the callback is set; returned unregistered otherwise.
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);

    void removeEventListener(EventListener* listener);
    void removeEventListenersForType(EventListener::Type listenerType);
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    // A node being destroyed leaves every dispatcher: a script may have given its listeners to one that is not
    // the node's own, which would otherwise keep the freed node under them.
    static void forgetNode(Node* node);
    void removeCustomEventListeners(const std::string& customEventName);
    // Keeps the engine's internal custom events.
    void removeAllEventListeners();

    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    void resumeEventListenersForTarget(Node* target, bool recursive = false);

    // Changes the priority of a fixed-priority listener; anything else, and priority 0, is left alone.
    void setPriority(EventListener* listener, int fixedPriority);

    // While disabled, dispatchEvent does nothing at all; registration still works.
    void setEnabled(bool isEnabled) { _isEnabled = isEnabled; }
    bool isEnabled() const { return _isEnabled; }

    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* optionalUserData = nullptr);

    // The node and its whole subtree need their listeners re-sorted before the next dispatch. Only the node
    // is kept: the subtrees are walked once at the next dispatch, so that a tree entering the scene, whose
    // every node marks itself after its children did, costs its size and not its size times its depth.
    void setDirtyForNode(Node* node);
    // Nodes the walks of the marked subtrees have entered so far.
    size_t getDirtyNodeVisits() const { return _dirtyNodeVisits; }

private:
    enum DirtyFlag : int {
        DIRTY_NONE = 0,
        DIRTY_FIXED_PRIORITY = 1,
        DIRTY_SCENE_GRAPH_PRIORITY = 2,
    };

    // The listeners of one id: a fixed-priority list and a scene-graph list, each created on first use.
    class ListenerBucket {
    public:
        ListenerBucket() = default;
        ~ListenerBucket();
        ListenerBucket(const ListenerBucket&) = delete;
        ListenerBucket& operator=(const ListenerBucket&) = delete;

        bool empty() const;
        void push_back(EventListener* listener);
        void clearSceneGraphListeners();
        void clearFixedPriorityListeners();

        std::vector<EventListener*>* getFixedPriorityListeners() const { return _fixedListeners; }
        std::vector<EventListener*>* getSceneGraphPriorityListeners() const { return _sceneGraphListeners; }
        // Index of the first fixed priority that is zero or more, as of the last sort.
        ssize_t getGt0Index() const { return _gt0Index; }
        void setGt0Index(ssize_t index) { _gt0Index = index; }

    private:
        std::vector<EventListener*>* _fixedListeners = nullptr;
        std::vector<EventListener*>* _sceneGraphListeners = nullptr;
        ssize_t _gt0Index = 0;
    };

    // One step of a traversal: calls one listener and answers whether the traversal must stop.
    using ListenerStep = std::function<bool(EventListener*)>;

    void addEventListener(EventListener* listener);
    void forceAddEventListener(EventListener* listener);
    void associateNodeAndEventListener(Node* node, EventListener* listener);
    void dissociateNodeAndEventListener(Node* node, EventListener* listener);
    void removeEventListenersForListenerID(const EventListener::ListenerID& listenerID);
    void removeUnregisteredListeners(const EventListener::ListenerID& listenerID);
    bool isPendingRemoval(EventListener* listener) const;
    void erasePendingRemoval(EventListener* listener);

    void setDirty(const EventListener::ListenerID& listenerID, int flag);
    void updateDirtyFlagForSceneGraph();
    void sortEventListeners(const EventListener::ListenerID& listenerID);
    void sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerID);
    void sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerID, Node* rootNode);
    void visitTarget(Node* node, bool isRootNode);
    void appendToGlobalZOrderList(Node* node);

    ListenerBucket* getListeners(const EventListener::ListenerID& listenerID) const;
    void dispatchEventToListeners(ListenerBucket* listeners, const ListenerStep& onEvent);
    void dispatchTouchEventToListeners(ListenerBucket* listeners, const ListenerStep& onEvent);
    bool dispatchFixedPriorityBelowZero(ListenerBucket* listeners, const ListenerStep& onEvent, ssize_t& index);
    void dispatchFixedPriorityFrom(ListenerBucket* listeners, const ListenerStep& onEvent, ssize_t index);
    void dispatchTouchEvent(EventTouch* event);
    void updateListeners(Event* event);

    std::unordered_map<EventListener::ListenerID, ListenerBucket*> _listenerMap;
    std::unordered_map<EventListener::ListenerID, int> _priorityDirtyFlagMap;
    std::unordered_map<Node*, std::vector<EventListener*>> _nodeListenersMap;
    std::unordered_map<Node*, int> _nodePriorityMap;
    std::map<float, std::vector<Node*>> _globalZOrderNodeMap;
    std::vector<EventListener*> _toAddedListeners;
    std::vector<EventListener*> _toRemovedListeners;
    std::set<Node*> _dirtyNodes; // roots of the subtrees marked since the last dispatch
    size_t _dirtyNodeVisits = 0;
    int _inDispatch = 0;
    bool _isEnabled = false;
    int _nodePriorityIndex = 0;
    std::set<std::string> _internalCustomListenerIDs;
};

} // namespace talvik2d
