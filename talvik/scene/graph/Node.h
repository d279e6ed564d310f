#pragma once

#include <cstdint>
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <string>

#include "scene/graph/NodeUserObject.h"
#include "renderer/RenderView.h"
#include "runtime/AffineTransform.h"
#include "runtime/Mat4.h"
#include "runtime/Quaternion.h"
#include "runtime/Rect.h"
#include "runtime/Ref.h"
#include "runtime/Rgb8Color.h"
#include "runtime/Scheduler.h"
#include "runtime/Size.h"
#include "runtime/Vec2.h"
#include "runtime/Vec3.h"
#include "runtime/Vector.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

class ActionManager;
class Camera;
class Component;
class ComponentContainer;
class Director;
class EventDispatcher;
class GLProgram;
class GLProgramState;
class Renderer;
class Scene;
class Touch;
class Node;

// The hash of the empty name, which every child added without a name of its own carries.
size_t hashOfEmptyName();

// What few nodes set, kept out of the node until first set: a node made for a frame's drawing carries one
// pointer instead.
struct NodeExtras {
    std::string name;
    void* userData = nullptr;
    Ref* userObject = nullptr;
    Mat4 additionalTransform;
    std::function<void()> onEnterCallback;
    std::function<void()> onExitCallback;
    std::function<void()> onEnterTransitionDidFinishCallback;
    std::function<void()> onExitTransitionDidStartCallback;
    // Set by setNormalizedPosition; read while the node places itself by it.
    Vec2 normalizedPosition;
    // The quaternion setRotationQuat set, while the angles set none since.
    Quaternion rotationQuat;
    ComponentContainer* components = nullptr;
    // The name's hash, which a search by name compares first.
    size_t hashOfName = hashOfEmptyName();
    // Made by the first conversion into the node's space: most nodes (a scene's sprites) never ask.
    std::unique_ptr<Mat4> inverse;
    // A component of this node (it has components, so it has this record); not retained here.
    Component* physicsBody = nullptr;
};

// The scheduler, action manager and event dispatcher a node runs under, each retained here. The nodes made
// under the same three share one record (a node holds one pointer where it held the three); a node given
// one of its own takes a record of its own. Main thread only, as nodes are.
struct NodeServices {
    Scheduler* scheduler = nullptr;
    ActionManager* actionManager = nullptr;
    EventDispatcher* eventDispatcher = nullptr;
    // The nodes holding it; the record without services is never counted nor freed.
    unsigned int users = 0;
};

// The base of everything in the scene graph: an ordered list of retained children, a transform in the
// parent, and the life cycle that starts and stops the node's timers, actions and listeners while it
// belongs to the running scene. Main thread only.
class Node : public Ref {
public:
    // Visit flags handed from parent to child.
    enum {
        FLAGS_TRANSFORM_DIRTY = 1 << 0,
        FLAGS_CONTENT_SIZE_DIRTY = 1 << 1,
        FLAGS_DIRTY_MASK = FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY,
    };

    static const int INVALID_TAG = -1;

    static Node* create();

    ~Node() override;

    // Nodes come from the node pool (NodePool.h), so that nodes made together lie together. Every node is
    // over-aligned (its model-view matrix starts a cache line), so only the aligned forms are ever called; the
    // sized delete hands the pool the class it came from.
    static void* operator new(size_t size, std::align_val_t alignment);
    static void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept;
    static void operator delete(void* block, size_t size, std::align_val_t alignment) noexcept;
    // For a constructor that throws in a non-throwing new.
    static void operator delete(void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept;

    virtual std::string getDescription() const;

    // Ordering.
    virtual void setLocalZOrder(int localZOrder);
    virtual void setZOrder(int localZOrder) { setLocalZOrder(localZOrder); }
    // Stores the order only: no reordering in the parent, no notice to the dispatcher.
    virtual void setLocalZOrderRaw(int localZOrder) { _localZOrder = localZOrder; }
    virtual int getLocalZOrder() const { return _localZOrder; }
    virtual int getZOrder() const { return getLocalZOrder(); }
    virtual void setGlobalZOrder(float globalZOrder);
    virtual float getGlobalZOrder() const { return _globalZOrder; }

    // Transform.
    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const { return _scaleX; }
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const { return _scaleY; }
    virtual void setScaleZ(float scaleZ);
    virtual float getScaleZ() const { return _scaleZ; }
    virtual void setScale(float scale);
    virtual float getScale() const { return _scaleX; }
    virtual void setScale(float scaleX, float scaleY);
    virtual void setPosition(const Vec2& position) { setPosition(position.x, position.y); }
    virtual void setNormalizedPosition(const Vec2& position);
    virtual const Vec2& getPosition() const { return _position; }
    virtual const Vec2& getNormalizedPosition() const { return _extras ? _extras->normalizedPosition : noPosition(); }
    virtual void setPosition(float x, float y);
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x) { setPosition(x, _position.y); }
    virtual float getPositionX() const { return _position.x; }
    virtual void setPositionY(float y) { setPosition(_position.x, y); }
    virtual float getPositionY() const { return _position.y; }
    virtual void setPosition3D(const Vec3& position);
    virtual Vec3 getPosition3D() const { return Vec3(_position.x, _position.y, _positionZ); }
    virtual void setPositionZ(float positionZ);
    virtual void setVertexZ(float vertexZ) { setPositionZ(vertexZ); }
    virtual float getPositionZ() const { return _positionZ; }
    virtual float getVertexZ() const { return getPositionZ(); }
    virtual void setSkewX(float skewX);
    virtual float getSkewX() const { return _skewX; }
    virtual void setSkewY(float skewY);
    virtual float getSkewY() const { return _skewY; }
    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const { return _anchorPoint; }
    virtual const Vec2& getAnchorPointInPoints() const { return _anchorPointInPoints; }
    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const { return _contentSize; }
    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }
    virtual void setRotation(float rotation);
    virtual float getRotation() const { return _rotationZ_X; }
    virtual void setRotation3D(const Vec3& rotation);
    virtual Vec3 getRotation3D() const { return Vec3(_rotationX, _rotationY, _rotationZ_X); }
    virtual void setRotationQuat(const Quaternion& quat);
    virtual Quaternion getRotationQuat() const;
    virtual void setRotationSkewX(float rotationX);
    virtual void setRotationX(float rotationX) { setRotationSkewX(rotationX); }
    virtual float getRotationSkewX() const { return _rotationZ_X; }
    virtual float getRotationX() const { return getRotationSkewX(); }
    virtual void setRotationSkewY(float rotationY);
    virtual void setRotationY(float rotationY) { setRotationSkewY(rotationY); }
    virtual float getRotationSkewY() const { return _rotationZ_Y; }
    virtual float getRotationY() const { return getRotationSkewY(); }
    virtual void ignoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }

    // Tree.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    virtual Node* getChildByTag(int tag) const;
    virtual Node* getChildByName(const std::string& name) const;
    // Calls callback for every node the pattern names ("//" prefix: recursive; "/.." suffix: from the
    // parent; "/" separates levels; each level is a full-match regular expression). True stops.
    virtual void enumerateChildren(const std::string& name, std::function<bool(Node*)> callback) const;
    virtual Vector<Node*>& getChildren() { return _children; }
    virtual const Vector<Node*>& getChildren() const { return _children; }
    virtual ssize_t getChildrenCount() const { return _children.size(); }
    virtual void setParent(Node* parent);
    virtual Node* getParent() { return _parent; }
    virtual const Node* getParent() const { return _parent; }
    virtual void removeFromParent() { removeFromParentAndCleanup(true); }
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void reorderChild(Node* child, int localZOrder);
    virtual void sortAllChildren();
    virtual int getTag() const { return _tag; }
    virtual void setTag(int tag) { _tag = tag; }
    virtual const std::string& getName() const { return ownName(); }
    virtual void setName(const std::string& name);
    virtual void* getUserData() { return _extras ? _extras->userData : nullptr; }
    virtual const void* getUserData() const { return _extras ? _extras->userData : nullptr; }
    virtual void setUserData(void* userData) {
        if (userData || _extras) extras().userData = userData;
    }
    virtual Ref* getUserObject() { return ownUserObject(); }
    virtual const Ref* getUserObject() const { return ownUserObject(); }
    virtual void setUserObject(Ref* userObject);
    // Takes the program's shared state; nothing when the current state already uses that program.
    virtual void setGLProgram(GLProgram* program);
    // Retains the state and binds it to this node.
    virtual void setGLProgramState(GLProgramState* glProgramState);

    // Life cycle.
    virtual bool isRunning() const { return _running; }
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    // Stops the node's actions and timers, then cleans up the children.
    virtual void cleanup();

    // Visiting and drawing. draw queues the node's render commands; a plain node has none.
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void draw();
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    virtual void visit();

    // The topmost ancestor when it is a scene; null for a scene itself and for a detached tree.
    virtual Scene* getScene() const;
    virtual Rect getBoundingBox() const;
    virtual Rect boundingBox() const { return getBoundingBox(); }

    // Services.
    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return _services->eventDispatcher; }
    virtual void setActionManager(ActionManager* actionManager);
    virtual ActionManager* getActionManager() { return _services->actionManager; }
    virtual const ActionManager* getActionManager() const { return _services->actionManager; }
    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler() { return _services->scheduler; }
    virtual const Scheduler* getScheduler() const { return _services->scheduler; }
    // Resume and pause this node's own timers, actions and listeners (not the children's).
    virtual void resume();
    virtual void pause();
    virtual void update(float delta);

    // Transforms between this node, its parent and the world.
    virtual void updateTransform();
    virtual const Mat4& getNodeToParentTransform() const;
    virtual AffineTransform getNodeToParentAffineTransform() const;
    virtual Mat4 getNodeToParentTransform(Node* ancestor) const;
    virtual AffineTransform getNodeToParentAffineTransform(Node* ancestor) const;
    virtual void setNodeToParentTransform(const Mat4& transform);
    // Steps whenever any node's transform inputs or parent change: a cached world transform is still
    // valid while this reads the same as when it was taken. The views' scene epoch: it also steps where a
    // view's culling answer may change otherwise.
    static uint64_t getTransformEpoch() { return RenderView::getSceneEpoch(); }
    virtual AffineTransform nodeToParentTransform() const { return getNodeToParentAffineTransform(); }
    virtual const Mat4& getParentToNodeTransform() const;
    virtual AffineTransform getParentToNodeAffineTransform() const;
    virtual AffineTransform parentToNodeTransform() const { return getParentToNodeAffineTransform(); }
    virtual Mat4 getNodeToWorldTransform() const;
    virtual AffineTransform getNodeToWorldAffineTransform() const;
    virtual AffineTransform nodeToWorldTransform() const { return getNodeToWorldAffineTransform(); }
    virtual Mat4 getWorldToNodeTransform() const;
    virtual AffineTransform getWorldToNodeAffineTransform() const;
    virtual AffineTransform worldToNodeTransform() const { return getWorldToNodeAffineTransform(); }

    // Components (the container is created by the first addComponent, which also schedules update).
    virtual bool addComponent(Component* component);
    virtual bool removeComponent(const std::string& name);
    virtual bool removeComponent(Component* component);
    virtual void removeAllComponents();

    // Colour and opacity: the real values are this node's own, the displayed ones are multiplied by the
    // parent's displayed values when cascading reaches this node (each channel truncated).
    virtual uint8_t getOpacity() const { return _realOpacity; }
    virtual uint8_t getDisplayedOpacity() const { return _displayedOpacity; }
    virtual void setOpacity(uint8_t opacity);
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual bool isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }
    virtual void setCascadeOpacityEnabled(bool cascadeOpacityEnabled);
    virtual const Rgb8Color& getColor() const { return _realColor; }
    virtual const Rgb8Color& getDisplayedColor() const { return _displayedColor; }
    virtual void setColor(const Rgb8Color& color);
    virtual void updateDisplayedColor(const Rgb8Color& parentColor);
    virtual bool isCascadeColorEnabled() const { return _cascadeColorEnabled; }
    virtual void setCascadeColorEnabled(bool cascadeColorEnabled);
    // Nodes that premultiply their colour by their opacity override both.
    virtual void setOpacityModifyRGB(bool /*value*/) {}
    virtual bool isOpacityModifyRGB() const { return false; }

    virtual void setCameraMask(unsigned short mask, bool applyChildren = true);
    virtual bool init() { return true; }

    // Cascading steps, called by the setters above and when children are added.
    virtual void updateCascadeOpacity();
    virtual void disableCascadeOpacity();
    virtual void updateCascadeColor();
    virtual void disableCascadeColor();
    // Called after the displayed colour or opacity changed; drawing nodes refresh their vertex colours.
    virtual void updateColor() {}

    // Non-virtual.
    int getOrderOfArrival() const { return _orderOfArrival; }
    void setOrderOfArrival(int orderOfArrival) { _orderOfArrival = orderOfArrival; }
    unsigned short getCameraMask() const { return _cameraMask; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    // The program state's program; null without a state.
    GLProgram* getGLProgram() const;
    Component* getComponent(const std::string& name) const;

    // The 2D physics body is a component: setting one removes the previous body and adds the new one.
    // The body records itself in the node with setPhysicsBodyField when added and clears it when removed.
    void setPhysicsBody(Component* body);
    Component* getPhysicsBody() const { return _extras ? _extras->physicsBody : nullptr; }
    void setPhysicsBodyField(Component* body) {
        if (body || _extras) extras().physicsBody = body;
    }

    // Null clears the additional transform; either form marks the transform changed.
    void setAdditionalTransform(const Mat4* additionalTransform);
    void setAdditionalTransform(const AffineTransform& additionalTransform);

    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    // The touch's GL location in node space (the AR form relative to the anchor point).
    Vec2 convertTouchToNodeSpace(Touch* touch) const;
    Vec2 convertTouchToNodeSpaceAR(Touch* touch) const;

    // Bits FLAGS_TRANSFORM_DIRTY / FLAGS_CONTENT_SIZE_DIRTY for this node; refreshes the model-view
    // transform when either is set.
    uint32_t processParentFlags(const Mat4& parentTransform, uint32_t parentFlags);
    // The same for a node whose class keeps Node's node-to-parent transform and reads its dirty mark nowhere
    // else: a planar one is then built straight into the model-view, and the node-to-parent transform only when
    // asked for. Without kMayBeNormalized the node is known to be placed by its position alone.
    template <bool kMayBeNormalized = true>
    uint32_t processParentFlagsOwnTransform(const Mat4& parentTransform, uint32_t parentFlags);
    // parentTransform x node-to-parent.
    Mat4 transform(const Mat4& parentTransform);
    bool isVisitableByVisitingCamera() const;
    const Mat4& getModelViewTransform() const { return _modelViewTransform; }

    // Per-frame update and timers, all on this node's scheduler with the node as target. While the node
    // is not running they are registered paused; onEnter resumes them.
    void scheduleUpdate() { scheduleUpdateWithPriority(0); }
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    void schedule(SchedulerSelector selector);
    void schedule(SchedulerSelector selector, float interval);
    void schedule(SchedulerSelector selector, float interval, unsigned int repeat, float delay);
    void scheduleOnce(SchedulerSelector selector, float delay);
    void schedule(const SchedulerCallback& callback, const std::string& key);
    void schedule(const SchedulerCallback& callback, float interval, const std::string& key);
    void schedule(const SchedulerCallback& callback, float interval, unsigned int repeat, float delay,
                  const std::string& key);
    void scheduleOnce(const SchedulerCallback& callback, float delay, const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unschedule(SchedulerSelector selector);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();

    void stopAllActions();
    // Starts action on this node, paused while the node is not running; returns it (null is ignored).
    // Virtual: nodes that change how they draw while animated (3D sprites) hear of it through a Node pointer.
    virtual class Action* runAction(class Action* action);
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    void stopActionsByFlags(unsigned int flags);
    Action* getActionByTag(int tag) const;
    ssize_t getNumberOfRunningActions() const;
    ssize_t getNumberOfRunningActionsByTag(int tag) const;

    void setOnEnterCallback(const std::function<void()>& callback) {
        if (callback || _extras) extras().onEnterCallback = callback;
    }
    const std::function<void()>& getOnEnterCallback() const {
        return _extras ? _extras->onEnterCallback : noCallback();
    }
    void setOnExitCallback(const std::function<void()>& callback) {
        if (callback || _extras) extras().onExitCallback = callback;
    }
    const std::function<void()>& getOnExitCallback() const { return _extras ? _extras->onExitCallback : noCallback(); }
    void setonEnterTransitionDidFinishCallback(const std::function<void()>& callback) {
        if (callback || _extras) extras().onEnterTransitionDidFinishCallback = callback;
    }
    const std::function<void()>& getonEnterTransitionDidFinishCallback() const {
        return _extras ? _extras->onEnterTransitionDidFinishCallback : noCallback();
    }
    void setonExitTransitionDidStartCallback(const std::function<void()>& callback) {
        if (callback || _extras) extras().onExitTransitionDidStartCallback = callback;
    }
    const std::function<void()>& getonExitTransitionDidStartCallback() const {
        return _extras ? _extras->onExitTransitionDidStartCallback : noCallback();
    }

protected:
    Node();

    void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag);
    void detachChild(Node* child, ssize_t index, bool doCleanup);
    // False, with a log line naming the caller, for null, a child that has a parent, or this node or
    // one of its ancestors.
    bool canAdopt(const Node* child, const char* caller) const;
    // The steps every list shares once a child is listed: parent, arrival stamp, entering, cascading.
    void adoptChild(Node* child);
    // The steps before a child is unlisted: exit when running, clean up when asked, no parent. The child
    // is held meanwhile: its exit calls may remove or free it.
    void releaseChild(Node* child, bool cleanup);
    // Unlists every member of list, one of this node's child lists. The exit calls may add, remove or free
    // children: each leaving child is held until it is unlisted, and children added meanwhile stay.
    void releaseAllFrom(Vector<Node*>& list, bool cleanup);
    // Calls step on every member of list, which a step may change: each member is held for its call. When
    // it left its place, the members behind it moved one place up (it left, or it went further back), or
    // stayed (it came further forward).
    template <class Step> static void walkHeld(Vector<Node*>& list, Step step) {
        for (ssize_t i = 0; i < list.size(); ++i) {
            Node* node = list.at(i);
            node->retain();
            step(node);
            if (i >= list.size() || list.at(i) != node) {
                const ssize_t now = list.getIndex(node);
                if (now < 0 || now > i) --i;
            }
            node->release();
        }
    }
    // By local Z order (virtual getter), then order of arrival.
    static void sortNodes(Vector<Node*>& nodes);
    // A channel under its parent's: the truncated product, the channel itself under 255 (no division).
    static uint8_t cascadedChannel(uint8_t real, uint8_t parent) {
        return parent == 255 ? real : saturatedByte(real * parent / 255.0);
    }
    // The displayed colour under a parent colour, without the hooks updateDisplayedColor runs after it.
    void setDisplayedColorUnder(const Rgb8Color& parentColor) {
        _displayedColor.r = cascadedChannel(_realColor.r, parentColor.r);
        _displayedColor.g = cascadedChannel(_realColor.g, parentColor.g);
        _displayedColor.b = cascadedChannel(_realColor.b, parentColor.b);
    }
    void markTransformChanged() {
        _transformDirty = _inverseDirty = _transformUpdated = true;
        RenderView::stepSceneEpoch();
    }
    // The angles changed: the quaternion follows them, computed when first read.
    void markRotationQuatDirty() {
        _rotationQuatDirty = true;
        _rotationQuatFromAngles = true;
    }
    // Kept by the setters of what it reads, so a transform rebuilt every frame does not test all of it.
    void refreshPlanarBesidesTurn() {
        _planarBesidesTurn =
            _rotationX == 0.0f && _rotationY == 0.0f && _skewX == 0.0f && _skewY == 0.0f && !_useAdditionalTransform;
    }
    Quaternion rotationQuat() const;
    void updateRotation3D();
    Vec2 translationBeforeRotation(bool skewed, Vec2* anchor) const;
    // Whether the node-to-parent transform only turns about z, scales and moves (no 3D rotation, skew,
    // unequal skew rotations, set quaternion or additional transform).
    bool hasPlanarTransform() const {
        return _planarBesidesTurn && _rotationQuatFromAngles && _rotationZ_X == _rotationZ_Y;
    }
    // The cached node-to-parent matrix, made on first use: a sprite the walk over plain siblings visits has its
    // model-view made without it, and most never ask for it.
    Mat4& transformStorage() const {
        if (!_transform) _transform.reset(new Mat4);
        return *_transform;
    }
    // Into the cached transform; given a parent transform, also the parent's times it into modelView.
    void computePlanarTransform(const Mat4* parentTransform = nullptr, Mat4* modelView = nullptr) const;
    // The parent's times the planar matrix into modelView, the same bits, with the node's own matrix left to be
    // made when asked for (it stays dirty).
    void computePlanarModelView(const Mat4& parentTransform, Mat4* modelView) const;
    friend struct PlanarTransformSteps;
    void computeGeneralTransform() const;
    // processParentFlags's steps before the model-view: the normalized position, and the flags for the children.
    template <bool kMayBeNormalized = true> uint32_t takeParentFlags(uint32_t parentFlags);
    // A parent's visit, about to visit children[i] of size: the lines of the siblings a few ahead asked for early
    // (the node's own through the pointer to its cached transform, or only through its model-view for a walk whose
    // visits leave that transform alone, and kTailLines of a subclass's draw inputs).
    template <bool kOwnTransform = true, int kTailLines = 4>
    static void prefetchSiblingsAhead(const Vector<Node*>& children, ssize_t size, ssize_t i);
    // Made as a Sprite (of any class): its visit may take Sprite's walk over plain siblings.
    static bool madeAsSprite(const Node* node) { return node->_visitTailOffset != 0; }
    // A sprite that Sprite's walk over plain siblings takes (its class, children, placement, texture, shape,
    // order and mask as the walk needs them); false for every other node.
    static bool isPlainSprite(const Node* node) { return node->_plainSprite; }
    // Sets _plainSprite again from what it stands for, after a setter changed any of it: a sprite's own, a no-op
    // for other nodes.
    virtual void refreshPlainSprite() {}
    bool doEnumerate(std::string name, const std::function<bool(Node*)>& callback) const;
    bool doEnumerateRecursive(const Node* node, const std::string& name,
                              const std::function<bool(Node*)>& callback) const;
    // Offers a life-cycle call to the installed script engine; true when the script side took it over.
    bool offerToScript(int action);
    // The same, but a call marked as coming from the script side keeps its mark for the Node step after it.
    bool offerToScriptExtended(int action);
    // The side record, made on first use.
    NodeExtras& extras() {
        if (!_extras) _extras.reset(new NodeExtras);
        return *_extras;
    }
    const std::string& ownName() const { return _extras ? _extras->name : noName(); }
    size_t nameHash() const { return _extras ? _extras->hashOfName : hashOfEmptyName(); }
    Ref* ownUserObject() const { return _extras ? _extras->userObject : nullptr; }
    static const std::string& noName();
    static const Vec2& noPosition();
    ComponentContainer* components() const { return _extras ? _extras->components : nullptr; }
    static const std::function<void()>& noCallback();
    // Takes the record in place of the node's, letting the old one go.
    void takeServices(NodeServices* services);

    // Grouped by use. The first cache line (with the Ref header) holds what the position, rotation and colour
    // setters read and write, a sprite's dirty marks among them; the next two the rest a visit reads, then the
    // model-view matrix a frame rebuilds on the fourth. Then the cached transform (out of line) and what is set
    // up once or read rarely.
    bool _transformUpdated = true;
    // The cached transforms are rebuilt lazily by the const getters.
    mutable bool _transformDirty = true;
    mutable bool _inverseDirty = true;
    bool _usingNormalizedPosition = false;
    // Set once an angle is set (the quaternion then follows the angles), until setRotationQuat.
    bool _rotationQuatDirty = false;
    // False once setRotationQuat set the quaternion itself: the matrix then comes from it, not the angles.
    bool _rotationQuatFromAngles = true;
    // hasPlanarTransform's terms that the per-frame setters (position, turn, scale) leave alone.
    bool _planarBesidesTurn = true;
    bool _cascadeColorEnabled = false;
    uint8_t _displayedOpacity = 255;
    Rgb8Color _displayedColor = Rgb8Color::WHITE;
    Rgb8Color _realColor = Rgb8Color::WHITE;
    bool _visible = true;
    bool _contentSizeDirty = true;
    // A sprite's marks of a quad to make again (Sprite's batch mode), which its setters write with the
    // node's flags; unused by other nodes.
    bool _dirty = false;
    bool _recursiveDirty = false;
    // Read rarely (but for the plain sprite's bit, which the walk over siblings reads with the line), kept in this
    // line's spare byte: the node's data then ends on 8 bytes, where a subclass's second base and members start
    // with no gap. Set by the constructor (a ScriptKind in two bits).
    bool _running : 1;
    bool _isTransitionFinished : 1;
    uint8_t _scriptType : 2;
    // isPlainSprite's answer, kept by the setters of what it stands for (refreshPlainSprite).
    bool _plainSprite : 1;
    Vec2 _position;
    float _rotationZ_X = 0.0f;
    float _rotationZ_Y = 0.0f;
    // Where the cache lines after the model-view that its visit reads (a subclass's draw inputs, from the line the
    // first of them is on) start, from the node's start, for the parent's visit to fetch them ahead; 0 for none.
    uint32_t _visitTailOffset = 0;
    Node* _parent = nullptr;
    bool _normalizedPositionDirty = false;
    bool _useAdditionalTransform = false;
    bool _ignoreAnchorPointForPosition = false;
    bool _cascadeOpacityEnabled = false;
    bool _reorderChildDirty = false;
    uint8_t _realOpacity = 255;
    unsigned short _cameraMask = 1;
    int _localZOrder = 0;
    float _globalZOrder = 0.0f;
    float _rotationX = 0.0f;
    float _rotationY = 0.0f;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _scaleZ = 1.0f;
    float _positionZ = 0.0f;
    float _skewX = 0.0f;
    float _skewY = 0.0f;
    Vec2 _anchorPointInPoints;
    Director* _director = nullptr;
    Vector<Node*> _children;
    Size _contentSize;
    GLProgramState* _glProgramState = nullptr;
    Vec2 _anchorPoint;
    // What few nodes set at all (the physics body among it), beside the children: the 2D physics world's walk
    // reads both of every node.
    std::unique_ptr<NodeExtras> _extras;
    alignas(64) Mat4 _modelViewTransform;
    // transformStorage()'s matrix.
    mutable std::unique_ptr<Mat4> _transform;

    int _tag = INVALID_TAG;
    int _orderOfArrival = 0;
    // Never null: the record without services stands for none.
    NodeServices* _services;

    // The process-wide arrival counter stamps.
    static int s_globalOrderOfArrival;

private:
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
};

// Whether the screen point (GL window coordinates), cast through the camera into the node space that
// worldToNode leads to, meets the rectangle on the node's z = 0 plane; the meeting point goes to hitPoint.
bool isScreenPointInRect(const Vec2& point, const Camera* camera, const Mat4& worldToNode, const Rect& rect,
                         Vec3* hitPoint);

} // namespace talvik2d
