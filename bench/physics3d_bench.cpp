// 500 boxes falling onto a ground and settling, stepped a frame at a time: through a physics scene's world
// (nodes with physics components, synced before and after each step) against the bare library stepping
// the same bodies and copying their transforms out. And 100 agents walking a baked floor through the nav
// mesh (nodes with agent components) against a bare crowd of the same agents on the same mesh.
#include <benchmark/benchmark.h>

#include <vector>

#include <DetourCrowd.h>
#include <btBulletDynamicsCommon.h>

#include "BenchDirector.h"
#include "BenchFrames.h"
#include "physics3d-navigation/navmesh/NavMesh.h"
#include "physics3d-navigation/navmesh/NavMeshAgent.h"
#include "physics3d-navigation/physics3d/Physics3DComponent.h"
#include "physics3d-navigation/physics3d/Physics3DObject.h"
#include "physics3d-navigation/physics3d/Physics3DShape.h"
#include "physics3d-navigation/physics3d/Physics3DWorld.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Director.h"
#include "scene/graph/Scene.h"

namespace {

using namespace talvik2d;

constexpr int kBodies = 500;
constexpr int kAgents = 100;
constexpr float kStep = 1.0f / 60.0f;
// Frames stepped before measuring, on both sides: long enough for the pile to settle and fall asleep, so
// every frame costs the same however many are measured.
constexpr int kSettleFrames = 600;

// Box i of a 10 x 10 x 5 stack over the ground, spaced so they fall and settle.
btVector3 boxAt(int i) {
    return btVector3((i % 10) * 1.2f - 6.0f, 1.0f + (i / 100) * 1.2f, ((i / 10) % 10) * 1.2f - 6.0f);
}

// The frames inside the measured loops go through these, so an instruction count (callgrind's
// --toggle-collect='*measuredFrame*') takes them and nothing of the setting up or settling.
// (Not a tail call: the count follows calls and returns.)
__attribute__((noinline)) void measuredFrame(Scene* scene) {
    scene->stepPhysicsAndNavigation(kStep);
    benchmark::ClobberMemory();
}
template <class Frame> __attribute__((noinline)) void measuredFrame(Frame& frame) {
    frame();
    benchmark::ClobberMemory();
}

// Agent i of a 10 x 10 grid on the floor's left half, and the mirrored point it walks to.
Vec3 agentAt(int i) { return Vec3(-10.0f + (i % 10) * 0.8f, 0.0f, -9.0f + (i / 10) * 1.8f); }
Vec3 targetOf(int i) { return Vec3(10.0f - (i % 10) * 0.8f, 0.0f, 9.0f - (i / 10) * 1.8f); }

void SceneWorldWithComponents(benchmark::State& state) {
    Director* d = bench::offscreenDirector(480, 320);
    if (!d) {
        state.SkipWithError("no offscreen view");
        return;
    }
    Physics3DWorld::installSceneFactory();
    Scene* scene = Scene::createWithPhysics();
    auto* world = scene ? dynamic_cast<Physics3DWorld*>(scene->getPhysics3DWorld()) : nullptr;
    if (!world) {
        state.SkipWithError("no physics world");
        return;
    }
    scene->retain();
    scene->onEnter();
    Physics3DRigidBodyDescription ground;
    ground.shape = Physics3DShape::createBox(Vec3(40, 1, 40));
    Mat4::createTranslation(0, -0.5f, 0, &ground.originalTransform);
    Node* floor = Node::create();
    floor->addComponent(Physics3DComponent::create(Physics3DRigidBody::create(&ground)));
    scene->addChild(floor);
    Physics3DShape* shape = Physics3DShape::createBox(Vec3(1, 1, 1));
    for (int i = 0; i < kBodies; ++i) {
        Physics3DRigidBodyDescription box;
        box.mass = 1.0f;
        box.shape = shape;
        Node* node = Node::create();
        const btVector3 at = boxAt(i);
        node->setPosition3D(Vec3(at.x(), at.y(), at.z()));
        node->addComponent(Physics3DComponent::create(Physics3DRigidBody::create(&box)));
        scene->addChild(node);
    }
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    for (int i = 0; i < kSettleFrames; ++i) scene->stepPhysicsAndNavigation(kStep);
    for (auto _ : state) measuredFrame(scene);
    state.counters["bodies"] = kBodies;
    scene->onExit();
    scene->release();
    Scene::setPhysics3DWorldFactory(nullptr);
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(SceneWorldWithComponents)->Unit(benchmark::kMicrosecond)->Apply(bench::fixedFrames);

void BareLibraryStepAndCopy(benchmark::State& state) {
    btDefaultCollisionConfiguration configuration{btDefaultCollisionConstructionInfo()};
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase(nullptr);
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0, -9.8f, 0));
    btBoxShape groundShape(btVector3(20, 0.5f, 20));
    btDefaultMotionState groundState(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
    btRigidBody groundBody(0, &groundState, &groundShape);
    world.addRigidBody(&groundBody);
    btBoxShape boxShape(btVector3(0.5f, 0.5f, 0.5f));
    btVector3 inertia;
    boxShape.calculateLocalInertia(1, inertia);
    std::vector<btDefaultMotionState> states;
    states.reserve(kBodies);
    std::vector<btRigidBody*> bodies;
    for (int i = 0; i < kBodies; ++i) {
        states.emplace_back(btTransform(btQuaternion::getIdentity(), boxAt(i)));
        bodies.push_back(new btRigidBody(1, &states.back(), &boxShape, inertia));
        world.addRigidBody(bodies.back());
    }
    // What a node receives: position and rotation.
    std::vector<float> poses(7 * kBodies);
    for (int i = 0; i < kSettleFrames; ++i) world.stepSimulation(kStep, 3, kStep);
    auto frame = [&] {
        world.stepSimulation(kStep, 3, kStep);
        for (int i = 0; i < kBodies; ++i) {
            const btTransform& t = bodies[i]->getWorldTransform();
            const btQuaternion q = t.getRotation();
            float* pose = &poses[7 * i];
            pose[0] = t.getOrigin().x();
            pose[1] = t.getOrigin().y();
            pose[2] = t.getOrigin().z();
            pose[3] = q.x();
            pose[4] = q.y();
            pose[5] = q.z();
            pose[6] = q.w();
        }
        benchmark::DoNotOptimize(poses.data());
    };
    for (auto _ : state) measuredFrame(frame);
    state.counters["bodies"] = kBodies;
    for (btRigidBody* body : bodies) {
        world.removeRigidBody(body);
        delete body;
    }
    world.removeRigidBody(&groundBody);
}
BENCHMARK(BareLibraryStepAndCopy)->Unit(benchmark::kMicrosecond)->Apply(bench::fixedFrames);

// The baked floor with a pillar, or null with the benchmark marked skipped.
NavMesh* floorMesh(benchmark::State& state) {
    if (!bench::offscreenDirector(480, 320)) {
        state.SkipWithError("no offscreen view");
        return nullptr;
    }
    NavMesh* mesh = NavMesh::create(TALVIK_NAVMESH_FIXTURES_DIR "/floor_pillar.bin",
                                    TALVIK_NAVMESH_FIXTURES_DIR "/floor_pillar.gset");
    if (!mesh) state.SkipWithError("no nav mesh");
    return mesh;
}

void NavMeshWithAgents(benchmark::State& state) {
    NavMesh* mesh = floorMesh(state);
    if (!mesh) return;
    Scene* scene = Scene::create();
    scene->retain();
    scene->setNavMesh(mesh);
    scene->onEnter();
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < kAgents; ++i) {
        Node* node = Node::create();
        node->setPosition3D(agentAt(i));
        NavMeshAgent* agent = NavMeshAgent::create(NavMeshAgentParameters());
        node->addComponent(agent);
        scene->addChild(node);
        agent->move(targetOf(i));
        agents.push_back(agent);
    }
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    int count = 0;
    auto frame = [&] {
        // Every 10 s of walking the agents turn back, so the crowd keeps moving.
        if (++count % 600 == 0)
            for (int i = 0; i < kAgents; ++i) agents[i]->move((count / 600) % 2 ? agentAt(i) : targetOf(i));
        scene->stepPhysicsAndNavigation(kStep);
    };
    for (auto _ : state) measuredFrame(frame);
    state.counters["agents"] = kAgents;
    scene->onExit();
    scene->release();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(NavMeshWithAgents)->Unit(benchmark::kMicrosecond)->Apply(bench::fixedFrames);

void BareCrowdUpdateAndCopy(benchmark::State& state) {
    NavMesh* mesh = floorMesh(state);
    if (!mesh) return;
    mesh->retain();
    dtNavMesh* navMesh = mesh->getDetourNavMesh();
    dtNavMeshQuery* query = mesh->getNavMeshQuery();
    dtCrowd* crowd = dtAllocCrowd();
    crowd->init(NavMesh::kMaxAgents, 0.6f, navMesh);
    const NavMeshAgentParameters defaults;
    dtCrowdAgentParams params{};
    params.radius = defaults.radius;
    params.height = defaults.height;
    params.maxAcceleration = defaults.maxAcceleration;
    params.maxSpeed = defaults.maxSpeed;
    params.collisionQueryRange = defaults.collisionQueryRange;
    params.pathOptimizationRange = defaults.pathOptimizationRange;
    params.separationWeight = defaults.separationWeight;
    params.updateFlags = defaults.updateFlags;
    params.obstacleAvoidanceType = defaults.obstacleAvoidanceType;
    auto moveTo = [&](int i, const Vec3& to) {
        dtPolyRef ref = 0;
        float nearest[3];
        query->findNearestPoly(&to.x, crowd->getQueryExtents(), crowd->getFilter(0), &ref, nearest);
        crowd->requestMoveTarget(i, ref, nearest);
    };
    for (int i = 0; i < kAgents; ++i) {
        const Vec3 at = agentAt(i);
        crowd->addAgent(&at.x, &params);
        moveTo(i, targetOf(i));
    }
    // What a node receives: the position.
    std::vector<float> positions(3 * kAgents);
    int count = 0;
    auto frame = [&] {
        if (++count % 600 == 0)
            for (int i = 0; i < kAgents; ++i) moveTo(i, (count / 600) % 2 ? agentAt(i) : targetOf(i));
        crowd->update(kStep, nullptr);
        for (int i = 0; i < kAgents; ++i) {
            const float* p = crowd->getAgent(i)->npos;
            positions[3 * i] = p[0];
            positions[3 * i + 1] = p[1];
            positions[3 * i + 2] = p[2];
        }
        benchmark::DoNotOptimize(positions.data());
    };
    for (auto _ : state) measuredFrame(frame);
    state.counters["agents"] = kAgents;
    dtFreeCrowd(crowd);
    mesh->release();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BareCrowdUpdateAndCopy)->Unit(benchmark::kMicrosecond)->Apply(bench::fixedFrames);

} // namespace

BENCHMARK_MAIN();
