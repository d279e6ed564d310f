#include "physics2d/ChipmunkLibrary.h"

#include <chipmunk/chipmunk_structs.h>

#include <cmath>
#include <cstring>
#include <unordered_map>

namespace talvik2d {

cpFloat chipmunkBodyIdleTime(const cpBody* body) { return body->sleeping.idleTime; }

const cpBody* chipmunkBodySleepingRoot(const cpBody* body) { return body->sleeping.root; }

ChipmunkShapeKind chipmunkShapeKind(const cpShape* shape) {
    switch (shape->klass->type) {
    case CP_CIRCLE_SHAPE:
        return ChipmunkShapeKind::Circle;
    case CP_SEGMENT_SHAPE:
        return ChipmunkShapeKind::Segment;
    default:
        return ChipmunkShapeKind::Polygon;
    }
}

cpVect chipmunkCircleWorldCenter(const cpShape* shape) { return reinterpret_cast<const cpCircleShape*>(shape)->tc; }

cpVect chipmunkSegmentWorldA(const cpShape* shape) { return reinterpret_cast<const cpSegmentShape*>(shape)->ta; }

cpVect chipmunkSegmentWorldB(const cpShape* shape) { return reinterpret_cast<const cpSegmentShape*>(shape)->tb; }

void chipmunkClearBody(cpBody* body) { std::memset(static_cast<void*>(body), 0, sizeof(cpBody)); }

void chipmunkClearSpace(cpSpace* space) { std::memset(static_cast<void*>(space), 0, sizeof(cpSpace)); }

cpVect chipmunkPolygonWorldVertex(const cpShape* shape, int index) {
    return reinterpret_cast<const cpPolyShape*>(shape)->planes[index].v0;
}

ChipmunkBodyMotion chipmunkBodyMotion(const cpBody* body) {
    return {body->p, body->v, body->f, body->v_bias, body->a, body->w, body->t, body->w_bias, body->transform};
}

void chipmunkSetBodyMotion(cpBody* body, const ChipmunkBodyMotion& motion) {
    body->p = motion.p;
    body->v = motion.v;
    body->f = motion.f;
    body->v_bias = motion.vBias;
    body->a = motion.a;
    body->w = motion.w;
    body->t = motion.t;
    body->w_bias = motion.wBias;
    body->transform = motion.transform;
}

namespace {

int refusals = 0;

// Well inside the doubles: what the library computes from a state within it, in the same few operations in
// another order or rounding, is still finite.
constexpr double kFar = 0x1p1000;

bool near(double v) { return std::fabs(v) <= kFar; }
bool near(cpVect v) { return near(v.x) && near(v.y); }

// Everything the library's own check of a body reads, with the new position, angle and velocities.
bool saneWith(const cpBody* body, cpVect p, cpFloat a, cpVect v, cpFloat w) {
    return !std::isnan(body->m) && !std::isnan(body->m_inv) && !std::isnan(body->i) && !std::isnan(body->i_inv) &&
           body->m >= 0.0 && body->i >= 0.0 && near(p) && near(v) && near(body->f) && near(a) && near(w) &&
           near(body->t) && near(body->cog);
}

} // namespace

bool chipmunkVelocityUpdateStaysFinite(const cpBody* body, cpVect gravity, cpFloat damping, cpFloat dt) {
    if (cpBodyGetType(const_cast<cpBody*>(body)) == CP_BODY_TYPE_KINEMATIC) return true;
    const cpVect v = cpvadd(cpvmult(body->v, damping), cpvmult(cpvadd(gravity, cpvmult(body->f, body->m_inv)), dt));
    const cpFloat w = body->w * damping + body->t * body->i_inv * dt;
    return saneWith(body, body->p, body->a, v, w);
}

bool chipmunkPositionUpdateStaysFinite(const cpBody* body, cpFloat dt) {
    const cpVect p = cpvadd(body->p, cpvmult(cpvadd(body->v, body->v_bias), dt));
    const cpFloat a = body->a + (body->w + body->w_bias) * dt;
    return saneWith(body, p, a, body->v, body->w) && near(body->v_bias) && near(body->w_bias);
}

namespace {

void guardedVelocity(cpBody* body, cpVect gravity, cpFloat damping, cpFloat dt) {
    if (cpBodyGetType(body) == CP_BODY_TYPE_KINEMATIC) return;
    if (!(body->m > 0.0) || !(body->i > 0.0) || !chipmunkVelocityUpdateStaysFinite(body, gravity, damping, dt)) {
        ++refusals;
        return;
    }
    cpBodyUpdateVelocity(body, gravity, damping, dt);
}

void guardedPosition(cpBody* body, cpFloat dt) {
    if (!chipmunkPositionUpdateStaysFinite(body, dt)) {
        ++refusals;
        return;
    }
    cpBodyUpdatePosition(body, dt);
}

// Whether a 2x2 mass matrix as the library builds it from the bodies and their lever arms inverts well: a
// determinant not lost to rounding (the library stops the process on exactly 0).
bool tensorInverts(const cpBody* a, const cpBody* b, cpVect r1, cpVect r2) {
    const cpFloat m = a->m_inv + b->m_inv;
    const cpFloat k11 = m + r1.y * r1.y * a->i_inv + r2.y * r2.y * b->i_inv;
    const cpFloat k22 = m + r1.x * r1.x * a->i_inv + r2.x * r2.x * b->i_inv;
    const cpFloat k12 = -r1.x * r1.y * a->i_inv - r2.x * r2.y * b->i_inv;
    const cpFloat det = k11 * k22 - k12 * k12;
    return std::isfinite(det) && std::fabs(det) > 1e-9 * (std::fabs(k11 * k22) + k12 * k12) &&
           std::fabs(det) > 1e-290;
}

cpVect arm(const cpBody* body, cpVect anchor) { return cpTransformVect(body->transform, cpvsub(anchor, body->cog)); }

// What the constraint's preparation divides by, as the bodies stand now (their final places in this step).
bool invertible(const cpConstraint* c) {
    const cpBody* a = c->a;
    const cpBody* b = c->b;
    if (cpConstraintIsDampedRotarySpring(c) || cpConstraintIsRotaryLimitJoint(c) || cpConstraintIsRatchetJoint(c) ||
        cpConstraintIsGearJoint(c) || cpConstraintIsSimpleMotor(c))
        return a->i_inv + b->i_inv != 0.0;
    if (cpConstraintIsPivotJoint(c)) {
        auto* joint = reinterpret_cast<const cpPivotJoint*>(c);
        return tensorInverts(a, b, arm(a, joint->anchorA), arm(b, joint->anchorB));
    }
    if (cpConstraintIsGrooveJoint(c)) {
        // The lever arm on the groove's body is one of its ends or the point between them nearest the other
        // body's anchor: every candidate must invert.
        auto* joint = reinterpret_cast<const cpGrooveJoint*>(c);
        const cpVect ta = cpTransformPoint(a->transform, joint->grv_a);
        const cpVect tb = cpTransformPoint(a->transform, joint->grv_b);
        const cpVect n = cpTransformVect(a->transform, joint->grv_n);
        const cpVect r2 = arm(b, joint->anchorB);
        const cpFloat td = cpvcross(cpvadd(b->p, r2), n);
        const cpVect between = cpvsub(cpvadd(cpvmult(cpvperp(n), -td), cpvmult(n, cpvdot(ta, n))), a->p);
        return tensorInverts(a, b, cpvsub(ta, a->p), r2) && tensorInverts(a, b, cpvsub(tb, a->p), r2) &&
               tensorInverts(a, b, between, r2);
    }
    // Pin, slide and damped spring: the mass along the axis is at least the sum of the inverse masses.
    return a->m_inv + b->m_inv != 0.0;
}

// Sits out a step: prepares, applies and accumulates nothing.
void inertPreStep(cpConstraint*, cpFloat) {}
void inertCachedImpulse(cpConstraint*, cpFloat) {}
void inertImpulse(cpConstraint*, cpFloat) {}
cpFloat inertGetImpulse(cpConstraint*) { return 0.0; }
const cpConstraintClass kInert = {inertPreStep, inertCachedImpulse, inertImpulse, inertGetImpulse};

std::unordered_map<cpConstraint*, const cpConstraintClass*>& sittingOut() {
    static std::unordered_map<cpConstraint*, const cpConstraintClass*> classes;
    return classes;
}

void guardedPreSolve(cpConstraint* constraint, cpSpace*) {
    if (invertible(constraint)) return;
    ++refusals;
    sittingOut().emplace(constraint, constraint->klass);
    constraint->klass = &kInert;
}

// After the solver, before anything can free the constraint: its own class back.
void guardedPostSolve(cpConstraint* constraint, cpSpace*) {
    auto it = sittingOut().find(constraint);
    if (it == sittingOut().end()) return;
    constraint->klass = it->second;
    sittingOut().erase(it);
}

} // namespace

void chipmunkGuardBody(cpBody* body, bool guarded) {
    if (guarded) {
        if (body->velocity_func == cpBodyUpdateVelocity) body->velocity_func = guardedVelocity;
        if (body->position_func == cpBodyUpdatePosition) body->position_func = guardedPosition;
    } else {
        if (body->velocity_func == guardedVelocity) body->velocity_func = cpBodyUpdateVelocity;
        if (body->position_func == guardedPosition) body->position_func = cpBodyUpdatePosition;
    }
}

void chipmunkGuardConstraint(cpConstraint* constraint, bool guarded) {
    if (guarded) {
        if (!constraint->preSolve && !constraint->postSolve) {
            constraint->preSolve = guardedPreSolve;
            constraint->postSolve = guardedPostSolve;
        }
        return;
    }
    guardedPostSolve(constraint, nullptr);
    if (constraint->preSolve == guardedPreSolve) {
        constraint->preSolve = nullptr;
        constraint->postSolve = nullptr;
    }
}

int& chipmunkStepRefusals() { return refusals; }

void chipmunkForgetImpulses(cpConstraint* c) {
    if (cpConstraintIsPinJoint(c)) reinterpret_cast<cpPinJoint*>(c)->jnAcc = 0.0;
    else if (cpConstraintIsSlideJoint(c)) reinterpret_cast<cpSlideJoint*>(c)->jnAcc = 0.0;
    else if (cpConstraintIsPivotJoint(c)) reinterpret_cast<cpPivotJoint*>(c)->jAcc = cpvzero;
    else if (cpConstraintIsGrooveJoint(c)) reinterpret_cast<cpGrooveJoint*>(c)->jAcc = cpvzero;
    else if (cpConstraintIsDampedSpring(c)) reinterpret_cast<cpDampedSpring*>(c)->jAcc = 0.0;
    else if (cpConstraintIsDampedRotarySpring(c)) reinterpret_cast<cpDampedRotarySpring*>(c)->jAcc = 0.0;
    else if (cpConstraintIsRotaryLimitJoint(c)) reinterpret_cast<cpRotaryLimitJoint*>(c)->jAcc = 0.0;
    else if (cpConstraintIsRatchetJoint(c)) reinterpret_cast<cpRatchetJoint*>(c)->jAcc = 0.0;
    else if (cpConstraintIsGearJoint(c)) reinterpret_cast<cpGearJoint*>(c)->jAcc = 0.0;
    else if (cpConstraintIsSimpleMotor(c)) reinterpret_cast<cpSimpleMotor*>(c)->jAcc = 0.0;
}

void chipmunkForgetContactImpulses(cpBody* body) {
    cpBodyEachArbiter(
        body,
        [](cpBody*, cpArbiter* arbiter, void*) {
            for (int i = 0; i < arbiter->count; ++i) {
                arbiter->contacts[i].jnAcc = 0.0;
                arbiter->contacts[i].jtAcc = 0.0;
                arbiter->contacts[i].jBias = 0.0;
            }
        },
        nullptr);
}

cpFloat chipmunkShapeMassAtDensity(const cpShape* shape, cpFloat density) { return density * shape->massInfo.area; }

bool chipmunkMassFromShapesFinite(const cpBody* body, const cpShape* changed, ChipmunkShapeChange change,
                                  cpFloat mass) {
    if (!body) return true;
    // Bounds under which the library's sums, products and quotients of them (the moment's lever terms
    // multiply two masses and a squared distance) cannot overflow, whatever the order it takes the shapes in.
    constexpr double kMass = 0x1p300, kOffset = 0x1p100, kPerMass = 0x1p300;
    double total = 0.0;
    double offset = 0.0;
    auto count = [&](const cpShape* shape, double m) {
        if (!(m > 0.0)) return std::isnan(m) ? false : true;
        const cpShapeMassInfo& info = shape->massInfo;
        total += m;
        offset = std::fmax(offset, std::fmax(std::fabs(info.cog.x), std::fabs(info.cog.y)));
        return std::isfinite(m) && info.i >= 0.0 && info.i <= kPerMass && std::isfinite(info.cog.x) &&
               std::isfinite(info.cog.y);
    };
    for (const cpShape* shape = body->shapeList; shape; shape = shape->next) {
        if (shape == changed && change != ChipmunkShapeChange::Joining) {
            if (change == ChipmunkShapeChange::Mass && !count(shape, mass)) return false;
            continue;
        }
        if (!count(shape, shape->massInfo.m)) return false;
    }
    if (changed && change == ChipmunkShapeChange::Joining && !count(changed, changed->massInfo.m)) return false;
    if (!(total <= kMass) || !(offset <= kOffset)) return false;
    // The library then puts the body back where it was, its new centre of gravity moved through the rotation.
    const cpVect position = cpTransformPoint(body->transform, cpvzero);
    return near(cpvadd(position, cpv(offset, offset))) && near(cpvsub(position, cpv(offset, offset)));
}

} // namespace talvik2d
