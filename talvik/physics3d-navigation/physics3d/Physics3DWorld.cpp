#include "physics3d-navigation/physics3d/Physics3DWorld.h"

#include <algorithm>
#include <cmath>
#include <new>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletDynamicsCommon.h>

#include "physics3d-navigation/physics3d/Physics3DComponent.h"
#include "physics3d-navigation/physics3d/Physics3DConstraint.h"
#include "physics3d-navigation/physics3d/Physics3DDebugDrawer.h"
#include "physics3d-navigation/physics3d/Physics3DMath.h"
#include "physics3d-navigation/physics3d/Physics3DObject.h"
#include "runtime/Log.h"
#include "scene/graph/Scene.h"

namespace talvik2d {

namespace {

template <class T> bool worldLists(const std::vector<T*>& list, const T* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

template <class T> void worldErase(std::vector<T*>& list, const T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
}

} // namespace

Physics3DWorld* Physics3DWorld::create(Physics3DWorldDescription* info) {
    auto* world = new (std::nothrow) Physics3DWorld();
    if (!world) return nullptr;
    Physics3DWorldDescription defaults;
    world->init(info ? info : &defaults);
    world->autorelease();
    return world;
}

void Physics3DWorld::installSceneFactory() {
    Scene::setPhysics3DWorldFactory([](Scene*) -> SceneWorld* {
        Physics3DWorldDescription description;
        return create(&description);
    });
}

Physics3DWorld::Physics3DWorld() = default;

bool Physics3DWorld::init(Physics3DWorldDescription* info) {
    btDefaultCollisionConstructionInfo construction;
    _collisionConfiguration = new btDefaultCollisionConfiguration(construction);
    _dispatcher = new btCollisionDispatcher(_collisionConfiguration);
    _broadphase = new btDbvtBroadphase(nullptr);
    _constraintSolver = new btSequentialImpulseConstraintSolver();
    _ghostCallback = new btGhostPairCallback();
    _btPhysicsWorld = new btDiscreteDynamicsWorld(_dispatcher, _broadphase, _constraintSolver, _collisionConfiguration);
    _btPhysicsWorld->setGravity(toBtVector3(info->gravity));
    if (info->enableDebugDraw) {
        _debugDrawer = new Physics3DDebugDrawer();
        _btPhysicsWorld->setDebugDrawer(_debugDrawer);
    }
    return true;
}

Physics3DWorld::~Physics3DWorld() {
    removeAllPhysics3DConstraints();
    // Constraints of bodies that already left the list are still simulated: take them out too.
    while (!_simulatedConstraints.empty()) forgetConstraint(_simulatedConstraints.back());
    removeAllPhysics3DObjects();
    // The dynamics world first: it refers to everything else.
    delete _btPhysicsWorld;
    delete _constraintSolver;
    delete _ghostCallback;
    delete _broadphase;
    delete _dispatcher;
    delete _collisionConfiguration;
    delete _debugDrawer;
    for (Physics3DComponent* component : _physicsComponents) {
        component->_listedWorld = nullptr;
        component->setPhysics3DObject(nullptr);
    }
    _physicsComponents.clear();
    // Objects outliving the world must not reach it again.
    for (Physics3DObject* object : _namingObjects) object->_physicsWorld = nullptr;
    _namingObjects.clear();
}

// A world made without a description (from a script) has no Bullet world: its members answer defaults.
void Physics3DWorld::setGravity(const Vec3& gravity) {
    if (_btPhysicsWorld) _btPhysicsWorld->setGravity(toBtVector3(gravity));
}

Vec3 Physics3DWorld::getGravity() const { return _btPhysicsWorld ? toVec3(_btPhysicsWorld->getGravity()) : Vec3(); }

void Physics3DWorld::setDebugDrawEnable(bool enableDebugDraw) {
    if (!_btPhysicsWorld) return;
    if (enableDebugDraw) {
        if (_btPhysicsWorld->getDebugDrawer()) return;
        if (!_debugDrawer) _debugDrawer = new Physics3DDebugDrawer();
        _btPhysicsWorld->setDebugDrawer(_debugDrawer);
    } else {
        _btPhysicsWorld->setDebugDrawer(nullptr);
    }
}

bool Physics3DWorld::isDebugDrawEnabled() const { return _btPhysicsWorld && _btPhysicsWorld->getDebugDrawer(); }

void Physics3DWorld::addPhysics3DObject(Physics3DObject* physicsObj) {
    if (!physicsObj || !_btPhysicsWorld || worldLists(_objects, physicsObj)) return;
    physicsObj->retain();
    _objects.push_back(physicsObj);
    physicsObj->_listedIn = this;
    _collisionCheckingFlag = _needGhostPairCallbackChecking = true;
    if (physicsObj->getObjType() == Physics3DObjectType::OBJECT_RIGID_BODY) {
        _btPhysicsWorld->addRigidBody(static_cast<Physics3DRigidBody*>(physicsObj)->getRigidBody());
    } else if (physicsObj->getObjType() == Physics3DObjectType::OBJECT_COLLIDER && physicsObj->getCollisionObject()) {
        _btPhysicsWorld->addCollisionObject(physicsObj->getCollisionObject(), 1, -1);
    }
}

void Physics3DWorld::removeFromSimulation(Physics3DObject* object) {
    if (object->getObjType() == Physics3DObjectType::OBJECT_RIGID_BODY) {
        _btPhysicsWorld->removeRigidBody(static_cast<Physics3DRigidBody*>(object)->getRigidBody());
    } else if (object->getObjType() == Physics3DObjectType::OBJECT_COLLIDER && object->getCollisionObject()) {
        _btPhysicsWorld->removeCollisionObject(object->getCollisionObject());
    }
    if (object->_listedIn == this) object->_listedIn = nullptr;
}

void Physics3DWorld::removePhysics3DObject(Physics3DObject* physicsObj) {
    auto it = std::find(_objects.begin(), _objects.end(), physicsObj);
    if (it == _objects.end()) return;
    _objects.erase(it);
    removeFromSimulation(physicsObj);
    _collisionCheckingFlag = _needGhostPairCallbackChecking = true;
    physicsObj->release();
}

void Physics3DWorld::removeAllPhysics3DObjects() {
    std::vector<Physics3DObject*> objects;
    objects.swap(_objects);
    for (Physics3DObject* object : objects) removeFromSimulation(object);
    _collisionCheckingFlag = _needGhostPairCallbackChecking = true;
    for (Physics3DObject* object : objects) object->release();
}

void Physics3DWorld::addPhysics3DConstraint(Physics3DConstraint* constraint, bool disableCollisionsBetweenLinkedObjs) {
    if (!constraint || !constraint->getbtContraint() || !_btPhysicsWorld) return;
    if (constraint->_world && constraint->_world != this) constraint->_world->forgetConstraint(constraint);
    if (Physics3DRigidBody* body = constraint->getBodyA()) body->addConstraint(constraint);
    if (Physics3DRigidBody* body = constraint->getBodyB()) body->addConstraint(constraint);
    if (constraint->_world == this) return;
    _btPhysicsWorld->addConstraint(constraint->getbtContraint(), disableCollisionsBetweenLinkedObjs);
    constraint->_world = this;
    _simulatedConstraints.push_back(constraint);
}

void Physics3DWorld::constraintLeftSimulation(Physics3DConstraint* constraint) {
    if (constraint->_world != this) return;
    _btPhysicsWorld->removeConstraint(constraint->getbtContraint());
    constraint->_world = nullptr;
    worldErase(_simulatedConstraints, constraint);
}

void Physics3DWorld::removePhysics3DConstraint(Physics3DConstraint* constraint) {
    if (!constraint) return;
    constraintLeftSimulation(constraint);
    // Held while both bodies let go: the last reference may be theirs.
    constraint->retain();
    if (Physics3DRigidBody* body = constraint->getBodyA()) body->removeConstraint(constraint);
    if (Physics3DRigidBody* body = constraint->getBodyB()) body->removeConstraint(constraint);
    constraint->release();
}

void Physics3DWorld::removeAllPhysics3DConstraints() {
    for (Physics3DObject* object : _objects) {
        if (object->getObjType() != Physics3DObjectType::OBJECT_RIGID_BODY) continue;
        auto* body = static_cast<Physics3DRigidBody*>(object);
        std::vector<Physics3DConstraint*> constraints;
        constraints.swap(body->_constraintList);
        for (Physics3DConstraint* constraint : constraints) constraintLeftSimulation(constraint);
        for (Physics3DConstraint* constraint : constraints) constraint->release();
    }
}

void Physics3DWorld::forgetConstraint(Physics3DConstraint* constraint) { constraintLeftSimulation(constraint); }

void Physics3DWorld::rememberNamingObject(Physics3DObject* object) {
    if (!worldLists(_namingObjects, object)) _namingObjects.push_back(object);
}

void Physics3DWorld::forgetNamingObject(Physics3DObject* object) { worldErase(_namingObjects, object); }

void Physics3DWorld::stepSimulate(float dt) {
    if (!_btPhysicsWorld) return;
    // The library adds the time to what it still owes and counts fixed sub-steps in an int: a negative, huge or
    // infinite time left there stops the world for good (and overflows the count).
    if (!(dt >= 0.0f) || !(dt <= kLongestStep)) {
        log("Physics3DWorld: a step of %g s refused (from 0 to %g)", static_cast<double>(dt),
            static_cast<double>(kLongestStep));
        return;
    }
    setGhostPairCallback();
    // On a copy: a component may leave the list while it syncs. Only once the list has changed is each
    // one looked up before it is touched, so an unchanged list costs no search.
    const std::vector<Physics3DComponent*> before = _physicsComponents;
    const unsigned beforeChanges = _componentsChanges;
    for (Physics3DComponent* component : before)
        if (_componentsChanges == beforeChanges || worldLists(_physicsComponents, component))
            component->syncBeforeStep();
    _btPhysicsWorld->stepSimulation(dt, kMaxSubSteps, 1.0f / 60.0f);
    const std::vector<Physics3DComponent*> after = _physicsComponents;
    const unsigned afterChanges = _componentsChanges;
    for (Physics3DComponent* component : after)
        if (_componentsChanges == afterChanges || worldLists(_physicsComponents, component)) component->syncAfterStep();
    if (needCollisionChecking()) collisionChecking();
}

void Physics3DWorld::setGhostPairCallback() {
    if (!_needGhostPairCallbackChecking || !_btPhysicsWorld) return;
    const bool anyCollider = std::any_of(_objects.begin(), _objects.end(), [](Physics3DObject* object) {
        return object->getObjType() == Physics3DObjectType::OBJECT_COLLIDER;
    });
    _btPhysicsWorld->getPairCache()->setInternalGhostPairCallback(anyCollider ? _ghostCallback : nullptr);
    _needGhostPairCallbackChecking = false;
}

bool Physics3DWorld::needCollisionChecking() {
    if (_collisionCheckingFlag) {
        _needCollisionChecking = std::any_of(_objects.begin(), _objects.end(),
                                             [](Physics3DObject* object) { return object->needCollisionCallback(); });
        _collisionCheckingFlag = false;
    }
    return _needCollisionChecking;
}

void Physics3DWorld::collisionChecking() {
    if (!_dispatcher) return;
    // Every report first, each holding its objects: a callback may change the world or free them.
    std::vector<Physics3DCollisionInfo> reports;
    const int manifolds = _dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* manifold = _dispatcher->getManifoldByIndexInternal(i);
        const int points = manifold->getNumContacts();
        if (points <= 0) continue;
        Physics3DObject* a = getPhysicsObject(manifold->getBody0());
        Physics3DObject* b = getPhysicsObject(manifold->getBody1());
        if (!a || !b) continue;
        if (!a->needCollisionCallback() && !b->needCollisionCallback()) continue;
        Physics3DCollisionInfo info;
        info.objA = a;
        info.objB = b;
        info.collisionPointList.reserve(static_cast<size_t>(points));
        for (int p = 0; p < points; ++p) {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            info.collisionPointList.push_back({toVec3(point.m_localPointA), toVec3(point.getPositionWorldOnA()),
                                               toVec3(point.m_localPointB), toVec3(point.getPositionWorldOnB()),
                                               toVec3(point.m_normalWorldOnB)});
        }
        a->retain();
        b->retain();
        reports.push_back(std::move(info));
    }
    for (const Physics3DCollisionInfo& info : reports) {
        // Copies: a callback may replace itself.
        if (info.objA->needCollisionCallback()) {
            Physics3DObject::CollisionCallbackFunc callback = info.objA->getCollisionCallback();
            callback(info);
        }
        if (info.objB->needCollisionCallback()) {
            Physics3DObject::CollisionCallbackFunc callback = info.objB->getCollisionCallback();
            callback(info);
        }
    }
    for (const Physics3DCollisionInfo& info : reports) {
        info.objA->release();
        info.objB->release();
    }
}

Physics3DObject* Physics3DWorld::getPhysicsObject(const btCollisionObject* btObj) const {
    for (Physics3DObject* object : _objects) {
        const Physics3DObjectType type = object->getObjType();
        if ((type == Physics3DObjectType::OBJECT_RIGID_BODY || type == Physics3DObjectType::OBJECT_COLLIDER) &&
            object->getCollisionObject() == btObj)
            return object;
    }
    return nullptr;
}

void Physics3DWorld::debugDraw(Renderer* renderer) {
    if (!_debugDrawer || !_btPhysicsWorld || !renderer) return;
    _debugDrawer->clearLines();
    _btPhysicsWorld->debugDrawWorld();
    _debugDrawer->submit(renderer);
}

bool Physics3DWorld::rayCast(const Vec3& startPos, const Vec3& endPos, Physics3DRayHit* result) {
    if (!_btPhysicsWorld) {
        if (result) result->hitObj = nullptr;
        return false;
    }
    const btVector3 from = toBtVector3(startPos);
    const btVector3 to = toBtVector3(endPos);
    btCollisionWorld::ClosestRayResultCallback callback(from, to);
    _btPhysicsWorld->rayTest(from, to, callback);
    if (callback.hasHit()) {
        if (result) {
            result->hitObj = getPhysicsObject(callback.m_collisionObject);
            result->hitPosition = toVec3(callback.m_hitPointWorld);
            result->hitNormal = toVec3(callback.m_hitNormalWorld);
        }
        return true;
    }
    if (result) result->hitObj = nullptr;
    return false;
}

} // namespace talvik2d
