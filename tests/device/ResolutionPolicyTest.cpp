#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>

#include "device/GLView.h"
#include "kit/DirectorKit.h"
#include "kit/GLTestContext.h"
#include "scene/graph/Camera.h"

using talvik2d::ResolutionPolicy;

namespace {

struct PolicyCase {
    ResolutionPolicy policy;
    float scaleX, scaleY;
    float viewportX, viewportY, viewportW, viewportH;
    float designW, designH; // after fitting (FIXED_* rewrite one side)
    float visibleW, visibleH;
    float visibleX, visibleY;
};

void PrintTo(const PolicyCase& c, std::ostream* os) { *os << "policy " << static_cast<int>(c.policy); }

class ResolutionPolicyTest : public testkit::DirectorTest, public ::testing::WithParamInterface<PolicyCase> {};

// Frame 1136 x 640 (a wide phone) with a 960 x 640 design.
const PolicyCase kCases[] = {
    {ResolutionPolicy::EXACT_FIT, 1136.0f / 960, 1.0f, 0, 0, 1136, 640, 960, 640, 960, 640, 0, 0},
    {ResolutionPolicy::NO_BORDER, 1136.0f / 960, 1136.0f / 960, 0, -58.6667f, 1136, 757.3333f, 960, 640, 960, 540.8451f,
     0, 49.5775f},
    {ResolutionPolicy::SHOW_ALL, 1.0f, 1.0f, 88, 0, 960, 640, 960, 640, 960, 640, 0, 0},
    {ResolutionPolicy::FIXED_HEIGHT, 1.0f, 1.0f, 0, 0, 1136, 640, 1136, 640, 1136, 640, 0, 0},
    {ResolutionPolicy::FIXED_WIDTH, 1136.0f / 960, 1136.0f / 960, 0, -0.0917f, 1136, 640.1833f, 960, 541, 960, 541, 0,
     0},
};

TEST_P(ResolutionPolicyTest, FitsTheDesignOntoTheFrame) {
    const PolicyCase& c = GetParam();
    view->setFrameSize(1136, 640);
    view->setDesignResolutionSize(960, 640, c.policy);

    const float eps = 0.01f;
    EXPECT_EQ(view->getResolutionPolicy(), c.policy);
    EXPECT_NEAR(view->getScaleX(), c.scaleX, 1e-4f);
    EXPECT_NEAR(view->getScaleY(), c.scaleY, 1e-4f);
    const talvik2d::Rect& vp = view->getViewPortRect();
    EXPECT_NEAR(vp.origin.x, c.viewportX, eps);
    EXPECT_NEAR(vp.origin.y, c.viewportY, eps);
    EXPECT_NEAR(vp.size.width, c.viewportW, eps);
    EXPECT_NEAR(vp.size.height, c.viewportH, eps);
    EXPECT_FLOAT_EQ(view->getDesignResolutionSize().width, c.designW);
    EXPECT_FLOAT_EQ(view->getDesignResolutionSize().height, c.designH);
    EXPECT_NEAR(view->getVisibleSize().width, c.visibleW, eps);
    EXPECT_NEAR(view->getVisibleSize().height, c.visibleH, eps);
    EXPECT_NEAR(view->getVisibleOrigin().x, c.visibleX, eps);
    EXPECT_NEAR(view->getVisibleOrigin().y, c.visibleY, eps);
    const talvik2d::Rect visible = view->getVisibleRect();
    EXPECT_NEAR(visible.origin.y, c.visibleY, eps);
    EXPECT_NEAR(visible.size.height, c.visibleH, eps);

    // The director's window is the fitted design.
    EXPECT_FLOAT_EQ(director->getWinSize().width, c.designW);
    EXPECT_FLOAT_EQ(director->getWinSize().height, c.designH);
}

INSTANTIATE_TEST_SUITE_P(FivePolicies, ResolutionPolicyTest, ::testing::ValuesIn(kCases));

using DesignResolutionTest = testkit::DirectorTest;

TEST_F(DesignResolutionTest, FrameSizeAloneRecomputesNothing) {
    view->setFrameSize(1136, 640);
    view->setDesignResolutionSize(960, 640, ResolutionPolicy::SHOW_ALL);
    ASSERT_FLOAT_EQ(view->getViewPortRect().origin.x, 88);

    view->setFrameSize(2272, 1280);
    EXPECT_FLOAT_EQ(view->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(view->getViewPortRect().origin.x, 88);
    EXPECT_FLOAT_EQ(view->getDesignResolutionSize().width, 2272); // the design follows the frame

    view->setDesignResolutionSize(960, 640, ResolutionPolicy::SHOW_ALL);
    EXPECT_FLOAT_EQ(view->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(view->getViewPortRect().origin.x, 176);
}

TEST_F(DesignResolutionTest, ZeroDesignIsRefusedAndZeroFrameChangesNoScale) {
    view->setFrameSize(1136, 640);
    view->setDesignResolutionSize(960, 640, ResolutionPolicy::NO_BORDER);
    const float scale = view->getScaleX();

    view->setDesignResolutionSize(0, 640, ResolutionPolicy::SHOW_ALL);
    view->setDesignResolutionSize(960, 0, ResolutionPolicy::SHOW_ALL);
    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::NO_BORDER);
    EXPECT_FLOAT_EQ(view->getDesignResolutionSize().width, 960);

    view->setFrameSize(0, 640);
    view->setDesignResolutionSize(480, 320, ResolutionPolicy::SHOW_ALL);
    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::SHOW_ALL); // stored
    EXPECT_FLOAT_EQ(view->getScaleX(), scale);                          // but nothing recomputed
    EXPECT_NEAR(view->getViewPortRect().origin.y, -58.6667f, 0.01f);
}

TEST_F(DesignResolutionTest, ViewportInPointsBecomesTheCamerasDefaultViewport) {
    view->setFrameSize(1136, 640);
    view->setDesignResolutionSize(960, 640, ResolutionPolicy::NO_BORDER);
    view->setViewPortInPoints(10, 20, 100, 50);
    const talvik2d::Camera::Viewport& vp = talvik2d::Camera::getDefaultViewport();
    const float s = 1136.0f / 960;
    EXPECT_NEAR(vp._left, 10 * s, 1e-3f);
    EXPECT_NEAR(vp._bottom, 20 * s - 58.6667f, 0.01f);
    EXPECT_NEAR(vp._width, 100 * s, 1e-3f);
    EXPECT_NEAR(vp._height, 50 * s, 1e-3f);
}

// Scissor rectangles go to GL in pixels and come back in design units.
class ScissorTest : public testkit::GLTest {
protected:
    void SetUp() override {
        testkit::GLTest::SetUp();
        director = talvik2d::Director::getInstance();
        view = new testkit::HeadlessView(1136, 640);
        director->setOpenGLView(view);
        view->release();
    }
    void TearDown() override {
        glDisable(GL_SCISSOR_TEST);
        talvik2d::Director::getInstance()->end();
        talvik2d::Director::getInstance()->mainLoop();
        talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
    talvik2d::Director* director = nullptr;
    testkit::HeadlessView* view = nullptr;
};

TEST_F(ScissorTest, PointsToPixelsAndBack) {
    view->setDesignResolutionSize(480, 320, ResolutionPolicy::SHOW_ALL); // scale 2, viewport x 88
    view->setScissorInPoints(10.7f, 20, 100, 50.3f);
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 109); // 10.7 x 2 + 88, truncated
    EXPECT_EQ(box[1], 40);
    EXPECT_EQ(box[2], 200);
    EXPECT_EQ(box[3], 100); // 100.6 truncated

    const talvik2d::Rect r = view->getScissorRect();
    EXPECT_FLOAT_EQ(r.origin.x, 10.5f);
    EXPECT_FLOAT_EQ(r.origin.y, 20);
    EXPECT_FLOAT_EQ(r.size.width, 100);
    EXPECT_FLOAT_EQ(r.size.height, 50);

    EXPECT_FALSE(view->isScissorEnabled());
    glEnable(GL_SCISSOR_TEST);
    EXPECT_TRUE(view->isScissorEnabled());
}

} // namespace
