// Every library object scripts hold, by kind, and its safe freeing: the runtime the generated bindings call, not a
// binding of its own: no table form describes it.
#include "scripting/js-bindings/manual/chipmunk/JSBChipmunkObjects.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "extensions/physics-nodes/PhysicsDebugNode.h"
#include "extensions/physics-nodes/PhysicsSprite.h"
#include "runtime/Limits.h"

namespace talvik2d {
namespace jsb {
namespace cp {

namespace {

std::unordered_map<const void*, Entry>& objects() {
    static std::unordered_map<const void*, Entry> table;
    return table;
}

std::function<void(cpSpace*)>& spaceFreedHook() {
    static std::function<void(cpSpace*)> hook;
    return hook;
}

std::function<void(void*)>& objectFreedHook() {
    static std::function<void(void*)> hook;
    return hook;
}

std::vector<void (*)(void*)>& moreFreedHooks() {
    static std::vector<void (*)(void*)> hooks;
    return hooks;
}

void (*leftSpaceHook)(const void*) = nullptr;

std::unordered_set<void*>& released() {
    static std::unordered_set<void*> set;
    return set;
}

void forgetInSteps(const void* object);

void objectFreed(void* object) {
    forgetInSteps(object);
    if (objectFreedHook()) objectFreedHook()(object);
    for (auto hook : moreFreedHooks()) hook(object);
    released().erase(object);
    untrack(object);
}

std::unordered_map<const cpSpace*, int>& postStepsRunning() {
    static std::unordered_map<const cpSpace*, int> running;
    return running;
}

const char* notInPostStep(const cpSpace* space) {
    return postStepsRunning().count(space) ? "Space is running its post-step callbacks" : nullptr;
}

void leftSpace(const void* object) {
    if (leftSpaceHook) leftSpaceHook(object);
}

bool finite(cpVect v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Whether the tracked object is a shape or a live constraint hanging on the body (the library keeps no list
// of them outside a space).
bool hangsOn(const void* object, const Entry& entry, const cpBody* body) {
    if (entry.kind & kAnyShape) return cpShapeGetBody(static_cast<const cpShape*>(object)) == body;
    if (!(entry.kind & kAnyConstraint) || entry.destroyed) return false;
    auto* c = static_cast<const cpConstraint*>(object);
    return cpConstraintGetBodyA(c) == body || cpConstraintGetBodyB(c) == body;
}

bool bodyInUse(const cpBody* body) {
    for (const auto& [object, entry] : objects())
        if (hangsOn(object, entry, body)) return true;
    return false;
}

bool isDestroyed(const void* object);

template <class T> void collect(T* object, void* list) { static_cast<std::vector<T*>*>(list)->push_back(object); }

// Takes everything out of the space; what hangs on its static body cannot outlive it and is freed.
void emptySpace(cpSpace* space) {
    std::vector<cpShape*> shapes;
    std::vector<cpConstraint*> constraints;
    std::vector<cpBody*> bodies;
    cpSpaceEachShape(space, collect<cpShape>, &shapes);
    cpSpaceEachConstraint(space, collect<cpConstraint>, &constraints);
    cpSpaceEachBody(space, collect<cpBody>, &bodies);
    for (cpShape* shape : shapes) {
        cpSpaceRemoveShape(space, shape);
        leftSpace(shape);
    }
    for (cpConstraint* constraint : constraints) {
        cpSpaceRemoveConstraint(space, constraint);
        leftSpace(constraint);
    }
    for (cpBody* body : bodies) {
        cpSpaceRemoveBody(space, body);
        leftSpace(body);
    }
    cpBody* staticBody = cpSpaceGetStaticBody(space);
    std::vector<void*> orphans;
    for (const auto& [object, entry] : objects())
        if (hangsOn(object, entry, staticBody) || (entry.kind == kArbiter && entry.space == space))
            orphans.push_back(const_cast<void*>(object));
    for (void* orphan : orphans) {
        const Kind kind = objects()[orphan].kind;
        const bool destroyed = objects()[orphan].destroyed;
        objectFreed(orphan);
        if (kind & kAnyShape) {
            if (destroyed)
                std::free(orphan);
            else
                cpShapeFree(static_cast<cpShape*>(orphan));
        } else if (kind & kAnyConstraint) {
            cpConstraintFree(static_cast<cpConstraint*>(orphan));
        }
    }
    objectFreed(staticBody);
}

bool isDestroyed(const void* object) {
    auto it = objects().find(object);
    return it != objects().end() && it->second.destroyed;
}

// The solver multiplies by a mass's and a moment's inverse: above 0, it must be finite too.
bool invertible(double value) { return !(value > 0.0) || std::isfinite(1.0 / value); }

// Only a dynamic body takes its mass from its shapes (and one made dynamic: asDynamic).
const char* massFromShapes(const cpBody* body, const cpShape* shape, ChipmunkShapeChange change, double mass,
                           bool asDynamic = false) {
    if (!body || (!asDynamic && cpBodyGetType(const_cast<cpBody*>(body)) != CP_BODY_TYPE_DYNAMIC)) return nullptr;
    return chipmunkMassFromShapesFinite(body, shape, change, mass)
               ? nullptr
               : "The body's mass and moment from its shapes would not be finite";
}


} // namespace

const Entry* lookup(const void* object, uint32_t wanted, bool destroyedToo) {
    if (!object) return nullptr;
    auto it = objects().find(object);
    if (it == objects().end() || !(it->second.kind & wanted) || (it->second.destroyed && !destroyedToo)) return nullptr;
    return &it->second;
}

void track(void* object, Kind kind, cpSpace* space) {
    if (object) objects()[object] = Entry{kind, false, space};
}

void untrack(const void* object) { objects().erase(object); }

size_t trackedCount() { return objects().size(); }

void revive(const void* object) {
    auto it = objects().find(object);
    if (it != objects().end()) it->second.destroyed = false;
}

Kind shapeKind(const cpShape* shape) {
    switch (chipmunkShapeKind(shape)) {
    case ChipmunkShapeKind::Circle:
        return kCircleShape;
    case ChipmunkShapeKind::Segment:
        return kSegmentShape;
    default:
        return kPolyShape;
    }
}

Kind constraintKind(const cpConstraint* c) {
    if (cpConstraintIsPinJoint(c)) return kPinJoint;
    if (cpConstraintIsSlideJoint(c)) return kSlideJoint;
    if (cpConstraintIsPivotJoint(c)) return kPivotJoint;
    if (cpConstraintIsGrooveJoint(c)) return kGrooveJoint;
    if (cpConstraintIsDampedSpring(c)) return kDampedSpring;
    if (cpConstraintIsDampedRotarySpring(c)) return kDampedRotarySpring;
    if (cpConstraintIsRotaryLimitJoint(c)) return kRotaryLimitJoint;
    if (cpConstraintIsRatchetJoint(c)) return kRatchetJoint;
    if (cpConstraintIsGearJoint(c)) return kGearJoint;
    return kSimpleMotor;
}

cpSpace* adoptSpace(cpSpace* space) {
    if (!space) return nullptr;
    cpSpaceAddDefaultCollisionHandler(space);
    track(space, kSpace);
    track(cpSpaceGetStaticBody(space), kBody);
    return space;
}

cpBody* adoptBody(cpBody* body) {
    track(body, kBody);
    return body;
}

cpShape* adoptShape(cpShape* shape) {
    if (shape) track(shape, shapeKind(shape));
    return shape;
}

cpConstraint* adoptConstraint(cpConstraint* constraint) {
    if (constraint) track(constraint, constraintKind(constraint));
    return constraint;
}

void arbiterSeen(cpArbiter* arbiter, cpSpace* space) { track(arbiter, kArbiter, space); }

void arbiterGone(cpArbiter* arbiter) { objectFreed(arbiter); }

void setSpaceFreedHook(std::function<void(cpSpace*)> hook) { spaceFreedHook() = std::move(hook); }

void setObjectFreedHook(std::function<void(void*)> hook) { objectFreedHook() = std::move(hook); }

void addObjectFreedHook(void (*hook)(void*)) {
    for (auto known : moreFreedHooks())
        if (known == hook) return;
    moreFreedHooks().push_back(hook);
}

void setObjectLeftSpaceHook(void (*hook)(const void*)) { leftSpaceHook = hook; }

void release(void* object) {
    if (lookup(object, ~0u, true)) released().insert(object);
}

namespace {

// Frees one released object when nothing refuses it; false to keep it for later.
bool freeReleased(void* object) {
    const Entry* entry = lookup(object, ~0u, true);
    if (!entry) return true;
    const uint32_t kind = entry->kind;
    if (kind & kSpace) {
        if (cpSpaceIsLocked(static_cast<cpSpace*>(object)) || notInPostStep(static_cast<cpSpace*>(object)))
            return false;
        return freeSpace(static_cast<cpSpace*>(object), false) == nullptr;
    }
    if (entry->destroyed) {
        if (kind & kBody) return freeBody(static_cast<cpBody*>(object), false) == nullptr;
        if (kind & kAnyShape) return freeShape(static_cast<cpShape*>(object), false) == nullptr;
        if (kind & kAnyConstraint) return freeConstraint(static_cast<cpConstraint*>(object), false) == nullptr;
        return true;
    }
    if (kind & kBody) {
        auto* body = static_cast<cpBody*>(object);
        // Its shapes and constraints hold it: it goes after them.
        if (bodyInUse(body)) return false;
        cpSpace* space = cpBodyGetSpace(body);
        if (space && (cpSpaceIsLocked(space) || body == cpSpaceGetStaticBody(space))) return false;
        if (space) cpSpaceRemoveBody(space, body);
        return freeBody(body, false) == nullptr;
    }
    if (kind & kAnyShape) {
        auto* shape = static_cast<cpShape*>(object);
        cpSpace* space = cpShapeGetSpace(shape);
        if (space && cpSpaceIsLocked(space)) return false;
        if (space) cpSpaceRemoveShape(space, shape);
        return freeShape(shape, false) == nullptr;
    }
    if (kind & kAnyConstraint) {
        auto* constraint = static_cast<cpConstraint*>(object);
        cpSpace* space = cpConstraintGetSpace(constraint);
        if (space && cpSpaceIsLocked(space)) return false;
        if (space) cpSpaceRemoveConstraint(space, constraint);
        return freeConstraint(constraint, false) == nullptr;
    }
    return true;
}

} // namespace

void drainReleased() {
    // Shapes and constraints free their bodies: go round while anything went.
    bool progress = true;
    while (progress && !released().empty()) {
        progress = false;
        std::vector<void*> pending(released().begin(), released().end());
        for (void* object : pending) {
            if (!released().count(object)) continue;
            if (freeReleased(object)) {
                released().erase(object);
                progress = true;
            }
        }
    }
}

size_t releasedCount() { return released().size(); }

namespace {

// A destroyed object: only its storage is left to free.
const char* freeDestroyed(void* object, bool destroyOnly, const char* destroyedMessage) {
    if (destroyOnly) return destroyedMessage;
    objectFreed(object);
    std::free(object);
    return nullptr;
}

// A live object past its checks: destroyed (kept, marked, for a later init or free) or freed by the library.
template <class T> const char* endObject(T* object, bool destroyOnly, void (*destroy)(T*), void (*release)(T*)) {
    if (destroyOnly) {
        destroy(object);
        objects()[object].destroyed = true;
        return nullptr;
    }
    objectFreed(object);
    release(object);
    return nullptr;
}

} // namespace

const char* freeSpace(cpSpace* space, bool destroyOnly) {
    // A destroyed space holds nothing any more; destroying it again would free its parts twice.
    if (isDestroyed(space)) return freeDestroyed(space, destroyOnly, "Space is destroyed");
    if (const char* why = unlocked(space)) return why;
    if (const char* why = notInPostStep(space)) return why;
    if (spaceFreedHook()) spaceFreedHook()(space);
    extension::PhysicsDebugNode::forgetSpace(space);
    emptySpace(space);
    return endObject(space, destroyOnly, cpSpaceDestroy, cpSpaceFree);
}

const char* freeBody(cpBody* body, bool destroyOnly) {
    if (isDestroyed(body)) return freeDestroyed(body, destroyOnly, "Body is destroyed");
    if (cpBodyGetSpace(body)) return "Body is in a space";
    if (bodyInUse(body)) return "Body still has shapes or constraints";
    extension::PhysicsSprite::forgetBody(body);
    return endObject(body, destroyOnly, cpBodyDestroy, cpBodyFree);
}

const char* freeShape(cpShape* shape, bool destroyOnly) {
    if (isDestroyed(shape)) return freeDestroyed(shape, destroyOnly, "Shape is destroyed");
    if (cpShapeGetSpace(shape)) return "Shape is in a space";
    return endObject(shape, destroyOnly, cpShapeDestroy, cpShapeFree);
}

void freeAll() {
    const uint32_t order[] = {kSpace, kAnyConstraint, kAnyShape, kBody};
    for (const uint32_t kinds : order) {
        std::vector<void*> doomed;
        for (const auto& [object, entry] : objects())
            if (entry.kind & kinds) doomed.push_back(const_cast<void*>(object));
        for (void* object : doomed) {
            const Entry* entry = lookup(object, kinds, true);
            if (!entry) continue; // went with an earlier one (a space's static body and what hung on it)
            if (entry->kind & kSpace)
                freeSpace(static_cast<cpSpace*>(object), false);
            else if (entry->kind & kAnyConstraint)
                freeConstraint(static_cast<cpConstraint*>(object), false);
            else if (entry->kind & kAnyShape)
                freeShape(static_cast<cpShape*>(object), false);
            else
                freeBody(static_cast<cpBody*>(object), false);
        }
    }
    // Arbiters belong to the spaces just freed.
    std::vector<const void*> arbiters;
    for (const auto& [object, entry] : objects())
        if (entry.kind & kArbiter) arbiters.push_back(object);
    for (const void* arbiter : arbiters) untrack(arbiter);
    released().clear();
}

const char* freeConstraint(cpConstraint* constraint, bool destroyOnly) {
    if (isDestroyed(constraint)) return freeDestroyed(constraint, destroyOnly, "Constraint is destroyed");
    if (cpConstraintGetSpace(constraint)) return "Constraint is in a space";
    return endObject(constraint, destroyOnly, cpConstraintDestroy, cpConstraintFree);
}

const char* reinitBody(cpBody* body) {
    auto it = objects().find(body);
    if (it == objects().end() || it->second.kind != kBody || !it->second.destroyed) return "Body is not destroyed";
    // What a destroyed static or kinematic body still holds makes the library's init stop the process.
    chipmunkClearBody(body);
    return nullptr;
}

const char* reinitSpace(cpSpace* space) {
    auto it = objects().find(space);
    if (it == objects().end() || it->second.kind != kSpace || !it->second.destroyed) return "Space is not destroyed";
    // The destroyed space's static body is static: the library's init would stop the process on it.
    chipmunkClearSpace(space);
    return nullptr;
}

const char* unlocked(const cpSpace* space) {
    return cpSpaceIsLocked(const_cast<cpSpace*>(space)) ? "Space is locked" : nullptr;
}

const char* addableBody(const cpSpace* space, const cpBody* body) {
    if (const char* why = unlocked(space)) return why;
    return cpBodyGetSpace(body) ? "Body is already in a space" : nullptr;
}

namespace {

// What hangs on a space's own static body goes with that space: in another space it would be freed there.
bool anotherSpacesStaticBody(const cpSpace* space, const cpBody* body) {
    cpSpace* owner = body ? cpBodyGetSpace(body) : nullptr;
    return owner && owner != space && cpSpaceGetStaticBody(owner) == body;
}

} // namespace

const char* addableShape(const cpSpace* space, const cpShape* shape) {
    if (const char* why = unlocked(space)) return why;
    if (cpShapeGetSpace(shape)) return "Shape is already in a space";
    if (anotherSpacesStaticBody(space, cpShapeGetBody(shape))) return "Shape is on another space's static body";
    return massFromShapes(cpShapeGetBody(shape), shape, ChipmunkShapeChange::Joining, 0.0);
}

const char* addableConstraint(const cpSpace* space, const cpConstraint* constraint) {
    if (const char* why = unlocked(space)) return why;
    if (cpConstraintGetSpace(constraint)) return "Constraint is already in a space";
    if (anotherSpacesStaticBody(space, cpConstraintGetBodyA(constraint)) ||
        anotherSpacesStaticBody(space, cpConstraintGetBodyB(constraint)))
        return "Constraint is on another space's static body";
    return solvable(constraint);
}

const char* removableBody(const cpSpace* space, const cpBody* body) {
    if (const char* why = unlocked(space)) return why;
    if (body == cpSpaceGetStaticBody(space)) return "The space's static body stays in it";
    return cpBodyGetSpace(body) == space ? nullptr : "Body is not in the space";
}

const char* removableShape(const cpSpace* space, const cpShape* shape) {
    if (const char* why = unlocked(space)) return why;
    if (cpShapeGetSpace(shape) != space) return "Shape is not in the space";
    return massFromShapes(cpShapeGetBody(shape), shape, ChipmunkShapeChange::Leaving, 0.0);
}

const char* removableConstraint(const cpSpace* space, const cpConstraint* constraint) {
    if (const char* why = unlocked(space)) return why;
    return cpConstraintGetSpace(constraint) == space ? nullptr : "Constraint is not in the space";
}

const char* reindexableShape(const cpSpace* space, const cpShape* shape) { return removableShape(space, shape); }

const char* reindexableBody(const cpSpace* space, const cpBody* body) {
    if (const char* why = unlocked(space)) return why;
    return cpBodyGetSpace(body) == space ? nullptr : "Body is not in the space";
}

const char* simulable(const cpBody* body) {
    if (cpBodyGetType(const_cast<cpBody*>(body)) != CP_BODY_TYPE_DYNAMIC) return nullptr;
    const double mass = cpBodyGetMass(body);
    const double moment = cpBodyGetMoment(body);
    if (!(mass > 0.0) || !(moment > 0.0)) return "A dynamic body needs a mass and a moment above 0";
    // Its shapes may have summed to an infinite mass: against a static body there is then nothing to solve.
    if (!std::isfinite(mass) || !invertible(mass) || !invertible(moment))
        return "A dynamic body needs a finite mass, and a mass and moment it can invert";
    return finiteBody(body);
}

const char* finiteBody(const cpBody* body) {
    if (!finite(cpBodyGetPosition(body)) || !finite(cpBodyGetVelocity(body)) || !finite(cpBodyGetForce(body)) ||
        !std::isfinite(cpBodyGetAngle(body)) || !std::isfinite(cpBodyGetAngularVelocity(body)) ||
        !std::isfinite(cpBodyGetTorque(body)))
        return "A body's state is not finite";
    return nullptr;
}

void setRunningPostStep(const cpSpace* space, bool running) {
    auto& counts = postStepsRunning();
    if (running) {
        ++counts[space];
    } else if (--counts[space] <= 0) {
        counts.erase(space);
    }
}

namespace {

// What a body gives the solver: the library divides by the sum over a constraint's two bodies and stops the
// process when it is 0. Non-dynamic bodies give nothing; a dynamic body of infinite moment gives no turning.
struct SolverShare {
    bool moves;
    bool turns;
};

SolverShare shareOf(cpBodyType type, double moment) {
    const bool dynamic = type == CP_BODY_TYPE_DYNAMIC;
    return {dynamic, dynamic && std::isfinite(moment)};
}

SolverShare shareOf(const cpBody* body) {
    return shareOf(cpBodyGetType(const_cast<cpBody*>(body)), cpBodyGetMoment(body));
}

bool isRotary(const cpConstraint* constraint) {
    return cpConstraintIsDampedRotarySpring(constraint) || cpConstraintIsRotaryLimitJoint(constraint) ||
           cpConstraintIsRatchetJoint(constraint) || cpConstraintIsGearJoint(constraint) ||
           cpConstraintIsSimpleMotor(constraint);
}

const char* solvableWith(const cpConstraint* constraint, const cpBody* changed, SolverShare changedShare) {
    const cpBody* a = cpConstraintGetBodyA(constraint);
    const cpBody* b = cpConstraintGetBodyB(constraint);
    const SolverShare shareA = a == changed ? changedShare : shareOf(a);
    const SolverShare shareB = b == changed ? changedShare : shareOf(b);
    if (isRotary(constraint))
        return shareA.turns || shareB.turns ? nullptr : "A rotary constraint needs a dynamic body of finite moment";
    return shareA.moves || shareB.moves ? nullptr : "A constraint needs a dynamic body";
}

// The constraints of body in a space, solved with the body as given.
const char* bodyConstraintsSolvableWith(const cpBody* body, SolverShare share) {
    struct Walk {
        const cpBody* body;
        SolverShare share;
        const char* why;
    } walk{body, share, nullptr};
    cpBodyEachConstraint(
        const_cast<cpBody*>(body),
        [](cpBody*, cpConstraint* constraint, void* data) {
            auto* walk = static_cast<Walk*>(data);
            if (!walk->why && cpConstraintGetSpace(constraint))
                walk->why = solvableWith(constraint, walk->body, walk->share);
        },
        &walk);
    return walk.why;
}

} // namespace

const char* solvable(const cpConstraint* constraint) { return solvableWith(constraint, nullptr, {}); }

const char* steppable(cpSpace* space, double dt) {
    if (const char* why = unlocked(space)) return why;
    if (const char* why = notInPostStep(space)) return why;
    if (!std::isfinite(dt) || dt < 0.0) return "Time step must be finite and not negative";
    if (!finite(cpSpaceGetGravity(space))) return "Gravity is not finite";
    const char* why = nullptr;
    // Sleeping bodies too: their constraints are solved again in the step that wakes them.
    cpSpaceEachBody(
        space,
        [](cpBody* body, void* data) {
            auto* reason = static_cast<const char**>(data);
            if (!*reason) *reason = simulable(body);
            if (!*reason) *reason = bodyConstraintsSolvableWith(body, shareOf(body));
        },
        &why);
    if (why) return why;
    // And those whose bodies are in no space.
    cpSpaceEachConstraint(
        space,
        [](cpConstraint* constraint, void* data) {
            auto* reason = static_cast<const char**>(data);
            if (!*reason) *reason = solvable(constraint);
        },
        &why);
    return why;
}

namespace {

// A step in progress: the bodies as they were before it and the constraints it guards, for giving back.
struct StepRecord {
    struct Body {
        cpBody* body;
        ChipmunkBodyMotion motion;
    };
    std::vector<Body> bodies;
    std::vector<cpConstraint*> constraints;
};

std::vector<StepRecord*>& stepsRunning() {
    static std::vector<StepRecord*> steps;
    return steps;
}

// A post-step callback may free what the step holds.
void forgetInSteps(const void* object) {
    for (StepRecord* step : stepsRunning()) {
        auto& bodies = step->bodies;
        for (size_t i = bodies.size(); i-- > 0;)
            if (bodies[i].body == object) bodies.erase(bodies.begin() + static_cast<std::ptrdiff_t>(i));
        auto& constraints = step->constraints;
        for (size_t i = constraints.size(); i-- > 0;)
            if (constraints[i] == object) constraints.erase(constraints.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

} // namespace

const char* stepGuarded(void (*step)(cpSpace*, cpFloat), cpSpace* space, double dt) {
    StepRecord record;
    cpSpaceEachBody(
        space,
        [](cpBody* body, void* data) {
            static_cast<StepRecord*>(data)->bodies.push_back({body, chipmunkBodyMotion(body)});
            chipmunkGuardBody(body, true);
        },
        &record);
    cpSpaceEachConstraint(
        space,
        [](cpConstraint* constraint, void* data) {
            static_cast<StepRecord*>(data)->constraints.push_back(constraint);
            chipmunkGuardConstraint(constraint, true);
        },
        &record);
    stepsRunning().push_back(&record);
    int& refusals = chipmunkStepRefusals();
    const int outer = refusals; // a post-step callback may step another space
    refusals = 0;
    step(space, dt);
    const bool refused = refusals != 0;
    refusals = outer;
    stepsRunning().pop_back();
    bool finite = true;
    for (const auto& entry : record.bodies) {
        chipmunkGuardBody(entry.body, false);
        finite = finite && finiteBody(entry.body) == nullptr;
    }
    for (cpConstraint* constraint : record.constraints) chipmunkGuardConstraint(constraint, false);
    if (!refused && finite) return nullptr;
    // The solver's impulses can have left a velocity not finite after the last check: the step is given back.
    for (const auto& entry : record.bodies) {
        chipmunkSetBodyMotion(entry.body, entry.motion);
        chipmunkForgetContactImpulses(entry.body);
        cpSpace* now = cpBodyGetSpace(entry.body);
        if (now && !cpSpaceIsLocked(now) && cpBodyGetType(entry.body) != CP_BODY_TYPE_STATIC)
            cpSpaceReindexShapesForBody(now, entry.body);
    }
    for (cpConstraint* constraint : record.constraints) chipmunkForgetImpulses(constraint);
    return "The step would not keep every body's state finite: the bodies are back as they were";
}

const char* velocityUpdateGuarded(void (*update)(cpBody*, cpVect, cpFloat, cpFloat), cpBody* body, cpVect gravity,
                                  double damping, double dt) {
    if (!chipmunkVelocityUpdateStaysFinite(body, gravity, damping, dt)) return "The body's new velocity would not be finite";
    update(body, gravity, damping, dt);
    return nullptr;
}

const char* positionUpdateGuarded(void (*update)(cpBody*, cpFloat), cpBody* body, double dt) {
    if (!chipmunkPositionUpdateStaysFinite(body, dt)) return "The body's new position would not be finite";
    update(body, dt);
    return nullptr;
}

const char* newBody(double mass, double moment) {
    if (!(mass >= 0.0) || !std::isfinite(mass)) return "Mass must be finite and not negative";
    if (!(moment >= 0.0)) return "Moment must not be negative";
    return invertible(mass) && invertible(moment) ? nullptr : "Mass and moment must be 0 or invertible";
}

const char* settableMass(const cpBody* body, double mass) {
    if (cpBodyGetType(const_cast<cpBody*>(body)) != CP_BODY_TYPE_DYNAMIC) return "Body is not dynamic";
    return newBody(mass, 0.0);
}

namespace {

// A shape in a space gives its body its mass at once.
const char* shapeMassChange(const cpShape* shape, double mass) {
    if (const char* why = atLeastZero(mass)) return why;
    return massFromShapes(cpShapeGetBody(shape), shape, ChipmunkShapeChange::Mass, mass);
}

} // namespace

const char* settableShapeMass(const cpShape* shape, double mass) { return shapeMassChange(shape, mass); }

const char* settableShapeDensity(const cpShape* shape, double density) {
    if (const char* why = atLeastZero(density)) return why;
    return shapeMassChange(shape, chipmunkShapeMassAtDensity(shape, density));
}

const char* atLeastZero(double value) { return value >= 0.0 ? nullptr : "Value must not be negative"; }

const char* positive(int value) { return value > 0 ? nullptr : "Value must be above 0"; }

const char* solverIterations(int value) {
    if (const char* why = positive(value)) return why;
    static const std::string tooMany = "Value must be at most " + std::to_string(limits::SOLVER_ITERATIONS);
    return value <= limits::SOLVER_ITERATIONS ? nullptr : tooMany.c_str();
}

const char* bodyType(const cpBody* body, int type) {
    if (type < CP_BODY_TYPE_DYNAMIC || type > CP_BODY_TYPE_STATIC) return "Unknown body type";
    cpSpace* space = cpBodyGetSpace(body);
    if (const char* why = space ? unlocked(space) : nullptr) return why;
    // The library keeps its space's own static body out of the body lists and stops the process when the
    // space, emptied, meets it among them.
    if (space && body == cpSpaceGetStaticBody(space) && type != CP_BODY_TYPE_STATIC)
        return "The space's static body stays static";
    // Made dynamic, a body takes its mass and moment from its shapes: the step checks what that gives, the
    // library's sum itself must stay finite.
    if (type == CP_BODY_TYPE_DYNAMIC) {
        if (cpBodyGetType(const_cast<cpBody*>(body)) == CP_BODY_TYPE_DYNAMIC) return nullptr;
        return massFromShapes(body, nullptr, ChipmunkShapeChange::Mass, 0.0, true);
    }
    return bodyConstraintsSolvableWith(body, SolverShare{false, false});
}

const char* settableMoment(const cpBody* body, double moment) {
    if (const char* why = atLeastZero(moment)) return why;
    if (!invertible(moment)) return "Mass and moment must be 0 or invertible";
    return bodyConstraintsSolvableWith(body, shareOf(cpBodyGetType(const_cast<cpBody*>(body)), moment));
}

const char* staticBody(const cpBody* body) {
    return cpBodyGetType(const_cast<cpBody*>(body)) == CP_BODY_TYPE_STATIC ? nullptr : "Body is not static";
}

const char* sleepable(const cpBody* body, const cpBody* group) {
    if (cpBodyGetType(const_cast<cpBody*>(body)) != CP_BODY_TYPE_DYNAMIC) return "Body is not dynamic";
    cpSpace* space = cpBodyGetSpace(body);
    if (!space) return "Body is in no space";
    if (const char* why = unlocked(space)) return why;
    if (cpSpaceGetSleepTimeThreshold(space) == INFINITY) return "Sleeping is not enabled in the space";
    if (group && (!cpBodyIsSleeping(const_cast<cpBody*>(group)) || cpBodyGetSpace(group) != space))
        return "Group body is not asleep in the space";
    // Asleep already, a body can only be put to sleep in its own group again.
    if (cpBodyIsSleeping(const_cast<cpBody*>(body)) &&
        (!group || chipmunkBodySleepingRoot(group) != chipmunkBodySleepingRoot(body)))
        return "Body is already asleep in another group";
    return nullptr;
}

const char* outsideSpace(const cpShape* shape) { return cpShapeGetSpace(shape) ? "Shape is in a space" : nullptr; }

const char* contactIndex(const cpArbiter* arbiter, int index) {
    return index >= 0 && index < cpArbiterGetCount(arbiter) ? nullptr : "Index out of range";
}

const char* vertexIndex(const cpShape* shape, int index) {
    return index >= 0 && index < cpPolyShapeGetCount(shape) ? nullptr : "Index out of range";
}

const char* keepTree(void (*)(cpSpace*, cpFloat, int), cpSpace*, double, int) { return nullptr; }

const char* spatialHash(double dim, int count) {
    if (!std::isfinite(dim) || dim <= 0.0) return "Cell size must be finite and above 0";
    // The library allocates the table at once.
    return count > 0 && count <= limits::SPATIAL_HASH_CELLS ? nullptr : "Cell count out of range";
}

} // namespace cp
} // namespace jsb
} // namespace talvik2d
