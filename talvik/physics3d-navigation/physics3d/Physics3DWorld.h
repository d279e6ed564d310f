#pragma once

#include <vector>

#include "runtime/Vec3.h"
#include "scene/graph/SceneWorld.h"

class btCollisionObject;
class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btDbvtBroadphase;
class btSequentialImpulseConstraintSolver;
class btDiscreteDynamicsWorld;
class btGhostPairCallback;

namespace talvik2d {

class Physics3DComponent;
class Physics3DConstraint;
class Physics3DDebugDrawer;
class Physics3DObject;
class Renderer;
class Scene;

struct Physics3DWorldDescription {
    bool enableDebugDraw = false;
    Vec3 gravity{0.0f, -9.8f, 0.0f};
};

struct Physics3DRayHit {
    Vec3 hitPosition;
    Vec3 hitNormal;
    Physics3DObject* hitObj = nullptr; // not retained
};

// The scene's 3D simulation: one discrete dynamics world of the library, the objects in it (retained),
// the components kept in step with it, collision reports, ray casts and debug lines.
class Physics3DWorld : public SceneWorld {
public:
    // Sub-steps of one frame at most, each of a fixed 1/60 s.
    static constexpr int kMaxSubSteps = 3;
    // The longest time one step takes, in seconds (a pause of an hour steps as three sub-steps).
    static constexpr float kLongestStep = 3600.0f;

    static Physics3DWorld* create(Physics3DWorldDescription* info);
    // Installs a world with the default description as the scene's 3D world factory.
    static void installSceneFactory();
    bool init(Physics3DWorldDescription* info);

    void setGravity(const Vec3& gravity);
    Vec3 getGravity() const;
    void setDebugDrawEnable(bool enableDebugDraw);
    bool isDebugDrawEnabled() const override;

    void addPhysics3DObject(Physics3DObject* physicsObj);
    void removePhysics3DObject(Physics3DObject* physicsObj);
    void removeAllPhysics3DObjects();
    void addPhysics3DConstraint(Physics3DConstraint* constraint, bool disableCollisionsBetweenLinkedObjs = true);
    void removePhysics3DConstraint(Physics3DConstraint* constraint);
    void removeAllPhysics3DConstraints();

    void stepSimulate(float dt);
    void update(float delta, bool /*userCall*/) override { stepSimulate(delta); }
    void debugDraw(Renderer* renderer) override;
    bool rayCast(const Vec3& startPos, const Vec3& endPos, Physics3DRayHit* result);

    void setGhostPairCallback();
    bool needCollisionChecking();
    void collisionChecking();
    Physics3DObject* getPhysicsObject(const btCollisionObject* btObj) const;

    const std::vector<Physics3DObject*>& getPhysicsObjects() const { return _objects; }
    const std::vector<Physics3DComponent*>& getComponents() const { return _physicsComponents; }
    btDiscreteDynamicsWorld* getDynamicsWorld() const { return _btPhysicsWorld; }
    Physics3DDebugDrawer* getDebugDrawer() const { return _debugDrawer; }

    Physics3DWorld();
    ~Physics3DWorld() override;

private:
    friend class Physics3DComponent;
    friend class Physics3DConstraint;
    friend class Physics3DObject;

    // The component list, kept by the components; every hand-out counts as a change.
    std::vector<Physics3DComponent*>& components() {
        ++_componentsChanges;
        return _physicsComponents;
    }
    void collisionCallbacksChanged() { _collisionCheckingFlag = true; }
    void rememberNamingObject(Physics3DObject* object);
    void forgetNamingObject(Physics3DObject* object);
    // A constraint about to be freed leaves the simulation.
    void forgetConstraint(Physics3DConstraint* constraint);
    void removeFromSimulation(Physics3DObject* object);
    void constraintLeftSimulation(Physics3DConstraint* constraint);

    std::vector<Physics3DObject*> _objects;              // retained
    std::vector<Physics3DComponent*> _physicsComponents; // not retained
    unsigned _componentsChanges = 0;
    std::vector<Physics3DObject*> _namingObjects;            // objects whose world is this one; not retained
    std::vector<Physics3DConstraint*> _simulatedConstraints; // in the library world; not retained
    bool _needCollisionChecking = false;
    bool _collisionCheckingFlag = false;
    bool _needGhostPairCallbackChecking = false;

    btDiscreteDynamicsWorld* _btPhysicsWorld = nullptr;
    btDefaultCollisionConfiguration* _collisionConfiguration = nullptr;
    btCollisionDispatcher* _dispatcher = nullptr;
    btDbvtBroadphase* _broadphase = nullptr;
    btSequentialImpulseConstraintSolver* _constraintSolver = nullptr;
    btGhostPairCallback* _ghostCallback = nullptr;
    Physics3DDebugDrawer* _debugDrawer = nullptr;
};

} // namespace talvik2d
