// 500 balls resting in a box, stepped a frame at a time: through a physics scene's world (nodes carrying
// bodies, synced before and after each step) with a physics sprite following every body, against the bare
// library stepping the same space and a plain loop copying the positions out.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchDirector.h"
#include "BenchFrames.h"
#include "extensions/physics-nodes/PhysicsSprite.h"
#include "physics2d/Physics2DShapeBase.h"
#include "physics2d/PhysicsBody.h"
#include "physics2d/PhysicsWorld.h"
#include "runtime/Director.h"
#include "runtime/EventCustom.h"
#include "runtime/EventDispatcher.h"
#include "scene/graph/Scene.h"

namespace {

using namespace talvik2d;

constexpr int kBodies = 500;
constexpr float kStep = 1.0f / 60.0f;
// Frames stepped before measuring, on both sides: the heap has settled, so every frame costs the same
// however many are measured.
constexpr int kSettleFrames = 300;

// Ball i of the grid: 25 columns, 20 rows, spaced so they settle into a heap.
cpVect ballAt(int i) { return cpv(40.0 + (i % 25) * 18.0, 40.0 + (i / 25) * 18.0); }

// The corners of a box 480 wide: three walls, library defaults for friction and elasticity.
const cpVect kCorners[] = {cpv(20, 600), cpv(20, 20), cpv(500, 20), cpv(500, 600)};

// The frames inside the measured loops go through this, so an instruction count (callgrind's
// --toggle-collect='*measuredFrame*') takes them and nothing of the setting up or settling.
// (Not a tail call: the count follows calls and returns.)
template <class Frame> __attribute__((noinline)) void measuredFrame(Frame& frame) {
    frame();
    benchmark::ClobberMemory();
}

void SceneWorldWithPhysicsSprites(benchmark::State& state) {
    Director* d = bench::offscreenDirector(480, 320);
    if (!d) {
        state.SkipWithError("no offscreen view");
        return;
    }
    PhysicsWorld::installSceneFactory();
    Scene* scene = Scene::create();
    scene->retain();
    scene->initWithPhysics();
    auto* world = dynamic_cast<PhysicsWorld*>(scene->getPhysicsWorld());
    if (!world) {
        state.SkipWithError("no physics world");
        return;
    }
    // Every shape in a world's space carries its engine shape: the walls hang on a static node.
    Node* box = Node::create();
    PhysicsBody* walls = PhysicsBody::createStatic();
    for (int i = 0; i < 3; ++i)
        Physics2DShapeBase::createSegment(
            walls, Vec2(static_cast<float>(kCorners[i].x), static_cast<float>(kCorners[i].y)),
            Vec2(static_cast<float>(kCorners[i + 1].x), static_cast<float>(kCorners[i + 1].y)), 2.0f);
    box->setPhysicsBody(walls);
    scene->addChild(box);
    world->addBody(walls);
    std::vector<extension::PhysicsSprite*> sprites;
    for (int i = 0; i < kBodies; ++i) {
        Node* node = Node::create();
        node->setPosition(static_cast<float>(ballAt(i).x), static_cast<float>(ballAt(i).y));
        PhysicsBody* body = PhysicsBody::create(1.0f, static_cast<float>(cpMomentForCircle(1, 0, 8, cpvzero)));
        Physics2DShapeBase::createCircle(body, 8.0f);
        node->setPhysicsBody(body);
        scene->addChild(node);
        world->addBody(body);
        auto* sprite = new extension::PhysicsSprite();
        sprite->init();
        sprite->setTextureRect(Rect(0, 0, 16, 16));
        sprite->setCPBody(body->getCPBody());
        scene->addChild(sprite);
        sprite->release();
        sprites.push_back(sprite);
    }
    // Entering the stage hangs each sprite on the director's after-update event.
    scene->onEnter();
    EventCustom afterUpdate(Director::EVENT_AFTER_UPDATE);
    for (int i = 0; i < kSettleFrames; ++i) {
        world->update(kStep, false);
        d->getEventDispatcher()->dispatchEvent(&afterUpdate);
    }
    auto frame = [&] {
        world->update(kStep, false);
        d->getEventDispatcher()->dispatchEvent(&afterUpdate);
    };
    for (auto _ : state) measuredFrame(frame);
    benchmark::DoNotOptimize(sprites.front()->getNodeToParentTransform().m[12]);
    state.counters["bodies"] = kBodies;
    scene->onExit();
    for (extension::PhysicsSprite* sprite : sprites) sprite->setCPBody(nullptr);
    world->removeAllBodies();
    scene->removeAllChildren();
    scene->release();
    Scene::setPhysicsWorldFactory(nullptr);
}
BENCHMARK(SceneWorldWithPhysicsSprites)->Unit(benchmark::kMicrosecond)->Apply(bench::fixedFrames);

void BareLibraryStepAndCopy(benchmark::State& state) {
    cpSpace* space = cpHastySpaceNew();
    cpHastySpaceSetThreads(space, 0);
    cpSpaceSetGravity(space, cpv(0, -98));
    for (int i = 0; i < 3; ++i)
        cpSpaceAddShape(space, cpSegmentShapeNew(cpSpaceGetStaticBody(space), kCorners[i], kCorners[i + 1], 2));
    std::vector<cpBody*> bodies;
    for (int i = 0; i < kBodies; ++i) {
        cpBody* body = cpSpaceAddBody(space, cpBodyNew(1, cpMomentForCircle(1, 0, 8, cpvzero)));
        cpBodySetPosition(body, ballAt(i));
        cpSpaceAddShape(space, cpCircleShapeNew(body, 8, cpvzero));
        bodies.push_back(body);
    }
    // What a sprite reads: position and angle.
    std::vector<float> poses(3 * kBodies);
    for (int i = 0; i < kSettleFrames; ++i) cpHastySpaceStep(space, kStep);
    auto frame = [&] {
        cpHastySpaceStep(space, kStep);
        for (int i = 0; i < kBodies; ++i) {
            const cpVect p = cpBodyGetPosition(bodies[i]);
            poses[3 * i] = static_cast<float>(p.x);
            poses[3 * i + 1] = static_cast<float>(p.y);
            poses[3 * i + 2] = static_cast<float>(cpBodyGetAngle(bodies[i]));
        }
        benchmark::DoNotOptimize(poses.data());
    };
    for (auto _ : state) measuredFrame(frame);
    state.counters["bodies"] = kBodies;
    std::vector<cpShape*> shapes;
    cpSpaceEachShape(
        space, [](cpShape* shape, void* list) { static_cast<std::vector<cpShape*>*>(list)->push_back(shape); },
        &shapes);
    for (cpShape* shape : shapes) {
        cpSpaceRemoveShape(space, shape);
        cpShapeFree(shape);
    }
    for (cpBody* body : bodies) {
        cpSpaceRemoveBody(space, body);
        cpBodyFree(body);
    }
    cpHastySpaceFree(space);
}
BENCHMARK(BareLibraryStepAndCopy)->Unit(benchmark::kMicrosecond)->Apply(bench::fixedFrames);

} // namespace

BENCHMARK_MAIN();
