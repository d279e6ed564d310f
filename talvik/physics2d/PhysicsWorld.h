#pragma once

#include <vector>

#include "physics2d/ChipmunkLibrary.h"
#include "physics2d/PhysicsBody.h"
#include "runtime/Mat4.h"
#include "runtime/Vec2.h"
#include "runtime/Vector.h"
#include "scene/graph/SceneWorld.h"

namespace talvik2d {

class DrawNode;
class EventDispatcher;
class Node;
class Physics2DJointBase;
class Physics2DShapeBase;
class PhysicsContact;
class Renderer;
class Scene;

// The 2D physics world of a scene made with physics: one multi-threaded library space. Bodies and joints
// reach the space only between steps (the delayed lists), the scene steps it once per frame, contacts
// become "PhysicsContactEvent" events filtered by the shapes' masks, and it can debug-draw into the
// running scene.
class PhysicsWorld : public SceneWorld {
public:
    // Null when the world or its space cannot be made. Autoreleased: the scene retains it.
    static PhysicsWorld* createWithScene(Scene* scene);
    // Installs createWithScene as the scene's 2D world factory.
    static void installSceneFactory();
    ~PhysicsWorld() override;

    virtual void addJoint(Physics2DJointBase* joint);
    virtual void removeJoint(Physics2DJointBase* joint, bool destroy = true);
    virtual void removeAllJoints(bool destroy = true);
    virtual void removeBody(PhysicsBody* body);
    virtual void removeBody(int tag);
    virtual void removeAllBodies();
    virtual void addBody(PhysicsBody* body);
    virtual void addShape(Physics2DShapeBase* shape);
    virtual void removeShape(Physics2DShapeBase* shape);
    void update(float delta, bool userCall) override;
    virtual void debugDraw();
    bool isAutoStep() const override { return _autoStep; }

    virtual bool collisionBeginCallback(PhysicsContact& contact);
    virtual bool collisionPreSolveCallback(PhysicsContact& contact);
    virtual void collisionPostSolveCallback(PhysicsContact& contact);
    virtual void collisionSeparateCallback(PhysicsContact& contact);

    cpSpace* getSpace() const { return _space; }
    Scene* getScene() const { return _scene; }
    const Vector<PhysicsBody*>& getBodies() const { return _bodies; }
    const std::vector<Physics2DJointBase*>& getJoints() const { return _joints; }
    DrawNode* getDebugDrawNode() const { return _debugDrawNode; }
    bool isBodyWaitingToBeAdded(PhysicsBody* body) const { return _delayAddBodies.contains(body); }
    bool isBodyWaitingToBeRemoved(PhysicsBody* body) const { return _delayRemoveBodies.contains(body); }

    // The game-facing settings; the scene never changes them.
    const Vec2& getGravity() const { return _gravity; }
    void setGravity(const Vec2& gravity);
    void setSpeed(float speed) { _speed = speed; }
    void setUpdateRate(int rate) { _updateRate = rate; }
    void setSubsteps(int substeps) { _substeps = substeps; }
    void setFixedUpdateRate(int rate) { _fixedUpdateRate = rate; }
    float getUpdateTime() const { return _updateTime; }
    void setAutoStep(bool autoStep) { _autoStep = autoStep; }
    int getDebugDrawMask() const { return _debugDrawMask; }
    void setDebugDrawMask(int mask) { _debugDrawMask = mask; }

protected:
    PhysicsWorld() = default;
    bool init();

    virtual void doAddBody(PhysicsBody* body);
    virtual void doRemoveBody(PhysicsBody* body);
    virtual void doRemoveJoint(Physics2DJointBase* joint);
    virtual void addBodyOrDelay(PhysicsBody* body);
    virtual void removeBodyOrDelay(PhysicsBody* body);
    virtual void updateBodies();
    virtual void updateJoints();

private:
    // A node of the scene the walks around a step visit: one with a body or children, in walk order. The
    // walk before the step lists them; the walk after it follows the list while the tree kept its shape, and
    // so passes by unread the nodes with neither (nothing is done to them).
    struct WalkNode {
        Node* node;
        PhysicsBody* body; // the node's, or null
        size_t end;        // the index after its subtree
        bool hasChildren;  // any children, walked or not
    };
    void stepSpace(float dt);
    void listWalk(Node* node);
    // Whether nothing since listWalk changed the tree's shape or its bodies' owners.
    bool walkStillHolds() const;
    void beforeSimulation(Node* node, const Mat4& parentTransform, float scaleX, float scaleY, float rotation);
    void afterSimulation(size_t at, const Mat4& parentTransform, const Mat4& parentInverse, float parentRotation);
    void dispatchContact(PhysicsContact& contact, int eventCode);

    Vec2 _gravity{0.0f, -98.0f};
    float _speed = 1.0f;
    int _updateRate = 1;
    int _updateRateCount = 0;
    float _updateTime = 0.0f;
    int _substeps = 1;
    int _fixedUpdateRate = 0;
    cpSpace* _space = nullptr;
    Vector<PhysicsBody*> _bodies;
    std::vector<Physics2DJointBase*> _joints; // not retained
    Scene* _scene = nullptr;                  // the owner; not retained
    bool _autoStep = true;
    DrawNode* _debugDrawNode = nullptr; // retained
    int _debugDrawMask = 0;
    EventDispatcher* _eventDispatcher = nullptr; // the scene's; not retained
    Vector<PhysicsBody*> _delayAddBodies;
    Vector<PhysicsBody*> _delayRemoveBodies;
    std::vector<Physics2DJointBase*> _delayAddJoints;
    std::vector<Physics2DJointBase*> _delayRemoveJoints;
    std::vector<WalkNode> _walk;
    uint64_t _walkEpoch = 0;
    uint64_t _walkOwners = 0;
};

} // namespace talvik2d
