#pragma once

#include <cmath>
#include <string>

#include "physics2d/ChipmunkLibrary.h"
#include "scene/graph/Sprite.h"

namespace talvik2d {

class EventCustom;
class EventListenerCustom;

namespace extension {

// A sprite placed by a library body: after every scheduler update it rebuilds its transform from the body,
// and its position and rotation setters move the body. The body is not owned. Without a body (none set, or
// the one set was freed) it is a plain sprite.
class PhysicsSprite : public Sprite {
public:
    static PhysicsSprite* create(const std::string& filename);
    static PhysicsSprite* create(const std::string& filename, const Rect& rect);
    static PhysicsSprite* createWithSpriteFrame(SpriteFrame* frame);
    static PhysicsSprite* createWithSpriteFrameName(const std::string& name);
    PhysicsSprite();
    ~PhysicsSprite() override;

    // Every sprite that follows the body lets go of it: called before the body is freed.
    static void forgetBody(cpBody* body);

    cpBody* getCPBody() const { return _cpBody; }
    // The next transform comes from the new body (or from the node again without one).
    void setCPBody(cpBody* body) {
        _cpBody = body;
        markTransformChanged();
    }
    bool isIgnoreBodyRotation() const { return _ignoreBodyRotation; }
    void setIgnoreBodyRotation(bool ignore) { _ignoreBodyRotation = ignore; }

    void setPosition(const Vec2& position) override;
    const Vec2& getPosition() const override;
    void setPosition(float x, float y) override;
    void getPosition(float* x, float* y) const override;
    void setPositionX(float x) override;
    float getPositionX() const override;
    void setPositionY(float y) override;
    float getPositionY() const override;
    void setPosition3D(const Vec3& position) override;
    Vec3 getPosition3D() const override;
    void setRotation(float degrees) override;
    float getRotation() const override;
    void onEnter() override;
    void onExit() override;
    bool isDirty() const override { return true; }
    // With a body, a transform that is due is built from it while the sprite is in a tree: also before the
    // first after-update event (a sprite added to a scene not running yet, or added after the update) and
    // after a scale or anchor change.
    const Mat4& getNodeToParentTransform() const override;
    using Sprite::getNodeToParentTransform;

    virtual void rebuildTransformFromBody();

    // Rebuilds the transforms of every sprite on stage whose body moved (one listener for all of them).
    static void followBodies();

private:
    void followBody();
    // The transform from the body's position and rotation, read once by the caller.
    void buildTransform(const cpVect& position, const cpVect& rotation);

    bool _ignoreBodyRotation = false;
    bool _onStage = false;
    cpBody* _cpBody = nullptr;
    // The body's pose the transform was last built from.
    cpVect _builtPosition{NAN, NAN};
    cpVect _builtRotation{NAN, NAN};
};

} // namespace extension
} // namespace talvik2d
