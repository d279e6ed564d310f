#pragma once

#include "physics2d/ChipmunkLibrary.h"
#include "runtime/EventCustom.h"

namespace talvik2d {

class PhysicsWorld;
class Physics2DShapeBase;

// The custom event "PhysicsContactEvent" the world raises for a touching pair of shapes, one per
// arbiter from its begin to its separate callback. Listeners read the phase from getEventCode and may
// refuse the collision during begin or pre-solve with setResult(false).
class PhysicsContact : public EventCustom {
public:
    enum EventCode { kNone = 0, kBegin = 1, kPreSolve = 2, kPostSolve = 3, kSeparate = 4 };

    // Null when memory runs out or either shape is null.
    static PhysicsContact* construct(Physics2DShapeBase* shapeA, Physics2DShapeBase* shapeB);
    ~PhysicsContact() override;

    PhysicsWorld* getWorld() const { return _world; }
    Physics2DShapeBase* getShapeA() const { return _shapeA; }
    Physics2DShapeBase* getShapeB() const { return _shapeB; }
    int getEventCode() const { return _eventCode; }
    bool isNotificationEnabled() const { return _notificationEnable; }
    bool getResult() const { return _result; }
    void setResult(bool result) { _result = result; }
    cpArbiter* getContactInfo() const { return _contactInfo; }

private:
    friend class PhysicsWorld;
    PhysicsContact();

    PhysicsWorld* _world = nullptr;
    Physics2DShapeBase* _shapeA = nullptr;
    Physics2DShapeBase* _shapeB = nullptr;
    int _eventCode = kNone;
    bool _notificationEnable = true;
    bool _result = true;
    void* _data = nullptr;
    cpArbiter* _contactInfo = nullptr;
};

} // namespace talvik2d
