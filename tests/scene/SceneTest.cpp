#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/DirectorKit.h"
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

} // namespace
