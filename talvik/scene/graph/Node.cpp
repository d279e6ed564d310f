#include "scene/graph/Node.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "runtime/KeptCallback.h"
#include "runtime/Log.h"
#include "runtime/MatrixKernels.h"
#include "runtime/MatrixKernelsFma.h"
#include "runtime/RoundEachStep.h"
#include "runtime/ScriptEngineRegistry.h"
#include "runtime/Touch.h"
#include "scene/actions/Action.h"
#include "scene/actions/ActionManager.h"
#include "scene/graph/Camera.h"
#include "scene/graph/CleanupRecord.h"
#include "scene/graph/Component.h"
#include "scene/graph/ComponentContainer.h"
#include "scene/graph/NamePattern.h"
#include "scene/graph/Scene.h"
#include "scene/graph/Sprite.h"
#include "scene/graph/NodeLinks.h"
#include "scene/graph/NodeVisitSteps.h"
#include "runtime/NodePool.h"

namespace talvik2d {

int Node::s_globalOrderOfArrival = 1;

namespace {

// The node's share of the event dispatcher's bookkeeping, in one place.
void retainDispatcher(EventDispatcher* dispatcher) { safeRetain(dispatcher); }
void releaseDispatcher(EventDispatcher* dispatcher) {
    if (dispatcher) dispatcher->release();
}
void removeListenersOf(EventDispatcher* dispatcher, Node* node) {
    if (dispatcher) dispatcher->removeEventListenersForTarget(node);
}
void pauseListenersOf(EventDispatcher* dispatcher, Node* node) {
    if (dispatcher) dispatcher->pauseEventListenersForTarget(node);
}
void resumeListenersOf(EventDispatcher* dispatcher, Node* node) {
    if (dispatcher) dispatcher->resumeEventListenersForTarget(node);
}
// A state shared by several nodes stays bound to the last one: it must not keep a node that lets it go.
void unbindProgramState(GLProgramState* state, Node* node) {
    if (state && state->getNodeBinding() == node) state->setNodeBinding(nullptr);
}
void markListenerOrderDirty(EventDispatcher* dispatcher, Node* node) {
    if (dispatcher) dispatcher->setDirtyForNode(node);
}

NodeServices g_noServices;
// The record the last node made under the director's services took; not counted: it goes with its last node.
NodeServices* g_directorServices = nullptr;

// A record of the three, retained, for one more node: the director's last one when it holds the same three.
NodeServices* servicesFor(Scheduler* scheduler, ActionManager* actionManager, EventDispatcher* dispatcher,
                          bool shared) {
    if (!scheduler && !actionManager && !dispatcher) return &g_noServices;
    NodeServices* record = g_directorServices;
    if (shared && record && record->scheduler == scheduler && record->actionManager == actionManager &&
        record->eventDispatcher == dispatcher) {
        ++record->users;
        return record;
    }
    record = new NodeServices{scheduler, actionManager, dispatcher, 1};
    safeRetain(scheduler);
    safeRetain(actionManager);
    retainDispatcher(dispatcher);
    if (shared) g_directorServices = record;
    return record;
}

void letGoServices(NodeServices* record) {
    if (record == &g_noServices || --record->users > 0) return;
    if (record == g_directorServices) g_directorServices = nullptr;
    safeRelease(record->actionManager);
    safeRelease(record->scheduler);
    releaseDispatcher(record->eventDispatcher);
    delete record;
}

} // namespace

std::unordered_set<const Node*>* cleanuprecord::g_cleaned = nullptr;

void* Node::operator new(size_t size, std::align_val_t alignment) {
    void* block = operator new(size, alignment, std::nothrow);
    if (!block) throw std::bad_alloc();
    return block;
}

void* Node::operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    if (!NodePool::forNodes()) return ::operator new(size, alignment, std::nothrow);
    return NodePool::allocate(size, static_cast<size_t>(alignment));
}

void Node::operator delete(void* block, size_t size, std::align_val_t alignment) noexcept {
    if (!NodePool::forNodes()) {
        // clang before 19 leaves sized deallocation off unless asked: the unsized form frees the same block.
#if defined(__cpp_sized_deallocation)
        return ::operator delete(block, size, alignment);
#else
        return ::operator delete(block, alignment);
#endif
    }
    NodePool::release(block, size, static_cast<size_t>(alignment));
}

void Node::operator delete(void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    if (!NodePool::forNodes()) return ::operator delete(block, alignment);
    NodePool::releaseUnsized(block, static_cast<size_t>(alignment));
}

Node* Node::create() {
    Node* node = new (std::nothrow) Node();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

Node::Node()
    : _running(false),
      _isTransitionFinished(false),
      _scriptType(static_cast<uint8_t>(ScriptEngineRegistry::currentScriptKind())),
      _plainSprite(false),
      _director(Director::getInstance()),
      _services(_director ? servicesFor(_director->getScheduler(), _director->getActionManager(),
                                        _director->getEventDispatcher(), true)
                          : &g_noServices) {
    static_assert(static_cast<int>(ScriptKind::JAVASCRIPT) < 4, "a script kind takes two bits");
}

Node::~Node() {
    if (_extras) {
        if (auto* watcher = dynamic_cast<NodeUserObject*>(_extras->userObject)) watcher->userObjectLetGo(this, true);
        safeRelease(_extras->userObject);
    }
    unbindProgramState(_glProgramState, this);
    safeRelease(_glProgramState);
    for (Node* child : _children) child->_parent = nullptr;
    if (!_children.empty()) RenderView::stepSceneEpoch();
    removeAllComponents();
    if (_extras) {
        delete _extras->components;
        _extras->components = nullptr;
    }
    if (_services->actionManager) _services->actionManager->removeAllActionsFromTarget(this);
    if (_services->scheduler) _services->scheduler->unscheduleAllForTarget(this);
    EventDispatcher::forgetNode(this);
    letGoServices(_services);
    _services = &g_noServices;
}

std::string Node::getDescription() const {
    char text[48];
    std::snprintf(text, sizeof(text), "<Node | Tag = %d", _tag);
    return text;
}

// ---- ordering ----

void Node::setLocalZOrder(int localZOrder) {
    if (_localZOrder == localZOrder) return;
    _localZOrder = localZOrder;
    if (_parent) _parent->reorderChild(this, localZOrder);
    markListenerOrderDirty(_services->eventDispatcher, this);
}

void Node::setGlobalZOrder(float globalZOrder) {
    if (_globalZOrder == globalZOrder) return;
    _globalZOrder = globalZOrder;
    refreshPlainSprite();
    markListenerOrderDirty(_services->eventDispatcher, this);
}

// ---- transform properties ----

void Node::setScaleX(float scaleX) {
    if (_scaleX == scaleX) return;
    _scaleX = scaleX;
    markTransformChanged();
}

void Node::setScaleY(float scaleY) {
    if (_scaleY == scaleY) return;
    _scaleY = scaleY;
    markTransformChanged();
}

void Node::setScaleZ(float scaleZ) {
    if (_scaleZ == scaleZ) return;
    _scaleZ = scaleZ;
    markTransformChanged();
}

void Node::setScale(float scale) {
    if (_scaleX == scale && _scaleY == scale && _scaleZ == scale) return;
    _scaleX = _scaleY = _scaleZ = scale;
    markTransformChanged();
}

void Node::setScale(float scaleX, float scaleY) {
    if (_scaleX == scaleX && _scaleY == scaleY) return;
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformChanged();
}

void Node::setPosition(float x, float y) {
    if (_position.x == x && _position.y == y) return;
    const bool wasNormalized = _usingNormalizedPosition;
    _position.set(x, y);
    markTransformChanged();
    _usingNormalizedPosition = false;
    if (wasNormalized) refreshPlainSprite();
}

void Node::getPosition(float* x, float* y) const {
    *x = _position.x;
    *y = _position.y;
}

void Node::setNormalizedPosition(const Vec2& position) {
    if (getNormalizedPosition().equals(position)) return;
    extras().normalizedPosition = position;
    _usingNormalizedPosition = true;
    _plainSprite = false;
    _normalizedPositionDirty = true;
    markTransformChanged();
}

void Node::setPosition3D(const Vec3& position) {
    setPositionZ(position.z);
    setPosition(position.x, position.y);
}

void Node::setPositionZ(float positionZ) {
    if (_positionZ == positionZ) return;
    markTransformChanged();
    _positionZ = positionZ;
}

void Node::setSkewX(float skewX) {
    if (_skewX == skewX) return;
    _skewX = skewX;
    refreshPlanarBesidesTurn();
    markTransformChanged();
}

void Node::setSkewY(float skewY) {
    if (_skewY == skewY) return;
    _skewY = skewY;
    refreshPlanarBesidesTurn();
    markTransformChanged();
}

void Node::setAnchorPoint(const Vec2& anchorPoint) {
    if (anchorPoint.equals(_anchorPoint)) return;
    _anchorPoint = anchorPoint;
    _anchorPointInPoints.set(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    markTransformChanged();
}

void Node::setContentSize(const Size& contentSize) {
    if (contentSize.equals(_contentSize)) return;
    _contentSize = contentSize;
    _anchorPointInPoints.set(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    _contentSizeDirty = true;
    markTransformChanged();
}

void Node::setVisible(bool visible) {
    if (visible == _visible) return;
    _visible = visible;
    if (_visible) markTransformChanged();
}

void Node::setRotation(float rotation) {
    if (_rotationZ_X == rotation) return;
    _rotationZ_X = _rotationZ_Y = rotation;
    markTransformChanged();
    markRotationQuatDirty();
}

void Node::setRotation3D(const Vec3& rotation) {
    if (_rotationX == rotation.x && _rotationY == rotation.y && _rotationZ_X == rotation.z) return;
    markTransformChanged();
    _rotationX = rotation.x;
    _rotationY = rotation.y;
    _rotationZ_Y = _rotationZ_X = rotation.z;
    markRotationQuatDirty();
    refreshPlanarBesidesTurn();
}

void Node::setRotationQuat(const Quaternion& quat) {
    extras().rotationQuat = quat;
    _rotationQuatDirty = false;
    _rotationQuatFromAngles = false;
    updateRotation3D();
    refreshPlanarBesidesTurn();
    markTransformChanged();
}

void Node::setRotationSkewX(float rotationX) {
    if (_rotationZ_X == rotationX) return;
    _rotationZ_X = rotationX;
    markTransformChanged();
    markRotationQuatDirty();
}

void Node::setRotationSkewY(float rotationY) {
    if (_rotationZ_Y == rotationY) return;
    _rotationZ_Y = rotationY;
    markTransformChanged();
    markRotationQuatDirty();
}

Quaternion Node::getRotationQuat() const { return rotationQuat(); }

// Computed from the angles each time it is read: only 3D rotations read it, and a node keeps no copy.
Quaternion Node::rotationQuat() const {
    if (!_rotationQuatFromAngles) return _extras->rotationQuat;
    if (!_rotationQuatDirty) return Quaternion::identity();
    // Unequal skew rotations stay out of the quaternion; the matrix applies them itself.
    const float halfRadX = _rotationX * 0.5f * MATH_DEGREES_TO_RADIANS;
    const float halfRadY = _rotationY * 0.5f * MATH_DEGREES_TO_RADIANS;
    const float halfRadZ = _rotationZ_X == _rotationZ_Y ? _rotationZ_X * 0.5f * -MATH_DEGREES_TO_RADIANS : 0.0f;
    const float coshalfRadX = std::cos(halfRadX), sinhalfRadX = std::sin(halfRadX);
    const float coshalfRadY = std::cos(halfRadY), sinhalfRadY = std::sin(halfRadY);
    const float coshalfRadZ = std::cos(halfRadZ), sinhalfRadZ = std::sin(halfRadZ);
    Quaternion quat;
    quat.x = sinhalfRadX * coshalfRadY * coshalfRadZ - coshalfRadX * sinhalfRadY * sinhalfRadZ;
    quat.y = coshalfRadX * sinhalfRadY * coshalfRadZ + sinhalfRadX * coshalfRadY * sinhalfRadZ;
    quat.z = coshalfRadX * coshalfRadY * sinhalfRadZ - sinhalfRadX * sinhalfRadY * coshalfRadZ;
    quat.w = coshalfRadX * coshalfRadY * coshalfRadZ + sinhalfRadX * sinhalfRadY * sinhalfRadZ;
    return quat;
}

void Node::updateRotation3D() {
    const Quaternion& quat = _extras->rotationQuat;
    const float x = quat.x, y = quat.y, z = quat.z, w = quat.w;
    _rotationX = std::atan2(2.0f * (w * x + y * z), 1.0f - 2.0f * (x * x + y * y)) * MATH_RADIANS_TO_DEGREES;
    float sy = 2.0f * (w * y - z * x);
    sy = std::min(1.0f, std::max(-1.0f, sy));
    _rotationY = std::asin(sy) * MATH_RADIANS_TO_DEGREES;
    _rotationZ_X = std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (y * y + z * z)) * -MATH_RADIANS_TO_DEGREES;
    _rotationZ_Y = _rotationZ_X;
}

void Node::ignoreAnchorPointForPosition(bool ignore) {
    if (ignore == _ignoreAnchorPointForPosition) return;
    _ignoreAnchorPointForPosition = ignore;
    markTransformChanged();
}

// ---- tree ----

void Node::addChild(Node* child, int localZOrder, int tag) { addChildHelper(child, localZOrder, tag, "", true); }

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    addChildHelper(child, localZOrder, INVALID_TAG, name, false);
}

void Node::addChild(Node* child, int localZOrder) {
    if (!child) return;
    addChild(child, localZOrder, child->ownName());
}

void Node::addChild(Node* child) {
    if (!child) return;
    addChild(child, child->_localZOrder, child->ownName());
}

void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag) {
    // A null child would corrupt the list; refuse it.
    if (!canAdopt(child, "Node::addChild")) return;
    if (_children.empty()) _children.reserve(4);
    _transformUpdated = true;
    _reorderChildDirty = true;
    _children.pushBack(child);
    _plainSprite = false;
    child->_localZOrder = localZOrder;
    if (setTag)
        child->setTag(tag);
    else
        child->setName(name);
    adoptChild(child);
}

void Node::adoptChild(Node* child) {
    child->setParent(this);
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    // Held: its enter calls may remove it again.
    child->retain();
    if (_running) {
        child->onEnter();
        if (_isTransitionFinished && child->_parent == this) child->onEnterTransitionDidFinish();
    }
    // Only the new child takes this node's displayed values; its siblings already have them, and tinting
    // them all again makes adding n children cost n^2.
    if (child->_parent == this) {
        if (_cascadeColorEnabled) child->updateDisplayedColor(_displayedColor);
        if (_cascadeOpacityEnabled) child->updateDisplayedOpacity(_displayedOpacity);
    }
    child->release();
}

void Node::releaseChild(Node* child, bool cleanup) {
    child->retain();
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) child->cleanup();
    // Its exit calls may have moved it to another parent already.
    if (child->_parent == this) child->setParent(nullptr);
    child->release();
}

void Node::releaseAllFrom(Vector<Node*>& list, bool cleanup) {
    if (list.empty()) return;
    const Vector<Node*> leaving(list);
    // The exit calls first, all with the children still listed and parented, so that none can be added
    // twice meanwhile; those a callback removed are no longer this node's.
    for (Node* child : leaving) {
        if (child->_parent != this || list.getIndex(child) < 0) continue;
        if (_running) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup && child->_parent == this) child->cleanup();
    }
    if (list.size() == leaving.size() && std::equal(list.begin(), list.end(), leaving.begin())) {
        for (Node* child : leaving) child->setParent(nullptr);
        list.clear();
        return;
    }
    // Children added by a callback stay.
    for (Node* child : leaving) {
        const ssize_t index = list.getIndex(child);
        if (index < 0) continue;
        if (child->_parent == this) child->setParent(nullptr);
        list.erase(index);
    }
}

void Node::sortNodes(Vector<Node*>& nodes) {
    std::sort(nodes.begin(), nodes.end(), [](Node* a, Node* b) {
        const int za = a->getLocalZOrder(), zb = b->getLocalZOrder();
        return za < zb || (za == zb && a->_orderOfArrival < b->_orderOfArrival);
    });
}

bool Node::canAdopt(const Node* child, const char* caller) const {
    if (!child) {
        log("%s: child must not be null", caller);
        return false;
    }
    // A second parent would leave the child listed twice; the node itself or an ancestor would make a cycle.
    if (child->_parent) {
        log("%s: child already added. It can't be added again", caller);
        return false;
    }
    // Up through the nodes that hold this one too: a stencil or a grid target walks its holder's way.
    if (isUnderOrSame(this, child)) {
        log("%s: a node cannot be added to itself or to one of its descendants", caller);
        return false;
    }
    return true;
}

Node* Node::getChildByTag(int tag) const {
    for (Node* child : _children)
        if (child && child->_tag == tag) return child;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    const size_t hash = std::hash<std::string>{}(name);
    for (Node* child : _children)
        if (child->nameHash() == hash && child->ownName() == name) return child;
    return nullptr;
}

void Node::enumerateChildren(const std::string& name, std::function<bool(Node*)> callback) const {
    // A script's callback argument that is no function arrives empty: there is nothing to call.
    if (!callback) return;
    const size_t length = name.length();
    size_t start = 0;
    size_t count = length;
    bool searchRecursively = false;
    if (length > 2 && name[0] == '/' && name[1] == '/') {
        searchRecursively = true;
        start = 2;
        count -= 2;
    }
    bool searchFromParent = false;
    if (length > 3 && name.compare(length - 3, 3, "/..") == 0) {
        searchFromParent = true;
        count -= 3;
    }
    std::string pattern = name.substr(start, count);
    if (searchFromParent) pattern.insert(0, "[[:alnum:]]+/");
    // Held: the callback may remove this node too.
    Node* self = const_cast<Node*>(this);
    self->retain();
    if (searchRecursively)
        doEnumerateRecursive(this, pattern, callback);
    else
        doEnumerate(pattern, callback);
    self->release();
}

bool Node::doEnumerateRecursive(const Node* node, const std::string& name,
                                const std::function<bool(Node*)>& callback) const {
    if (node->doEnumerate(name, callback)) return true;
    // Held, as in doEnumerate; a child the callback took away is not searched.
    const Vector<Node*> children(node->_children);
    for (Node* child : children)
        if (child->_parent == node && doEnumerateRecursive(child, name, callback)) return true;
    return false;
}

bool Node::doEnumerate(std::string name, const std::function<bool(Node*)>& callback) const {
    const size_t slash = name.find('/');
    std::string segment = name;
    bool deeper = false;
    if (slash != std::string::npos) {
        segment = name.substr(0, slash);
        name.erase(0, slash + 1);
        deeper = true;
    }
    const NamePattern pattern(segment);
    if (!pattern.isValid()) {
        // An over-long pattern has had its own log line; it is not repeated in full.
        if (segment.size() <= NamePattern::LONGEST)
            log("Node::enumerateChildren: invalid name pattern \"%s\"", segment.c_str());
        return false;
    }
    // The callback may remove, add or free children: the walk holds the children as they were, and passes
    // over the ones that have left since.
    const Vector<Node*> children(_children);
    for (Node* child : children) {
        if (child->_parent != this || !pattern.matches(child->ownName())) continue;
        if (deeper) {
            if (child->doEnumerate(name, callback)) return true;
        } else if (callback(child)) {
            return true;
        }
    }
    return false;
}

void Node::setParent(Node* parent) {
    _parent = parent;
    markTransformChanged();
}

Scene* Node::getScene() const {
    if (!_parent) return nullptr;
    const Node* top = _parent;
    while (top->_parent) top = top->_parent;
    return dynamic_cast<Scene*>(const_cast<Node*>(top));
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (_parent) _parent->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (_children.empty()) return;
    const ssize_t index = _children.getIndex(child);
    if (index != -1) detachChild(child, index, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) removeChild(child, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    releaseAllFrom(_children, cleanup);
    refreshPlainSprite();
}

void Node::detachChild(Node* child, ssize_t index, bool doCleanup) {
    releaseChild(child, doCleanup);
    // The exit calls may have changed the list; erase the child where it is now.
    if (index >= _children.size() || _children.at(index) != child) index = _children.getIndex(child);
    if (index >= 0) _children.erase(index);
    if (_children.empty()) refreshPlainSprite();
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (!child) return;
    _reorderChildDirty = true;
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->_localZOrder = localZOrder;
}

void Node::sortAllChildren() {
    if (!_reorderChildDirty) return;
    sortNodes(_children);
    _reorderChildDirty = false;
}

void Node::setName(const std::string& name) {
    // Every child added is named, most with the empty name: that needs no side record.
    if (name.empty() && !_extras) return;
    NodeExtras& x = extras();
    x.name = name;
    x.hashOfName = std::hash<std::string>{}(name);
}

size_t hashOfEmptyName() {
    static const size_t hash = std::hash<std::string>{}(std::string());
    return hash;
}

const std::string& Node::noName() {
    static const std::string none;
    return none;
}

const Vec2& Node::noPosition() {
    static const Vec2 none;
    return none;
}

const std::function<void()>& Node::noCallback() {
    static const std::function<void()> none;
    return none;
}

void Node::setUserObject(Ref* userObject) {
    // A node that holds itself, directly or through other nodes' user objects, is never freed.
    for (Ref* held = userObject; held;
         held = dynamic_cast<Node*>(held) ? static_cast<Node*>(held)->ownUserObject() : nullptr) {
        if (held == this) {
            log("Node::setUserObject: the object leads back to the node; refused");
            return;
        }
    }
    if (!userObject && !_extras) return;
    safeRetain(userObject);
    Ref* old = _extras ? _extras->userObject : nullptr;
    extras().userObject = userObject;
    if (old != userObject) {
        if (auto* watcher = dynamic_cast<NodeUserObject*>(old)) watcher->userObjectLetGo(this, false);
        // An action that ran on this node holds it: now that the node holds the action, it lets go.
        if (auto* action = dynamic_cast<Action*>(userObject)) action->becameUserObjectOf(this);
    }
    if (old) old->release();
}

void Node::setGLProgramState(GLProgramState* glProgramState) {
    if (glProgramState == _glProgramState) return;
    // Retained first: the new state may be held only by the old one's owner.
    safeRetain(glProgramState);
    unbindProgramState(_glProgramState, this);
    safeRelease(_glProgramState);
    _glProgramState = glProgramState;
    if (_glProgramState) _glProgramState->setNodeBinding(this);
}

void Node::setGLProgram(GLProgram* program) {
    if (_glProgramState && _glProgramState->getGLProgram() == program) return;
    setGLProgramState(program ? GLProgramState::getOrCreateWithGLProgram(program) : nullptr);
}

GLProgram* Node::getGLProgram() const { return _glProgramState ? _glProgramState->getGLProgram() : nullptr; }

// ---- life cycle ----

bool Node::offerToScript(int action) {
    if (_scriptType != static_cast<int>(ScriptKind::JAVASCRIPT)) return false;
    return ScriptEngineRegistry::sendNodeEventToJS(this, action);
}

bool Node::offerToScriptExtended(int action) {
    if (_scriptType != static_cast<int>(ScriptKind::JAVASCRIPT)) return false;
    return ScriptEngineRegistry::sendNodeEventToJSExtended(this, action);
}

void Node::onEnter() {
    if (offerToScript(kNodeOnEnter)) return;
    if (_extras) callKeptCallback(_extras->onEnterCallback);
    if (ComponentContainer* container = components(); container && !container->isEmpty()) container->onEnter();
    _isTransitionFinished = false;
    walkHeld(_children, [](Node* child) { child->onEnter(); });
    resume();
    _running = true;
}

void Node::onEnterTransitionDidFinish() {
    if (offerToScript(kNodeOnEnterTransitionDidFinish)) return;
    if (_extras) callKeptCallback(_extras->onEnterTransitionDidFinishCallback);
    _isTransitionFinished = true;
    walkHeld(_children, [](Node* child) { child->onEnterTransitionDidFinish(); });
}

void Node::onExitTransitionDidStart() {
    if (offerToScript(kNodeOnExitTransitionDidStart)) return;
    if (_extras) callKeptCallback(_extras->onExitTransitionDidStartCallback);
    walkHeld(_children, [](Node* child) { child->onExitTransitionDidStart(); });
}

void Node::onExit() {
    if (offerToScript(kNodeOnExit)) return;
    if (_extras) callKeptCallback(_extras->onExitCallback);
    if (ComponentContainer* container = components(); container && !container->isEmpty()) container->onExit();
    pause();
    _running = false;
    walkHeld(_children, [](Node* child) { child->onExit(); });
}

void Node::cleanup() {
    cleanuprecord::note(this);
    if (offerToScript(kNodeOnCleanup)) return;
    stopAllActions();
    unscheduleAllCallbacks();
    walkHeld(_children, [](Node* child) { child->cleanup(); });
}

void Node::resume() {
    if (_services->scheduler) _services->scheduler->resumeTarget(this);
    if (_services->actionManager) _services->actionManager->resumeTarget(this);
    resumeListenersOf(_services->eventDispatcher, this);
}

void Node::pause() {
    if (_services->scheduler) _services->scheduler->pauseTarget(this);
    if (_services->actionManager) _services->actionManager->pauseTarget(this);
    pauseListenersOf(_services->eventDispatcher, this);
}

void Node::update(float delta) {
    if (ComponentContainer* container = components(); container && !container->isEmpty()) container->visit(delta);
}

// ---- components ----

bool Node::addComponent(Component* component) {
    ComponentContainer*& container = extras().components;
    if (!container) container = new ComponentContainer(this);
    scheduleUpdate();
    return container->add(component);
}

bool Node::removeComponent(const std::string& name) {
    ComponentContainer* container = components();
    return container && container->remove(name);
}

bool Node::removeComponent(Component* component) {
    ComponentContainer* container = components();
    return container && container->remove(component);
}

void Node::removeAllComponents() {
    if (ComponentContainer* container = components()) container->removeAll();
}

Component* Node::getComponent(const std::string& name) const {
    ComponentContainer* container = components();
    return container ? container->get(name) : nullptr;
}

void Node::setPhysicsBody(Component* body) {
    if (Component* previous = getPhysicsBody()) removeComponent(previous);
    if (body) addComponent(body);
}

// ---- services ----

void Node::takeServices(NodeServices* services) {
    letGoServices(_services);
    _services = services;
}

void Node::setEventDispatcher(EventDispatcher* dispatcher) {
    if (dispatcher == _services->eventDispatcher) return;
    removeListenersOf(_services->eventDispatcher, this);
    takeServices(servicesFor(_services->scheduler, _services->actionManager, dispatcher, false));
}

void Node::setActionManager(ActionManager* actionManager) {
    if (actionManager == _services->actionManager) return;
    stopAllActions();
    takeServices(servicesFor(_services->scheduler, actionManager, _services->eventDispatcher, false));
}

void Node::setScheduler(Scheduler* scheduler) {
    if (scheduler == _services->scheduler) return;
    unscheduleAllCallbacks();
    takeServices(servicesFor(scheduler, _services->actionManager, _services->eventDispatcher, false));
}

void Node::stopAllActions() {
    if (_services->actionManager) _services->actionManager->removeAllActionsFromTarget(this);
}

Action* Node::runAction(Action* action) {
    if (!action || !_services->actionManager) return nullptr;
    _services->actionManager->addAction(action, this, !_running);
    return action;
}

void Node::stopAction(Action* action) {
    if (_services->actionManager) _services->actionManager->removeAction(action);
}

void Node::stopActionByTag(int tag) {
    if (_services->actionManager) _services->actionManager->removeActionByTag(tag, this);
}

void Node::stopAllActionsByTag(int tag) {
    if (_services->actionManager) _services->actionManager->removeAllActionsByTag(tag, this);
}

void Node::stopActionsByFlags(unsigned int flags) {
    if (_services->actionManager && flags != 0) _services->actionManager->removeActionsByFlags(flags, this);
}

Action* Node::getActionByTag(int tag) const {
    return _services->actionManager ? _services->actionManager->getActionByTag(tag, this) : nullptr;
}

ssize_t Node::getNumberOfRunningActions() const {
    return _services->actionManager ? _services->actionManager->getNumberOfRunningActionsInTarget(this) : 0;
}

ssize_t Node::getNumberOfRunningActionsByTag(int tag) const {
    return _services->actionManager ? _services->actionManager->getNumberOfRunningActionsInTargetByTag(this, tag) : 0;
}

// ---- scheduling ----

void Node::scheduleUpdateWithPriority(int priority) {
    if (_services->scheduler) _services->scheduler->scheduleUpdate(this, priority, !_running);
}

void Node::unscheduleUpdate() {
    if (_services->scheduler) _services->scheduler->unscheduleUpdate(this);
}

void Node::schedule(SchedulerSelector selector) { schedule(selector, 0.0f, Scheduler::REPEAT_FOREVER, 0.0f); }

void Node::schedule(SchedulerSelector selector, float interval) {
    schedule(selector, interval, Scheduler::REPEAT_FOREVER, 0.0f);
}

void Node::schedule(SchedulerSelector selector, float interval, unsigned int repeat, float delay) {
    if (_services->scheduler && selector) _services->scheduler->schedule(selector, this, interval, repeat, delay, !_running);
}

void Node::scheduleOnce(SchedulerSelector selector, float delay) { schedule(selector, 0.0f, 0, delay); }

void Node::schedule(const SchedulerCallback& callback, const std::string& key) {
    schedule(callback, 0.0f, Scheduler::REPEAT_FOREVER, 0.0f, key);
}

void Node::schedule(const SchedulerCallback& callback, float interval, const std::string& key) {
    schedule(callback, interval, Scheduler::REPEAT_FOREVER, 0.0f, key);
}

void Node::schedule(const SchedulerCallback& callback, float interval, unsigned int repeat, float delay,
                    const std::string& key) {
    if (_services->scheduler) _services->scheduler->schedule(callback, this, interval, repeat, delay, !_running, key);
}

void Node::scheduleOnce(const SchedulerCallback& callback, float delay, const std::string& key) {
    schedule(callback, 0.0f, 0, delay, key);
}

bool Node::isScheduled(const std::string& key) const { return _services->scheduler && _services->scheduler->isScheduled(key, this); }

void Node::unschedule(SchedulerSelector selector) {
    if (_services->scheduler && selector) _services->scheduler->unschedule(selector, this);
}

void Node::unschedule(const std::string& key) {
    if (_services->scheduler) _services->scheduler->unschedule(key, this);
}

void Node::unscheduleAllCallbacks() {
    if (_services->scheduler) _services->scheduler->unscheduleAllForTarget(this);
}

// ---- visiting ----

void Node::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t /*flags*/) {}

void Node::draw() { draw(_director ? _director->getRenderer() : nullptr, _modelViewTransform, FLAGS_TRANSFORM_DIRTY); }

void Node::visit() {
    if (!_director) return;
    visit(_director->getRenderer(), _director->getMatrix(MatrixStackType::MODELVIEW), FLAGS_TRANSFORM_DIRTY);
}

uint32_t Node::processParentFlags(const Mat4& parentTransform, uint32_t parentFlags) {
    const uint32_t flags = takeParentFlags(parentFlags);
    // Straight into the member: no temporary to build and copy.
    if (flags & FLAGS_DIRTY_MASK) Mat4::multiply(parentTransform, getNodeToParentTransform(), &_modelViewTransform);
    _transformUpdated = false;
    _contentSizeDirty = false;
    return flags;
}

Mat4 Node::transform(const Mat4& parentTransform) { return parentTransform * getNodeToParentTransform(); }

bool Node::isVisitableByVisitingCamera() const {
    const Camera* camera = Camera::getVisitingCamera();
    return camera == nullptr || (camera->getCameraFlag() & _cameraMask) != 0;
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (_director) _director->pushMatrix(MatrixStackType::MODELVIEW, _modelViewTransform);
    const bool visibleByCamera = isVisitableByVisitingCamera();
    if (!_children.empty()) {
        sortAllChildren();
        ssize_t i = 0;
        // Children behind the node (negative z) first; the list may change while they are visited.
        for (; i < _children.size(); ++i) {
            Node* child = _children.at(i);
            if (child && child->_localZOrder < 0)
                child->visit(renderer, _modelViewTransform, flags);
            else
                break;
        }
        if (visibleByCamera) draw(renderer, _modelViewTransform, flags);
        for (; i < _children.size(); ++i) {
            // Plain sprites one after another take Sprite's walk, which stops at the first it leaves to its
            // own visit (and ends before any script could run: the list stays as it is meanwhile).
            if (isPlainSprite(_children.at(i))) {
                i = Sprite::visitPlainSiblings(renderer, _children, i, _modelViewTransform, flags);
                if (i >= _children.size()) break;
            }
            prefetchSiblingsAhead(_children, _children.size(), i);
            _children.at(i)->visit(renderer, _modelViewTransform, flags);
        }
    } else if (visibleByCamera) {
        draw(renderer, _modelViewTransform, flags);
    }
    if (_director) _director->popMatrix(MatrixStackType::MODELVIEW);
}

// ---- colour and opacity ----

void Node::setOpacity(uint8_t opacity) {
    _displayedOpacity = _realOpacity = opacity;
    updateCascadeOpacity();
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    _displayedOpacity = cascadedChannel(_realOpacity, parentOpacity);
    updateColor();
    if (_cascadeOpacityEnabled)
        for (ssize_t i = 0; i < _children.size(); ++i) _children.at(i)->updateDisplayedOpacity(_displayedOpacity);
}

void Node::setCascadeOpacityEnabled(bool cascadeOpacityEnabled) {
    if (_cascadeOpacityEnabled == cascadeOpacityEnabled) return;
    _cascadeOpacityEnabled = cascadeOpacityEnabled;
    if (cascadeOpacityEnabled)
        updateCascadeOpacity();
    else
        disableCascadeOpacity();
}

void Node::updateCascadeOpacity() {
    uint8_t parentOpacity = 255;
    if (_parent && _parent->isCascadeOpacityEnabled()) parentOpacity = _parent->getDisplayedOpacity();
    updateDisplayedOpacity(parentOpacity);
}

void Node::disableCascadeOpacity() {
    _displayedOpacity = _realOpacity;
    for (ssize_t i = 0; i < _children.size(); ++i) _children.at(i)->updateDisplayedOpacity(255);
}

void Node::setColor(const Rgb8Color& color) {
    _displayedColor = _realColor = color;
    updateCascadeColor();
}

void Node::updateDisplayedColor(const Rgb8Color& parentColor) {
    setDisplayedColorUnder(parentColor);
    updateColor();
    if (_cascadeColorEnabled)
        for (ssize_t i = 0; i < _children.size(); ++i) _children.at(i)->updateDisplayedColor(_displayedColor);
}

void Node::setCascadeColorEnabled(bool cascadeColorEnabled) {
    if (_cascadeColorEnabled == cascadeColorEnabled) return;
    _cascadeColorEnabled = cascadeColorEnabled;
    if (cascadeColorEnabled)
        updateCascadeColor();
    else
        disableCascadeColor();
}

void Node::updateCascadeColor() {
    Rgb8Color parentColor = Rgb8Color::WHITE;
    if (_parent && _parent->isCascadeColorEnabled()) parentColor = _parent->getDisplayedColor();
    updateDisplayedColor(parentColor);
}

void Node::disableCascadeColor() {
    for (ssize_t i = 0; i < _children.size(); ++i) _children.at(i)->updateDisplayedColor(Rgb8Color::WHITE);
}

void Node::setCameraMask(unsigned short mask, bool applyChildren) {
    _cameraMask = mask;
    refreshPlainSprite();
    if (applyChildren)
        for (Node* child : _children) child->setCameraMask(mask, true);
}

// ---- transforms ----

void Node::updateTransform() {
    for (ssize_t i = 0; i < _children.size(); ++i) _children.at(i)->updateTransform();
}

const Mat4& Node::getNodeToParentTransform() const {
    if (!_transformDirty) return *_transform;
    if (hasPlanarTransform())
        computePlanarTransform();
    else
        computeGeneralTransform();
    _transformDirty = false;
    return *_transform;
}

namespace {
// Whether either float is other than a zero of either sign (a NaN included), as (a != 0 || b != 0) tells, from
// their bits in one test: the sign bits shifted out, anything left is not a zero.
inline bool eitherNonZero(float a, float b) {
    uint32_t bitsA, bitsB;
    std::memcpy(&bitsA, &a, sizeof(bitsA));
    std::memcpy(&bitsB, &b, sizeof(bitsB));
    return ((bitsA | bitsB) << 1) != 0;
}
} // namespace

// The translation the rotation is applied after, and the scaled anchor point: both ways of building the
// matrix share these steps so their roundings stay the same. A skewed node moves its anchor after the skew.
inline Vec2 Node::translationBeforeRotation(bool skewed, Vec2* anchor) const {
    float x = _position.x;
    float y = _position.y;
    if (_ignoreAnchorPointForPosition) {
        x += _anchorPointInPoints.x;
        y += _anchorPointInPoints.y;
    }
    *anchor = Vec2(_anchorPointInPoints.x * _scaleX, _anchorPointInPoints.y * _scaleY);
    if (!skewed && eitherNonZero(_anchorPointInPoints.x, _anchorPointInPoints.y)) {
        x -= anchor->x;
        y -= anchor->y;
    }
    return Vec2(x + anchor->x, y + anchor->y);
}

// The general steps below with the terms that are known to be zero or one left out: translation x
// rotation x anchor translation, then the scale, in the same order of rounding, so every entry has the
// same bits (only an x or y angle of negative zero could turn a zero's sign). Given a parent, then
// parent x the matrix into modelView as Mat4::multiply does (the parent read after the matrix is written:
// it may be that matrix). In two flavours: one inlines the fused multiply-adds, the product's included.
struct PlanarTransformSteps {
    __attribute__((always_inline)) TALVIK_ROUND_EACH_STEP static inline void write(const Node& node, float* m) {
        TALVIK_ROUND_EACH_STEP_BODY
        // The quaternion's z and w with no x or y turn, and its rotation matrix's cosine and sine terms. The
        // zeros added are the quaternion's x and y terms: they give a zero sine, and the zero entries below,
        // the general steps' signs.
        const float halfRadZ = node._rotationZ_X * 0.5f * -MATH_DEGREES_TO_RADIANS;
        // An unturned node (the usual one) needs no sine: sin(±0) is that zero and cos(±0) is 1.
        float quatZ = halfRadZ, quatW = 1.0f;
        if (halfRadZ != 0.0f) {
            quatZ = std::sin(halfRadZ);
            quatW = std::cos(halfRadZ);
        }
        const float z2 = quatZ + quatZ;
        const float cosine = 1.0f - quatZ * z2;
        const float sine = 0.0f + quatW * z2;
        const float minusSine = 0.0f - quatW * z2;
        // Read after the sine's call: nothing to keep across it.
        Vec2 anchor;
        const Vec2 translation = node.translationBeforeRotation(false, &anchor);
        const float scaleX = node._scaleX, scaleY = node._scaleY, scaleZ = node._scaleZ, z = node._positionZ;
        // A fused multiply-add is exact whichever way it is done: the CPU's instruction gives the library
        // function's bits.
        const float moveX = translation.x + std::fma(minusSine, -anchor.y, cosine * -anchor.x);
        const float moveY = translation.y + std::fma(cosine, -anchor.y, sine * -anchor.x);

        m[0] = cosine * scaleX;
        m[1] = sine * scaleX;
        m[2] = 0.0f * scaleX;
        m[3] = 0.0f;
        m[4] = minusSine * scaleY;
        m[5] = cosine * scaleY;
        m[6] = 0.0f * scaleY;
        m[7] = 0.0f;
        m[8] = 0.0f * scaleZ;
        m[9] = 0.0f * scaleZ;
        m[10] = scaleZ;
        m[11] = 0.0f;
        m[12] = moveX;
        m[13] = moveY;
        m[14] = z;
        m[15] = 1.0f;
    }

    // parent x the planar matrix m, the product's steps where the planar terms are not zero: the zero terms add
    // exact zeros, which only a zero sum feels, in its sign (as -0 == 0, and no use of a model-view tells them
    // apart). m's first columns have two terms, its third one.
    // Without kTransform only the product is written: the node's own matrix stays for getNodeToParentTransform.
    template <bool kTransform>
    TALVIK_ROUND_EACH_STEP static void portable(const Node& node, const float* parent, float* modelView) {
        TALVIK_ROUND_EACH_STEP_BODY
        float scratch[16];
        float* m = kTransform ? node.transformStorage().m : scratch;
        write(node, m);
        if (!parent) return;
        float out[16];
        for (int r = 0; r < 4; ++r) {
            out[r] = std::fma(parent[4 + r], m[1], parent[r] * m[0]);
            out[4 + r] = std::fma(parent[4 + r], m[5], parent[r] * m[4]);
            out[8 + r] = parent[8 + r] * m[10];
            out[12 + r] =
                std::fma(parent[8 + r], m[14], std::fma(parent[4 + r], m[13], parent[r] * m[12])) + parent[12 + r];
        }
        for (int i = 0; i < 16; ++i) modelView[i] = out[i];
    }

#ifdef TALVIK_MATRIX_KERNELS_FMA
    // The same steps four rows at a time.
    template <bool kTransform>
    __attribute__((target("fma"))) TALVIK_ROUND_EACH_STEP static void hardware(const Node& node, const float* parent,
                                                                               float* modelView) {
        TALVIK_ROUND_EACH_STEP_BODY
        float scratch[16];
        float* m = kTransform ? node.transformStorage().m : scratch;
        write(node, m);
        if (!parent) return;
        const __m128 p0 = _mm_loadu_ps(parent), p1 = _mm_loadu_ps(parent + 4);
        const __m128 p2 = _mm_loadu_ps(parent + 8), p3 = _mm_loadu_ps(parent + 12);
        const __m128 c0 = _mm_fmadd_ps(p1, _mm_set1_ps(m[1]), _mm_mul_ps(p0, _mm_set1_ps(m[0])));
        const __m128 c1 = _mm_fmadd_ps(p1, _mm_set1_ps(m[5]), _mm_mul_ps(p0, _mm_set1_ps(m[4])));
        const __m128 c2 = _mm_mul_ps(p2, _mm_set1_ps(m[10]));
        __m128 c3 = _mm_fmadd_ps(p1, _mm_set1_ps(m[13]), _mm_mul_ps(p0, _mm_set1_ps(m[12])));
        c3 = _mm_add_ps(_mm_fmadd_ps(p2, _mm_set1_ps(m[14]), c3), p3);
        _mm_storeu_ps(modelView, c0);
        _mm_storeu_ps(modelView + 4, c1);
        _mm_storeu_ps(modelView + 8, c2);
        _mm_storeu_ps(modelView + 12, c3);
    }
#endif
};

void Node::computePlanarTransform(const Mat4* parentTransform, Mat4* modelView) const {
    const float* parent = parentTransform ? parentTransform->m : nullptr;
    float* out = modelView ? modelView->m : nullptr;
#ifdef TALVIK_MATRIX_KERNELS_FMA
    // With the kernels' choice, which tests can turn to the portable steps.
    if (MatrixKernels::hardwareFmaChosen()) return PlanarTransformSteps::hardware<true>(*this, parent, out);
#endif
    PlanarTransformSteps::portable<true>(*this, parent, out);
}

void Node::computePlanarModelView(const Mat4& parentTransform, Mat4* modelView) const {
#ifdef TALVIK_MATRIX_KERNELS_FMA
    if (MatrixKernels::hardwareFmaChosen())
        return PlanarTransformSteps::hardware<false>(*this, parentTransform.m, modelView->m);
#endif
    PlanarTransformSteps::portable<false>(*this, parentTransform.m, modelView->m);
}

void Node::computeGeneralTransform() const {
    const bool needsSkew = _skewX != 0.0f || _skewY != 0.0f;
    const bool hasAnchor = eitherNonZero(_anchorPointInPoints.x, _anchorPointInPoints.y);
    Vec2 anchor;
    const Vec2 moved = translationBeforeRotation(needsSkew, &anchor);

    Mat4 translation;
    Mat4::createTranslation(moved.x, moved.y, _positionZ, &translation);
    Mat4 rotation;
    Mat4::createRotation(rotationQuat(), &rotation);
    if (_rotationZ_X != _rotationZ_Y) {
        // The two skew rotations turn the node's axes separately.
        const float radiansX = -MATH_DEGREES_TO_RADIANS * _rotationZ_X;
        const float radiansY = -MATH_DEGREES_TO_RADIANS * _rotationZ_Y;
        const float cx = std::cos(radiansX), sx = std::sin(radiansX);
        const float cy = std::cos(radiansY), sy = std::sin(radiansY);
        for (int column = 0; column < 3; ++column) {
            float* m = rotation.m + 4 * column;
            const float first = m[0], second = m[1];
            m[0] = cy * first - sx * second;
            m[1] = sy * first + cx * second;
        }
    }
    Mat4& t = transformStorage();
    t = translation * rotation;
    t.translate(-anchor.x, -anchor.y, 0.0f);

    if (_scaleX != 1.0f) {
        t.m[0] *= _scaleX;
        t.m[1] *= _scaleX;
        t.m[2] *= _scaleX;
    }
    if (_scaleY != 1.0f) {
        t.m[4] *= _scaleY;
        t.m[5] *= _scaleY;
        t.m[6] *= _scaleY;
    }
    if (_scaleZ != 1.0f) {
        t.m[8] *= _scaleZ;
        t.m[9] *= _scaleZ;
        t.m[10] *= _scaleZ;
    }

    if (needsSkew) {
        Mat4 skew;
        skew.m[1] = std::tan(MATH_DEGREES_TO_RADIANS * _skewY);
        skew.m[4] = std::tan(MATH_DEGREES_TO_RADIANS * _skewX);
        t = t * skew;
        if (hasAnchor) {
            const float px = -_anchorPointInPoints.x, py = -_anchorPointInPoints.y;
            t.m[12] += t.m[0] * px + t.m[4] * py;
            t.m[13] += t.m[1] * px + t.m[5] * py;
        }
    }

    if (_useAdditionalTransform) t = t * _extras->additionalTransform;
}

AffineTransform Node::getNodeToParentAffineTransform() const {
    AffineTransform affine;
    Mat4::toAffineTransform(getNodeToParentTransform(), &affine);
    return affine;
}

Mat4 Node::getNodeToParentTransform(Node* ancestor) const {
    Mat4 result = getNodeToParentTransform();
    for (const Node* p = _parent; p != nullptr && p != ancestor; p = p->_parent)
        result = p->getNodeToParentTransform() * result;
    return result;
}

AffineTransform Node::getNodeToParentAffineTransform(Node* ancestor) const {
    AffineTransform result = getNodeToParentAffineTransform();
    for (const Node* p = _parent; p != nullptr && p != ancestor; p = p->_parent)
        result = concatAffineTransforms(result, p->getNodeToParentAffineTransform());
    return result;
}

void Node::setNodeToParentTransform(const Mat4& transform) {
    transformStorage() = transform;
    _transformDirty = false;
    _transformUpdated = true;
    RenderView::stepSceneEpoch();
    // The cached inverse belongs to the old transform.
    _inverseDirty = true;
}

const Mat4& Node::getParentToNodeTransform() const {
    std::unique_ptr<Mat4>& inverse = const_cast<Node*>(this)->extras().inverse;
    if (_inverseDirty || !inverse) {
        if (!inverse) inverse.reset(new Mat4);
        *inverse = getNodeToParentTransform().getInversed();
        _inverseDirty = false;
    }
    return *inverse;
}

AffineTransform Node::getParentToNodeAffineTransform() const {
    AffineTransform affine;
    Mat4::toAffineTransform(getParentToNodeTransform(), &affine);
    return affine;
}

Mat4 Node::getNodeToWorldTransform() const { return getNodeToParentTransform(nullptr); }

AffineTransform Node::getNodeToWorldAffineTransform() const { return getNodeToParentAffineTransform(nullptr); }

Mat4 Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().getInversed(); }

AffineTransform Node::getWorldToNodeAffineTransform() const {
    return invertAffineTransform(getNodeToWorldAffineTransform());
}

void Node::setAdditionalTransform(const Mat4* additionalTransform) {
    if (additionalTransform) {
        extras().additionalTransform = *additionalTransform;
        _useAdditionalTransform = true;
    } else {
        _useAdditionalTransform = false;
    }
    refreshPlanarBesidesTurn();
    markTransformChanged();
}

void Node::setAdditionalTransform(const AffineTransform& additionalTransform) {
    Mat4 matrix;
    AffineTransform::toMat4(additionalTransform, &matrix);
    setAdditionalTransform(&matrix);
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return applyMatrixToPoint(worldPoint, getWorldToNodeTransform());
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return applyMatrixToPoint(nodePoint, getNodeToWorldTransform());
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    return convertToNodeSpace(worldPoint) - _anchorPointInPoints;
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + _anchorPointInPoints);
}

Vec2 Node::convertTouchToNodeSpace(Touch* touch) const { return convertToNodeSpace(touch->getLocation()); }

Vec2 Node::convertTouchToNodeSpaceAR(Touch* touch) const {
    return convertToNodeSpace(touch->getLocation()) - _anchorPointInPoints;
}

bool isScreenPointInRect(const Vec2& point, const Camera* camera, const Mat4& worldToNode, const Rect& rect,
                         Vec3* hitPoint) {
    if (!camera || rect.size.width <= 0.0f || rect.size.height <= 0.0f) return false;
    Vec3 nearPoint = camera->unprojectGL(Vec3(point.x, point.y, -1.0f));
    Vec3 farPoint = camera->unprojectGL(Vec3(point.x, point.y, 1.0f));
    worldToNode.transformPoint(&nearPoint);
    worldToNode.transformPoint(&farPoint);
    const Vec3 origin(rect.origin.x, rect.origin.y, 0.0f);
    Vec3 normal;
    Vec3::cross(Vec3(rect.origin.x + rect.size.width, rect.origin.y, 0.0f),
                Vec3(rect.origin.x, rect.origin.y + rect.size.height, 0.0f), &normal);
    const Vec3 direction = farPoint - nearPoint;
    const float along = normal.dot(direction);
    if (along == 0.0f) return false;
    const float t = (normal.dot(origin) - normal.dot(nearPoint)) / along;
    const Vec3 hit = nearPoint + direction * t;
    if (hitPoint) *hitPoint = hit;
    return rect.containsPoint(Vec2(hit.x, hit.y));
}

Rect Node::getBoundingBox() const {
    const Rect rect(0.0f, 0.0f, _contentSize.width, _contentSize.height);
    return applyAffineTransformToRect(rect, getNodeToParentAffineTransform());
}

} // namespace talvik2d
