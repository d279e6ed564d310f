#include "physics2d/ChipmunkLibrary.h"

#include <chipmunk/chipmunk_structs.h>

#include <cstring>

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

} // namespace talvik2d
