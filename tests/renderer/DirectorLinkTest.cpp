// The GL layer against the real director: its matrix stacks, frame clock and event dispatcher.
#include <gtest/gtest.h>

#include "kit/GLRecorder.h"
#include "renderer/GLCapabilities.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/RendererTestSupport.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"

namespace {

using namespace talvik2d;

class DirectorLinkTest : public rendertest::RendererGLTest {
protected:
    void SetUp() override {
        rendertest::RendererGLTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_FALSE(DirectorLink::isInstalled());
        director = Director::getInstance();
        ASSERT_NE(director, nullptr);
        director->resetMatrixStack();
    }
    void TearDown() override {
        GLProgramCache::destroyInstance();
        GLCapabilities& caps = glCapabilities();
        caps.maxDirLightInShader = caps.maxPointLightInShader = caps.maxSpotLightInShader = 1;
        director->resetMatrixStack();
        rendertest::RendererGLTest::TearDown();
    }
    Director* director = nullptr;
};

TEST_F(DirectorLinkTest, BuiltinsComeFromTheDirectorsStacks) {
    Mat4 projection;
    Mat4::createOrthographicOffCenter(0, 100, 0, 50, -1, 1, &projection);
    Mat4 modelView;
    Mat4::createTranslation(5, 6, 0, &modelView);
    director->loadMatrix(MatrixStackType::PROJECTION, projection);
    director->loadMatrix(MatrixStackType::MODELVIEW, modelView);

    GLProgram* program = GLProgram::createWithByteArrays(
        "attribute vec4 a_position; void main() { gl_Position = ZQ_MVPMatrix * a_position + ZQ_Time; }",
        "void main() { gl_FragColor = vec4(1.0); }");
    ASSERT_NE(program, nullptr);
    program->use();
    program->setUniformsForBuiltins();
    GLfloat mvp[16] = {};
    gl().GetUniformfv(program->getProgram(), program->getBuiltinUniformLocation(GLProgram::UNIFORM_MVP_MATRIX), mvp);
    const Mat4 expected = projection * modelView;
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(mvp[i], expected.m[i]) << i;
    GLfloat time[4] = {};
    gl().GetUniformfv(program->getProgram(), program->getBuiltinUniformLocation(GLProgram::UNIFORM_TIME), time);
    EXPECT_FLOAT_EQ(time[1], director->getTotalFrames() * director->getAnimationInterval());
}

TEST_F(DirectorLinkTest, InvalidatingTheCacheResetsTheStacks) {
    Mat4 moved;
    Mat4::createTranslation(1, 2, 3, &moved);
    director->pushMatrix(MatrixStackType::MODELVIEW);
    director->loadMatrix(MatrixStackType::MODELVIEW, moved);
    director->loadMatrix(MatrixStackType::PROJECTION, moved);
    GL::invalidateStateCache();
    EXPECT_EQ(director->getMatrix(MatrixStackType::MODELVIEW), Mat4::IDENTITY);
    EXPECT_EQ(director->getMatrix(MatrixStackType::PROJECTION), Mat4::IDENTITY);
}

TEST_F(DirectorLinkTest, ConfigLoadedReachesTheCacheThroughTheDispatcher) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    ASSERT_NE(cache, nullptr);
    EventDispatcher* dispatcher = director->getEventDispatcher();
    const bool enabled = dispatcher->isEnabled();
    dispatcher->setEnabled(true); // as once the director has a view
    GLCapabilities& caps = glCapabilities();
    caps.maxDirLightInShader = 3;
    {
        testkit::GLRecorder rec;
        dispatcher->dispatchCustomEvent("config_file_loaded");
        EXPECT_EQ(rec.count("glCreateProgram"), 5);
    }
    GLProgram::Uniform* colors = cache->getGLProgram("Shader3DPositionNormal")->getUniform("u_DirLightSourceColor");
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(colors->size, 3);
    // Gone with the cache.
    GLProgramCache::destroyInstance();
    testkit::GLRecorder rec;
    dispatcher->dispatchCustomEvent("config_file_loaded");
    EXPECT_EQ(rec.count("glCreateProgram"), 0);
    dispatcher->setEnabled(enabled);
}

} // namespace
