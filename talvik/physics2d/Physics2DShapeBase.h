#pragma once

#include <cstdint>
#include <vector>

#include "physics2d/ChipmunkLibrary.h"
#include "runtime/Vec2.h"

namespace talvik2d {

class PhysicsBody;

// The engine's shape record: the library shapes that make one shape of a body, with the masks and group
// the world's contact filter reads. Each library shape carries this record as its user data. The body
// owns its shapes and frees them with itself.
class Physics2DShapeBase {
public:
    // Each null when the body is null or the values are not finite and positive where they must be.
    static Physics2DShapeBase* createCircle(PhysicsBody* body, float radius, const Vec2& offset = Vec2());
    static Physics2DShapeBase* createBox(PhysicsBody* body, float width, float height);
    static Physics2DShapeBase* createSegment(PhysicsBody* body, const Vec2& a, const Vec2& b, float radius);
    virtual ~Physics2DShapeBase();

    PhysicsBody* getBody() const { return _body; }
    const std::vector<cpShape*>& getCPShapes() const { return _cpShapes; }

    uint32_t getCategoryBitmask() const { return _categoryBitmask; }
    void setCategoryBitmask(uint32_t mask) { _categoryBitmask = mask; }
    uint32_t getCollisionBitmask() const { return _collisionBitmask; }
    void setCollisionBitmask(uint32_t mask) { _collisionBitmask = mask; }
    uint32_t getContactTestBitmask() const { return _contactTestBitmask; }
    void setContactTestBitmask(uint32_t mask) { _contactTestBitmask = mask; }
    int32_t getGroup() const { return _group; }
    void setGroup(int32_t group) { _group = group; }
    // Applied to every library shape.
    void setElasticity(float elasticity);
    void setFriction(float friction);

private:
    friend class PhysicsBody;
    explicit Physics2DShapeBase(PhysicsBody* body) : _body(body) {}
    // Takes the library shape, tags it with this record and hands both to the body.
    static Physics2DShapeBase* adopt(PhysicsBody* body, cpShape* shape);

    PhysicsBody* _body;
    std::vector<cpShape*> _cpShapes;
    uint32_t _categoryBitmask = 0xFFFFFFFF;
    uint32_t _collisionBitmask = 0xFFFFFFFF;
    uint32_t _contactTestBitmask = 0;
    int32_t _group = 0;
};

} // namespace talvik2d
