#pragma once

// The rigid-body library as Debian ships it: a double-precision build (never define its precision switch:
// the vector type would change size under us). Its multi-threaded space header has no C linkage of its own.
#include <chipmunk/chipmunk.h>
extern "C" {
#include <chipmunk/cpHastySpace.h>
}

namespace talvik2d {

// The library's private fields that drawing needs, read in one source file so its private header stays
// there. Idle time of a body (seconds it has been still), and a shape's kind and world-space geometry as
// the library last computed it.
enum class ChipmunkShapeKind { Circle, Segment, Polygon };
cpFloat chipmunkBodyIdleTime(const cpBody* body);
ChipmunkShapeKind chipmunkShapeKind(const cpShape* shape);
cpVect chipmunkCircleWorldCenter(const cpShape* shape);
cpVect chipmunkSegmentWorldA(const cpShape* shape);
cpVect chipmunkSegmentWorldB(const cpShape* shape);
// A destroyed body or space back to the zeros of a new allocation: the library's init functions assert on
// what a destroyed one still holds (a static body's idle time, a space's static body).
void chipmunkClearBody(cpBody* body);
void chipmunkClearSpace(cpSpace* space);
// The first body of the sleeping group a body is in (null when it is awake).
const cpBody* chipmunkBodySleepingRoot(const cpBody* body);
// The polygon's world vertices, in order; count is cpPolyShapeGetCount.
cpVect chipmunkPolygonWorldVertex(const cpShape* shape, int index);

// Stepping without the library's own checks of a body's state ending the process. The library checks a body
// after it integrates it and aborts when a value stopped being finite, which finite inputs can cause (a stiff
// spring, a huge force, a tiny mass); it also aborts on a constraint whose mass matrix it cannot invert.
//
// What a step changes of a body, to give back when the step is refused.
struct ChipmunkBodyMotion {
    cpVect p, v, f, vBias;
    cpFloat a, w, t, wBias;
    cpTransform transform;
};
ChipmunkBodyMotion chipmunkBodyMotion(const cpBody* body);
void chipmunkSetBodyMotion(cpBody* body, const ChipmunkBodyMotion& motion);
// While guarded, a body integrates as the library does unless its new state would not stay within 2^1000
// (then it keeps its state and the refusal is counted); a body with integration functions of its own is left
// alone. Constraints guarded the same way are checked before the solver prepares them: one whose mass matrix
// would not invert well (a zero, a determinant lost to rounding, a value not finite) sits out the step, and
// that counts as a refusal too. Unguard before the objects can be freed.
void chipmunkGuardBody(cpBody* body, bool guarded);
// Whether the library's integration of the body's velocity or position would keep its state within those bounds.
bool chipmunkVelocityUpdateStaysFinite(const cpBody* body, cpVect gravity, cpFloat damping, cpFloat dt);
bool chipmunkPositionUpdateStaysFinite(const cpBody* body, cpFloat dt);
void chipmunkGuardConstraint(cpConstraint* constraint, bool guarded);
int& chipmunkStepRefusals();
// A refused step's impulses are not carried into the next one: the constraint's accumulated impulse and the
// body's contacts' go back to 0.
void chipmunkForgetImpulses(cpConstraint* constraint);
void chipmunkForgetContactImpulses(cpBody* body);
// Whether the library's mass and moment of a body (as a dynamic one) from its shapes in a space stay finite, with one
// shape counted with another mass (changed: its mass as given), left out (leaving) or counted in (joining).
enum class ChipmunkShapeChange { Mass, Leaving, Joining };
bool chipmunkMassFromShapesFinite(const cpBody* body, const cpShape* changed, ChipmunkShapeChange change,
                                  cpFloat mass);
// A shape's mass at a density (the library multiplies by the shape's area).
cpFloat chipmunkShapeMassAtDensity(const cpShape* shape, cpFloat density);

} // namespace talvik2d
