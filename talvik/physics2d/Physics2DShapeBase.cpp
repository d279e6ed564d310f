#include "physics2d/Physics2DShapeBase.h"

#include <cmath>
#include <new>

#include "physics2d/PhysicsBody.h"

namespace talvik2d {

namespace {

bool shapeSizeFits(float value) { return std::isfinite(value) && value > 0.0f; }

bool shapePointFits(const Vec2& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

} // namespace

Physics2DShapeBase* Physics2DShapeBase::adopt(PhysicsBody* body, cpShape* shape) {
    if (!shape) return nullptr;
    auto* record = new (std::nothrow) Physics2DShapeBase(body);
    if (!record) {
        cpShapeFree(shape);
        return nullptr;
    }
    record->_cpShapes.push_back(shape);
    cpShapeSetUserData(shape, record);
    body->_shapes.push_back(record);
    return record;
}

Physics2DShapeBase* Physics2DShapeBase::createCircle(PhysicsBody* body, float radius, const Vec2& offset) {
    if (!body || !shapeSizeFits(radius) || !shapePointFits(offset)) return nullptr;
    return adopt(body, cpCircleShapeNew(body->getCPBody(), radius, cpv(offset.x, offset.y)));
}

Physics2DShapeBase* Physics2DShapeBase::createBox(PhysicsBody* body, float width, float height) {
    if (!body || !shapeSizeFits(width) || !shapeSizeFits(height)) return nullptr;
    return adopt(body, cpBoxShapeNew(body->getCPBody(), width, height, 0.0));
}

Physics2DShapeBase* Physics2DShapeBase::createSegment(PhysicsBody* body, const Vec2& a, const Vec2& b, float radius) {
    if (!body || !shapePointFits(a) || !shapePointFits(b) || !std::isfinite(radius) || radius < 0.0f) return nullptr;
    return adopt(body, cpSegmentShapeNew(body->getCPBody(), cpv(a.x, a.y), cpv(b.x, b.y), radius));
}

Physics2DShapeBase::~Physics2DShapeBase() {
    for (cpShape* shape : _cpShapes) cpShapeFree(shape);
}

void Physics2DShapeBase::setElasticity(float elasticity) {
    if (!std::isfinite(elasticity) || elasticity < 0.0f) return;
    for (cpShape* shape : _cpShapes) cpShapeSetElasticity(shape, elasticity);
}

void Physics2DShapeBase::setFriction(float friction) {
    if (!std::isfinite(friction) || friction < 0.0f) return;
    for (cpShape* shape : _cpShapes) cpShapeSetFriction(shape, friction);
}

} // namespace talvik2d
