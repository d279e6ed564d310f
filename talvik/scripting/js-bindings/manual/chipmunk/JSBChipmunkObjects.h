#pragma once

// Every library object scripts hold, by kind: the runtime the generated bindings call, not a binding of its own: no
// table form describes it.
#include <cstdint>
#include <functional>

#include "physics2d/ChipmunkLibrary.h"

namespace talvik2d {
namespace jsb {
namespace cp {

// Every library object scripts made or were handed, by kind. The library stops the process on a bad
// pointer or a bad state, so no handle reaches it unless it names a live object of the kind the call
// needs, and the states it refuses are tested first (the checks below answer a reason, or null).
enum Kind : uint32_t {
    kSpace = 1u << 0,
    kBody = 1u << 1,
    kCircleShape = 1u << 2,
    kSegmentShape = 1u << 3,
    kPolyShape = 1u << 4,
    kPinJoint = 1u << 5,
    kSlideJoint = 1u << 6,
    kPivotJoint = 1u << 7,
    kGrooveJoint = 1u << 8,
    kDampedSpring = 1u << 9,
    kDampedRotarySpring = 1u << 10,
    kRotaryLimitJoint = 1u << 11,
    kRatchetJoint = 1u << 12,
    kGearJoint = 1u << 13,
    kSimpleMotor = 1u << 14,
    kArbiter = 1u << 15,
    kAnyShape = kCircleShape | kSegmentShape | kPolyShape,
    kAnyConstraint = kPinJoint | kSlideJoint | kPivotJoint | kGrooveJoint | kDampedSpring | kDampedRotarySpring |
                     kRotaryLimitJoint | kRatchetJoint | kGearJoint | kSimpleMotor,
};

struct Entry {
    Kind kind;
    bool destroyed = false;   // released by a destroy call: only init or free may follow
    cpSpace* space = nullptr; // an arbiter's space
};

// The entry of a live object of one of the kinds in `wanted`, else null; with `destroyedToo` also one
// that a destroy call released (for free and init).
const Entry* lookup(const void* object, uint32_t wanted, bool destroyedToo = false);
void track(void* object, Kind kind, cpSpace* space = nullptr);
void untrack(const void* object);
// The kind of a new shape or constraint, read from the library.
Kind shapeKind(const cpShape* shape);
Kind constraintKind(const cpConstraint* constraint);
size_t trackedCount();

// Made by a script: tracked, and a space gets its default collision handler at once (added later, while
// contacts exist, it breaks their separation) and its static body.
cpSpace* adoptSpace(cpSpace* space);
cpBody* adoptBody(cpBody* body);
cpShape* adoptShape(cpShape* shape);
cpConstraint* adoptConstraint(cpConstraint* constraint);
// Arbiters are live from the first callback that hands them out until their separation.
void arbiterSeen(cpArbiter* arbiter, cpSpace* space);
void arbiterGone(cpArbiter* arbiter);

// Freeing and destroying, each refused with a reason (and nothing done) when the object is still in use.
const char* freeSpace(cpSpace* space, bool destroyOnly);
const char* freeBody(cpBody* body, bool destroyOnly);
const char* freeShape(cpShape* shape, bool destroyOnly);
const char* freeConstraint(cpConstraint* constraint, bool destroyOnly);
// Frees every object scripts still hold (the script host is ending: its handles die with it). Spaces
// first, so that what they held is out of them; arbiters go with their spaces.
void freeAll();
// Brings a destroyed body or space back (the library's init calls).
const char* reinitBody(cpBody* body);
const char* reinitSpace(cpSpace* space);
void revive(const void* object);
// Called with every space about to be freed, before anything of it goes (collision-handler records).
void setSpaceFreedHook(std::function<void(cpSpace*)> hook);
// Called with every object about to be freed (the script objects of the class bindings let go of it).
void setObjectFreedHook(std::function<void(void*)> hook);
// One more such hook, called after the one set above.
void addObjectFreedHook(void (*hook)(void*));
// Called with every body, shape or constraint that freeing its space took out of it.
void setObjectLeftSpaceHook(void (*hook)(const void*));
// The owner of a script-made object let go of it (its script object was collected): it is freed at the next
// safe point, out of any step and out of its space, or when what still uses it is gone. Never calls scripts.
void release(void* object);
// Frees what was released and can go now (after steps, at the end of frames); calls no scripts either,
// except through the space-freed hook.
void drainReleased();
size_t releasedCount();

// A space runs its post-step callbacks with its lock released (so they may change it): while one runs, the
// space may neither be freed nor stepped (the library is walking its list of callbacks).
void setRunningPostStep(const cpSpace* space, bool running);

// State checks.
const char* unlocked(const cpSpace* space);
const char* addableBody(const cpSpace* space, const cpBody* body);
const char* addableShape(const cpSpace* space, const cpShape* shape);
const char* addableConstraint(const cpSpace* space, const cpConstraint* constraint);
const char* removableBody(const cpSpace* space, const cpBody* body);
const char* removableShape(const cpSpace* space, const cpShape* shape);
const char* removableConstraint(const cpSpace* space, const cpConstraint* constraint);
const char* reindexableShape(const cpSpace* space, const cpShape* shape);
const char* reindexableBody(const cpSpace* space, const cpBody* body);
// A step: unlocked, a finite time of at least 0, every dynamic body simulable and every constraint solvable.
const char* steppable(cpSpace* space, double dt);
// Steps the space (step: the library's step) so that no body's state stops being finite, which the library
// would end the process on: a body whose new state would not be finite, or a constraint the solver could not
// invert, refuses the step, and then every body of the space gets back the position, velocity, force and
// angle it had before it and no impulse of the step is kept. Answers the reason for a refused step.
const char* stepGuarded(void (*step)(cpSpace*, cpFloat), cpSpace* space, double dt);
// A script's own integration of a body (update: the library's), refused when the body's new state would not
// stay finite (the library ends the process on it).
const char* velocityUpdateGuarded(void (*update)(cpBody*, cpVect, cpFloat, cpFloat), cpBody* body, cpVect gravity,
                                  double damping, double dt);
const char* positionUpdateGuarded(void (*update)(cpBody*, cpFloat), cpBody* body, double dt);
// The library stops the process on a constraint that no body can move (no dynamic body) or, for the rotary
// ones (springs, limits, ratchets, gears, motors), turn (no dynamic body of finite moment). Checked when a
// constraint is added, when a body's type or moment changes under a constraint in a space, and at each step.
const char* solvable(const cpConstraint* constraint);
const char* settableMoment(const cpBody* body, double moment);
const char* newBody(double mass, double moment);
const char* settableMass(const cpBody* body, double mass);
// A shape's mass or density: what the body it gives its mass to adds up must stay finite.
const char* settableShapeMass(const cpShape* shape, double mass);
const char* settableShapeDensity(const cpShape* shape, double density);
const char* atLeastZero(double value);
const char* positive(int value);
// Solver iterations: above 0 and within the limit (every one is a pass over all constraints each step).
const char* solverIterations(int value);
const char* bodyType(const cpBody* body, int type);
const char* simulable(const cpBody* body);
// The library stops the process when a setter of a body finds its state not finite (a mass-0 body given an
// impulse moves at an infinite speed): such a body's setters are refused instead.
const char* finiteBody(const cpBody* body);
const char* staticBody(const cpBody* body);
const char* sleepable(const cpBody* body, const cpBody* group);
const char* outsideSpace(const cpShape* shape);
const char* contactIndex(const cpArbiter* arbiter, int index);
const char* vertexIndex(const cpShape* shape, int index);
const char* spatialHash(double dim, int count);
// A space keeps its bounding-box tree when asked for the library's spatial hash (the same contacts and query
// answers): the hash walks every cell a shape's box or a query covers, which one big shape, a body far out or a
// long query makes a walk without end (and a box past the int range an undefined cell).
const char* keepTree(void (*useSpatialHash)(cpSpace*, cpFloat, int), cpSpace* space, double dim, int count);

} // namespace cp
} // namespace jsb
} // namespace talvik2d
