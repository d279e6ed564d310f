#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "editor-support/builder/BuilderTypes.h"
#include "editor-support/builder/ZQBSequence.h"
#include "runtime/Map.h"
#include "runtime/Ref.h"
#include "runtime/Size.h"
#include "runtime/Value.h"
#include "runtime/Vector.h"
#include "scene/actions/ActionComposite.h"
#include "scene/actions/ActionInstant.h"
#include "scene/graph/Node.h"

namespace talvikbuilder {

class ZQBAnimationManagerDelegate {
public:
    virtual ~ZQBAnimationManagerDelegate() = default;
    virtual void sequenceCompleted(const char* name) = 0;
};

// Property name to its timeline, for one node in one sequence.
using ZQBPropertyMap = talvik2d::Map<std::string, ZQBSequenceProperty*>;
// Sequence id to the node's timelines in it.
using ZQBNodeSequences = std::unordered_map<int, ZQBPropertyMap>;

using ZQBCompletionCallback = void (talvik2d::Ref::*)();

// Plays the timelines of one builder file on the nodes read from it.
class ZQBAnimationManager : public talvik2d::Ref, public talvik2d::NodeUserObject {
public:
    ZQBAnimationManager();
    ~ZQBAnimationManager() override;
    virtual bool init();

    bool isScriptControlled() const { return _scriptControlled; }
    void setScriptControlled(bool value) { _scriptControlled = value; }
    talvik2d::Ref* getOwner() const { return _owner; }
    void setOwner(talvik2d::Ref* owner) { _owner = owner; }

    talvik2d::Vector<ZQBSequence*>& getSequences() { return _sequences; }
    void setSequences(const talvik2d::Vector<ZQBSequence*>& sequences) { _sequences = sequences; }
    int getAutoPlaySequenceId() const { return _autoPlaySequenceId; }
    void setAutoPlaySequenceId(int id) { _autoPlaySequenceId = id; }
    talvik2d::Node* getRootNode() const { return _rootNode; }
    // The root is held until it takes this manager as its user object (rootNodeTookManager): from then on
    // it owns the manager, and holding it back would keep both alive for ever.
    void setRootNode(talvik2d::Node* node);
    void rootNodeTookManager();
    // The root that owned this manager let it go: a script may still hold the manager, which must then not
    // reach a root that is gone.
    void userObjectLetGo(talvik2d::Node* node, bool nodeDestroyed) override;

    const talvik2d::Size& getRootContainerSize() const { return _rootContainerSize; }
    void setRootContainerSize(const talvik2d::Size& size) { _rootContainerSize = size; }
    talvik2d::Size getContainerSize(talvik2d::Node* node) const;

    void addNodeSequences(talvik2d::Node* node, const ZQBNodeSequences& sequences);
    void setBaseValue(const talvik2d::Value& value, talvik2d::Node* node, const std::string& propertyName);
    talvik2d::Value getBaseValue(talvik2d::Node* node, const std::string& propertyName) const;
    void setObject(talvik2d::Ref* object, talvik2d::Node* node, const std::string& propertyName);
    talvik2d::Ref* getObject(talvik2d::Node* node, const std::string& propertyName) const;
    void moveAnimationsFromNode(talvik2d::Node* from, talvik2d::Node* to);

    void setDocumentControllerName(const std::string& name) { _documentControllerName = name; }
    std::string getDocumentControllerName() const { return _documentControllerName; }
    void addDocumentOutletName(const std::string& name) { _documentOutletNames.push_back(talvik2d::Value(name)); }
    void addDocumentOutletNode(talvik2d::Node* node);
    void addDocumentCallbackName(const std::string& name) { _documentCallbackNames.push_back(talvik2d::Value(name)); }
    void addDocumentCallbackNode(talvik2d::Node* node);
    void addDocumentCallbackControlEvents(int events) {
        _documentCallbackControlEvents.push_back(talvik2d::Value(events));
    }
    // The outlet and callback nodes by index, beside their names; the root may be among them.
    talvik2d::ValueVector& getDocumentOutletNames() { return _documentOutletNames; }
    talvik2d::Vector<talvik2d::Node*> getDocumentOutletNodes() const { return nodeList(_documentOutletNodes); }
    talvik2d::ValueVector& getDocumentCallbackNames() { return _documentCallbackNames; }
    talvik2d::Vector<talvik2d::Node*> getDocumentCallbackNodes() const { return nodeList(_documentCallbackNodes); }
    talvik2d::ValueVector& getDocumentCallbackControlEvents() { return _documentCallbackControlEvents; }
    talvik2d::ValueVector& getKeyframeCallbacks() { return _keyframeCallbacks; }

    void runAnimationsForSequenceIdTweenDuration(int sequenceId, float tweenDuration);
    void runAnimationsForSequenceNamedTweenDuration(const char* name, float tweenDuration);
    void runAnimationsForSequenceNamed(const char* name);
    int getSequenceId(const char* name) const;
    float getSequenceDuration(const char* name) const;
    const char* getRunningSequenceName() const;
    std::string getLastCompletedSequenceName() const { return _lastCompletedSequenceName; }

    void setDelegate(ZQBAnimationManagerDelegate* delegate);
    ZQBAnimationManagerDelegate* getDelegate() const { return _delegate; }
    void setCompletedAnimationCallback(talvik2d::Ref* target, ZQBCompletionCallback callback);
    void setCallFunc(talvik2d::CallFunc* callFunc, const std::string& key);

    talvik2d::Sequence* actionForCallbackChannel(ZQBSequenceProperty* channel);
    talvik2d::Sequence* actionForSoundChannel(ZQBSequenceProperty* channel);
    void debug() {}

    // The timeline half: one keyframe segment as an action, a property set at once or tweened, easing.
    talvik2d::ActionInterval* actionForKeyframes(ZQBKeyframe* k0, ZQBKeyframe* k1, const std::string& propertyName,
                                                 talvik2d::Node* node);
    void applyPropertyValue(const std::string& propertyName, talvik2d::Node* node, const talvik2d::Value& value,
                            talvik2d::Ref* object, float tweenDuration);
    talvik2d::ActionInterval* wrapWithEasing(talvik2d::ActionInterval* action, int easingType, float easingOpt);

private:
    template <class T> using NodeTable = std::vector<std::pair<talvik2d::Node*, T>>;
    template <class T> static T* entryOf(NodeTable<T>& table, talvik2d::Node* node);
    template <class T> static const T* entryOf(const NodeTable<T>& table, talvik2d::Node* node);
    // Keys of the tables are kept alive: a node a script removed must not leave a dangling key. The root is
    // not held: it owns this manager through its user object.
    void holdNode(talvik2d::Node* node);
    // Drops every table entry and document list place of a node that is being destroyed.
    void forgetNode(talvik2d::Node* node);
    // Whether a table or a document list names the node.
    bool isKeyed(talvik2d::Node* node) const;
    static talvik2d::Vector<talvik2d::Node*> nodeList(const std::vector<talvik2d::Node*>& nodes);
    void applyFirstFrame(talvik2d::Node* node, ZQBSequenceProperty* timeline, float tweenDuration);
    void runPropertyTimeline(talvik2d::Node* node, ZQBSequenceProperty* timeline, float tweenDuration);
    void finishRunningSequence();
    ZQBSequence* sequenceWithId(int sequenceId) const;
    // Element 2 of the base value of "position" or "scale": the stored type, 0 when absent.
    int baseValueType(talvik2d::Node* node, const char* propertyName) const;

    bool _scriptControlled = false;
    talvik2d::Ref* _owner = nullptr;
    talvik2d::Vector<ZQBSequence*> _sequences;
    NodeTable<ZQBNodeSequences> _nodeSequences;
    NodeTable<talvik2d::ValueMap> _baseValues;
    NodeTable<talvik2d::Map<std::string, talvik2d::Ref*>> _objects;
    talvik2d::Vector<talvik2d::Node*> _heldNodes;
    int _autoPlaySequenceId = 0;
    talvik2d::Node* _rootNode = nullptr;
    bool _rootHeld = false;
    talvik2d::Size _rootContainerSize;
    ZQBAnimationManagerDelegate* _delegate = nullptr;
    ZQBSequence* _runningSequence = nullptr;
    talvik2d::ValueVector _documentOutletNames;
    // Not retained here: the nodes other than the root are in _heldNodes, and the root owns this manager.
    std::vector<talvik2d::Node*> _documentOutletNodes;
    talvik2d::ValueVector _documentCallbackNames;
    std::vector<talvik2d::Node*> _documentCallbackNodes;
    talvik2d::ValueVector _documentCallbackControlEvents;
    talvik2d::ValueVector _keyframeCallbacks;
    talvik2d::Map<std::string, talvik2d::CallFunc*> _keyframeCallFuncs;
    std::string _documentControllerName;
    std::string _lastCompletedSequenceName;
    ZQBCompletionCallback _completionCallback = nullptr;
    talvik2d::Ref* _completionTarget = nullptr;
    // The completion action on the root may outlive this manager (a script replaces the root's user
    // object): it calls back only while this lives.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace talvikbuilder
