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

} // namespace talvik2d
