#include "physics3d-navigation/physics3d/Physics3DComponent.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <typeinfo>

#include <btBulletDynamicsCommon.h>

#include "device/LoadReport.h"
#include "physics3d-navigation/physics3d/Physics3DMath.h"
#include "physics3d-navigation/physics3d/Physics3DObject.h"
#include "physics3d-navigation/physics3d/Physics3DWorld.h"
#include "scene/graph/Node.h"
#include "scene/graph/Scene.h"

namespace talvik2d {

namespace {

// Scale taken out of the three axis columns.
void unitAxes(Mat4& m) {
    for (int column = 0; column < 3; ++column) {
        float* axis = m.m + column * 4;
        Vec3 v(axis[0], axis[1], axis[2]);
        v.normalize();
        axis[0] = v.x;
        axis[1] = v.y;
        axis[2] = v.z;
    }
}

Physics3DWorld* sceneWorldOf(Node* node) {
    Scene* scene = node ? node->getScene() : nullptr;
    return scene ? dynamic_cast<Physics3DWorld*>(scene->getPhysics3DWorld()) : nullptr;
}

// Bits, not values: a zero's sign or a NaN counts as a change.
template <class T> bool sameBits(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }

static_assert(sizeof(btTransform) == 64, "a library transform is kept as 64 bytes");

bool sameBytes(const btTransform& t, const unsigned char* kept) {
    return std::memcmp(&t, kept, sizeof(btTransform)) == 0;
}

bool syncsItsKind(const Physics3DObject* object) {
    const Physics3DObjectType type = object->getObjType();
    return type == Physics3DObjectType::OBJECT_RIGID_BODY || type == Physics3DObjectType::OBJECT_COLLIDER;
}

} // namespace

Physics3DComponent* Physics3DComponent::create() {
    auto* component = new (std::nothrow) Physics3DComponent();
    if (!component) return nullptr;
    if (!component->init()) {
        delete component;
        return nullptr;
    }
    component->autorelease();
    return component;
}

Physics3DComponent* Physics3DComponent::create(Physics3DObject* physicsObj, const Vec3& translateInPhysics,
                                               const Quaternion& rotInPhysics) {
    Physics3DComponent* component = create();
    if (!component) return nullptr;
    component->setPhysics3DObject(physicsObj);
    component->setTransformInPhysics(translateInPhysics, rotInPhysics);
    return component;
}

const std::string& Physics3DComponent::getPhysics3DComponentName() {
    static const std::string name = "___Physics3DComponent___";
    return name;
}

Physics3DComponent::Physics3DComponent() = default;

Physics3DComponent::~Physics3DComponent() {
    leaveListedWorld();
    safeRelease(_physics3DObj);
}

bool Physics3DComponent::init() {
    setName(getPhysics3DComponentName());
    return Component::init();
}

void Physics3DComponent::setPhysics3DObject(Physics3DObject* physicsObj) {
    forgetSyncs();
    safeRetain(physicsObj);
    safeRelease(_physics3DObj);
    _physics3DObj = physicsObj;
}

void Physics3DComponent::setTransformInPhysics(const Vec3& translateInPhysics, const Quaternion& rotInPhysics) {
    Mat4::createRotation(rotInPhysics, &_transformInPhysics);
    _transformInPhysics.m[12] = translateInPhysics.x;
    _transformInPhysics.m[13] = translateInPhysics.y;
    _transformInPhysics.m[14] = translateInPhysics.z;
    _invTransformInPhysics = _transformInPhysics.getInversed();
    forgetSyncs();
}

void Physics3DComponent::leaveListedWorld() {
    if (!_listedWorld) return;
    auto& list = _listedWorld->components();
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end()) list.erase(it);
    _listedWorld = nullptr;
}

void Physics3DComponent::addToPhysicsWorld(Physics3DWorld* world) {
    if (!_physics3DObj || !world) return;
    _physics3DObj->setPhysicsWorld(world);
    world->addPhysics3DObject(_physics3DObj);
    if (_listedWorld == world) return;
    leaveListedWorld();
    auto& list = world->components();
    // Before the component of the nearest ancestor that has one, so children sync before parents.
    auto at = list.begin();
    bool found = false;
    for (Node* ancestor = _owner ? _owner->getParent() : nullptr; ancestor && !found;
         ancestor = ancestor->getParent()) {
        for (auto it = list.begin(); it != list.end(); ++it) {
            if ((*it)->getOwner() == ancestor) {
                at = it;
                found = true;
                break;
            }
        }
    }
    list.insert(found ? at : list.begin(), this);
    _listedWorld = world;
}

Mat4 Physics3DComponent::nodeToPhysics(const Mat4& nodeToWorld) const {
    Mat4 m = nodeToWorld;
    unitAxes(m);
    m.multiply(_invTransformInPhysics);
    return m;
}

bool Physics3DComponent::bodyHoldsWhatWasRead() const {
    if (_physics3DObj->getObjType() != Physics3DObjectType::OBJECT_RIGID_BODY) {
        const btCollisionObject* object = _physics3DObj->getCollisionObject();
        return object && sameBits(toMat4(object->getWorldTransform()), _bodyWorldSeen);
    }
    const btRigidBody* body = static_cast<Physics3DRigidBody*>(_physics3DObj)->getRigidBody();
    if (!body || !sameBytes(body->getWorldTransform(), _bodyTransformSeen)) return false;
    const btMotionState* state = body->getMotionState();
    if (!state) return true;
    // Someone else's motion state may keep more than a transform; a kinematic body is moved from its state,
    // which must still give the pose that was read.
    if (state != _plainState) {
        if (typeid(*state) != typeid(btDefaultMotionState)) return false;
        _plainState = state;
    }
    return !body->isKinematicObject() ||
           sameBytes(static_cast<const btDefaultMotionState*>(state)->m_graphicsWorldTrans, _bodyTransformSeen);
}

void Physics3DComponent::syncNodeToPhysics() {
    if (!_physics3DObj || !_owner || !syncsItsKind(_physics3DObj)) return;
    const uint64_t epoch = Node::getTransformEpoch();
    if (_nodeWritten && epoch == _nodeWrittenEpoch && _owner == _nodeWrittenOwner && bodyHoldsWhatWasRead()) return;
    const Mat4 nodeToWorld = _owner->getNodeToWorldTransform();
    if (_nodeWritten && sameBits(nodeToWorld, _nodeWorldWritten) && bodyHoldsWhatWasRead()) {
        _nodeWrittenEpoch = epoch;
        _nodeWrittenOwner = _owner;
        return;
    }
    const bool sameNode = _toPhysicsSeen && sameBits(nodeToWorld, _nodeWorldSeen);
    if (_physics3DObj->getObjType() == Physics3DObjectType::OBJECT_RIGID_BODY) {
        btRigidBody* body = static_cast<Physics3DRigidBody*>(_physics3DObj)->getRigidBody();
        if (!body) return;
        btMotionState* state = body->getMotionState();
        // Only the library's own motion state is known to keep nothing but the transform it is given.
        auto* plain = state && typeid(*state) == typeid(btDefaultMotionState)
                          ? static_cast<btDefaultMotionState*>(state)
                          : nullptr;
        if (sameNode && (!state || plain) && sameBits(toMat4(body->getWorldTransform()), _bodyGiven) &&
            (!plain || sameBits(toMat4(plain->m_graphicsWorldTrans), _stateGiven)))
            return;
        const btTransform transform = toBtTransform(nodeToPhysics(nodeToWorld));
        if (state) {
            state->setWorldTransform(transform);
            btTransform read;
            state->getWorldTransform(read);
            body->setWorldTransform(read);
            _bodyGiven = toMat4(read);
        } else {
            body->setWorldTransform(transform);
            _bodyGiven = toMat4(transform);
        }
        _stateGiven = toMat4(transform);
    } else if (btCollisionObject* object = _physics3DObj->getCollisionObject()) {
        if (sameNode && sameBits(toMat4(object->getWorldTransform()), _bodyGiven)) return;
        const btTransform transform = toBtTransform(nodeToPhysics(nodeToWorld));
        object->setWorldTransform(transform);
        _bodyGiven = toMat4(transform);
    } else {
        return;
    }
    _nodeWorldSeen = nodeToWorld;
    _toPhysicsSeen = true;
}

void Physics3DComponent::syncPhysicsToNode() {
    if (!_physics3DObj || !_owner || !syncsItsKind(_physics3DObj)) return;
    const uint64_t epoch = Node::getTransformEpoch();
    if (_toNodeSeen && epoch == _toNodeEpoch && _owner == _toNodeOwner &&
        _physics3DObj->getObjType() == Physics3DObjectType::OBJECT_RIGID_BODY) {
        const btRigidBody* body = static_cast<Physics3DRigidBody*>(_physics3DObj)->getRigidBody();
        if (body && sameBytes(body->getWorldTransform(), _bodyTransformSeen)) return;
    }
    const Mat4 bodyWorld = _physics3DObj->getWorldTransform();
    Node* parent = _owner->getParent();
    const Mat4 parentWorld = parent ? parent->getNodeToWorldTransform() : Mat4();
    if (_toNodeSeen && sameBits(parentWorld, _parentWorldSeen) && sameBits(bodyWorld, _bodyWorldSeen)) {
        // The node still where the last sync put it is left alone.
        if (sameBits(_owner->getPosition3D(), _positionGiven) && sameBits(_owner->getRotationQuat(), _rotationGiven) &&
            sameBits(_owner->getRotation3D(), _anglesGiven)) {
            _toNodeEpoch = epoch;
            _toNodeOwner = _owner;
            return;
        }
    } else {
        Mat4 local = parent ? parentWorld.getInversed() : Mat4();
        local.multiply(bodyWorld);
        unitAxes(local);
        local.multiply(_transformInPhysics);
        Vec3 translation;
        Quaternion rotation;
        local.decompose(nullptr, &rotation, &translation);
        rotation.normalize();
        _positionGiven = translation;
        _rotationGiven = rotation;
        _parentWorldSeen = parentWorld;
        _bodyWorldSeen = bodyWorld;
        if (_physics3DObj->getObjType() == Physics3DObjectType::OBJECT_RIGID_BODY)
            if (const btRigidBody* body = static_cast<Physics3DRigidBody*>(_physics3DObj)->getRigidBody())
                std::memcpy(_bodyTransformSeen, &body->getWorldTransform(), sizeof(btTransform));
        _toNodeSeen = true;
    }
    _owner->setPosition3D(_positionGiven);
    _owner->setRotationQuat(_rotationGiven);
    _anglesGiven = _owner->getRotation3D();
    _nodeWorldWritten = _owner->getNodeToWorldTransform();
    _nodeWritten = true;
    _nodeWrittenEpoch = _toNodeEpoch = Node::getTransformEpoch();
    _nodeWrittenOwner = _toNodeOwner = _owner;
}

bool Physics3DComponent::syncs(Physics3DSyncFlag flag) const {
    return (static_cast<int>(_syncFlag) & static_cast<int>(flag)) != 0 && _physics3DObj && _owner;
}

void Physics3DComponent::syncBeforeStep() {
    if (syncs(Physics3DSyncFlag::SYNC_NODE_TO_PHYSICS)) syncNodeToPhysics();
}

void Physics3DComponent::syncAfterStep() {
    if (syncs(Physics3DSyncFlag::SYNC_PHYSICS_TO_NODE)) syncPhysicsToNode();
}

void Physics3DComponent::setEnabled(bool b) {
    const bool was = _enabled;
    Component::setEnabled(b);
    if (!_physics3DObj || was == b) return;
    Physics3DWorld* world = _physics3DObj->getPhysicsWorld();
    if (!world) return;
    if (b)
        world->addPhysics3DObject(_physics3DObj);
    else
        world->removePhysics3DObject(_physics3DObj);
}

void Physics3DComponent::onEnter() {
    Component::onEnter();
    if (!_physics3DObj) return;
    // A node put back into a scene is simulated again.
    if (_disabledByExit) {
        _disabledByExit = false;
        Component::setEnabled(true);
    }
    if (!_enabled) return;
    Physics3DWorld* world = sceneWorldOf(_owner);
    if (world) {
        if (_physics3DObj->getPhysicsWorld() && _physics3DObj->getPhysicsWorld() != world)
            _physics3DObj->getPhysicsWorld()->removePhysics3DObject(_physics3DObj);
        addToPhysicsWorld(world);
    } else if (Physics3DWorld* own = _physics3DObj->getPhysicsWorld()) {
        own->addPhysics3DObject(_physics3DObj);
    }
}

void Physics3DComponent::onExit() {
    Component::onExit();
    if (_enabled && _physics3DObj) {
        setEnabled(false);
        _disabledByExit = true;
    }
    leaveListedWorld();
}

// ---- physics sprite

PhysicsSprite3D::PhysicsSprite3D() = default;

PhysicsSprite3D::~PhysicsSprite3D() = default;

PhysicsSprite3D* PhysicsSprite3D::create(const std::string& modelPath, Physics3DRigidBodyDescription* rigidDes,
                                         const Vec3& translateInPhysics, const Quaternion& rotInPhysics) {
    auto* sprite = new (std::nothrow) PhysicsSprite3D();
    if (!sprite) return nullptr;
    LoadReport report("PhysicsSprite3D"); // the loader the script called, not the model underneath
    if (!sprite->initWithFile(modelPath)) {
        delete sprite;
        return nullptr;
    }
    Physics3DRigidBody* body = rigidDes ? Physics3DRigidBody::create(rigidDes) : nullptr;
    sprite->_physicsComponent = Physics3DComponent::create(body, translateInPhysics, rotInPhysics);
    if (sprite->_physicsComponent) sprite->addComponent(sprite->_physicsComponent);
    const AABB& box = sprite->getAABB();
    sprite->_contentSize = box.isEmpty() ? Size() : Size(box._max.x - box._min.x, box._max.y - box._min.y);
    sprite->autorelease();
    return sprite;
}

Physics3DObject* PhysicsSprite3D::getPhysicsObj() const {
    return _physicsComponent ? _physicsComponent->getPhysics3DObject() : nullptr;
}

void PhysicsSprite3D::setSyncFlag(Physics3DSyncFlag syncFlag) {
    if (_physicsComponent) _physicsComponent->setSyncFlag(syncFlag);
}

void PhysicsSprite3D::syncNodeToPhysics() {
    if (_physicsComponent) _physicsComponent->syncNodeToPhysics();
}

void PhysicsSprite3D::syncPhysicsToNode() {
    if (_physicsComponent) _physicsComponent->syncPhysicsToNode();
}

} // namespace talvik2d
