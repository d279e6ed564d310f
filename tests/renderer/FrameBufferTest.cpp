// The default frame buffer wraps whatever the view renders into; off-screen frame buffers own their
// GL name and targets. Clears and bindings are checked on real pixels and GL's own answers.
#include <gtest/gtest.h>

#include <memory>

#include "device/linux/EGLOffscreenContext.h"
#include "kit/DirectorKit.h"
#include "renderer/FrameBuffer.h"
#include "renderer/GLDispatch.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderTarget.h"
#include "renderer/RenderTargetDepthStencil.h"
#include "renderer/RenderTargetRenderBuffer.h"
#include "renderer/RendererTestSupport.h"
#include "renderer/SolidQuad.h"
#include "device/Viewport.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Director.h"
#include "scene/graph/Scene.h"

namespace {

using namespace talvik2d;
using experimental::FrameBuffer;
using experimental::RenderTarget;
using experimental::RenderTargetDepthStencil;
using experimental::RenderTargetRenderBuffer;

using Pixel = std::vector<uint8_t>;

class FrameBufferTest : public rendertest::RendererGLTest {
protected:
    void SetUp() override {
        rendertest::RendererGLTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(FrameBuffer::getOrCreateDefaultFBO(nullptr), nullptr) << "a default frame buffer outlived its test";
        fakeDirector = std::make_unique<rendertest::FakeDirector>();
        view = new testkit::HeadlessView(static_cast<float>(width()), static_cast<float>(height()));
    }
    void TearDown() override {
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        if (view) view->release();
        gl().BindFramebuffer(GL_FRAMEBUFFER, 0);
        for (GLuint name : viewFramebuffers) gl().DeleteFramebuffers(1, &name);
        for (GLuint name : viewRenderbuffers) gl().DeleteRenderbuffers(1, &name);
        fakeDirector.reset();
        GLProgramCache::destroyInstance();
        rendertest::RendererGLTest::TearDown();
    }

    // A complete frame buffer of the surface's size standing in for one a platform view owns.
    GLuint makeViewFramebuffer() {
        GLuint color = 0, fbo = 0;
        gl().GenRenderbuffers(1, &color);
        gl().BindRenderbuffer(GL_RENDERBUFFER, color);
        gl().RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, width(), height());
        gl().BindRenderbuffer(GL_RENDERBUFFER, 0);
        gl().GenFramebuffers(1, &fbo);
        gl().BindFramebuffer(GL_FRAMEBUFFER, fbo);
        gl().FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        viewFramebuffers.push_back(fbo);
        viewRenderbuffers.push_back(color);
        return fbo;
    }

    Pixel centre() { return EGLOffscreenContext::readCurrentFramebuffer(width() / 2, height() / 2, 1, 1); }

    std::unique_ptr<rendertest::FakeDirector> fakeDirector;
    testkit::HeadlessView* view = nullptr;
    std::vector<GLuint> viewFramebuffers;
    std::vector<GLuint> viewRenderbuffers;
};

TEST_F(FrameBufferTest, DefaultWrapsTheBoundFrameBufferAndNeverDeletesIt) {
    const GLuint viewFbo = makeViewFramebuffer();
    FrameBuffer* fbo = FrameBuffer::getOrCreateDefaultFBO(view);
    ASSERT_NE(fbo, nullptr);
    fbo->retain();
    EXPECT_TRUE(fbo->isDefaultFBO());
    EXPECT_EQ(fbo->getFBO(), viewFbo);
    EXPECT_EQ(fbo->getWidth(), static_cast<unsigned int>(width()));

    // Later calls, with or without a view and whatever is bound then, give the same object.
    gl().BindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(FrameBuffer::getOrCreateDefaultFBO(view), fbo);
    EXPECT_EQ(FrameBuffer::getOrCreateDefaultFBO(nullptr), fbo);
    EXPECT_EQ(fbo->getFBO(), viewFbo);

    // The view's attachments are not the frame buffer's to change.
    fbo->attachRenderTarget(RenderTargetRenderBuffer::create(4, 4));
    EXPECT_EQ(fbo->getRenderTarget(), nullptr);

    FrameBuffer::applyDefaultFBO();
    EXPECT_EQ(getInteger(GL_FRAMEBUFFER_BINDING), static_cast<int>(viewFbo));

    fbo->release();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(gl().IsFramebuffer(viewFbo), GL_TRUE) << "the view's frame buffer was deleted with its wrapper";
    EXPECT_EQ(FrameBuffer::getOrCreateDefaultFBO(nullptr), nullptr);

    // The next call with a view wraps what is bound now.
    gl().BindFramebuffer(GL_FRAMEBUFFER, 0);
    FrameBuffer* again = FrameBuffer::getOrCreateDefaultFBO(view);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getFBO(), 0u);
}

TEST_F(FrameBufferTest, OffscreenFrameBufferOwnsItsNameAndTargets) {
    FrameBuffer* fbo = FrameBuffer::create(3, 16, 8);
    ASSERT_NE(fbo, nullptr);
    fbo->retain();
    EXPECT_FALSE(fbo->isDefaultFBO());
    EXPECT_EQ(fbo->getFID(), 3);
    const GLuint name = fbo->getFBO();
    ASSERT_NE(name, 0u);

    RenderTarget* color = RenderTarget::create(16, 8);
    ASSERT_NE(color, nullptr);
    ASSERT_NE(color->getTexture(), nullptr);
    EXPECT_EQ(color->getTexture()->getPixelsWide(), 16);
    RenderTargetDepthStencil* depthStencil = RenderTargetDepthStencil::create(16, 8);
    ASSERT_NE(depthStencil, nullptr);
    const GLuint depthStencilName = depthStencil->getBuffer();
    fbo->attachRenderTarget(color);
    fbo->attachDepthStencilTarget(depthStencil);
    EXPECT_EQ(fbo->applyFBO(), static_cast<unsigned int>(GL_FRAMEBUFFER_COMPLETE));
    GLint attached = 0;
    gl().GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
    EXPECT_EQ(attached, static_cast<GLint>(depthStencilName));

    // The frame buffer keeps its targets alive after the pool lets go of them.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(gl().IsRenderbuffer(depthStencilName), GL_TRUE);

    gl().BindFramebuffer(GL_FRAMEBUFFER, 0);
    fbo->release();
    EXPECT_EQ(gl().IsFramebuffer(name), GL_FALSE);
    EXPECT_EQ(gl().IsRenderbuffer(depthStencilName), GL_FALSE);
}

TEST_F(FrameBufferTest, ClearFillsTheTargetAndLeavesTheDefaultBound) {
    const GLuint viewFbo = makeViewFramebuffer();
    FrameBuffer* defaultFbo = FrameBuffer::getOrCreateDefaultFBO(view);
    ASSERT_NE(defaultFbo, nullptr);
    EXPECT_EQ(defaultFbo->getClearColor(), RgbaFloatColor(0, 0, 0, 1));

    FrameBuffer* fbo = FrameBuffer::create(1, 8, 8);
    ASSERT_NE(fbo, nullptr);
    fbo->attachRenderTarget(RenderTarget::create(8, 8));
    fbo->setClearColor(RgbaFloatColor(1, 0, 0, 1));
    fbo->clearFBO();
    EXPECT_EQ(getInteger(GL_FRAMEBUFFER_BINDING), static_cast<int>(viewFbo));

    fbo->applyFBO();
    EXPECT_EQ(EGLOffscreenContext::readCurrentFramebuffer(4, 4, 1, 1), (Pixel{255, 0, 0, 255}));

    // Every live frame buffer, each in its own colour.
    defaultFbo->setClearColor(RgbaFloatColor(0, 0, 1, 1));
    fbo->setClearColor(RgbaFloatColor(0, 1, 0, 1));
    FrameBuffer::clearAllFBOs();
    EXPECT_EQ(getInteger(GL_FRAMEBUFFER_BINDING), static_cast<int>(viewFbo));
    EXPECT_EQ(centre(), (Pixel{0, 0, 255, 255}));
    fbo->applyFBO();
    EXPECT_EQ(EGLOffscreenContext::readCurrentFramebuffer(4, 4, 1, 1), (Pixel{0, 255, 0, 255}));
}

TEST_F(FrameBufferTest, IncompleteFrameBufferIsNotClearedAndLeavesNoError) {
    FrameBuffer* defaultFbo = FrameBuffer::getOrCreateDefaultFBO(view);
    ASSERT_NE(defaultFbo, nullptr);
    FrameBuffer* empty = FrameBuffer::create(2, 8, 8);
    ASSERT_NE(empty, nullptr);
    EXPECT_NE(empty->applyFBO(), static_cast<unsigned int>(GL_FRAMEBUFFER_COMPLETE));
    FrameBuffer::clearAllFBOs();
    EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(getInteger(GL_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(centre(), (Pixel{0, 0, 0, 255}));
}

// Which fragments of a quad at window depth 0.5 survive after a clear with the given values.
struct ClearValueCase {
    const char* name;
    float clearDepth;
    int clearStencil;
    int stencilRef; // the quad passes the stencil test only where the stencil equals this
    bool drawn;
};

class FrameBufferClearValueTest : public FrameBufferTest, public ::testing::WithParamInterface<ClearValueCase> {};

TEST_P(FrameBufferClearValueTest, DepthAndStencilTakeTheClearValues) {
    const ClearValueCase& c = GetParam();
    FrameBuffer* fbo = FrameBuffer::getOrCreateDefaultFBO(view);
    ASSERT_NE(fbo, nullptr);
    if (c.clearDepth >= 0) fbo->setClearDepth(c.clearDepth);
    if (c.clearStencil >= 0) fbo->setClearStencil(c.clearStencil);
    // 2D drawing leaves depth writes off; a clipping node may leave stencil writes narrowed.
    gl().DepthMask(GL_FALSE);
    gl().StencilMask(0);
    FrameBuffer::clearAllFBOs();
    EXPECT_EQ(getInteger(GL_STENCIL_WRITEMASK), 0) << "write masks are put back after the clear";
    GLboolean depthWrite = GL_TRUE;
    gl().GetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    EXPECT_EQ(depthWrite, GL_FALSE);
    gl().StencilMask(0xFFFFFFFFu);

    gl().Enable(GL_DEPTH_TEST);
    gl().DepthFunc(GL_LESS);
    gl().Enable(GL_STENCIL_TEST);
    gl().StencilFunc(GL_EQUAL, c.stencilRef, 0xFF);
    GL::blendFunc(GL_ONE, GL_ZERO);
    rendertest::drawSolidQuad({-1, -1, 1, 1}, 0.0f, {1, 1, 1, 1});
    gl().Disable(GL_STENCIL_TEST);
    gl().StencilFunc(GL_ALWAYS, 0, 0xFFFFFFFFu);
    EXPECT_EQ(centre(), c.drawn ? (Pixel{255, 255, 255, 255}) : (Pixel{0, 0, 0, 255}));
}

INSTANTIATE_TEST_SUITE_P(Clears, FrameBufferClearValueTest,
                         ::testing::Values(ClearValueCase{"Defaults", -1, -1, 0, true},
                                           ClearValueCase{"DefaultsRejectOtherStencil", -1, -1, 1, false},
                                           ClearValueCase{"NearDepth", 0.25f, -1, 0, false},
                                           ClearValueCase{"StencilThree", -1, 3, 3, true},
                                           ClearValueCase{"StencilThreeRejectsZero", -1, 3, 0, false}),
                         [](const ::testing::TestParamInfo<ClearValueCase>& info) { return info.param.name; });

TEST(ViewportTest, DefaultIsTheUnitRectangle) {
    const experimental::Viewport unit;
    EXPECT_EQ(unit._left, 0.0f);
    EXPECT_EQ(unit._bottom, 0.0f);
    EXPECT_EQ(unit._width, 1.0f);
    EXPECT_EQ(unit._height, 1.0f);
    const experimental::Viewport given(1, 2, 3, 4);
    EXPECT_EQ(given._left, 1.0f);
    EXPECT_EQ(given._height, 4.0f);
}

// The director holds the default frame buffer from its first view on and clears it every frame.
TEST_F(FrameBufferTest, DirectorClearsTheDefaultFrameBufferEveryFrame) {
    fakeDirector.reset(); // the real director's stacks from here on
    Director* director = Director::getInstance();
    ASSERT_NE(director, nullptr);
    director->setOpenGLView(view);
    FrameBuffer* fbo = director->getDefaultFBO();
    ASSERT_NE(fbo, nullptr);
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(FrameBuffer::getOrCreateDefaultFBO(nullptr), fbo) << "the director must keep it";

    director->setClearColor(RgbaFloatColor(0, 1, 0, 1));
    director->startAnimation();
    director->mainLoop(1.0f / 60);
    EXPECT_EQ(centre(), (Pixel{0, 255, 0, 255}));

    director->end();
    director->mainLoop();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(FrameBuffer::getOrCreateDefaultFBO(nullptr), nullptr);
}

// A camera may leave its own frame buffer bound; the scene's render ends on the view's again.
TEST_F(FrameBufferTest, SceneRenderEndsOnTheDefaultFrameBuffer) {
    fakeDirector.reset();
    Director* director = Director::getInstance();
    ASSERT_NE(director, nullptr);
    const GLuint viewFbo = makeViewFramebuffer();
    director->setOpenGLView(view);
    ASSERT_NE(director->getDefaultFBO(), nullptr);

    FrameBuffer* offscreen = FrameBuffer::create(1, 8, 8);
    ASSERT_NE(offscreen, nullptr);
    offscreen->applyFBO();
    ASSERT_NE(getInteger(GL_FRAMEBUFFER_BINDING), static_cast<int>(viewFbo));

    Scene* scene = Scene::create();
    ASSERT_NE(scene, nullptr);
    scene->render(director->getRenderer());
    EXPECT_EQ(getInteger(GL_FRAMEBUFFER_BINDING), static_cast<int>(viewFbo));

    director->end();
    director->mainLoop();
}

} // namespace
