#include "physics2d/PhysicsContact.h"

#include <new>

namespace talvik2d {

PhysicsContact::PhysicsContact() : EventCustom("PhysicsContactEvent") {}

PhysicsContact::~PhysicsContact() = default;

PhysicsContact* PhysicsContact::construct(Physics2DShapeBase* shapeA, Physics2DShapeBase* shapeB) {
    auto* contact = new (std::nothrow) PhysicsContact();
    if (!contact) return nullptr;
    if (!shapeA || !shapeB) {
        delete contact;
        return nullptr;
    }
    contact->_shapeA = shapeA;
    contact->_shapeB = shapeB;
    return contact;
}

} // namespace talvik2d
