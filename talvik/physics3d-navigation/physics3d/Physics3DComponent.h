#pragma once

#include <cstdint>
#include <string>

#include "mesh3d/Sprite3D.h"
#include "runtime/Mat4.h"
#include "runtime/Quaternion.h"
#include "runtime/Vec3.h"
#include "scene/graph/Component.h"

namespace talvik2d {

class Physics3DObject;
class Physics3DWorld;
struct Physics3DRigidBodyDescription;

enum class Physics3DSyncFlag {
    SYNC_NONE = 0,
    SYNC_NODE_TO_PHYSICS = 1,
    SYNC_PHYSICS_TO_NODE = 2,
    SYNC_NODE_AND_PHYSICS = 3,
};

// Ties a node to a physics object: the object joins the scene's world when the node enters it, and the
// two are copied into each other around every step, with a fixed offset between them.
class Physics3DComponent : public Component {
public:
    static Physics3DComponent* create();
    // The zero quaternion as rotation means no rotation.
    static Physics3DComponent* create(Physics3DObject* physicsObj, const Vec3& translateInPhysics = Vec3(),
                                      const Quaternion& rotInPhysics = Quaternion(0.0f, 0.0f, 0.0f, 0.0f));
    static const std::string& getPhysics3DComponentName();

    bool init() override;
    void setPhysics3DObject(Physics3DObject* physicsObj);
    Physics3DObject* getPhysics3DObject() const { return _physics3DObj; }
    void setTransformInPhysics(const Vec3& translateInPhysics, const Quaternion& rotInPhysics);
    void setSyncFlag(Physics3DSyncFlag syncFlag) { _syncFlag = syncFlag; }
    Physics3DSyncFlag getSyncFlag() const { return _syncFlag; }

    void addToPhysicsWorld(Physics3DWorld* world);
    void syncNodeToPhysics();
    void syncPhysicsToNode();
    void syncBeforeStep();
    void syncAfterStep();

    void setEnabled(bool b) override;
    void onEnter() override;
    void onExit() override;

    Physics3DComponent();
    ~Physics3DComponent() override;

private:
    friend class Physics3DWorld;
    void leaveListedWorld();
    bool syncs(Physics3DSyncFlag flag) const;
    Mat4 nodeToPhysics(const Mat4& nodeToWorld) const;
    void forgetSyncs() { _toPhysicsSeen = _toNodeSeen = _nodeWritten = false; }
    bool bodyHoldsWhatWasRead() const;

    Mat4 _transformInPhysics;
    Mat4 _invTransformInPhysics;
    Physics3DObject* _physics3DObj = nullptr; // retained
    Physics3DSyncFlag _syncFlag = Physics3DSyncFlag::SYNC_NODE_AND_PHYSICS;
    Physics3DWorld* _listedWorld = nullptr; // the world whose component list holds this one
    bool _disabledByExit = false;
    // What the last syncs read and gave (library transforms as matrices). The same input gives the same
    // output, so while the other side still holds that output nothing is worked out or written again.
    bool _toPhysicsSeen = false;
    Mat4 _nodeWorldSeen;
    Mat4 _bodyGiven;
    Mat4 _stateGiven;
    bool _toNodeSeen = false;
    Mat4 _parentWorldSeen;
    Mat4 _bodyWorldSeen;
    Vec3 _positionGiven;
    Quaternion _rotationGiven;
    Vec3 _anglesGiven;
    // The node's world transform right after the last body-to-node write. While the node still has it and
    // the body has not moved since it was read, the body already holds the pose the node shows: writing it
    // back through the node's float matrix would only add rounding.
    bool _nodeWritten = false;
    Mat4 _nodeWorldWritten;
    // Node transform epochs at which the node's world transform was last seen to be the one written, and at
    // which the parent's world and the node's pose were last seen as the last sync left them: while the
    // epoch has not moved, no node has changed, and neither is read again.
    uint64_t _nodeWrittenEpoch = 0;
    uint64_t _toNodeEpoch = 0;
    // The nodes those epochs were taken on.
    const Node* _nodeWrittenOwner = nullptr;
    const Node* _toNodeOwner = nullptr;
    mutable const void* _plainState = nullptr; // a motion state found to be the library's own
    // The bytes of a rigid body's library transform as read with _bodyWorldSeen, compared as they stand (a
    // copy keeps them).
    alignas(16) unsigned char _bodyTransformSeen[64] = {};
};

// A 3D model created with a rigid body and the component that moves it.
class PhysicsSprite3D : public Sprite3D {
public:
    static PhysicsSprite3D* create(const std::string& modelPath, Physics3DRigidBodyDescription* rigidDes,
                                   const Vec3& translateInPhysics = Vec3(),
                                   const Quaternion& rotInPhysics = Quaternion(0.0f, 0.0f, 0.0f, 0.0f));

    Physics3DObject* getPhysicsObj() const;
    Physics3DComponent* getPhysicsComponent() const { return _physicsComponent; }
    void setSyncFlag(Physics3DSyncFlag syncFlag);
    void syncNodeToPhysics();
    void syncPhysicsToNode();

    PhysicsSprite3D();
    ~PhysicsSprite3D() override;

private:
    Physics3DComponent* _physicsComponent = nullptr; // held by the node's components
};

} // namespace talvik2d
