#pragma once

#include "PUForceAffectors.h"
#include "scene/graph/AABB.h"

namespace talvik2d {

struct PUPlane {
    Vec3 normal;
    float d = 0.0f;
    void redefine(const Vec3& n, const Vec3& point) {
        normal = n;
        d = -n.dot(point);
    }
    float distanceTo(const Vec3& p) const { return normal.dot(p) + d; }
};

class PUBaseCollider : public PUAffector {
public:
    enum IntersectionType : int32_t { INTERSECT_POINT = 0, INTERSECT_BOX = 1 };
    enum CollisionType : int32_t { COLLIDE_NONE = 0, COLLIDE_BOUNCE = 1, COLLIDE_FLOW = 2 };

    void beginFrame(float deltaTime) override;
    void copyAttributesTo(PUAffector* target) const override;
    static void makeParticleBox(AABB& box, const Vec3& centre, float width, float height, float depth);
    void spinAfterCollision(PUParticle3D* particle) const;
    void setFriction(float f) { friction = f; }
    void setBouncyness(float b) { bouncyness = b; }
    void setIntersectionType(IntersectionType t) { intersectionType = t; }
    void setCollisionType(CollisionType t) { collisionType = t; }

    float friction = 0.0f;
    float bouncyness = 1.0f;
    IntersectionType intersectionType = INTERSECT_POINT;
    CollisionType collisionType = COLLIDE_BOUNCE;
    float velocityScale = 1.0f;

protected:
    void stepBack(PUParticle3D* particle) const;
};

class PUBoxCollider : public PUBaseCollider {
public:
    static PUBoxCollider* create() { return puCreateAffector<PUBoxCollider>(); }
    void beginFrame(float deltaTime) override;
    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* target) const override;
    void setWidth(float w) { width = w; }
    void setHeight(float h) { height = h; }
    void setDepth(float d) { depth = d; }
    void setInnerCollision(bool inner) { innerCollision = inner; }

    float width = 100.0f;
    float height = 100.0f;
    float depth = 100.0f;
    float xmin = 0.0f, xmax = 0.0f, ymin = 0.0f, ymax = 0.0f, zmin = 0.0f, zmax = 0.0f;
    AABB box;
    Vec3 predictedPosition;
    bool innerCollision = false;

private:
    void respond(PUParticle3D* particle);
};

class PUSphereCollider : public PUBaseCollider {
public:
    static PUSphereCollider* create() { return puCreateAffector<PUSphereCollider>(); }
    void beginFrame(float deltaTime) override;
    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* target) const override;
    void setRadius(float r) { radius = r; }
    void setInnerCollision(bool inner) { innerCollision = inner; }

    float radius = 100.0f;
    Vec3 predictedPosition;
    bool innerCollision = false;

private:
    void respond(PUParticle3D* particle, const Vec3& distance, float length, float scaledRadius);
};

class PUPlaneCollider : public PUBaseCollider {
public:
    static PUPlaneCollider* create() { return puCreateAffector<PUPlaneCollider>(); }
    void onSystemRescaled(const Vec3& scale) override;
    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* target) const override;
    void setNormal(const Vec3& n);

    Vec3 normal;
    Vec3 predictedPosition;
    PUPlane plane;

private:
    void respond(PUParticle3D* particle, float deltaTime);
};

// Carries its settings through the life cycle; particles do not collide with each other.
class PUParticle3DInterParticleCollider : public PUBaseCollider {
public:
    enum InterParticleCollisionResponse : int32_t {
        RESPONSE_AVERAGE_VELOCITY = 0,
        RESPONSE_ANGLE_BASED_VELOCITY = 1,
    };
    static PUParticle3DInterParticleCollider* create() { return puCreateAffector<PUParticle3DInterParticleCollider>(); }
    void copyAttributesTo(PUAffector* target) const override;
    void setAdjustment(float a) { adjustment = a; }
    void setInterParticleCollisionResponse(InterParticleCollisionResponse r) { collisionResponse = r; }

    float adjustment = 1.0f;
    InterParticleCollisionResponse collisionResponse = RESPONSE_AVERAGE_VELOCITY;
};

} // namespace talvik2d
