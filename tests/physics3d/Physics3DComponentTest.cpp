#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "BareWorld.h"
#include "kit/DirectorKit.h"
#include "kit/SceneRenderKit.h"
#include "mesh3d/Sprite3DCache.h"
#include "physics3d-navigation/physics3d/Physics3DComponent.h"
#include "physics3d-navigation/physics3d/Physics3DDebugDrawer.h"
#include "physics3d-navigation/physics3d/Physics3DMath.h"
#include "physics3d-navigation/physics3d/Physics3DObject.h"
#include "physics3d-navigation/physics3d/Physics3DShape.h"
#include "physics3d-navigation/physics3d/Physics3DWorld.h"
#include "runtime/AutoreleasePool.h"
#include "scene/graph/Node.h"
#include "scene/graph/Scene.h"

using namespace talvik2d;

namespace {

Physics3DRigidBody* makeBody(float mass, const Vec3& extent = Vec3(1, 1, 1)) {
    Physics3DRigidBodyDescription description;
    description.mass = mass;
    description.shape = Physics3DShape::createBox(extent);
    return Physics3DRigidBody::create(&description);
}

Vec3 bodyPosition(Physics3DObject* object) {
    const Mat4 m = object->getWorldTransform();
    return Vec3(m.m[12], m.m[13], m.m[14]);
}

// A running scene made with physics; nodes with components enter it as they are added.
class Physics3DComponentTest : public testkit::DirectorTest {
protected:
    void SetUp() override {
        testkit::DirectorTest::SetUp();
        Physics3DWorld::installSceneFactory();
        scene = Scene::createWithPhysics();
        ASSERT_NE(scene, nullptr);
        scene->retain();
        world = dynamic_cast<Physics3DWorld*>(scene->getPhysics3DWorld());
        ASSERT_NE(world, nullptr);
        scene->onEnter();
    }
    void TearDown() override {
        scene->onExit();
        scene->release();
        Scene::setPhysics3DWorldFactory(nullptr);
        testkit::DirectorTest::TearDown();
    }
    // A node carrying a component for the body, added under parent (the scene by default).
    Node* carrier(Physics3DObject* object, Node* parent = nullptr, const Vec3& offset = Vec3(),
                  Physics3DComponent** component = nullptr) {
        Node* node = Node::create();
        Physics3DComponent* made = Physics3DComponent::create(object, offset);
        node->addComponent(made);
        if (component) *component = made;
        (parent ? parent : scene)->addChild(node);
        return node;
    }

    Scene* scene = nullptr;
    Physics3DWorld* world = nullptr;
};

TEST_F(Physics3DComponentTest, TheSceneMakesAWorldWithDefaultsAndStepsIt) {
    EXPECT_EQ(world->getGravity(), Vec3(0, -9.8f, 0));
    EXPECT_FALSE(world->isDebugDrawEnabled());
    Physics3DRigidBody* body = makeBody(1);
    Node* node = carrier(body);
    scene->stepPhysicsAndNavigation(1.0f / 60.0f);
    EXPECT_LT(node->getPosition3D().y, 0.0f);
    EXPECT_EQ(body->getPhysicsWorld(), world);
}

TEST_F(Physics3DComponentTest, TheComponentIsFoundByItsOneName) {
    const std::string& name = Physics3DComponent::getPhysics3DComponentName();
    EXPECT_EQ(name, "___Physics3DComponent___");
    EXPECT_EQ(&name, &Physics3DComponent::getPhysics3DComponentName());
    Physics3DComponent* component = nullptr;
    Node* node = carrier(makeBody(1), nullptr, Vec3(), &component);
    EXPECT_EQ(node->getComponent(name), component);
}

TEST_F(Physics3DComponentTest, AScaledNodeDrivesAnUnscaledBody) {
    Physics3DRigidBody* body = makeBody(0);
    Node* node = carrier(body);
    node->setScale(2.0f);
    node->setPosition3D(Vec3(3, 4, 5));
    Physics3DComponent* component =
        static_cast<Physics3DComponent*>(node->getComponent(Physics3DComponent::getPhysics3DComponentName()));
    component->syncNodeToPhysics();
    const btTransform& t = body->getRigidBody()->getWorldTransform();
    EXPECT_NEAR(t.getBasis().getRow(0).length(), 1.0f, 1e-5f);
    EXPECT_NEAR(t.getBasis().getRow(1).length(), 1.0f, 1e-5f);
    EXPECT_TRUE(t.getOrigin() == btVector3(3, 4, 5));
}

TEST_F(Physics3DComponentTest, AnOffsetInPhysicsSitsBetweenNodeAndBody) {
    Physics3DRigidBody* body = makeBody(0);
    Physics3DComponent* component = nullptr;
    Node* node = carrier(body, nullptr, Vec3(0, 1, 0), &component);
    node->setPosition3D(Vec3());
    component->syncNodeToPhysics();
    EXPECT_EQ(bodyPosition(body), Vec3(0, -1, 0));
    body->setCenterOfMassTransform(Mat4());
    component->syncPhysicsToNode();
    EXPECT_EQ(node->getPosition3D(), Vec3(0, 1, 0));

    // In the parent's space.
    Node* parent = Node::create();
    parent->setPosition3D(Vec3(10, 0, 0));
    scene->addChild(parent);
    Physics3DComponent* child = nullptr;
    Node* inner = carrier(makeBody(0), parent, Vec3(), &child);
    static_cast<Physics3DRigidBody*>(child->getPhysics3DObject())->setCenterOfMassTransform([] {
        Mat4 m;
        Mat4::createTranslation(12, 0, 0, &m);
        return m;
    }());
    child->syncPhysicsToNode();
    EXPECT_EQ(inner->getPosition3D(), Vec3(2, 0, 0));
}

TEST_F(Physics3DComponentTest, SyncFlagsChooseTheDirections) {
    Physics3DRigidBody* body = makeBody(1);
    Physics3DComponent* component = nullptr;
    Node* node = carrier(body, nullptr, Vec3(), &component);
    component->setSyncFlag(Physics3DSyncFlag::SYNC_NONE);
    for (int i = 0; i < 10; ++i) world->stepSimulate(1.0f / 60.0f);
    EXPECT_LT(bodyPosition(body).y, -0.01f);
    EXPECT_EQ(node->getPosition3D(), Vec3());

    // Node to physics only: the node puts the body back before every step.
    component->setSyncFlag(Physics3DSyncFlag::SYNC_NODE_TO_PHYSICS);
    node->setPosition3D(Vec3(0, 5, 0));
    world->stepSimulate(1.0f / 60.0f);
    EXPECT_NEAR(bodyPosition(body).y, 5.0f, 0.05f);
    EXPECT_EQ(node->getPosition3D(), Vec3(0, 5, 0));
    component->setSyncFlag(Physics3DSyncFlag::SYNC_NODE_AND_PHYSICS);
    world->stepSimulate(1.0f / 60.0f);
    EXPECT_LT(node->getPosition3D().y, 5.0f);
}

TEST_F(Physics3DComponentTest, ChildrenAreListedBeforeTheirAncestors) {
    Physics3DComponent* outer = nullptr;
    Physics3DComponent* middle = nullptr;
    Physics3DComponent* inner = nullptr;
    Physics3DComponent* other = nullptr;
    Node* top = carrier(makeBody(0), nullptr, Vec3(), &outer);
    carrier(makeBody(0), nullptr, Vec3(), &other);
    Node* between = Node::create(); // no component of its own
    top->addChild(between);
    Node* second = carrier(makeBody(0), between, Vec3(), &middle);
    carrier(makeBody(0), second, Vec3(), &inner);
    const std::vector<Physics3DComponent*>& list = world->getComponents();
    auto at = [&](Physics3DComponent* c) { return std::find(list.begin(), list.end(), c) - list.begin(); };
    ASSERT_EQ(list.size(), 4u);
    EXPECT_LT(at(inner), at(middle));
    EXPECT_LT(at(middle), at(outer));
}

TEST_F(Physics3DComponentTest, ANodeThatLeavesIsNotSimulatedAndOnePutBackIsAgain) {
    Physics3DRigidBody* body = makeBody(1);
    Node* node = carrier(body);
    node->retain();
    ASSERT_EQ(world->getPhysicsObjects().size(), 1u);
    node->removeFromParent();
    EXPECT_TRUE(world->getPhysicsObjects().empty());
    EXPECT_TRUE(world->getComponents().empty());
    EXPECT_EQ(body->getPhysicsWorld(), world) << "the object keeps naming its world";
    scene->addChild(node);
    EXPECT_EQ(world->getPhysicsObjects().size(), 1u);
    EXPECT_EQ(world->getComponents().size(), 1u);
    world->stepSimulate(1.0f / 60.0f);
    EXPECT_LT(node->getPosition3D().y, 0.0f);
    node->release();

    // A component disabled by the game stays out when its node comes back.
    Physics3DComponent* held = nullptr;
    Node* other = carrier(makeBody(1), nullptr, Vec3(), &held);
    other->retain();
    held->setEnabled(false);
    EXPECT_EQ(world->getPhysicsObjects().size(), 1u);
    other->removeFromParent();
    scene->addChild(other);
    EXPECT_EQ(world->getPhysicsObjects().size(), 1u);
    held->setEnabled(true);
    EXPECT_EQ(world->getPhysicsObjects().size(), 2u);
    other->release();
}

TEST_F(Physics3DComponentTest, AFreedComponentLeavesTheWorldsList) {
    Physics3DComponent* component = nullptr;
    Node* node = carrier(makeBody(1), nullptr, Vec3(), &component);
    ASSERT_EQ(world->getComponents().size(), 1u);
    node->removeComponent(component);
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(world->getComponents().empty());
    world->stepSimulate(1.0f / 60.0f);
}

TEST_F(Physics3DComponentTest, AWorldFreedFirstLetsItsComponentsGo) {
    Physics3DWorldDescription description;
    Physics3DWorld* own = Physics3DWorld::create(&description);
    own->retain();
    Node* node = Node::create();
    node->retain();
    Physics3DComponent* component = Physics3DComponent::create(makeBody(1));
    node->addComponent(component);
    component->addToPhysicsWorld(own);
    EXPECT_EQ(own->getComponents().size(), 1u);
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    own->release();
    EXPECT_EQ(component->getPhysics3DObject(), nullptr);
    node->release();
}

// What the game does to a node between two frames, for a body that falls, one asleep on the ground and a
// kinematic one: the body is where the node was put before the next step, and a body left alone stays
// where it was (a sleeping one asleep, with the same bits).
TEST_F(Physics3DComponentTest, AGameMovedNodeStillDrivesItsBody) {
    struct Move {
        const char* name;
        void (*apply)(Node* node, Node* parent);
    };
    const Move moves[] = {
        {"nothing", [](Node*, Node*) {}},
        {"moved", [](Node* node, Node*) { node->setPosition3D(node->getPosition3D() + Vec3(0.25f, 0.5f, 0)); }},
        {"turned", [](Node* node, Node*) { node->setRotation3D(Vec3(0, 30, 0)); }},
        {"parent moved", [](Node*, Node* parent) { parent->setPosition3D(parent->getPosition3D() + Vec3(1, 0, 0)); }},
    };
    enum Kind { kFalling, kSleeping, kKinematic };
    Physics3DRigidBodyDescription ground;
    ground.shape = Physics3DShape::createBox(Vec3(20, 1, 20));
    Node* floor = carrier(Physics3DRigidBody::create(&ground));
    floor->setPosition3D(Vec3(0, -0.5f, 0));
    for (const Move& move : moves) {
        for (Kind kind : {kFalling, kSleeping, kKinematic}) {
            SCOPED_TRACE(std::string(move.name) + (kind == kFalling    ? " falling"
                                                   : kind == kSleeping ? " asleep"
                                                                       : " kinematic"));
            Node* parent = Node::create();
            parent->setPosition3D(Vec3(kind * 4.0f, 0, 0));
            scene->addChild(parent);
            Physics3DRigidBody* body = makeBody(1);
            Physics3DComponent* component = nullptr;
            Node* node = carrier(body, parent, Vec3(), &component);
            node->setPosition3D(Vec3(0, kind == kFalling ? 10.0f : 0.5f, 0));
            if (kind == kKinematic) body->setKinematic(true);
            for (int i = 0; i < (kind == kSleeping ? 200 : 10); ++i) scene->stepPhysicsAndNavigation(1.0f / 60.0f);
            if (kind == kSleeping) {
                ASSERT_EQ(body->getRigidBody()->getActivationState(), ISLAND_SLEEPING);
            }
            const Mat4 before = body->getWorldTransform();
            move.apply(node, parent);
            component->syncBeforeStep();
            const Mat4 placed = body->getWorldTransform();
            const Mat4 nodeWorld = node->getNodeToWorldTransform();
            if (std::string(move.name) == "nothing") {
                EXPECT_EQ(std::memcmp(&placed, &before, sizeof(Mat4)), 0) << "left alone";
            } else {
                EXPECT_EQ(Vec3(placed.m[12], placed.m[13], placed.m[14]),
                          Vec3(nodeWorld.m[12], nodeWorld.m[13], nodeWorld.m[14]));
                for (int i = 0; i < 11; ++i) EXPECT_NEAR(placed.m[i], nodeWorld.m[i], 1e-6f) << "element " << i;
            }
            scene->stepPhysicsAndNavigation(1.0f / 60.0f);
            const Vec3 after = bodyPosition(body);
            const Vec3 shown = node->getPosition3D() + parent->getPosition3D();
            EXPECT_NEAR(after.x, shown.x, 1e-5f);
            EXPECT_NEAR(after.y, shown.y, 1e-5f);
            if (kind == kKinematic) {
                EXPECT_EQ(after, Vec3(nodeWorld.m[12], nodeWorld.m[13], nodeWorld.m[14])) << "follows its node";
            } else if (kind == kSleeping && std::string(move.name) == "nothing") {
                EXPECT_EQ(body->getRigidBody()->getActivationState(), ISLAND_SLEEPING);
                const Mat4 still = body->getWorldTransform();
                EXPECT_EQ(std::memcmp(&still, &before, sizeof(Mat4)), 0);
            }
            parent->removeFromParent();
        }
    }
}

// Boxes dropped onto the ground tumble onto each other: through nodes and components every body's
// transform after every frame has the bits of a bare library world built and stepped the same way.
TEST_F(Physics3DComponentTest, APileStepsThroughItsNodesAsInABareWorld) {
    constexpr int kBoxes = 12;
    auto at = [](int i) { return Vec3((i % 2) * 1.1f + (i / 4) * 0.3f, 0.6f + (i / 4) * 1.2f, ((i / 2) % 2) * 1.1f); };
    physics3dtest::BareWorld bare;
    Physics3DRigidBodyDescription ground;
    ground.shape = Physics3DShape::createBox(Vec3(20, 1, 20));
    Mat4::createTranslation(0, -0.5f, 0, &ground.originalTransform);
    carrier(Physics3DRigidBody::create(&ground))->setPosition3D(Vec3(0, -0.5f, 0));
    bare.box(0, btVector3(0, -0.5f, 0), btVector3(10, 0.5f, 10));
    std::vector<Physics3DRigidBody*> bodies;
    std::vector<btRigidBody*> references;
    for (int i = 0; i < kBoxes; ++i) {
        bodies.push_back(makeBody(1));
        carrier(bodies.back())->setPosition3D(at(i));
        // Made where the engine makes it and placed the way its first sync places it.
        references.push_back(bare.box(1, btVector3(0, 0, 0), btVector3(0.5f, 0.5f, 0.5f)));
        const btTransform placed(btMatrix3x3::getIdentity(), btVector3(at(i).x, at(i).y, at(i).z));
        references.back()->getMotionState()->setWorldTransform(placed);
        references.back()->setWorldTransform(placed);
    }
    bool turned = false;
    for (int frame = 0; frame < 240; ++frame) {
        scene->stepPhysicsAndNavigation(1.0f / 60.0f);
        bare.world.stepSimulation(1.0f / 60.0f, 3, 1.0f / 60.0f);
        for (int i = 0; i < kBoxes; ++i) {
            const Mat4 actual = bodies[i]->getWorldTransform();
            const Mat4 expected = toMat4(references[i]->getWorldTransform());
            ASSERT_EQ(std::memcmp(&actual, &expected, sizeof(Mat4)), 0) << "box " << i << ", frame " << frame;
            turned = turned || std::fabs(actual.m[1]) > 1e-3f;
        }
    }
    EXPECT_TRUE(turned) << "the boxes must tumble for the rotations to be carried through the nodes";
}

// A pile of boxes stepped until it sleeps, a node and a body moved and a body pushed on the way: every node's
// position and rotation after every step has the same bits whether the components may reuse their last
// sync or must redo it (giving a component its offset again makes it forget what it synced; the node is
// then given its body's pose again, so the component knows the node holds nothing but its own write).
TEST_F(Physics3DComponentTest, ReusedSyncsStepExactlyLikeFullOnes) {
    auto run = [](bool redo, bool* slept) {
        Scene* own = Scene::createWithPhysics();
        own->retain();
        own->onEnter();
        Physics3DRigidBodyDescription ground;
        ground.shape = Physics3DShape::createBox(Vec3(20, 1, 20));
        Mat4::createTranslation(0, -0.5f, 0, &ground.originalTransform);
        Node* floor = Node::create();
        floor->addComponent(Physics3DComponent::create(Physics3DRigidBody::create(&ground)));
        own->addChild(floor);
        std::vector<Node*> nodes;
        std::vector<Physics3DComponent*> components;
        for (int i = 0; i < 12; ++i) {
            Node* node = Node::create();
            node->setPosition3D(Vec3((i % 2) * 1.1f, 0.6f + (i / 4) * 1.2f, ((i / 2) % 2) * 1.1f));
            node->setRotation3D(Vec3(0, 7.0f * i, 0));
            Physics3DComponent* component = Physics3DComponent::create(makeBody(1));
            node->addComponent(component);
            own->addChild(node);
            nodes.push_back(node);
            components.push_back(component);
        }
        std::vector<float> trace;
        for (int step = 0; step < 480; ++step) {
            if (redo)
                for (Physics3DComponent* component : components) {
                    component->setTransformInPhysics(Vec3(), Quaternion(0, 0, 0, 0));
                    if (step > 0) component->syncPhysicsToNode();
                }
            if (step == 200) nodes[11]->setPosition3D(nodes[11]->getPosition3D() + Vec3(0, 0.5f, 0));
            // Moved behind the node's back: the node puts it back before the step.
            if (step == 250)
                static_cast<Physics3DRigidBody*>(components[5]->getPhysics3DObject())
                    ->getRigidBody()
                    ->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(3, 5, 0)));
            if (step == 300) {
                btRigidBody* body =
                    static_cast<Physics3DRigidBody*>(components[3]->getPhysics3DObject())->getRigidBody();
                body->activate(true);
                body->applyCentralImpulse(btVector3(0.5f, 0, 0));
            }
            own->stepPhysicsAndNavigation(1.0f / 60.0f);
            for (Node* node : nodes) {
                const Vec3 p = node->getPosition3D();
                const Quaternion q = node->getRotationQuat();
                trace.insert(trace.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
            }
        }
        *slept = true;
        for (Physics3DComponent* component : components) {
            const auto* body = static_cast<Physics3DRigidBody*>(component->getPhysics3DObject())->getRigidBody();
            *slept = *slept && body->getActivationState() == ISLAND_SLEEPING;
        }
        own->onExit();
        own->release();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        return trace;
    };
    bool reusedSlept = false;
    bool redoneSlept = false;
    const std::vector<float> reused = run(false, &reusedSlept);
    const std::vector<float> redone = run(true, &redoneSlept);
    EXPECT_TRUE(reusedSlept) << "the pile must come to rest for the syncs to be reused";
    EXPECT_TRUE(redoneSlept);
    ASSERT_EQ(reused.size(), redone.size());
    size_t first = 0;
    while (first < reused.size() && std::memcmp(&reused[first], &redone[first], sizeof(float)) == 0) ++first;
    EXPECT_EQ(first, reused.size()) << "first difference at step " << first / (12 * 7) << ": " << reused[first]
                                    << " against " << redone[first];
}

// ---- drawing

const testkit::DesignSize kDesign64{"D64", 64, 64, 1.0f};

class Physics3DFrameTest : public testkit::SceneRenderTest {
protected:
    void SetUp() override {
        design = kDesign64;
        testkit::SceneRenderTest::SetUp();
        if (IsSkipped()) return;
        Physics3DWorld::installSceneFactory();
    }
    void TearDown() override {
        Scene::setPhysics3DWorldFactory(nullptr);
        Sprite3DCache::destroyInstance();
        testkit::SceneRenderTest::TearDown();
    }
};

TEST_F(Physics3DFrameTest, TheDrawerGrowsByDoublingAndKeepsItsStorage) {
    Physics3DDebugDrawer drawer;
    EXPECT_EQ(drawer.getCapacity(), 512);
    EXPECT_EQ(drawer.getDebugMode(), 6145);
    for (int i = 0; i < 300; ++i) drawer.drawLine(btVector3(0, 0, 0), btVector3(1, 0, 0), btVector3(1, 0, 0.5f));
    EXPECT_EQ(drawer.getVertexCount(), 600);
    EXPECT_EQ(drawer.getCapacity(), 1024);
    EXPECT_EQ(drawer.getVertices()[599].x, 1.0f);
    EXPECT_EQ(drawer.getVertices()[599].a, 1.0f);
    EXPECT_EQ(drawer.getVertices()[599].b, 0.5f);
    drawer.clearLines();
    EXPECT_EQ(drawer.getVertexCount(), 0);
    EXPECT_EQ(drawer.getCapacity(), 1024);
    drawer.drawContactPoint(btVector3(1, 1, 1), btVector3(0, 1, 0), 2.0f, 0, btVector3(0, 1, 0));
    EXPECT_EQ(drawer.getVertices()[1].y, 3.0f);
}

TEST_F(Physics3DFrameTest, TheDebugWireframeOfTheWorldIsDrawn) {
    Scene* scene = Scene::createWithPhysics();
    ASSERT_NE(scene, nullptr);
    auto* world = dynamic_cast<Physics3DWorld*>(scene->getPhysics3DWorld());
    ASSERT_NE(world, nullptr);
    world->setDebugDrawEnable(true);
    Physics3DDebugDrawer* drawer = world->getDebugDrawer();
    world->setDebugDrawEnable(false);
    EXPECT_FALSE(world->isDebugDrawEnabled());
    world->setDebugDrawEnable(true);
    EXPECT_EQ(world->getDebugDrawer(), drawer) << "one drawer for the world's life";
    // A box turned to show three faces, static so the frame's step leaves it in place.
    Physics3DRigidBodyDescription description;
    description.shape = Physics3DShape::createBox(Vec3(24, 24, 24));
    Mat4 rotation;
    Mat4::createRotation(Quaternion(Vec3(1, 1, 0), 0.6f), &rotation);
    rotation.m[12] = 32;
    rotation.m[13] = 32;
    description.originalTransform = rotation;
    world->addPhysics3DObject(Physics3DRigidBody::create(&description));
    drawFrame(scene);
    EXPECT_GT(drawer->getVertexCount(), 0);
    const testkit::RgbaImage frame = readFrame();
    EXPECT_TRUE(testkit::matchesGoldenImage("physics3d_debug_box_64x64", frame, 8, 0.01));
}

TEST_F(Physics3DFrameTest, APhysicsSpriteCarriesItsBodyAndComponent) {
    Physics3DRigidBodyDescription description;
    description.mass = 1;
    description.shape = Physics3DShape::createBox(Vec3(1, 1, 1));
    PhysicsSprite3D* sprite = PhysicsSprite3D::create(testkit::fixturePath("models/cube.obj"), &description);
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite->getPhysicsObj(), nullptr);
    EXPECT_EQ(sprite->getComponent(Physics3DComponent::getPhysics3DComponentName()), sprite->getPhysicsComponent());
    const AABB& box = sprite->getAABB();
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, box._max.x - box._min.x);
    EXPECT_GT(sprite->getContentSize().height, 0.0f);

    Scene* scene = Scene::createWithPhysics();
    scene->addChild(sprite);
    drawFrame(scene);
    drawFrame();
    EXPECT_LT(sprite->getPosition3D().y, 0.0f) << "the body falls and the sprite follows";

    description.shape = nullptr;
    PhysicsSprite3D* bare = PhysicsSprite3D::create(testkit::fixturePath("models/cube.obj"), &description);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getPhysicsObj(), nullptr);
    EXPECT_EQ(PhysicsSprite3D::create(testkit::fixturePath("models/missing.obj"), &description), nullptr);
}

} // namespace
