#include <gtest/gtest.h>

#include <cmath>

#include "kit/DirectorKit.h"
#include "scene/graph/AmbientLight.h"
#include "scene/graph/DirectionLight.h"
#include "scene/graph/PointLight.h"
#include "scene/graph/Scene.h"
#include "scene/graph/SpotLight.h"

using namespace talvik2d;

namespace {

class LightTest : public testkit::DirectorTest {};

void expectVecNear(const Vec3& actual, const Vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST_F(LightTest, LightsJoinTheirScenesListWhileEnteredAndOnlyOnce) {
    Scene* scene = Scene::create();
    Node* holder = Node::create();
    scene->addChild(holder);
    scene->onEnter();
    PointLight* light = PointLight::create(Vec3(1, 2, 3), Rgb8Color(10, 20, 30), 50);
    holder->addChild(light);
    EXPECT_EQ(scene->getLights(), std::vector<BaseLight*>{light});
    light->onEnter(); // entering again does not list it twice
    EXPECT_EQ(scene->getLights().size(), 1u);
    light->removeFromParent();
    EXPECT_TRUE(scene->getLights().empty());
    scene->onExit();

    // Under a node that is not in a scene it registers nowhere.
    Node* loose = Node::create();
    loose->onEnter();
    AmbientLight* ambient = AmbientLight::create(Rgb8Color(1, 2, 3));
    loose->addChild(ambient);
    EXPECT_TRUE(ambient->isRunning());
    EXPECT_EQ(ambient->getScene(), nullptr);
    loose->onExit();
}

TEST_F(LightTest, DirectionsSetTheRotationAndReadBackFromTheTransform) {
    DirectionLight* forward = DirectionLight::create(Vec3(0, 0, -1), Rgb8Color(255, 255, 255));
    expectVecNear(forward->getRotation3D(), Vec3(0, 0, 0));
    expectVecNear(forward->getDirection(), Vec3(0, 0, -1));

    DirectionLight* down = DirectionLight::create(Vec3(0, -1, 0), Rgb8Color(255, 255, 255));
    EXPECT_NEAR(down->getRotation3D().x, -90, 1e-4f);
    expectVecNear(down->getDirection(), Vec3(0, -1, 0));

    // Any direction reads back normalised, also through a turned parent in world terms.
    DirectionLight* slanted = DirectionLight::create(Vec3(1, -1, -1), Rgb8Color(0, 0, 0));
    const float k = 1.0f / std::sqrt(3.0f);
    expectVecNear(slanted->getDirection(), Vec3(k, -k, -k));
    Node* parent = Node::create();
    parent->setRotation3D(Vec3(0, 180, 0));
    parent->addChild(slanted);
    expectVecNear(slanted->getDirectionInWorld(), Vec3(-k, -k, k));
    EXPECT_EQ(slanted->getLightType(), LightType::DIRECTIONAL);
}

TEST_F(LightTest, KindsKeepTheirCreationValues) {
    SpotLight* spot = SpotLight::create(Vec3(0, 0, -1), Vec3(4, 5, 6), Rgb8Color(1, 2, 3), 0.0f, 0.5f, 70);
    EXPECT_EQ(spot->getLightType(), LightType::SPOT);
    EXPECT_EQ(spot->getCosInnerAngle(), 1.0f);
    EXPECT_FLOAT_EQ(spot->getCosOuterAngle(), std::cos(0.5f));
    EXPECT_EQ(spot->getRange(), 70);
    EXPECT_EQ(spot->getPosition3D(), Vec3(4, 5, 6));
    EXPECT_EQ(spot->getColor(), Rgb8Color(1, 2, 3));
    EXPECT_EQ(spot->getIntensity(), 1.0f);
    EXPECT_EQ(spot->getLightFlag(), LightFlag::LIGHT0);
    EXPECT_TRUE(spot->isEnabled());

    PointLight* point = PointLight::create(Vec3(7, 8, 9), Rgb8Color(4, 5, 6), 12);
    EXPECT_EQ(point->getLightType(), LightType::POINT);
    EXPECT_EQ(point->getRange(), 12);
    EXPECT_EQ(point->getPosition3D(), Vec3(7, 8, 9));
    EXPECT_EQ(AmbientLight::create(Rgb8Color(9, 9, 9))->getDisplayedColor(), Rgb8Color(9, 9, 9));
}

} // namespace
