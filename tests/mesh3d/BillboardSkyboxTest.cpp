// Billboards turning to a turned camera in both modes, and sky boxes that follow the camera's turn but
// not its moves: transforms, read-back frames and the GL state they leave.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kit/GLRecorder.h"
#include "mesh3d/Scene64Test.h"
#include "mesh3d/BillBoard.h"
#include "mesh3d/Skybox.h"
#include "renderer/TextureCube.h"
#include "scene/graph/Camera.h"
#include "scene/graph/Scene.h"

using namespace talvik2d;

namespace skytest {

std::string image(const std::string& name) { return testkit::fixturePath("terrain/" + name); }

Vec3 axis(const Mat4& m, int column) {
    Vec3 v(m.m[column * 4], m.m[column * 4 + 1], m.m[column * 4 + 2]);
    return v;
}

void expectNear(const Vec3& a, const Vec3& b, const std::string& what, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

class BillboardSkyboxTest : public modeltest::Scene64Test {
protected:
    Scene* sceneWithCamera(const Vec3& position, const Vec3& target) {
        Scene* scene = Scene::create();
        camera = Camera::createPerspective(60, 1, 0.5f, 500);
        camera->setCameraFlag(CameraFlag::USER1);
        camera->setDepth(1);
        camera->setPosition3D(position);
        camera->lookAt(target);
        scene->addChild(camera);
        return scene;
    }
    void add(Scene* scene, Node* node) {
        node->setCameraMask(static_cast<unsigned short>(CameraFlag::USER1));
        scene->addChild(node);
    }
    Camera* camera = nullptr;
};

TEST_F(BillboardSkyboxTest, BillboardsFaceTheCameraPositionOrItsPlane) {
    Scene* scene = sceneWithCamera(Vec3(12, 0, 12), Vec3(0, 0, 0)); // turned 45 degrees
    BillBoard* towards[2] = {BillBoard::create(image("detail_red.png")), BillBoard::create(image("detail_red.png"))};
    BillBoard* level[2] = {BillBoard::create(image("detail_green.png"), BillBoard::Mode::FaceCameraPlane),
                           BillBoard::create(image("detail_green.png"), BillBoard::Mode::FaceCameraPlane)};
    const Vec3 places[2] = {Vec3(-4, 2, 0), Vec3(4, 2, 0)};
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(towards[i], nullptr);
        ASSERT_NE(level[i], nullptr);
        towards[i]->setPosition3D(places[i]);
        level[i]->setPosition3D(places[i] - Vec3(0, 5, 0));
        add(scene, towards[i]);
        add(scene, level[i]);
    }
    towards[0]->setScaleX(2);
    towards[0]->setRotation3D(Vec3(0, 0, 45)); // no effect on the drawn orientation
    drawFrame(scene);

    const Vec3 cameraPosition(12, 0, 12);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("billboard " + std::to_string(i));
        // Its +z axis points back at the camera position, with its world position kept.
        const Mat4& facing = towards[i]->getBillboardTransform();
        Vec3 back = axis(facing, 2);
        back.normalize();
        Vec3 toCamera = cameraPosition - places[i];
        toCamera.normalize();
        expectNear(back, toCamera, "faces the camera position");
        Vec3 centre;
        facing.transformPoint(Vec3(2, 2, 0), &centre); // the anchor of a 4 x 4 sprite
        expectNear(centre, places[i], "the anchor stays where it was");
        // In the plane mode both share the camera's backward axis.
        Vec3 plane = axis(level[i]->getBillboardTransform(), 2);
        plane.normalize();
        expectNear(plane, Vec3(std::sqrt(0.5f), 0, std::sqrt(0.5f)), "faces the camera plane");
    }
    EXPECT_NEAR(axis(towards[0]->getBillboardTransform(), 0).length(), 2, 1e-4f) << "the scale stays";
    EXPECT_NEAR(axis(towards[1]->getBillboardTransform(), 0).length(), 1, 1e-4f);
    EXPECT_TRUE(testkit::matchesGoldenImage("billboards_turned_camera_64x64", readFrame(), 8, 0.01));

    towards[1]->setMode(BillBoard::Mode::FaceCameraPlane);
    EXPECT_EQ(towards[1]->getMode(), BillBoard::Mode::FaceCameraPlane) << "at once";
    drawFrame();
    Vec3 now = axis(towards[1]->getBillboardTransform(), 2);
    now.normalize();
    expectNear(now, Vec3(std::sqrt(0.5f), 0, std::sqrt(0.5f)), "the new mode at the next visit");

    // With the camera at the anchor the billboard looks along the camera's own axis.
    BillBoard* close = BillBoard::create(image("detail_red.png"));
    close->setAnchorPoint(Vec2(0, 0));
    close->setPosition3D(cameraPosition);
    add(scene, close);
    drawFrame();
    Vec3 along = axis(close->getBillboardTransform(), 2);
    along.normalize();
    Vec3 cameraBack = axis(camera->getNodeToWorldTransform(), 2);
    cameraBack.normalize();
    expectNear(along, cameraBack * -1.0f, "the camera's third axis");
}

TEST_F(BillboardSkyboxTest, AnInvisibleBillboardHidesItsChildren) {
    Scene* scene = sceneWithCamera(Vec3(0, 0, 20), Vec3(0, 0, 0));
    BillBoard* parent = BillBoard::create(image("detail_red.png"));
    parent->setScale(3);
    BillBoard* child = BillBoard::create(image("detail_green.png"));
    child->setPosition3D(Vec3(2, 2, 0.1f));
    parent->addChild(child);
    add(scene, parent);
    drawFrame(scene);
    const auto shown = readFrame();
    EXPECT_GT(at(shown, 32, 32)[1], 200) << "the child in front";
    parent->setVisible(false);
    drawFrame();
    const auto hidden = readFrame();
    const uint8_t* centre = at(hidden, 32, 32);
    EXPECT_LT(centre[0] + centre[1], 40) << "neither drawn";
}

TEST_F(BillboardSkyboxTest, TheSkyTurnsWithTheCameraButNeverMoves) {
    const std::string faces[6] = {image("sky_px.png"), image("sky_nx.png"), image("sky_py.png"),
                                  image("sky_ny.png"), image("sky_pz.png"), image("sky_nz.png")};
    Skybox* sky = Skybox::create(faces[0], faces[1], faces[2], faces[3], faces[4], faces[5]);
    ASSERT_NE(sky, nullptr);
    ASSERT_NE(sky->getTexture(), nullptr);
    Scene* scene = sceneWithCamera(Vec3(0, 0, 0), Vec3(0, 0, -1));
    add(scene, sky);
    testkit::GLRecorder recorder;
    drawFrame(scene);
    const testkit::RgbaImage ahead = readFrame();
    EXPECT_EQ(at(ahead, 32, 32)[2], 255);
    EXPECT_EQ(at(ahead, 5, 60)[2], 255) << "one face fills the view";
    EXPECT_EQ(at(ahead, 32, 32)[0], 0);
    auto last = [&](const char* name) {
        auto calls = recorder.callsTo(name);
        return calls.empty() ? -1.0 : calls.back().args[0];
    };
    EXPECT_EQ(last("glDepthFunc"), 0x0203) << "less or equal";
    EXPECT_EQ(last("glCullFace"), 0x0404) << "front faces culled";

    camera->setPosition3D(Vec3(50, -20, 30));
    drawFrame();
    EXPECT_TRUE(testkit::imagesMatch(ahead, readFrame(), 0, "sky_moved")) << "a move changes nothing";

    camera->setRotation3D(Vec3(0, 90, 0));
    drawFrame();
    const auto turnedFrame = readFrame();
    const uint8_t* turned = at(turnedFrame, 32, 32);
    EXPECT_EQ(turned[0], 255) << "the +x face";
    EXPECT_EQ(turned[2], 0);

    camera->setRotation3D(Vec3(-20, 45, 0));
    drawFrame();
    EXPECT_TRUE(testkit::matchesGoldenImage("skybox_turned_64x64", readFrame(), 8, 0.01));

    sky->setColor(Rgb8Color(128, 128, 128));
    camera->setRotation3D(Vec3(0, 0, 0));
    drawFrame();
    const auto tinted = readFrame();
    EXPECT_NEAR(at(tinted, 32, 32)[2], 128, 2) << "tinted by the node's colour";
}

TEST_F(BillboardSkyboxTest, ASkyWithoutItsCubeMapIsKeptButDrawsNothing) {
    Scene* scene = sceneWithCamera(Vec3(0, 0, 0), Vec3(0, 0, -1));
    testkit::GLRecorder recorder;
    drawFrame(scene);
    const int without = recorder.count("glDrawElements");
    Skybox* broken = Skybox::create(image("sky_px.png"), image("missing.png"), image("sky_py.png"), image("sky_ny.png"),
                                    image("sky_pz.png"), image("sky_nz.png"));
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->getTexture(), nullptr);
    add(scene, broken);
    recorder.clear();
    drawFrame();
    EXPECT_EQ(recorder.count("glDrawElements"), without) << "no draw of its own";
    Skybox* bare = new Skybox();
    bare->release(); // never initialised: destroyed without a texture or buffers
}

} // namespace skytest
