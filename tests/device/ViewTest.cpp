#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include "ViewTestSupport.h"
#include "device/linux/EGLOffscreenContext.h"
#include "device/linux/ZQES2Renderer.h"
#include "kit/GLTestContext.h"

using talvik2d::GLView;
using talvik2d::GLViewImpl;
using talvik2d::Rect;
using talvik2d::ZQEAGLView;

namespace {

using ViewTest = testkit::PlatformTest;

TEST_F(ViewTest, SurfaceIsTheFrameInPixelsTruncatedToWholePointsFirst) {
    ZQEAGLView::setMainScreenScale(2.0f);
    ZQEAGLView* view =
        ZQEAGLView::viewWithFrame(Rect(0, 0, 320.6f, 480.9f), talvik2d::kEAGLColorFormatRGBA8, GL_DEPTH24_STENCIL8_OES);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->isWindow());
    EXPECT_FLOAT_EQ(view->getContentScaleFactor(), 2.0f);
    EXPECT_EQ(view->getWidth(), 640); // not 641
    EXPECT_EQ(view->getHeight(), 960);
    EXPECT_FLOAT_EQ(view->surfaceSize().width, 640);
    EXPECT_FLOAT_EQ(view->surfaceSize().height, 960);
    // Points in the view map onto the surface.
    const talvik2d::Vec2 p = view->convertPointFromViewToSurface(talvik2d::Vec2(160.3f, 240.45f));
    EXPECT_NEAR(p.x, 320, 0.01f);
    EXPECT_NEAR(p.y, 480, 0.01f);
    const Rect r = view->convertRectFromViewToSurface(Rect(0, 0, 10, 10));
    EXPECT_NEAR(r.size.width, 10 * 640 / 320.6f, 1e-3f);
}

TEST_F(ViewTest, ColourFormatNames) {
    EXPECT_EQ(ZQEAGLView::convertPixelFormat("EAGLColorFormat565"), static_cast<unsigned>(GL_RGB565));
    // Only that spelling selects 565; every other name, the RGB565 constant included, gives RGBA8.
    EXPECT_EQ(ZQEAGLView::convertPixelFormat(talvik2d::kEAGLColorFormatRGB565), static_cast<unsigned>(GL_RGBA8_OES));
    EXPECT_EQ(ZQEAGLView::convertPixelFormat(talvik2d::kEAGLColorFormatRGBA8), static_cast<unsigned>(GL_RGBA8_OES));
}

struct AttrsCase {
    talvik2d::GLContextAttrs attrs;
    const char* pixelFormat;
    unsigned depthFormat;
};

TEST_F(ViewTest, ContextAttributesChooseTheFormatsOrKeepThem) {
    const talvik2d::GLContextAttrs saved = GLView::getGLContextAttrs();
    // Each row starts from the formats the row before left.
    const AttrsCase cases[] = {
        {{8, 8, 8, 8, 24, 8}, talvik2d::kEAGLColorFormatRGBA8, GL_DEPTH24_STENCIL8_OES},
        {{5, 6, 5, 0, 0, 0}, talvik2d::kEAGLColorFormatRGB565, 0},
        {{8, 8, 8, 8, 16, 0}, talvik2d::kEAGLColorFormatRGBA8, 0},                       // depth kept
        {{4, 4, 4, 4, 24, 8}, talvik2d::kEAGLColorFormatRGBA8, GL_DEPTH24_STENCIL8_OES}, // colour kept
        {{5, 6, 5, 0, 16, 8}, talvik2d::kEAGLColorFormatRGB565, GL_DEPTH24_STENCIL8_OES},
    };
    for (const AttrsCase& c : cases) {
        GLView::setGLContextAttrs(c.attrs);
        GLViewImpl::convertAttrs();
        EXPECT_EQ(GLViewImpl::getPixelFormat(), c.pixelFormat) << c.attrs.redBits << " " << c.attrs.depthBits;
        EXPECT_EQ(GLViewImpl::getDepthFormat(), c.depthFormat) << c.attrs.redBits << " " << c.attrs.depthBits;
    }
    GLView::setGLContextAttrs(saved);
}

TEST_F(ViewTest, CreateWithRectUsesTheContextAttributesAndTheSizeInPixels) {
    const talvik2d::GLContextAttrs saved = GLView::getGLContextAttrs();
    GLView::setGLContextAttrs({8, 8, 8, 8, 24, 8});
    ZQEAGLView::setMainScreenScale(2.0f);
    GLViewImpl* view = GLViewImpl::createWithRect("ignored", Rect(0, 0, 160, 120), 3.0f);
    GLView::setGLContextAttrs(saved);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isOpenGLReady());
    ZQEAGLView* eagl = view->getZQEAGLView();
    ASSERT_NE(eagl, nullptr);
    EXPECT_EQ(view->getEAGLView(), eagl);
    EXPECT_EQ(eagl->pixelFormat(), talvik2d::kEAGLColorFormatRGBA8);
    EXPECT_EQ(eagl->depthFormat(), static_cast<unsigned>(GL_DEPTH24_STENCIL8_OES));
    EXPECT_TRUE(eagl->isMultipleTouchEnabled());
    EXPECT_FLOAT_EQ(view->getFrameSize().width, 320);
    EXPECT_FLOAT_EQ(view->getFrameSize().height, 240);
    EXPECT_FLOAT_EQ(view->getDesignResolutionSize().width, 320);
    EXPECT_TRUE(view->getViewName().empty()); // the name is not used
    EXPECT_FLOAT_EQ(view->getFrameZoomFactor(), 1.0f);
}

TEST_F(ViewTest, WrappingAViewAndTheContentScale) {
    EXPECT_EQ(GLViewImpl::createWithEAGLView(nullptr), nullptr);
    ZQEAGLView* eagl = ZQEAGLView::viewWithFrame(Rect(0, 0, 100, 50));
    ASSERT_NE(eagl, nullptr);
    EXPECT_EQ(eagl->pixelFormat(), talvik2d::kEAGLColorFormatRGB565);
    EXPECT_FALSE(eagl->isMultipleTouchEnabled());
    GLViewImpl* view = GLViewImpl::createWithEAGLView(eagl);
    ASSERT_NE(view, nullptr);
    EXPECT_FLOAT_EQ(view->getFrameSize().width, 100);

    for (float scale : {1.0f, 2.0f, 3.0f}) {
        eagl->setContentScaleFactor(scale);
        EXPECT_FLOAT_EQ(view->getContentScaleFactor(), scale);
        EXPECT_EQ(view->isRetinaDisplay(), scale == 2.0f) << scale;
    }

    // The GL view's own content scale sets both design scales.
    EXPECT_TRUE(view->setContentScaleFactor(1.5f));
    EXPECT_FLOAT_EQ(view->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(view->getScaleY(), 1.5f);
}

TEST_F(ViewTest, PlatformTouchesArriveInPixelsOfTheSurface) {
    // A 320 x 480 point view at scale 2 reports touches in a 640 x 960 pixel space.
    ZQEAGLView::setMainScreenScale(2.0f);
    GLViewImpl* view = installView(Rect(0, 0, 320, 480));
    ASSERT_NE(view, nullptr);
    ASSERT_FLOAT_EQ(view->getDesignResolutionSize().height, 960);
    testkit::TouchRecorder recorder;
    ZQEAGLView* eagl = view->getZQEAGLView();

    ZQEAGLView::PlatformTouch a, b;
    a.identifier = 0x1234;
    a.location = talvik2d::Vec2(160, 240);
    b.identifier = 0x5678;
    b.location = talvik2d::Vec2(320, 480);
    eagl->touchesBegan({a, b});
    a.location = talvik2d::Vec2(10, 20);
    a.force = 0.25f;
    a.maxForce = 6.67f;
    eagl->touchesMoved({a});
    eagl->touchesEnded({a});
    eagl->touchesCancelled({b});

    ASSERT_EQ(recorder.events.size(), 4u);
    EXPECT_FLOAT_EQ(recorder.events[0][0].x, 320);
    EXPECT_FLOAT_EQ(recorder.events[0][0].y, 480);
    EXPECT_FLOAT_EQ(recorder.events[0][1].x, 640);
    EXPECT_FLOAT_EQ(recorder.events[0][1].y, 960);
    EXPECT_FLOAT_EQ(recorder.events[1][0].x, 20);
    EXPECT_FLOAT_EQ(recorder.events[1][0].force, 0.25f);
    EXPECT_FLOAT_EQ(recorder.events[1][0].maxForce, 6.67f);
    EXPECT_EQ(recorder.events[2][0].code, talvik2d::EventTouch::EventCode::ENDED);
    EXPECT_EQ(recorder.events[3][0].code, talvik2d::EventTouch::EventCode::CANCELLED);
    EXPECT_EQ(recorder.events[3][0].id, 1);
    EXPECT_EQ(GLView::getActiveTouchCount(), 0);
}

TEST_F(ViewTest, PresentingDiscardsTheDepthBufferOfADepthView) {
    const talvik2d::GLContextAttrs saved = GLView::getGLContextAttrs();
    GLView::setGLContextAttrs({8, 8, 8, 8, 24, 8});
    GLViewImpl* view = installView(Rect(0, 0, 32, 32));
    GLView::setGLContextAttrs(saved);
    ASSERT_NE(view, nullptr);
    talvik2d::ZQES2Renderer* renderer = view->getZQEAGLView()->context();
    ASSERT_NE(renderer, nullptr);
    if (!renderer->canDiscardFramebuffer()) GTEST_SKIP() << "no GL_EXT_discard_framebuffer";
    for (int i = 0; i < 3; ++i) view->swapBuffers();
    EXPECT_EQ(renderer->getDepthDiscardCount(), 3);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // A view without depth discards nothing.
    GLView::setGLContextAttrs({8, 8, 8, 8, 0, 0});
    GLViewImpl* flat = GLViewImpl::createWithRect("flat", Rect(0, 0, 8, 8));
    GLView::setGLContextAttrs(saved);
    ASSERT_NE(flat, nullptr);
    flat->swapBuffers();
    EXPECT_EQ(flat->getZQEAGLView()->context()->getDepthDiscardCount(), 0);
}

TEST_F(ViewTest, RendererDescribesItsSize) {
    GLViewImpl* view = installView(Rect(0, 0, 24, 16));
    ASSERT_NE(view, nullptr);
    const std::string text = view->getZQEAGLView()->context()->description();
    EXPECT_EQ(text.rfind("<ZQES2Renderer = ", 0), 0u) << text;
    EXPECT_NE(text.find("| size = 24x16>"), std::string::npos) << text;
}

// The driver takes an offscreen surface of any size and fails only when it is drawn or read, after taking the
// whole size's memory: a surface past the context's limits is refused when it is made or resized, the limit
// named.
TEST(OffscreenSurface, SizesPastTheContextsLimitAreRefusedWithTheLimit) {
    auto probe = talvik2d::EGLOffscreenContext::create(4, 4);
    ASSERT_NE(probe, nullptr) << talvik2d::EGLOffscreenContext::lastError();
    const int largest = probe->largestSide();
    GLint renderbuffer = 0, texture = 0, viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    EXPECT_EQ(largest, std::min({renderbuffer, texture, viewport[0], viewport[1]}));
    EXPECT_EQ(talvik2d::EGLOffscreenContext::largestSideOfCurrentContext(), largest);
    const std::string limit = std::to_string(largest) + "x" + std::to_string(largest);
    struct Case {
        int width, height;
        bool made;
    } cases[] = {{largest, 2, true},
                 {2, largest, true},
                 {largest + 1, 2, false},
                 {2, largest + 1, false},
                 {100000, 100000, false}};
    for (const Case& c : cases) {
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        auto made = talvik2d::EGLOffscreenContext::create(c.width, c.height);
        EXPECT_EQ(made != nullptr, c.made) << size;
        if (!c.made) {
            EXPECT_NE(talvik2d::EGLOffscreenContext::lastError().find("past the largest this GL can make, " + limit),
                      std::string::npos)
                << size << ": " << talvik2d::EGLOffscreenContext::lastError();
        }
        EXPECT_EQ(probe->resize(c.width, c.height), c.made) << size;
        EXPECT_EQ(probe->width(), c.made ? c.width : 4) << size; // a refused size leaves the old surface
        ASSERT_TRUE(probe->resize(4, 4));
    }
}

} // namespace
