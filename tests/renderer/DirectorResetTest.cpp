// A director's reset (restart and purge) leaves nothing of the renderer's caches behind, and a director can
// be set up again afterwards.
#include <gtest/gtest.h>

#include "kit/DirectorKit.h"
#include "kit/GLRecorder.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderState.h"
#include "renderer/RendererTestSupport.h"
#include "runtime/Director.h"

namespace {

using namespace talvik2d;
using testkit::GLRecorder;

class DirectorResetTest : public rendertest::DirectorGLTest {
protected:
    void SetUp() override {
        rendertest::DirectorGLTest::SetUp();
        if (HasFatalFailure()) return;
        // Leave traces in every cache a reset must clear.
        GLProgramCache* cache = GLProgramCache::getInstance();
        ASSERT_NE(cache, nullptr);
        GLProgram* program =
            GLProgram::createWithByteArrays("attribute vec4 a_position; void main() { gl_Position = a_position; }",
                                            "void main() { gl_FragColor = vec4(1.0); }");
        ASSERT_NE(program, nullptr);
        cache->addGLProgram(program, "reset-test");
        GL::useProgram(0);
        GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        ASSERT_NE(RenderState::StateBlock::getDefault(), nullptr);
        ASSERT_EQ(RenderState::StateBlock::getDefault()->getBlendFunc().src, static_cast<GLenum>(GL_SRC_ALPHA));
        Mat4 moved;
        Mat4::createTranslation(1, 2, 3, &moved);
        director->loadMatrix(MatrixStackType::PROJECTION, moved);
    }
    void TearDown() override {
        GLProgramCache::destroyInstance();
        rendertest::DirectorGLTest::TearDown();
    }
    // Cached values now make GL calls again.
    static void expectStateCacheForgotten() {
        GLRecorder rec;
        GL::useProgram(0);
        GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        EXPECT_EQ(rec.count("glUseProgram"), 1);
        EXPECT_EQ(rec.count("glBlendFunc"), 1);
    }
};

TEST_F(DirectorResetTest, RestartMakesTheCachesAnew) {
    {
        GLRecorder rec; // what SetUp set is cached
        GL::useProgram(0);
        GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        EXPECT_EQ(rec.calls().size(), 0u);
    }
    director->restart();
    director->mainLoop(1.0f / 60);
    ASSERT_EQ(Director::getInstance(), director);

    EXPECT_EQ(GLProgramCache::getInstance()->getGLProgram("reset-test"), nullptr) << "the program cache was rebuilt";
    EXPECT_NE(GLProgramCache::getInstance()->getGLProgram("ShaderPositionTextureColor"), nullptr);
    RenderState::StateBlock* block = RenderState::StateBlock::getDefault();
    ASSERT_NE(block, nullptr) << "restart sets the render state up again";
    EXPECT_EQ(block->getBlendFunc().src, static_cast<GLenum>(GL_ONE));
    EXPECT_EQ(block->getBlendFunc().dst, static_cast<GLenum>(GL_ZERO));
    EXPECT_EQ(director->getMatrix(MatrixStackType::PROJECTION), Mat4::IDENTITY);
    expectStateCacheForgotten();
    EXPECT_NE(director->getTextureCache(), nullptr);
}

TEST_F(DirectorResetTest, PurgeReleasesThemAndANewDirectorSetsUp) {
    director->end();
    director->mainLoop(1.0f / 60); // deletes the director
    EXPECT_EQ(RenderState::StateBlock::getDefault(), nullptr);
    expectStateCacheForgotten();

    Director* fresh = Director::getInstance();
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(RenderState::StateBlock::getDefault(), nullptr) << "a new director sets the render state up";
    EXPECT_EQ(GLProgramCache::getInstance()->getGLProgram("reset-test"), nullptr);
    auto* view = new testkit::HeadlessView(320, 240);
    fresh->setOpenGLView(view);
    view->release();
    fresh->startAnimation();
    fresh->mainLoop(1.0f / 60);
    fresh->mainLoop(1.0f / 60);
    EXPECT_EQ(fresh->getTotalFrames(), 2u);
    EXPECT_EQ(view->swaps, 2);
}

} // namespace
