#include <gtest/gtest.h>

#include <functional>

#include "kit/DirectorKit.h"
#include "runtime/AutoreleasePool.h"
#include "scene/graph/Camera.h"
#include "scene/graph/CameraBackgroundColorBrush.h"
#include "scene/graph/CameraBackgroundSkyBoxBrush.h"
#include "scene/graph/Scene.h"

using namespace talvik2d;

namespace {

class CameraTest : public testkit::DirectorTest {};

void expectMatrixNear(const Mat4& actual, const Mat4& expected, float tolerance) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
}

TEST_F(CameraTest, DefaultCameraUnder2DIsTheWindowsOrthographicVolume) {
    director->setProjection(Director::Projection::_2D);
    Camera* camera = Camera::create();
    Mat4 expected;
    Mat4::createOrthographicOffCenter(0, 960, 0, 640, -1024, 1024, &expected);
    EXPECT_EQ(camera->getProjectionMatrix(), expected);
    EXPECT_EQ(camera->getPosition3D(), Vec3(0, 0, 0));
    EXPECT_EQ(camera->getType(), Camera::Type::ORTHOGRAPHIC);
    EXPECT_EQ(camera->getDepth(), 0);
    EXPECT_EQ(camera->getRenderOrder(), 32512);
    expectMatrixNear(camera->getViewProjectionMatrix(), director->getMatrix(MatrixStackType::PROJECTION), 1e-6f);

    const Vec2 gl = camera->projectGL(Vec3(480, 320, 0));
    EXPECT_NEAR(gl.x, 480, 1e-3);
    EXPECT_NEAR(gl.y, 320, 1e-3);
    // Window coordinates run downwards.
    const Vec2 window = camera->project(Vec3(100, 600, 0));
    EXPECT_NEAR(window.x, 100, 1e-3);
    EXPECT_NEAR(window.y, 40, 1e-3);
}

TEST_F(CameraTest, DefaultCameraUnder3DLooksDownAtTheWindowCentre) {
    ASSERT_EQ(director->getProjection(), Director::Projection::_3D);
    Camera* camera = Camera::create();
    const float zeye = director->getZEye();
    EXPECT_NEAR(zeye, 640 / 1.1566f, 1e-3);
    const Vec3 position = camera->getPosition3D();
    EXPECT_FLOAT_EQ(position.x, 480);
    EXPECT_FLOAT_EQ(position.y, 320);
    EXPECT_FLOAT_EQ(position.z, zeye);
    Mat4 perspective;
    Mat4::createPerspective(60, 1.5f, 10, zeye + 320, &perspective);
    EXPECT_EQ(camera->getProjectionMatrix(), perspective);
    EXPECT_EQ(camera->getType(), Camera::Type::PERSPECTIVE);
    // Same view as the director's own 3D projection.
    expectMatrixNear(camera->getViewProjectionMatrix(), director->getMatrix(MatrixStackType::PROJECTION), 1e-5f);

    // The z = 0 plane fills the window (to within a pixel: the eye distance h / 1.1566 is a rounded
    // h / (2 tan 30)); the centre is exact.
    const Vec2 centre = camera->projectGL(Vec3(480, 320, 0));
    EXPECT_NEAR(centre.x, 480, 1e-3);
    EXPECT_NEAR(centre.y, 320, 1e-3);
    for (const Vec2& p : {Vec2(0, 0), Vec2(960, 640), Vec2(123, 456)}) {
        const Vec2 gl = camera->projectGL(Vec3(p.x, p.y, 0));
        EXPECT_NEAR(gl.x, p.x, 1.0);
        EXPECT_NEAR(gl.y, p.y, 1.0);
    }
    EXPECT_NEAR(camera->getDepthInView(Mat4::IDENTITY), zeye, 1e-3);
    Mat4 behind;
    Mat4::createTranslation(480, 320, -100, &behind);
    EXPECT_NEAR(camera->getDepthInView(behind), zeye + 100, 1e-3);
}

TEST_F(CameraTest, UnprojectPutsDepthZeroOnTheNearAndOneOnTheFarPlane) {
    Camera* camera = Camera::create();
    const float zeye = director->getZEye();
    const Vec3 nearPoint = camera->unproject(Vec3(480, 320, 0));
    const Vec3 farPoint = camera->unproject(Vec3(480, 320, 1));
    EXPECT_NEAR(nearPoint.z, zeye - 10, 1e-2);
    EXPECT_NEAR(farPoint.z, zeye - (zeye + 320), 0.5);
    EXPECT_NEAR(nearPoint.x, 480, 1e-2);
    EXPECT_NEAR(nearPoint.y, 320, 1e-2);

    // A window point unprojects onto the ray that projects back to it; y runs down in window terms only.
    const Vec3 down = camera->unproject(Vec3(100, 40, 0.5f));
    const Vec2 backDown = camera->project(down);
    EXPECT_NEAR(backDown.x, 100, 1e-2);
    EXPECT_NEAR(backDown.y, 40, 1e-2);
    const Vec3 up = camera->unprojectGL(Vec3(100, 40, 0.5f));
    const Vec2 backUp = camera->projectGL(up);
    EXPECT_NEAR(backUp.x, 100, 1e-2);
    EXPECT_NEAR(backUp.y, 40, 1e-2);
}

// A script may register a camera with a scene it is not under: whichever of the two goes first, the other
// keeps no pointer to it (the scene's list was walked after the camera was freed, and the camera's exit
// touched a freed scene).
TEST_F(CameraTest, ACameraAndTheSceneItIsRegisteredWithOutliveEachOther) {
    Scene* first = Scene::create();
    first->retain();
    Camera* gone = Camera::createPerspective(45, 1, 1, 100);
    gone->retain();
    gone->setScene(first);
    ASSERT_EQ(gone->getRegisteredScene(), first);
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); // only this test holds them now
    const size_t withIt = first->getCameras().size();
    gone->release();
    EXPECT_EQ(first->getCameras().size(), withIt - 1);
    for (Camera* camera : first->getCameras()) EXPECT_NE(camera->getRegisteredScene(), nullptr);

    Camera* stays = Camera::createPerspective(45, 1, 1, 100);
    stays->retain();
    stays->setScene(first);
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    first->release();
    EXPECT_EQ(stays->getRegisteredScene(), nullptr);
    Scene* second = Scene::create();
    stays->setScene(second);
    EXPECT_EQ(stays->getRegisteredScene(), second);
    stays->setScene(nullptr);
    stays->release();
}

TEST_F(CameraTest, PerspectiveCameraRendersBeforeTheDefaultOne) {
    Camera* custom = Camera::createPerspective(45, 1, 1, 100);
    EXPECT_EQ(custom->getDepth(), -1);
    EXPECT_EQ(custom->getRenderOrder(), 32511);
    Camera* ortho = Camera::createOrthographic(100, 50, -1, 1);
    Mat4 expected;
    Mat4::createOrthographicOffCenter(0, 100, 0, 50, -1, 1, &expected);
    EXPECT_EQ(ortho->getProjectionMatrix(), expected);
}

TEST_F(CameraTest, ViewFollowsTheWorldTransformAndLookAt) {
    Camera* camera = Camera::createPerspective(60, 1, 1, 100);
    camera->setPosition3D(Vec3(10, 0, 0));
    camera->lookAt(Vec3(0, 0, 0), Vec3(0, 1, 0));
    Vec3 origin;
    camera->getViewMatrix().transformPoint(Vec3(0, 0, 0), &origin);
    EXPECT_NEAR(origin.x, 0, 1e-4);
    EXPECT_NEAR(origin.y, 0, 1e-4);
    EXPECT_NEAR(origin.z, -10, 1e-4);

    // Moving a parent moves the view.
    Node* rig = Node::create();
    rig->addChild(camera);
    rig->setPosition3D(Vec3(0, 5, 0));
    camera->getViewMatrix().transformPoint(Vec3(0, 5, 0), &origin);
    EXPECT_NEAR(origin.z, -10, 1e-4);
    EXPECT_NEAR(origin.y, 0, 1e-4);

    Mat4 shift;
    Mat4::createTranslation(0.5f, 0, 0, &shift);
    const Mat4 before = camera->getViewProjectionMatrix();
    camera->setAdditionalProjection(shift);
    expectMatrixNear(camera->getViewProjectionMatrix(), shift * before, 1e-5f);
}

// The view is kept while no transform above the camera changed; every kind of change must reach it.
TEST_F(CameraTest, ViewFollowsEveryChangeAboveTheCamera) {
    struct Rig {
        Node* top;
        Node* grand;
        Node* parent;
        Camera* camera;
    };
    struct Case {
        const char* label;
        std::function<void(Rig&)> change;
    } cases[] = {
        {"the camera moves", [](Rig& r) { r.camera->setPosition3D(Vec3(1, 2, 3)); }},
        {"the parent moves", [](Rig& r) { r.parent->setPosition(40, -8); }},
        {"the grandparent turns", [](Rig& r) { r.grand->setRotation(25); }},
        {"the grandparent scales", [](Rig& r) { r.grand->setScale(2.0f); }},
        {"the parent's matrix is set",
         [](Rig& r) {
             Mat4 m;
             Mat4::createTranslation(3, 4, 5, &m);
             r.parent->setNodeToParentTransform(m);
         }},
        {"the parent gets an additional transform",
         [](Rig& r) {
             Mat4 m;
             Mat4::createScale(1, 3, 1, &m);
             r.parent->setAdditionalTransform(&m);
         }},
        {"the camera leaves its parent", [](Rig& r) { r.camera->removeFromParent(); }},
        {"the parent moves to another ancestor",
         [](Rig& r) {
             r.parent->retain();
             r.parent->removeFromParent();
             r.top->addChild(r.parent);
             r.parent->release();
         }},
        {"the topmost ancestor is destroyed",
         [](Rig& r) {
             r.top->release(); // the only reference: it goes, and the grandparent loses its parent
             r.top = nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Rig rig;
        rig.top = new testkit::Recording<Node>(&log, "top");
        rig.top->setPosition(-30, 12);
        rig.grand = Node::create();
        rig.grand->setPosition(100, 50);
        rig.grand->setRotation(10);
        rig.top->addChild(rig.grand);
        rig.parent = Node::create();
        rig.parent->setPosition(5, 7);
        rig.grand->addChild(rig.parent);
        rig.camera = Camera::createOrthographic(960, 640, -1024, 1024);
        rig.parent->addChild(rig.camera);
        const Mat4 before = rig.camera->getViewMatrix();
        EXPECT_EQ(before, rig.camera->getNodeToWorldTransform().getInversed());
        c.change(rig);
        const Mat4 expected = rig.camera->getNodeToWorldTransform().getInversed();
        EXPECT_NE(expected, before);
        EXPECT_EQ(rig.camera->getViewMatrix(), expected);
        EXPECT_EQ(rig.camera->getViewProjectionMatrix(), rig.camera->getProjectionMatrix() * expected);
        if (rig.top) rig.top->release();
    }
}

TEST_F(CameraTest, EnteringAndLeavingASceneRegistersTheCameraOnce) {
    Scene* scene = Scene::create();
    Camera* extra = Camera::create();
    scene->addChild(extra);
    EXPECT_TRUE(scene->getCameras().empty());
    scene->onEnter();
    EXPECT_EQ(scene->getCameras().size(), 2u);
    extra->setScene(scene);
    EXPECT_EQ(scene->getCameras().size(), 2u);
    EXPECT_EQ(extra->getRegisteredScene(), scene);
    scene->removeChild(extra);
    EXPECT_EQ(scene->getCameras(), (std::vector<Camera*>{scene->getDefaultCamera()}));
    scene->onExit();
    EXPECT_TRUE(scene->getCameras().empty());
}

} // namespace

namespace {

TEST_F(CameraTest, EachCreatorSetsTheFieldsOfItsKindAndNothingIsLeftUnset) {
    Camera* perspective = Camera::createPerspective(45, 2, 3, 400);
    EXPECT_EQ(perspective->getType(), Camera::Type::PERSPECTIVE);
    EXPECT_EQ(perspective->getFOV(), 45);
    EXPECT_EQ(perspective->getAspectRatio(), 2);
    EXPECT_EQ(perspective->getNearPlane(), 3);
    EXPECT_EQ(perspective->getFarPlane(), 400);
    EXPECT_EQ(perspective->getZoomX(), 0);

    Camera* ortho = Camera::createOrthographic(100, 50, -5, 5);
    EXPECT_EQ(ortho->getType(), Camera::Type::ORTHOGRAPHIC);
    EXPECT_EQ(ortho->getZoomX(), 100);
    EXPECT_EQ(ortho->getZoomY(), 50);
    EXPECT_EQ(ortho->getNearPlane(), -5);
    EXPECT_EQ(ortho->getFOV(), 0);

    // A custom projection leaves the default camera uninitialised: every field reads zero.
    director->setProjection(Director::Projection::CUSTOM);
    Camera* custom = Camera::create();
    EXPECT_EQ(static_cast<int>(custom->getType()), 0);
    EXPECT_EQ(custom->getFOV(), 0);
    EXPECT_EQ(custom->getNearPlane(), 0);
    EXPECT_EQ(custom->getFarPlane(), 0);
    EXPECT_EQ(custom->getBackgroundBrush()->getBrushType(), CameraBackgroundBrush::BrushType::DEPTH);
    director->setProjection(Director::Projection::_3D);
}

TEST_F(CameraTest, FrustumCullingFollowsTheCamerasMoves) {
    director->setProjection(Director::Projection::_2D);
    Camera* camera = Camera::create(); // the window's volume, x 0..960, y 0..640, z -1024..1024
    const AABB inside(Vec3(100, 100, 0), Vec3(200, 200, 0));
    const AABB straddling(Vec3(900, 600, -10), Vec3(1100, 700, 10));
    const AABB right(Vec3(1000, 100, 0), Vec3(1100, 200, 0));
    const AABB tooDeep(Vec3(100, 100, 2000), Vec3(200, 200, 2100));
    EXPECT_TRUE(camera->isVisibleInFrustum(inside));
    EXPECT_TRUE(camera->isVisibleInFrustum(straddling));
    EXPECT_FALSE(camera->isVisibleInFrustum(right));
    EXPECT_FALSE(camera->isVisibleInFrustum(tooDeep));
    EXPECT_FALSE(camera->isVisibleInFrustum(AABB())); // empty

    camera->setPosition(900, 0); // now x 900..1860
    EXPECT_FALSE(camera->isVisibleInFrustum(inside));
    EXPECT_TRUE(camera->isVisibleInFrustum(right));

    Frustum frustum;
    EXPECT_FALSE(frustum.isOutOfFrustum(right)); // never built: lets everything through
    ASSERT_TRUE(frustum.initFrustum(camera));
    frustum.setClipZ(false);
    EXPECT_FALSE(frustum.isOutOfFrustum(AABB(Vec3(1000, 100, 5000), Vec3(1100, 200, 5100))));
    EXPECT_FALSE(frustum.initFrustum(nullptr));
    director->setProjection(Director::Projection::_3D);
}

TEST_F(CameraTest, BrushesKeepTheirSettings) {
    CameraBackgroundColorBrush* colour =
        CameraBackgroundBrush::createColorBrush(RgbaFloatColor(1, 0, 0.25f, 0.5f), 0.3f);
    EXPECT_EQ(colour->getBrushType(), CameraBackgroundBrush::BrushType::COLOR);
    EXPECT_FLOAT_EQ(colour->getDepth(), 0.3f);
    CameraBackgroundSkyBoxBrush* sky = CameraBackgroundSkyBoxBrush::create();
    EXPECT_TRUE(sky->isValid());
    sky->setActived(false);
    EXPECT_FALSE(sky->isValid());
    EXPECT_EQ(CameraBackgroundBrush::createSkyboxBrush("missing+x.png", "b", "c", "d", "e", "f"), nullptr);

    Camera* camera = Camera::create();
    camera->setBackgroundBrush(sky);
    EXPECT_FALSE(camera->isBrushValid());
    camera->setBackgroundBrush(nullptr);
    EXPECT_FALSE(camera->isBrushValid());
    camera->clearBackground(); // nothing to clear with: no crash
}

} // namespace
