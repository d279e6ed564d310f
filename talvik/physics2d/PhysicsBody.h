#pragma once

#include <vector>

#include "physics2d/ChipmunkLibrary.h"
#include "runtime/Mat4.h"
#include "runtime/Vec2.h"
#include "runtime/Vec3.h"
#include "scene/graph/Component.h"

namespace talvik2d {

class Physics2DJointBase;
class Physics2DShapeBase;
class PhysicsWorld;

// The 2D physics body of a node: a component named "PhysicsBody" that owns one library body and its
// shapes. The world keeps the body in step with its node before each step and moves the node after it.
class alignas(64) PhysicsBody : public Component {
public:
    // A dynamic body; null unless mass and moment are finite and above 0.
    static PhysicsBody* create(float mass, float moment);
    static PhysicsBody* createStatic();
    ~PhysicsBody() override;

    void setOwner(Node* owner) override;
    // Steps whenever any body is attached to or detached from a node.
    static uint64_t ownerChanges() { return s_ownerChanges; }

    cpBody* getCPBody() const { return _cpBody; }
    PhysicsWorld* getWorld() const { return _world; }
    const std::vector<Physics2DShapeBase*>& getShapes() const { return _shapes; }
    const std::vector<Physics2DJointBase*>& getJoints() const { return _joints; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    const Vec2& getPositionOffset() const { return _positionOffset; }
    void setPositionOffset(const Vec2& offset) { _positionOffset = offset; }
    void setRotationOffset(float degrees) { _rotationOffset = degrees; }

    // World coordinates and degrees clockwise, as nodes use them.
    virtual void setPosition(float x, float y);
    virtual void setRotation(float degrees);
    virtual void setScale(float scaleX, float scaleY);
    // Degrees clockwise, worked out again only when the library angle changed.
    float getRotation();

    // The sync before a step, in two halves. The first records the scale and answers whether node and body
    // are as the last sync left them: then the body stays, and the node's world transform is not needed.
    // Otherwise the second puts the body where the node is.
    bool keepsBeforeStep(const Mat4& parentTransform, float scaleX, float scaleY);
    void moveBeforeStep(const Mat4& parentTransform, const Mat4& nodeToWorld, float rotation);
    // `parentInverse` is the inverse of `parentTransform`.
    void syncAfterStep(const Mat4& parentTransform, const Mat4& parentInverse, float parentRotation);
    // Leaves its world, if any.
    void leaveWorld();
    void removeJoint(Physics2DJointBase* joint);

private:
    friend class PhysicsWorld;
    friend class Physics2DShapeBase;
    friend class Physics2DJointBase;
    explicit PhysicsBody(cpBody* body);
    // Also gives the body's position it read.
    bool isSyncedWithOwner(const Mat4& parentTransform, cpVect* position) const;
    static PhysicsBody* around(cpBody* library);
    static uint64_t s_ownerChanges;

    // What every frame reads and writes comes first, beside the component's owner, on as few cache lines as
    // the fields take; the world walks hundreds of bodies a frame between the library's steps.
    cpBody* _cpBody = nullptr;
    double _recordedAngle = 0.0;
    // What the last sync after a step left: the node's position and rotation, the parent's transform and
    // the body's pose. While all of them hold, the node still says what the body says and the sync before
    // the next step has nothing to do (it would only round the body's numbers to the node's).
    cpVect _syncedBodyPosition{0, 0};
    double _syncedBodyAngle = 0.0;
    Vec2 _positionOffset;
    float _rotationOffset = 0.0f;
    float _recordedRotation = 0.0f;
    Mat4 _syncedParent;
    Vec2 _syncedNodePosition;
    float _syncedNodeRotation = 0.0f;
    bool _synced = false;
    float _recordScaleX = 1.0f;
    float _recordScaleY = 1.0f;
    Vec2 _recordPos;
    Vec2 _offset;
    Vec3 _ownerCenterOffset;

    std::vector<Physics2DJointBase*> _joints; // not retained
    std::vector<Physics2DShapeBase*> _shapes; // owned
    PhysicsWorld* _world = nullptr;
    int _tag = 0;
};

} // namespace talvik2d
