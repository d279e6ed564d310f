#include "PUColliders.h"

#include "PUEmitter.h"
#include "PUParticle3D.h"
#include "PUParticleSystem3D.h"

namespace talvik2d {

void PUBaseCollider::beginFrame(float deltaTime) {
    const float scaleVelocity = puSystem() ? puSystem()->getParticleSystemScaleVelocity() : 1.0f;
    velocityScale = scaleVelocity * deltaTime;
}

void PUBaseCollider::copyAttributesTo(PUAffector* target) const {
    PUAffector::copyAttributesTo(target);
    auto* collider = static_cast<PUBaseCollider*>(target);
    collider->friction = friction;
    collider->bouncyness = bouncyness;
    collider->intersectionType = intersectionType;
    collider->collisionType = collisionType;
}

void PUBaseCollider::makeParticleBox(AABB& box, const Vec3& centre, float width, float height, float depth) {
    const Vec3 half(0.5f * width, 0.5f * height, 0.5f * depth);
    box.set(centre - half, centre + half);
}

void PUBaseCollider::spinAfterCollision(PUParticle3D* particle) const {
    if (particle->kind != PUParticle3D::VISUAL) return;
    const float f = puRandomFraction() > 0.5f ? 1.0f - friction : friction - 1.0f;
    particle->cold().rotationSpeed *= f;
    particle->cold().planarRotationSpeed *= f;
}

void PUBaseCollider::stepBack(PUParticle3D* particle) const {
    particle->position -= particle->direction * velocityScale;
}

void PUBoxCollider::beginFrame(float deltaTime) {
    PUBaseCollider::beginFrame(deltaTime);
    const Vec3 c = getDerivedPosition();
    const float w = affectorScale.x * width, h = affectorScale.y * height, d = affectorScale.z * depth;
    makeParticleBox(box, c, w, h, d);
    xmin = c.x - 0.5f * w;
    xmax = c.x + 0.5f * w;
    ymin = c.y - 0.5f * h;
    ymax = c.y + 0.5f * h;
    zmin = c.z - 0.5f * d;
    zmax = c.z + 0.5f * d;
}

void PUBoxCollider::respond(PUParticle3D* particle) {
    const Vec3& p = particle->position;
    const float distances[6] = {p.x - xmin, xmax - p.x, p.y - ymin, ymax - p.y, p.z - zmin, zmax - p.z};
    int nearest = 0;
    for (int i = 1; i < 6; ++i)
        if (distances[i] < distances[nearest]) nearest = i;
    float* component = nearest < 2   ? &particle->direction.x
                       : nearest < 4 ? &particle->direction.y
                                     : &particle->direction.z;
    if (collisionType == COLLIDE_BOUNCE) {
        *component = -*component;
        particle->direction *= bouncyness;
    } else if (collisionType == COLLIDE_FLOW) {
        *component = 0.0f;
        particle->direction *= -friction;
    }
    spinAfterCollision(particle);
    particle->addEventFlags(PUParticle3D::EVENT_COLLIDED);
}

void PUBoxCollider::affectParticle(PUParticle3D* particle, float) {
    predictedPosition = particle->position + particle->direction * velocityScale;
    bool now;
    bool next;
    if (intersectionType == INTERSECT_POINT) {
        now = box.containsPoint(particle->position);
        next = box.containsPoint(predictedPosition);
    } else if (intersectionType == INTERSECT_BOX) {
        AABB own;
        makeParticleBox(own, particle->position, particle->width, particle->height, particle->depth);
        now = own.intersects(box);
        makeParticleBox(own, predictedPosition, particle->width, particle->height, particle->depth);
        next = own.intersects(box);
    } else {
        return;
    }
    if (innerCollision == now) {
        if (innerCollision == next) return;
        respond(particle);
    } else {
        stepBack(particle);
        respond(particle);
    }
}

void PUBoxCollider::copyAttributesTo(PUAffector* target) const {
    PUBaseCollider::copyAttributesTo(target);
    auto* collider = static_cast<PUBoxCollider*>(target);
    collider->width = width;
    collider->height = height;
    collider->depth = depth;
    collider->innerCollision = innerCollision;
}

void PUSphereCollider::beginFrame(float deltaTime) {
    PUBaseCollider::beginFrame(deltaTime);
    getDerivedPosition();
}

void PUSphereCollider::respond(PUParticle3D* particle, const Vec3& distance, float length, float scaledRadius) {
    if (collisionType == COLLIDE_BOUNCE) {
        const float speed = particle->direction.length();
        Vec3 n = particle->direction;
        n.normalize();
        Vec3 m = distance;
        m.normalize();
        particle->direction = (n - m * (2.0f * n.dot(m))) * (speed * bouncyness);
    } else if (collisionType == COLLIDE_FLOW) {
        if (length > 0.0f) particle->position = derivedPosition + distance * (scaledRadius / length);
    }
    spinAfterCollision(particle);
    particle->addEventFlags(PUParticle3D::EVENT_COLLIDED);
}

void PUSphereCollider::affectParticle(PUParticle3D* particle, float) {
    predictedPosition = particle->position + particle->direction * velocityScale;
    if (intersectionType != INTERSECT_POINT) return;
    const float scaledRadius = radius * (affectorScale.x + affectorScale.y + affectorScale.z) * 0.3333f;
    Vec3 d = particle->position - derivedPosition;
    float h = d.length();
    if (innerCollision == (h > scaledRadius)) {
        stepBack(particle);
        respond(particle, d, h, scaledRadius);
        return;
    }
    d = predictedPosition - derivedPosition;
    h = d.length();
    if (innerCollision == (h > scaledRadius)) respond(particle, d, h, scaledRadius);
}

void PUSphereCollider::copyAttributesTo(PUAffector* target) const {
    PUBaseCollider::copyAttributesTo(target);
    auto* collider = static_cast<PUSphereCollider*>(target);
    collider->radius = radius;
    collider->innerCollision = innerCollision;
}

void PUPlaneCollider::setNormal(const Vec3& n) {
    normal = n;
    plane.redefine(normal, getDerivedPosition());
}

void PUPlaneCollider::onSystemRescaled(const Vec3&) { plane.redefine(normal, getDerivedPosition()); }

void PUPlaneCollider::respond(PUParticle3D* particle, float deltaTime) {
    const float speed = particle->direction.length();
    if (collisionType == COLLIDE_BOUNCE) {
        Vec3 n = particle->direction;
        n.normalize();
        const Vec3 m = -normal;
        particle->direction = (n - m * (2.0f * n.dot(m))) * (speed * bouncyness);
    } else if (collisionType == COLLIDE_FLOW) {
        particle->position += normal * (speed * deltaTime);
    }
    spinAfterCollision(particle);
    particle->addEventFlags(PUParticle3D::EVENT_COLLIDED);
}

void PUPlaneCollider::affectParticle(PUParticle3D* particle, float deltaTime) {
    predictedPosition = particle->position + particle->direction * velocityScale;
    if (intersectionType != INTERSECT_POINT) return;
    if (plane.distanceTo(particle->position) <= 0.0f) {
        stepBack(particle);
        respond(particle, deltaTime);
    } else if (plane.distanceTo(predictedPosition) <= 0.0f) {
        respond(particle, deltaTime);
    }
}

void PUPlaneCollider::copyAttributesTo(PUAffector* target) const {
    PUBaseCollider::copyAttributesTo(target);
    auto* collider = static_cast<PUPlaneCollider*>(target);
    collider->normal = normal;
    collider->plane.redefine(collider->normal, collider->getDerivedPosition());
}

void PUParticle3DInterParticleCollider::copyAttributesTo(PUAffector* target) const {
    PUBaseCollider::copyAttributesTo(target);
    auto* collider = static_cast<PUParticle3DInterParticleCollider*>(target);
    collider->adjustment = adjustment;
    collider->collisionResponse = collisionResponse;
}

} // namespace talvik2d
