#include "PhysicsDebugNode.h"

#include <algorithm>
#include <new>
#include <vector>

namespace talvik2d {
namespace extension {

namespace {

std::vector<PhysicsDebugNode*>& physicsDebugNodes() {
    static std::vector<PhysicsDebugNode*> nodes;
    return nodes;
}

Vec2 debugPoint(cpVect v) { return Vec2(static_cast<float>(v.x), static_cast<float>(v.y)); }

RgbaFloatColor debugShapeColor(cpShape* shape) {
    cpBody* body = cpShapeGetBody(shape);
    if (body) {
        if (cpBodyGetType(body) == CP_BODY_TYPE_STATIC || cpBodyIsSleeping(body))
            return RgbaFloatColor(0.5f, 0.5f, 0.5f, 0.5f);
        cpSpace* space = cpBodyGetSpace(body);
        if (space && chipmunkBodyIdleTime(body) > cpSpaceGetSleepTimeThreshold(space))
            return RgbaFloatColor(0.33f, 0.33f, 0.33f, 0.5f);
    }
    return RgbaFloatColor(1.0f, 0.0f, 0.0f, 0.5f);
}

void debugDrawShape(cpShape* shape, void* data) {
    auto* node = static_cast<DrawNode*>(data);
    const RgbaFloatColor color = debugShapeColor(shape);
    switch (chipmunkShapeKind(shape)) {
    case ChipmunkShapeKind::Circle: {
        const Vec2 centre = debugPoint(chipmunkCircleWorldCenter(shape));
        const float radius = static_cast<float>(cpCircleShapeGetRadius(shape));
        node->drawDot(centre, std::max(radius, 1.0f), color);
        cpBody* body = cpShapeGetBody(shape);
        const cpVect rot = body ? cpBodyGetRotation(body) : cpv(1, 0);
        node->drawSegment(centre, centre + Vec2(static_cast<float>(rot.x), static_cast<float>(rot.y)) * radius, 1.0f,
                          color);
        break;
    }
    case ChipmunkShapeKind::Segment:
        node->drawSegment(debugPoint(chipmunkSegmentWorldA(shape)), debugPoint(chipmunkSegmentWorldB(shape)),
                          std::max(static_cast<float>(cpSegmentShapeGetRadius(shape)), 2.0f), color);
        break;
    case ChipmunkShapeKind::Polygon: {
        const int count = cpPolyShapeGetCount(shape);
        std::vector<Vec2> points(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) points[i] = debugPoint(chipmunkPolygonWorldVertex(shape, i));
        RgbaFloatColor outline = color;
        outline.a = color.a * 0.5f + 0.5f;
        node->drawPolygon(points.data(), count, color, 1.0f, outline);
        break;
    }
    }
}

Vec2 debugAnchorInWorld(cpBody* body, cpVect anchor) {
    return debugPoint(cpvadd(cpBodyGetPosition(body), cpvrotate(anchor, cpBodyGetRotation(body))));
}

void debugDrawConstraint(cpConstraint* constraint, void* data) {
    auto* node = static_cast<DrawNode*>(data);
    const RgbaFloatColor color(0.0f, 1.0f, 0.0f, 0.5f);
    cpBody* a = cpConstraintGetBodyA(constraint);
    cpBody* b = cpConstraintGetBodyB(constraint);
    auto dotsAndSegment = [&](cpVect anchorA, cpVect anchorB, bool segment) {
        const Vec2 pa = debugAnchorInWorld(a, anchorA);
        const Vec2 pb = debugAnchorInWorld(b, anchorB);
        node->drawDot(pa, 3.0f, color);
        node->drawDot(pb, 3.0f, color);
        if (segment) node->drawSegment(pa, pb, 1.0f, color);
    };
    if (cpConstraintIsPinJoint(constraint)) {
        dotsAndSegment(cpPinJointGetAnchorA(constraint), cpPinJointGetAnchorB(constraint), true);
    } else if (cpConstraintIsSlideJoint(constraint)) {
        dotsAndSegment(cpSlideJointGetAnchorA(constraint), cpSlideJointGetAnchorB(constraint), true);
    } else if (cpConstraintIsPivotJoint(constraint)) {
        dotsAndSegment(cpPivotJointGetAnchorA(constraint), cpPivotJointGetAnchorB(constraint), false);
    } else if (cpConstraintIsGrooveJoint(constraint)) {
        node->drawDot(debugAnchorInWorld(b, cpGrooveJointGetAnchorB(constraint)), 3.0f, color);
        node->drawSegment(debugAnchorInWorld(a, cpGrooveJointGetGrooveA(constraint)),
                          debugAnchorInWorld(a, cpGrooveJointGetGrooveB(constraint)), 1.0f, color);
    }
}

} // namespace

PhysicsDebugNode* PhysicsDebugNode::debugNodeForCPSpace(cpSpace* space) {
    auto* node = new (std::nothrow) PhysicsDebugNode();
    if (!node) return nullptr;
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->_space = space;
    node->autorelease();
    return node;
}

PhysicsDebugNode::PhysicsDebugNode() : DrawNode(2) { physicsDebugNodes().push_back(this); }

PhysicsDebugNode::~PhysicsDebugNode() {
    auto& nodes = physicsDebugNodes();
    nodes.erase(std::remove(nodes.begin(), nodes.end(), this), nodes.end());
}

void PhysicsDebugNode::forgetSpace(cpSpace* space) {
    if (!space) return;
    for (PhysicsDebugNode* node : physicsDebugNodes()) {
        if (node->_space == space) node->_space = nullptr;
    }
}

void PhysicsDebugNode::drawSpace() {
    clear();
    if (!_space) return;
    cpSpaceEachShape(_space, debugDrawShape, this);
    cpSpaceEachConstraint(_space, debugDrawConstraint, this);
}

void PhysicsDebugNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!_space) return;
    drawSpace();
    DrawNode::draw(renderer, transform, flags);
}

} // namespace extension
} // namespace talvik2d
