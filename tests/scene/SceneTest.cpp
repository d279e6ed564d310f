#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/DirectorKit.h"
#include "kit/RecordingRenderer.h"
#include "scene/graph/LayerColor.h"
#include "scene/graph/SceneWorld.h"
#include "scene/graph/Camera.h"
#include "scene/graph/Scene.h"

using namespace talvik2d;

namespace {

class SceneTest : public testkit::DirectorTest {};

// Notes which camera visits it and whether the director's projection holds that camera's matrix.
class CameraWitness : public Node {
public:
    static CameraWitness* create(testkit::CallLog* log) {
        auto* node = new CameraWitness();
        node->_log = log;
        node->autorelease();
        return node;
    }
    void draw(Renderer*, const Mat4&, uint32_t) override {
        Camera* camera = Camera::getVisitingCamera();
        ASSERT_NE(camera, nullptr);
        const bool loaded = _director->getMatrix(MatrixStackType::PROJECTION) == camera->getViewProjectionMatrix();
        _log->push_back(camera->getName() + (loaded ? "" : " (projection not loaded)"));
    }

private:
    testkit::CallLog* _log = nullptr;
};

Camera* namedCamera(const std::string& name, int8_t depth) {
    Camera* camera = Camera::create();
    camera->setName(name);
    camera->setDepth(depth);
    return camera;
}

TEST_F(SceneTest, ANewSceneHoldsItsDefaultCameraAndTheWindowSize) {
    Scene* scene = Scene::create();
    EXPECT_EQ(scene->getChildrenCount(), 1);
    EXPECT_EQ(scene->getChildren().front(), scene->getDefaultCamera());
    EXPECT_TRUE(scene->getCameras().empty());
    EXPECT_EQ(scene->getContentSize().width, 960);
    EXPECT_EQ(scene->getContentSize().height, 640);
    EXPECT_TRUE(scene->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(scene->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(scene->getDescription(), "<Scene | tag = -1>");
    EXPECT_EQ(Scene::createWithSize(Size(10, 20))->getContentSize().height, 20);
}

TEST_F(SceneTest, RemoveAllChildrenKeepsTheDefaultCameraRegistered) {
    Scene* scene = Scene::create();
    scene->addChild(Node::create());
    scene->addChild(Node::create());
    scene->onEnter();
    scene->removeAllChildren();
    EXPECT_EQ(scene->getChildrenCount(), 1);
    EXPECT_EQ(scene->getChildren().front(), scene->getDefaultCamera());
    EXPECT_EQ(scene->getCameras(), (std::vector<Camera*>{scene->getDefaultCamera()}));
    EXPECT_TRUE(scene->getDefaultCamera()->isRunning());
    scene->onExit();
}

TEST_F(SceneTest, RenderVisitsOncePerVisibleCameraInRenderOrder) {
    Scene* scene = Scene::create();
    scene->getDefaultCamera()->setName("default");
    scene->setCameraMask(0xFFFF);
    CameraWitness* witness = CameraWitness::create(&log);
    witness->setCameraMask(0xFFFF);
    scene->addChild(witness);
    scene->addChild(namedCamera("front", 1));
    scene->addChild(namedCamera("tieA", 0));
    scene->addChild(namedCamera("tieB", 0));
    Camera* hidden = namedCamera("hidden", -3);
    hidden->setVisible(false);
    scene->addChild(hidden);
    Camera* first = Camera::createPerspective(60, 1.5f, 1, 1000);
    first->setName("first");
    scene->addChild(first);
    scene->onEnter();

    scene->render(nullptr);
    EXPECT_EQ(log, (testkit::CallLog{"first", "default", "tieA", "tieB", "front"}));
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);
    EXPECT_EQ(director->getMatrix(MatrixStackType::PROJECTION), scene->getDefaultCamera()->getViewProjectionMatrix());

    // A new depth re-sorts the list.
    log.clear();
    first->setDepth(5);
    scene->render(nullptr);
    EXPECT_EQ(log, (testkit::CallLog{"default", "tieA", "tieB", "front", "first"}));
    scene->onExit();
}

TEST_F(SceneTest, MaskedNodesAreDrawnOnlyByTheirCameras) {
    Scene* scene = Scene::create();
    scene->getDefaultCamera()->setName("default");
    Camera* user = namedCamera("user", 1);
    user->setCameraFlag(CameraFlag::USER1);
    scene->addChild(user);
    CameraWitness* both = CameraWitness::create(&log);
    both->setCameraMask(static_cast<unsigned short>(CameraFlag::DEFAULT) |
                        static_cast<unsigned short>(CameraFlag::USER1));
    CameraWitness* onlyUser = CameraWitness::create(&log);
    onlyUser->setCameraMask(static_cast<unsigned short>(CameraFlag::USER1));
    onlyUser->setName("onlyUser");
    scene->addChild(both);
    scene->addChild(onlyUser);
    scene->onEnter();
    scene->render(nullptr);
    EXPECT_EQ(log, (testkit::CallLog{"default", "user", "user"}));
    scene->onExit();
}

// A world that notes its steps and debug draws into the shared log.
class WorldProbe : public SceneWorld {
public:
    WorldProbe(testkit::CallLog* log, std::string name, bool autoStep = true, bool debug = false)
        : _log(log), _name(std::move(name)), _autoStep(autoStep), _debug(debug) {
        autorelease();
    }
    void update(float delta, bool userCall) override {
        _log->push_back(_name + ".update(" + std::to_string(static_cast<int>(delta * 1000)) +
                        (userCall ? ", user)" : ")"));
    }
    bool isAutoStep() const override { return _autoStep; }
    bool isDebugDrawEnabled() const override { return _debug; }
    void debugDraw(Renderer*) override {
        // Names the camera whose view-projection the director's projection stack holds.
        const Mat4 projection = Director::getInstance()->getMatrix(MatrixStackType::PROJECTION);
        std::string through = "?";
        for (Camera* camera : cameras)
            if (camera->getViewProjectionMatrix() == projection) through = camera->getName();
        _log->push_back(_name + ".debugDraw through " + through);
    }
    std::vector<Camera*> cameras;

private:
    testkit::CallLog* _log;
    std::string _name;
    bool _autoStep;
    bool _debug;
};

TEST_F(SceneTest, WorldsAreSteppedOncePerFrameAndDebugDrawnWithTheirCameras) {
    Scene* plain = Scene::create();
    plain->stepPhysicsAndNavigation(0.5f);  // nothing to step
    EXPECT_FALSE(plain->initWithPhysics()); // no physics installed: no 3D world to make

    Scene::setPhysicsWorldFactory([this](Scene*) { return new WorldProbe(&log, "physics2d", false); });
    Scene::setPhysics3DWorldFactory([this](Scene*) { return new WorldProbe(&log, "physics3d", true, true); });
    Scene* scene = Scene::createWithPhysics();
    Scene::setPhysicsWorldFactory(nullptr);
    Scene::setPhysics3DWorldFactory(nullptr);
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->getPhysicsWorld(), nullptr);
    scene->setNavMesh(new WorldProbe(&log, "navmesh", true, true));
    scene->getDefaultCamera()->setName("default");
    Camera* debug = namedCamera("debug", 2);
    debug->setCameraFlag(CameraFlag::USER2);
    scene->addChild(debug);
    scene->setNavMeshDebugCamera(debug);
    debug->setPosition3D(Vec3(5, 5, 900)); // a view of its own
    static_cast<WorldProbe*>(scene->getPhysics3DWorld())->cameras = {scene->getDefaultCamera(), debug};
    static_cast<WorldProbe*>(scene->getNavMesh())->cameras = {scene->getDefaultCamera(), debug};
    scene->onEnter();

    scene->stepPhysicsAndNavigation(0.25f); // the 2D world steps itself only when it asks to
    EXPECT_EQ(log, (testkit::CallLog{"physics3d.update(250)", "navmesh.update(250)"}));
    log.clear();
    scene->render(nullptr);
    // The navigation mesh draws during its debug camera's pass; the 3D physics view, with no debug camera
    // of its own, through the camera of flag 1.
    EXPECT_EQ(log, (testkit::CallLog{"navmesh.debugDraw through debug", "physics3d.debugDraw through default"}));
    log.clear();
    scene->setPhysics3DDebugCamera(debug);
    scene->render(nullptr);
    EXPECT_EQ(log, (testkit::CallLog{"navmesh.debugDraw through debug", "physics3d.debugDraw through debug"}));
    scene->onExit();
}

TEST_F(SceneTest, TheCommandLogShowsWhatTheVisitingCameraQueuedInGlobalOrder) {
    Scene* scene = Scene::create();
    Camera* user = namedCamera("user", 1);
    user->setCameraFlag(CameraFlag::USER1);
    scene->addChild(user);
    struct Item {
        float globalZ;
        unsigned short mask;
    } items[] = {{3, 1}, {-2, 2}, {0, 3}, {5, 2}, {-7, 1}};
    for (const Item& item : items) {
        LayerColor* layer = LayerColor::create(Rgba8Color(1, 2, 3, 4), 10, 10);
        layer->setGlobalZOrder(item.globalZ);
        layer->setCameraMask(item.mask);
        scene->addChild(layer);
    }
    testkit::RecordingRenderer renderer;
    auto ordersFor = [&](Camera* camera) {
        Camera::setVisitingCamera(camera);
        scene->visit(&renderer, Mat4::IDENTITY, 0);
        Camera::setVisitingCamera(nullptr);
        std::vector<float> orders;
        for (const testkit::QueuedCommand& command : renderer.queued()) {
            EXPECT_EQ(command.kind, RenderCommand::Kind::Custom);
            EXPECT_EQ(command.groupDepth, 0);
            orders.push_back(command.globalOrder);
        }
        renderer.forget();
        return orders;
    };
    EXPECT_EQ(ordersFor(scene->getDefaultCamera()), (std::vector<float>{-7, 0, 3}));
    EXPECT_EQ(ordersFor(user), (std::vector<float>{-2, 0, 5}));
    EXPECT_EQ(ordersFor(nullptr).size(), 5u); // no camera: everything draws
}

TEST_F(SceneTest, AProjectionChangeResetsTheDefaultCamera) {
    Scene* scene = Scene::create();
    Camera* camera = scene->getDefaultCamera();
    camera->setPosition3D(Vec3(1, 2, 3));
    director->setProjection(Director::Projection::_2D);
    EXPECT_EQ(camera->getType(), Camera::Type::ORTHOGRAPHIC);
    EXPECT_EQ(camera->getPosition3D(), Vec3(0, 0, 0));
    director->setProjection(Director::Projection::_3D);
    EXPECT_EQ(camera->getType(), Camera::Type::PERSPECTIVE);
    EXPECT_FLOAT_EQ(camera->getPosition3D().z, director->getZEye());
}

} // namespace
