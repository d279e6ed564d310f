#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kit/DirectorKit.h"
#include "scene/graph/Camera.h"

using namespace talvik2d;

namespace {

class ProjectionTest : public testkit::DirectorTest {};

TEST_F(ProjectionTest, TwoDimensionalIsTheWindowsOrthographicVolume) {
    director->setProjection(Director::Projection::_2D);
    Mat4 expected;
    Mat4::createOrthographicOffCenter(0, 960, 0, 640, -1024, 1024, &expected);
    EXPECT_EQ(director->getMatrix(MatrixStackType::PROJECTION), expected);
    EXPECT_EQ(director->getMatrix(MatrixStackType::MODELVIEW), Mat4::IDENTITY);
    EXPECT_EQ(director->getProjection(), Director::Projection::_2D);

    // The window's top left is the GL top left, and the other way round.
    const Vec2 gl = director->convertToGL(Vec2(0, 0));
    EXPECT_NEAR(gl.x, 0, 1e-3);
    EXPECT_NEAR(gl.y, 640, 1e-3);
    const Vec2 ui = director->convertToUI(Vec2(0, 640));
    EXPECT_NEAR(ui.x, 0, 1e-3);
    EXPECT_NEAR(ui.y, 0, 1e-3);
}

TEST_F(ProjectionTest, ThreeDimensionalLooksAtTheWindowFromTheEyeDistance) {
    director->setProjection(Director::Projection::_3D);
    const float zeye = director->getZEye();
    EXPECT_NEAR(zeye, 553.35f, 0.01f);
    Mat4 perspective;
    Mat4::createPerspective(60, 960.0f / 640, 10, zeye + 320, &perspective);
    Mat4 lookAt;
    Mat4::createLookAt(Vec3(480, 320, zeye), Vec3(480, 320, 0), Vec3(0, 1, 0), &lookAt);
    EXPECT_EQ(director->getMatrix(MatrixStackType::PROJECTION), perspective * lookAt);
    EXPECT_EQ(director->getMatrix(MatrixStackType::MODELVIEW), Mat4::IDENTITY);
    // The far plane lies half a window height behind the z = 0 plane.
    Vec4 farCentre = director->getMatrix(MatrixStackType::PROJECTION) * Vec4(480, 320, -320, 1);
    EXPECT_NEAR(farCentre.z / farCentre.w, 1.0f, 1e-4);
}

TEST_F(ProjectionTest, WindowAndGLCoordinatesRoundTrip) {
    const std::vector<Vec2> points = {Vec2(0, 0), Vec2(480, 320), Vec2(17.5f, 600), Vec2(959, 1), Vec2(300, 123)};
    for (Director::Projection projection : {Director::Projection::_2D, Director::Projection::_3D}) {
        director->setProjection(projection);
        for (const Vec2& p : points) {
            const Vec2 back = director->convertToUI(director->convertToGL(p));
            EXPECT_NEAR(back.x, p.x, 1e-2) << static_cast<int>(projection);
            EXPECT_NEAR(back.y, p.y, 1e-2) << static_cast<int>(projection);
        }
        // The centre stays the centre, y flips about it.
        const Vec2 centre = director->convertToGL(Vec2(480, 320));
        EXPECT_NEAR(centre.x, 480, 1e-2);
        EXPECT_NEAR(centre.y, 320, 1e-2);
        const Vec2 nearTop = director->convertToGL(Vec2(480, 20));
        EXPECT_GT(nearTop.y, 600);
    }
}

TEST_F(ProjectionTest, CustomProjectionLeavesTheStacksAlone) {
    Mat4 mine;
    Mat4::createScale(2, 3, 4, &mine);
    director->loadMatrix(MatrixStackType::PROJECTION, mine);
    director->loadMatrix(MatrixStackType::MODELVIEW, mine);
    director->setProjection(Director::Projection::CUSTOM);
    EXPECT_EQ(director->getMatrix(MatrixStackType::PROJECTION), mine);
    EXPECT_EQ(director->getMatrix(MatrixStackType::MODELVIEW), mine);
    EXPECT_EQ(director->getProjection(), Director::Projection::CUSTOM);
}

TEST_F(ProjectionTest, MatrixStacksPushCopiesAndNeverLoseTheirLastMatrix) {
    Mat4 a, b;
    Mat4::createTranslation(1, 2, 3, &a);
    Mat4::createScale(5, 5, 5, &b);
    const Mat4 projection = director->getMatrix(MatrixStackType::PROJECTION);

    director->loadMatrix(MatrixStackType::TEXTURE, a);
    director->pushMatrix(MatrixStackType::TEXTURE);
    EXPECT_EQ(director->getMatrix(MatrixStackType::TEXTURE), a);
    director->multiplyMatrix(MatrixStackType::TEXTURE, b);
    EXPECT_EQ(director->getMatrix(MatrixStackType::TEXTURE), a * b);
    director->loadIdentityMatrix(MatrixStackType::TEXTURE);
    EXPECT_EQ(director->getMatrix(MatrixStackType::TEXTURE), Mat4::IDENTITY);
    director->popMatrix(MatrixStackType::TEXTURE);
    EXPECT_EQ(director->getMatrix(MatrixStackType::TEXTURE), a);
    director->popMatrix(MatrixStackType::TEXTURE); // the last one stays
    EXPECT_EQ(director->getMatrix(MatrixStackType::TEXTURE), a);
    // The other stacks were not touched.
    EXPECT_EQ(director->getMatrix(MatrixStackType::PROJECTION), projection);

    // An unknown stack changes nothing; reading it reads the model-view stack.
    const auto unknown = static_cast<MatrixStackType>(3);
    director->loadMatrix(MatrixStackType::MODELVIEW, b);
    director->pushMatrix(unknown);
    director->loadMatrix(unknown, a);
    director->popMatrix(MatrixStackType::MODELVIEW); // would drop a pushed copy if the push had landed here
    EXPECT_EQ(director->getMatrix(MatrixStackType::MODELVIEW), b);
    EXPECT_EQ(director->getMatrix(unknown), b);

    director->resetMatrixStack();
    for (MatrixStackType type : {MatrixStackType::MODELVIEW, MatrixStackType::PROJECTION, MatrixStackType::TEXTURE})
        EXPECT_EQ(director->getMatrix(type), Mat4::IDENTITY);
}

TEST_F(ProjectionTest, TheDesignResolutionBecomesTheWindowSize) {
    view->setFrameSize(960, 640);
    view->setDesignResolutionSize(480, 320, ResolutionPolicy::SHOW_ALL);
    EXPECT_EQ(director->getWinSize().width, 480);
    EXPECT_EQ(director->getWinSize().height, 320);
    // Applying the projection set the cameras' viewport in pixels of the frame.
    const Camera::Viewport& viewport = Camera::getDefaultViewport();
    EXPECT_EQ(viewport._left, 0);
    EXPECT_EQ(viewport._bottom, 0);
    EXPECT_EQ(viewport._width, 960);
    EXPECT_EQ(viewport._height, 640);
    EXPECT_NEAR(director->getZEye(), 320 / 1.1566f, 1e-3);

    director->setContentScaleFactor(2);
    EXPECT_EQ(director->getWinSizeInPixels().width, 960);
    EXPECT_EQ(director->getWinSizeInPixels().height, 640);
    EXPECT_EQ(director->getVisibleSize().width, 480);
}

struct PolicyCase {
    ResolutionPolicy policy;
    float scaleX, scaleY;
    float viewportX, viewportY;
    float designW, designH;
    float visibleOriginY, visibleH;
};

class DesignResolutionTest : public testkit::DirectorTest, public ::testing::WithParamInterface<PolicyCase> {};

TEST_P(DesignResolutionTest, FitsTheDesignOntoTheFrame) {
    const PolicyCase& c = GetParam();
    view->setFrameSize(1136, 640);
    view->setDesignResolutionSize(960, 640, c.policy);
    EXPECT_NEAR(view->getScaleX(), c.scaleX, 1e-4);
    EXPECT_NEAR(view->getScaleY(), c.scaleY, 1e-4);
    EXPECT_NEAR(view->getViewPortRect().origin.x, c.viewportX, 1e-2);
    EXPECT_NEAR(view->getViewPortRect().origin.y, c.viewportY, 1e-2);
    EXPECT_NEAR(director->getWinSize().width, c.designW, 1e-3);
    EXPECT_NEAR(director->getWinSize().height, c.designH, 1e-3);
    EXPECT_NEAR(director->getVisibleOrigin().y, c.visibleOriginY, 1e-2);
    EXPECT_NEAR(director->getVisibleSize().height, c.visibleH, 1e-2);
}

INSTANTIATE_TEST_SUITE_P(Policies, DesignResolutionTest,
                         ::testing::Values(PolicyCase{ResolutionPolicy::EXACT_FIT, 1.18333f, 1, 0, 0, 960, 640, 0, 640},
                                           PolicyCase{ResolutionPolicy::NO_BORDER, 1.18333f, 1.18333f, 0, -58.67f, 960,
                                                      640, 49.58f, 540.85f},
                                           PolicyCase{ResolutionPolicy::SHOW_ALL, 1, 1, 88, 0, 960, 640, 0, 640},
                                           PolicyCase{ResolutionPolicy::FIXED_HEIGHT, 1, 1, 0, 0, 1136, 640, 0, 640},
                                           PolicyCase{ResolutionPolicy::FIXED_WIDTH, 1.18333f, 1.18333f, 0, -0.09f, 960,
                                                      541, 0, 541}));

TEST(ProjectionWithoutView, SizesAreZeroAndPointsPassThrough) {
    Director* director = Director::getInstance();
    ASSERT_EQ(director->getOpenGLView(), nullptr);
    EXPECT_EQ(director->getVisibleSize().width, 0);
    EXPECT_EQ(director->getVisibleSize().height, 0);
    EXPECT_EQ(director->getVisibleOrigin(), Vec2(0, 0));
    EXPECT_EQ(director->getWinSize().width, 0);
    EXPECT_EQ(director->convertToGL(Vec2(3, 4)), Vec2(3, 4));
    // The projection read at start waits for a view.
    EXPECT_EQ(director->getProjection(), Director::Projection::_3D);
    EXPECT_EQ(director->getMatrix(MatrixStackType::PROJECTION), Mat4::IDENTITY);
    director->end();
    director->mainLoop();
}

} // namespace
