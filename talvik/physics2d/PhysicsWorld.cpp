#include "physics2d/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "physics2d/Physics2DJointBase.h"
#include "physics2d/Physics2DShapeBase.h"
#include "physics2d/PhysicsBody.h"
#include "physics2d/PhysicsContact.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "scene/extras/DrawNode.h"
#include "scene/graph/Scene.h"

namespace talvik2d {

namespace {

const float kWorldSmallestDelta = 1.1920929e-7f;

cpBool worldBegin(cpArbiter* arbiter, cpSpace* /*space*/, cpDataPointer data) {
    CP_ARBITER_GET_SHAPES(arbiter, a, b);
    auto* shapeA = static_cast<Physics2DShapeBase*>(cpShapeGetUserData(a));
    auto* shapeB = static_cast<Physics2DShapeBase*>(cpShapeGetUserData(b));
    PhysicsContact* contact = PhysicsContact::construct(shapeA, shapeB);
    cpArbiterSetUserData(arbiter, contact);
    // Without a contact the pair is refused now and the later phases find nothing to forward.
    if (!contact) return cpFalse;
    return static_cast<PhysicsWorld*>(data)->collisionBeginCallback(*contact);
}

cpBool worldPreSolve(cpArbiter* arbiter, cpSpace* /*space*/, cpDataPointer data) {
    auto* contact = static_cast<PhysicsContact*>(cpArbiterGetUserData(arbiter));
    if (!contact) return cpFalse;
    return static_cast<PhysicsWorld*>(data)->collisionPreSolveCallback(*contact);
}

void worldPostSolve(cpArbiter* arbiter, cpSpace* /*space*/, cpDataPointer data) {
    auto* contact = static_cast<PhysicsContact*>(cpArbiterGetUserData(arbiter));
    if (contact) static_cast<PhysicsWorld*>(data)->collisionPostSolveCallback(*contact);
}

void worldSeparate(cpArbiter* arbiter, cpSpace* /*space*/, cpDataPointer data) {
    auto* contact = static_cast<PhysicsContact*>(cpArbiterGetUserData(arbiter));
    if (!contact) return;
    static_cast<PhysicsWorld*>(data)->collisionSeparateCallback(*contact);
    cpArbiterSetUserData(arbiter, nullptr);
    delete contact;
}

// Only a PhysicsBody records itself in a node's body field, so no cast checks the kind.
PhysicsBody* bodyOf(const Node* node) { return static_cast<PhysicsBody*>(node->getPhysicsBody()); }

// Debug drawing into the DrawNode passed as data.
RgbaFloatColor worldColor(cpSpaceDebugColor c) { return RgbaFloatColor(c.r, c.g, c.b, c.a); }

Vec2 worldPoint(cpVect v) { return Vec2(static_cast<float>(v.x), static_cast<float>(v.y)); }

void worldDrawCircle(cpVect pos, cpFloat /*angle*/, cpFloat radius, cpSpaceDebugColor outline, cpSpaceDebugColor fill,
                     cpDataPointer data) {
    Vec2 points[12];
    for (int i = 0; i < 12; ++i) {
        double a = 2.0 * M_PI * i / 12.0;
        points[i] =
            Vec2(static_cast<float>(pos.x + radius * std::cos(a)), static_cast<float>(pos.y + radius * std::sin(a)));
    }
    static_cast<DrawNode*>(data)->drawPolygon(points, 12, worldColor(fill), 1.0f, worldColor(outline));
}

void worldDrawFatSegment(cpVect a, cpVect b, cpFloat radius, cpSpaceDebugColor outline, cpSpaceDebugColor /*fill*/,
                         cpDataPointer data) {
    float r = radius == 0.0 ? 1.0f : static_cast<float>(radius);
    static_cast<DrawNode*>(data)->drawSegment(worldPoint(a), worldPoint(b), r, worldColor(outline));
}

void worldDrawSegment(cpVect a, cpVect b, cpSpaceDebugColor color, cpDataPointer data) {
    worldDrawFatSegment(a, b, 0.0, color, color, data);
}

void worldDrawPolygon(int count, const cpVect* verts, cpFloat /*radius*/, cpSpaceDebugColor outline,
                      cpSpaceDebugColor fill, cpDataPointer data) {
    std::vector<Vec2> points(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) points[i] = worldPoint(verts[i]);
    static_cast<DrawNode*>(data)->drawPolygon(points.data(), count, worldColor(fill), 1.0f, worldColor(outline));
}

void worldDrawDot(cpFloat /*size*/, cpVect pos, cpSpaceDebugColor color, cpDataPointer data) {
    static_cast<DrawNode*>(data)->drawDot(worldPoint(pos), 2.0f, worldColor(color));
}

cpSpaceDebugColor worldShapeColor(cpShape* shape, cpDataPointer /*data*/) {
    if (cpShapeGetSensor(shape)) return cpSpaceDebugColor{1.0f, 1.0f, 1.0f, 0.3f};
    cpBody* body = cpShapeGetBody(shape);
    if (cpBodyIsSleeping(body)) return cpSpaceDebugColor{0.2f, 0.2f, 0.2f, 0.3f};
    cpSpace* space = cpBodyGetSpace(body);
    if (space && chipmunkBodyIdleTime(body) > cpSpaceGetSleepTimeThreshold(space))
        return cpSpaceDebugColor{0.66f, 0.66f, 0.66f, 0.3f};
    float red = cpBodyGetType(body) == CP_BODY_TYPE_STATIC ? 0.15f : 0.75f;
    return cpSpaceDebugColor{red, 0.0f, 0.0f, 0.3f};
}

template <class T> void worldEraseOne(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
}

template <class T> bool worldHolds(const std::vector<T*>& list, T* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

PhysicsWorld* PhysicsWorld::createWithScene(Scene* scene) {
    auto* world = new (std::nothrow) PhysicsWorld();
    if (!world) return nullptr;
    if (!world->init()) {
        delete world;
        return nullptr;
    }
    world->_scene = scene;
    world->_eventDispatcher = scene ? scene->getEventDispatcher() : nullptr;
    world->autorelease();
    return world;
}

void PhysicsWorld::installSceneFactory() {
    Scene::setPhysicsWorldFactory([](Scene* scene) -> SceneWorld* { return createWithScene(scene); });
}

bool PhysicsWorld::init() {
    _space = cpHastySpaceNew();
    if (!_space) return false;
    cpHastySpaceSetThreads(_space, 0);
    cpSpaceSetGravity(_space, cpv(_gravity.x, _gravity.y));
    // Taken at once: the library's default handler added while contacts exist breaks their separation.
    cpCollisionHandler* handler = cpSpaceAddDefaultCollisionHandler(_space);
    handler->beginFunc = worldBegin;
    handler->preSolveFunc = worldPreSolve;
    handler->postSolveFunc = worldPostSolve;
    handler->separateFunc = worldSeparate;
    handler->userData = this;
    return true;
}

PhysicsWorld::~PhysicsWorld() {
    // Contacts separated by the removals below tell nobody: the scene is going.
    _eventDispatcher = nullptr;
    removeAllJoints(true);
    removeAllBodies();
    if (_space) {
        // What waited for the space to unlock goes now; joints never attached are ours to delete.
        std::vector<Physics2DJointBase*> removes;
        removes.swap(_delayRemoveJoints);
        for (Physics2DJointBase* joint : removes) doRemoveJoint(joint);
        for (Physics2DJointBase* joint : _delayAddJoints) delete joint;
        _delayAddJoints.clear();
        Vector<PhysicsBody*> bodies = _delayRemoveBodies;
        _delayRemoveBodies.clear();
        for (PhysicsBody* body : bodies) doRemoveBody(body);
        cpHastySpaceFree(_space);
    }
    if (_debugDrawNode) _debugDrawNode->release();
}

void PhysicsWorld::setGravity(const Vec2& gravity) {
    if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y)) return;
    _gravity = gravity;
    cpSpaceSetGravity(_space, cpv(gravity.x, gravity.y));
}

void PhysicsWorld::addBody(PhysicsBody* body) {
    if (!body || body->_world == this) return;
    if (body->_world) body->leaveWorld();
    addBodyOrDelay(body);
    _bodies.pushBack(body);
    body->_world = this;
}

void PhysicsWorld::addBodyOrDelay(PhysicsBody* body) {
    if (_delayRemoveBodies.contains(body)) {
        _delayRemoveBodies.eraseObject(body);
        return;
    }
    if (!_delayAddBodies.contains(body)) _delayAddBodies.pushBack(body);
}

void PhysicsWorld::removeBody(PhysicsBody* body) {
    if (!body || body->_world != this) return;
    std::vector<Physics2DJointBase*> joints = body->_joints;
    for (Physics2DJointBase* joint : joints) removeJoint(joint, true);
    body->_joints.clear();
    // Keeps the body alive while the lists let go of it.
    body->retain();
    removeBodyOrDelay(body);
    _bodies.eraseObject(body);
    body->_world = nullptr;
    body->release();
}

void PhysicsWorld::removeBody(int tag) {
    for (PhysicsBody* body : _bodies) {
        if (body->getTag() == tag) {
            removeBody(body);
            return;
        }
    }
}

void PhysicsWorld::removeAllBodies() {
    for (PhysicsBody* body : _bodies) {
        removeBodyOrDelay(body);
        body->_world = nullptr;
    }
    _bodies.clear();
}

void PhysicsWorld::removeBodyOrDelay(PhysicsBody* body) {
    if (_delayAddBodies.contains(body)) {
        _delayAddBodies.eraseObject(body);
        return;
    }
    if (!cpSpaceIsLocked(_space)) {
        doRemoveBody(body);
    } else if (!_delayRemoveBodies.contains(body)) {
        _delayRemoveBodies.pushBack(body);
    }
}

void PhysicsWorld::doAddBody(PhysicsBody* body) {
    if (!body->isEnabled()) return;
    cpBody* library = body->getCPBody();
    // The space's own static body is never added; a body of ours that is static is.
    if (!cpSpaceContainsBody(_space, library)) cpSpaceAddBody(_space, library);
    for (Physics2DShapeBase* shape : body->getShapes()) addShape(shape);
}

void PhysicsWorld::doRemoveBody(PhysicsBody* body) {
    for (Physics2DShapeBase* shape : body->getShapes()) removeShape(shape);
    cpBody* library = body->getCPBody();
    if (cpSpaceContainsBody(_space, library)) cpSpaceRemoveBody(_space, library);
}

void PhysicsWorld::addShape(Physics2DShapeBase* shape) {
    if (!shape) return;
    for (cpShape* library : shape->getCPShapes()) {
        if (!cpSpaceContainsShape(_space, library)) cpSpaceAddShape(_space, library);
    }
}

void PhysicsWorld::removeShape(Physics2DShapeBase* shape) {
    if (!shape) return;
    for (cpShape* library : shape->getCPShapes()) {
        if (cpSpaceContainsShape(_space, library)) cpSpaceRemoveShape(_space, library);
    }
}

void PhysicsWorld::addJoint(Physics2DJointBase* joint) {
    if (!joint) return;
    joint->_world = this;
    if (worldHolds(_delayRemoveJoints, joint)) {
        worldEraseOne(_delayRemoveJoints, joint);
        return;
    }
    if (!worldHolds(_delayAddJoints, joint)) _delayAddJoints.push_back(joint);
}

void PhysicsWorld::removeJoint(Physics2DJointBase* joint, bool destroy) {
    if (!joint) return;
    if (destroy && joint->_world != this) return;
    joint->_destroyMark = destroy;
    bool waitedToBeAdded = worldHolds(_delayAddJoints, joint);
    if (waitedToBeAdded) worldEraseOne(_delayAddJoints, joint);
    if (!cpSpaceIsLocked(_space)) {
        doRemoveJoint(joint);
    } else if (!waitedToBeAdded && !worldHolds(_delayRemoveJoints, joint)) {
        _delayRemoveJoints.push_back(joint);
    }
}

void PhysicsWorld::removeAllJoints(bool destroy) {
    std::vector<Physics2DJointBase*> joints = _joints;
    for (Physics2DJointBase* joint : joints) removeJoint(joint, destroy);
}

void PhysicsWorld::doRemoveJoint(Physics2DJointBase* joint) {
    for (cpConstraint* constraint : joint->_cpConstraints) {
        if (cpSpaceContainsConstraint(_space, constraint)) cpSpaceRemoveConstraint(_space, constraint);
    }
    _joints.erase(std::remove(_joints.begin(), _joints.end(), joint), _joints.end());
    joint->_world = nullptr;
    if (joint->_bodyA) joint->_bodyA->removeJoint(joint);
    if (joint->_bodyB) joint->_bodyB->removeJoint(joint);
    if (joint->_destroyMark) delete joint;
}

void PhysicsWorld::updateBodies() {
    if (cpSpaceIsLocked(_space)) return;
    Vector<PhysicsBody*> adds = _delayAddBodies;
    _delayAddBodies.clear();
    for (PhysicsBody* body : adds) doAddBody(body);
    Vector<PhysicsBody*> removes = _delayRemoveBodies;
    _delayRemoveBodies.clear();
    for (PhysicsBody* body : removes) doRemoveBody(body);
}

void PhysicsWorld::updateJoints() {
    if (cpSpaceIsLocked(_space)) return;
    for (Physics2DJointBase* joint : _delayAddJoints) {
        joint->_world = this;
        if (joint->attachToWorld()) {
            _joints.push_back(joint);
        } else {
            delete joint;
        }
    }
    _delayAddJoints.clear();
    std::vector<Physics2DJointBase*> removes;
    removes.swap(_delayRemoveJoints);
    for (Physics2DJointBase* joint : removes) doRemoveJoint(joint);
}

void PhysicsWorld::stepSpace(float dt) { cpHastySpaceStep(_space, dt); }

void PhysicsWorld::update(float delta, bool userCall) {
    if (!_delayAddBodies.empty() || !_delayRemoveBodies.empty()) updateBodies();
    const Mat4 parentTransform = _scene ? _scene->getNodeToParentTransform() : Mat4();
    _walk.clear();
    if (_scene) beforeSimulation(_scene, parentTransform, 1.0f, 1.0f, 0.0f);
    _walkEpoch = Node::getTransformEpoch();
    _walkOwners = PhysicsBody::ownerChanges();
    if (!_delayAddJoints.empty() || !_delayRemoveJoints.empty()) updateJoints();
    if (delta < kWorldSmallestDelta) return;
    if (userCall) {
        stepSpace(delta);
    } else {
        _updateTime += delta;
        if (_fixedUpdateRate) {
            const float step = 1.0f / _fixedUpdateRate;
            while (_updateTime > step) {
                _updateTime -= step;
                stepSpace(step * _speed);
            }
        } else {
            if (++_updateRateCount >= _updateRate) {
                if (_substeps >= 1) {
                    const float dt = _updateTime * _speed / _substeps;
                    for (int i = 0; i < _substeps; ++i) {
                        stepSpace(dt);
                        for (PhysicsBody* body : _bodies) body->update(dt);
                    }
                }
                _updateRateCount = 0;
                _updateTime = 0.0f;
            }
        }
    }
    if (_debugDrawMask) debugDraw();
    if (!walkStillHolds()) {
        _walk.clear();
        if (_scene) listWalk(_scene);
    }
    if (!_walk.empty()) afterSimulation(0, parentTransform, parentTransform.getInversed(), 0.0f);
}

void PhysicsWorld::listWalk(Node* node) {
    // The nodes beforeSimulation lists, listed again.
    PhysicsBody* body = bodyOf(node);
    const auto& children = node->getChildren();
    if (!body && children.empty()) return;
    const size_t at = _walk.size();
    _walk.push_back(WalkNode{node, body, 0, !children.empty()});
    for (Node* child : children) listWalk(child);
    _walk[at].end = _walk.size();
}

bool PhysicsWorld::walkStillHolds() const {
    // Moving, adding or removing any node steps the epoch; a body is attached or detached only through its
    // owner setter. Children sorted again meanwhile change only the order of syncs that do not meet.
    return Node::getTransformEpoch() == _walkEpoch && PhysicsBody::ownerChanges() == _walkOwners;
}

void PhysicsWorld::beforeSimulation(Node* node, const Mat4& parentTransform, float scaleX, float scaleY,
                                    float rotation) {
    PhysicsBody* body = bodyOf(node);
    const auto& children = node->getChildren();
    if (!body && children.empty()) return;
    // Listed as it goes, for the walk after the step.
    const size_t at = _walk.size();
    _walk.push_back(WalkNode{node, body, at + 1, !children.empty()});
    scaleX *= node->getScaleX();
    scaleY *= node->getScaleY();
    rotation += node->getRotation();
    // A body that node and step left as they were stays, and needs not the node's world transform.
    if (body && body->keepsBeforeStep(parentTransform, scaleX, scaleY)) body = nullptr;
    if (!body && children.empty()) return;
    const Mat4 nodeToWorld = parentTransform * node->getNodeToParentTransform();
    if (body) body->moveBeforeStep(parentTransform, nodeToWorld, rotation);
    for (Node* child : children) beforeSimulation(child, nodeToWorld, scaleX, scaleY, rotation);
    _walk[at].end = _walk.size();
}

void PhysicsWorld::afterSimulation(size_t at, const Mat4& parentTransform, const Mat4& parentInverse,
                                   float parentRotation) {
    const WalkNode walked = _walk[at];
    Node* node = walked.node;
    PhysicsBody* body = walked.body;
    if (!walked.hasChildren) {
        if (body) body->syncAfterStep(parentTransform, parentInverse, parentRotation);
        return;
    }
    // The children's parent is where the node was before its body moved it; one inverse serves them all.
    const Mat4 nodeToWorld = parentTransform * node->getNodeToParentTransform();
    const float rotation = parentRotation + node->getRotation();
    if (body) body->syncAfterStep(parentTransform, parentInverse, parentRotation);
    const Mat4 inverse = nodeToWorld.getInversed();
    for (size_t child = at + 1; child < walked.end; child = _walk[child].end)
        afterSimulation(child, nodeToWorld, inverse, rotation);
}

void PhysicsWorld::debugDraw() {
    if (!_debugDrawNode) {
        _debugDrawNode = DrawNode::create(2);
        if (_debugDrawNode) {
            _debugDrawNode->retain();
            Director* director = Director::getInstance();
            Scene* running = director ? director->getRunningScene() : nullptr;
            if (running) running->addChild(_debugDrawNode);
        }
    }
    if (!_debugDrawNode) return;
    cpSpaceDebugDrawOptions options{};
    options.drawCircle = worldDrawCircle;
    options.drawSegment = worldDrawSegment;
    options.drawFatSegment = worldDrawFatSegment;
    options.drawPolygon = worldDrawPolygon;
    options.drawDot = worldDrawDot;
    options.flags = static_cast<cpSpaceDebugDrawFlags>(_debugDrawMask);
    options.shapeOutlineColor = cpSpaceDebugColor{1.0f, 0.0f, 0.0f, 1.0f};
    options.colorForShape = worldShapeColor;
    options.constraintColor = cpSpaceDebugColor{0.0f, 0.75f, 0.0f, 1.0f};
    options.collisionPointColor = cpSpaceDebugColor{0.0f, 0.0f, 1.0f, 1.0f};
    options.data = _debugDrawNode;
    _debugDrawNode->clear();
    cpSpaceDebugDraw(_space, &options);
}

void PhysicsWorld::dispatchContact(PhysicsContact& contact, int eventCode) {
    contact._eventCode = eventCode;
    contact._world = this;
    if (_eventDispatcher) _eventDispatcher->dispatchEvent(&contact);
}

bool PhysicsWorld::collisionBeginCallback(PhysicsContact& contact) {
    Physics2DShapeBase* a = contact._shapeA;
    Physics2DShapeBase* b = contact._shapeB;
    PhysicsBody* bodyA = a->getBody();
    PhysicsBody* bodyB = b->getBody();
    std::vector<Physics2DJointBase*> joints = bodyA->getJoints();
    for (Physics2DJointBase* joint : joints) {
        if (!worldHolds(_joints, joint) || joint->isCollisionEnabled()) continue;
        PhysicsBody* other = joint->getBodyA() == bodyA ? joint->getBodyB() : joint->getBodyA();
        if (other == bodyB) {
            contact._notificationEnable = false;
            return false;
        }
    }
    if ((a->getCategoryBitmask() & b->getContactTestBitmask()) == 0 ||
        (a->getContactTestBitmask() & b->getCategoryBitmask()) == 0)
        contact._notificationEnable = false;
    bool collide;
    if (a->getGroup() != 0 && a->getGroup() == b->getGroup()) {
        collide = a->getGroup() > 0;
    } else {
        collide = (b->getCollisionBitmask() & a->getCategoryBitmask()) != 0 &&
                  (a->getCollisionBitmask() & b->getCategoryBitmask()) != 0;
    }
    if (contact._notificationEnable) dispatchContact(contact, PhysicsContact::kBegin);
    if (!collide) return false;
    bool result = contact._result;
    contact._result = true;
    return result;
}

bool PhysicsWorld::collisionPreSolveCallback(PhysicsContact& contact) {
    if (!contact._notificationEnable) return true;
    dispatchContact(contact, PhysicsContact::kPreSolve);
    bool result = contact._result;
    contact._result = true;
    return result;
}

void PhysicsWorld::collisionPostSolveCallback(PhysicsContact& contact) {
    if (contact._notificationEnable) dispatchContact(contact, PhysicsContact::kPostSolve);
}

void PhysicsWorld::collisionSeparateCallback(PhysicsContact& contact) {
    if (contact._notificationEnable) dispatchContact(contact, PhysicsContact::kSeparate);
}

} // namespace talvik2d
