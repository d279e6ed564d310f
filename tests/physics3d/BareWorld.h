#pragma once

#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

namespace physics3dtest {

// The same scene in a bare library world, built and stepped as the engine's world does it.
struct BareWorld {
    btDefaultCollisionConfiguration configuration{btDefaultCollisionConstructionInfo()};
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase{nullptr};
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btMotionState>> states;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    BareWorld() { world.setGravity(btVector3(0, -9.8f, 0)); }
    ~BareWorld() {
        for (auto& b : bodies) world.removeRigidBody(b.get());
    }
    btRigidBody* box(float mass, const btVector3& at, const btVector3& half) {
        shapes.emplace_back(new btBoxShape(half));
        btVector3 inertia(0, 0, 0);
        if (mass != 0) shapes.back()->calculateLocalInertia(mass, inertia);
        btTransform start;
        start.setIdentity();
        start.setOrigin(at);
        states.emplace_back(new btDefaultMotionState(start));
        bodies.emplace_back(new btRigidBody(mass, states.back().get(), shapes.back().get(), inertia));
        world.addRigidBody(bodies.back().get());
        return bodies.back().get();
    }
};

} // namespace physics3dtest
